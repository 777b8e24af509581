/*
 * Fills the search form from invoice and payment criteria and writes the form back into them. The
 * constructor builds the form, fixes field widths, makes the dialog the event filter of the entry
 * fields and reads the highest invoice number once. From then on eventFilter drives the keyboard
 * helpers: leaving a field tidies dates and numbers, and key presses move between range ends and
 * rows or open the customer picker. The chosen customer lives only in m_customerId and is shown by
 * name through updateCustomer. The search button accepts only after validate passes.
 */
#include "searchdialog.h"

#include "core/bankaccount.h"
#include "core/customer.h"
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "gui/widgets/customerdialog.h"
#include "gui/workflow/ui_searchdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Gives a line edit the same minimum and maximum width, so the layout can neither grow nor shrink
// it.
void fixWidth(QLineEdit *lineEdit, int width)
{
    lineEdit->setMinimumWidth(width);
    lineEdit->setMaximumWidth(width);
    lineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace

SearchDialog::SearchDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::SearchDialog>()),
      m_registry(registry)
{
    m_ui->setupUi(this);
    setupUi();
}

SearchDialog::~SearchDialog() = default;

// Lists the ten date fields. They are used to size and watch the fields, and handleFocusOutEvent
// uses the list to decide whether a field holds a date. The two balance date fields are in it even
// though they are not range ends.
QList<QLineEdit *> SearchDialog::dateLineEdits() const
{
    Ui::SearchDialog *ui = m_ui.get();
    return {ui->startDateLineEdit,         ui->endDateLineEdit,         ui->startDueDateLineEdit,
            ui->endDueDateLineEdit,        ui->startDeliveryDateLineEdit, ui->endDeliveryDateLineEdit,
            ui->balanceDateLineEdit1,      ui->balanceDateLineEdit2,    ui->startPaymentDateLineEdit,
            ui->endPaymentDateLineEdit};
}

void SearchDialog::setupUi()
{
    Ui::SearchDialog *ui = m_ui.get();
    // Widths follow the font: 1.5 times the width of a sample date or six-digit number. A sample
    // 70 pixels wide gives 105-pixel fields, so the fields scale with the font.
    const int dateWidth = int(QFontMetrics(ui->startDateLineEdit->font())
                                  .horizontalAdvance(QStringLiteral("00.00.0000")) * 1.5);
    const int numberWidth = int(QFontMetrics(ui->startNumberLineEdit->font())
                                    .horizontalAdvance(QStringLiteral("000000")) * 1.5);
    for (QLineEdit *lineEdit : dateLineEdits())
        fixWidth(lineEdit, dateWidth);
    fixWidth(ui->startNumberLineEdit, numberWidth);
    fixWidth(ui->endNumberLineEdit, numberWidth);

    connect(ui->customerToolButton, &QToolButton::clicked, this, &SearchDialog::customerButtonClicked);
    connect(ui->searchPushButton, &QPushButton::clicked, this, &SearchDialog::searchButtonClicked);
    for (QRadioButton *button : {ui->bothRadioButton, ui->openRadioButton, ui->paidRadioButton})
        connect(button, &QRadioButton::toggled, this, &SearchDialog::paymentRadioButtonToggled);
    connect(ui->resetPushButton, &QPushButton::clicked, this, &SearchDialog::resetFields);

    // Only these widgets get the dialog as event filter, so the focus-out and key handling in
    // eventFilter applies to them alone. The other type check boxes and the bank account combo box
    // keep their default key handling.
    QList<QWidget *> watched;
    for (QLineEdit *lineEdit : dateLineEdits())
        watched << lineEdit;
    watched << ui->startNumberLineEdit << ui->endNumberLineEdit << ui->customerLineEdit << ui->textLineEdit
            << ui->typeDeliveryNoteCheckBox << ui->bothRadioButton << ui->openRadioButton << ui->paidRadioButton;
    for (QWidget *widget : watched)
        widget->installEventFilter(this);

    // The payment fields start hidden, and m_paymentCriteriaEnabled starts false with them.
    setPaymentCriteriaEnabled(false);

    // Row 0 stands for every account, so registry account i lands on row i + 1.
    // fromPaymentCriteria and toPaymentCriteria both rely on that offset.
    ui->bankAccountComboBox->addItem(tr("Kaikki"));
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        const BankAccount *account = m_registry->bankAccount(i);
        ui->bankAccountComboBox->addItem(
            tr("%1 %2").arg(account->name, BankAccount::formatIban(account->iban)));
    }

    // Read once here. Without a database, the proposed end of a number range stays 0.
    if (Database *database = m_registry->database()) {
        std::unique_ptr<Query> query(database->query());
        m_maxInvoiceNumber = query->maxInvoiceNumber();
    }
}

void SearchDialog::showDate(QLineEdit *lineEdit, const QDate &date) const
{
    // An invalid date shows as an empty field, and toCriteria reads an empty field back as no
    // condition.
    lineEdit->setText(date.isValid() ? m_dateFormat.format(date) : QString());
}

void SearchDialog::fromCriteria(InvoiceCriteria *criteria)
{
    Ui::SearchDialog *ui = m_ui.get();
    showDate(ui->startDateLineEdit, criteria->dateFrom);
    showDate(ui->endDateLineEdit, criteria->dateTo);
    showDate(ui->startDueDateLineEdit, criteria->dueDateFrom);
    showDate(ui->endDueDateLineEdit, criteria->dueDateTo);
    showDate(ui->startDeliveryDateLineEdit, criteria->deliveryDateFrom);
    showDate(ui->endDeliveryDateLineEdit, criteria->deliveryDateTo);
    // A negative bound means none and leaves the field empty.
    ui->startNumberLineEdit->setText(criteria->numberFrom < 0 ? QString() : QString::number(criteria->numberFrom));
    ui->endNumberLineEdit->setText(criteria->numberTo < 0 ? QString() : QString::number(criteria->numberTo));
    // The id is set before updateCustomer, which looks the name up from it.
    m_customerId = criteria->customerId;
    updateCustomer();
    ui->textLineEdit->setText(criteria->text);
    const QList<QCheckBox *> types{ui->typeInvoiceCheckBox, ui->typeIntInvoiceCheckBox, ui->typeCreditNoteCheckBox,
                                   ui->typeDeliveryNoteCheckBox};
    // Bit n of typeMask matches the nth check box. A mask of 5 (bits 0 and 2) checks the invoice
    // and credit note boxes and clears the other two.
    for (int bit = 0; bit < types.size(); ++bit)
        types.at(bit)->setChecked(criteria->typeMask & (1 << bit));
    // Both balance dates are cleared first, so only the field of the chosen mode gets a date. Mode
    // 1 fills the first field and mode 0 the second; any other value selects both and leaves both
    // empty.
    ui->balanceDateLineEdit1->clear();
    ui->balanceDateLineEdit2->clear();
    if (criteria->balanceMode == 1) {
        ui->openRadioButton->setChecked(true);
        showDate(ui->balanceDateLineEdit1, criteria->balanceDate);
    } else if (criteria->balanceMode == 0) {
        ui->paidRadioButton->setChecked(true);
        showDate(ui->balanceDateLineEdit2, criteria->balanceDate);
    } else {
        ui->bothRadioButton->setChecked(true);
    }
    // Called directly because setChecked emits toggled only when the state changes. This keeps the
    // enabled balance field in step even when the right button was already checked.
    paymentRadioButtonToggled();
}

void SearchDialog::toCriteria(InvoiceCriteria *criteria)
{
    Ui::SearchDialog *ui = m_ui.get();
    // Digits are stripped before reading, so the form shows exactly what is taken. "A-12b3"
    // becomes "123".
    ui->startNumberLineEdit->setText(removeLetters(ui->startNumberLineEdit->text()));
    ui->endNumberLineEdit->setText(removeLetters(ui->endNumberLineEdit->text()));
    // Fields left empty keep whatever clear() put into the criteria, so an empty field never adds
    // a condition.
    criteria->clear();
    const auto readDate = [this](QLineEdit *lineEdit, QDate &target) {
        if (!lineEdit->text().isEmpty())
            target = m_dateFormat.parse(lineEdit->text());
    };
    readDate(ui->startDateLineEdit, criteria->dateFrom);
    readDate(ui->endDateLineEdit, criteria->dateTo);
    readDate(ui->startDueDateLineEdit, criteria->dueDateFrom);
    readDate(ui->endDueDateLineEdit, criteria->dueDateTo);
    readDate(ui->startDeliveryDateLineEdit, criteria->deliveryDateFrom);
    readDate(ui->endDeliveryDateLineEdit, criteria->deliveryDateTo);
    if (!ui->startNumberLineEdit->text().isEmpty())
        criteria->numberFrom = ui->startNumberLineEdit->text().toInt();
    if (!ui->endNumberLineEdit->text().isEmpty())
        criteria->numberTo = ui->endNumberLineEdit->text().toInt();
    // A negative id means no customer was chosen, and the criteria keep the value clear() gave
    // them.
    if (m_customerId >= 0)
        criteria->customerId = m_customerId;
    // The reverse of fromCriteria: each checked box sets its bit, so checking only the invoice and
    // credit note boxes gives 5.
    criteria->typeMask = 0;
    const QList<QCheckBox *> types{ui->typeInvoiceCheckBox, ui->typeIntInvoiceCheckBox, ui->typeCreditNoteCheckBox,
                                   ui->typeDeliveryNoteCheckBox};
    for (int bit = 0; bit < types.size(); ++bit) {
        if (types.at(bit)->isChecked())
            criteria->typeMask |= 1 << bit;
    }
    criteria->text = ui->textLineEdit->text();
    // With the both button checked, balanceMode keeps its cleared value and no balance date is
    // read.
    if (ui->openRadioButton->isChecked()) {
        criteria->balanceMode = 1;
        readDate(ui->balanceDateLineEdit1, criteria->balanceDate);
    } else if (ui->paidRadioButton->isChecked()) {
        criteria->balanceMode = 0;
        readDate(ui->balanceDateLineEdit2, criteria->balanceDate);
    }
}

void SearchDialog::fromPaymentCriteria(PaymentCriteria *criteria)
{
    Ui::SearchDialog *ui = m_ui.get();
    showDate(ui->startPaymentDateLineEdit, criteria->dateFrom);
    showDate(ui->endPaymentDateLineEdit, criteria->dateTo);
    // Starts at the all-accounts row, so an id that matches no account selects all.
    ui->bankAccountComboBox->setCurrentIndex(0);
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        if (m_registry->bankAccount(i)->id == criteria->bankAccountId) {
            ui->bankAccountComboBox->setCurrentIndex(i + 1);
            break;
        }
    }
}

void SearchDialog::toPaymentCriteria(PaymentCriteria *criteria)
{
    Ui::SearchDialog *ui = m_ui.get();
    criteria->clear();
    if (!ui->startPaymentDateLineEdit->text().isEmpty())
        criteria->dateFrom = m_dateFormat.parse(ui->startPaymentDateLineEdit->text());
    if (!ui->endPaymentDateLineEdit->text().isEmpty())
        criteria->dateTo = m_dateFormat.parse(ui->endPaymentDateLineEdit->text());
    const int index = ui->bankAccountComboBox->currentIndex();
    // Row 0, or a row beyond the current account count, gives -1. Row 3 gives the id of registry
    // account 2.
    criteria->bankAccountId = index >= 1 && index - 1 < m_registry->bankAccountCount()
                                  ? m_registry->bankAccount(index - 1)->id
                                  : -1;
}

bool SearchDialog::paymentCriteriaEnabled() const
{
    return m_paymentCriteriaEnabled;
}

void SearchDialog::setPaymentCriteriaEnabled(bool enabled)
{
    m_paymentCriteriaEnabled = enabled;
    Ui::SearchDialog *ui = m_ui.get();
    for (QWidget *widget : {static_cast<QWidget *>(ui->paymentDateLabel),
                            static_cast<QWidget *>(ui->startPaymentDateLineEdit),
                            static_cast<QWidget *>(ui->paymentDateSepLabel),
                            static_cast<QWidget *>(ui->endPaymentDateLineEdit),
                            static_cast<QWidget *>(ui->bankAccountLabel),
                            static_cast<QWidget *>(ui->bankAccountComboBox)})
        widget->setVisible(enabled);
    // Once the fields are hidden, asking for 0x0 lets the dialog shrink to its minimum size
    // instead of keeping the freed space.
    resize(0, 0);
}

void SearchDialog::updateCustomer()
{
    bool found = false;
    // The name is shown only when the lookup reports found and returns a customer. Otherwise the
    // field is empty, which includes id -1.
    const Customer *customer = m_registry->customerById(m_customerId, found);
    m_ui->customerLineEdit->setText(found && customer ? customer->name : QString());
}

void SearchDialog::openCustomerDialog(const QString &phrase)
{
    // The dialog opens its own picker, so that it works for every caller:
    // the main window's search and the list previews alike.
    QPointer<CustomerDialog> picker = new CustomerDialog(m_registry, this);
    picker->searchCustomer(phrase);
    const int result = picker->exec();
    // exec runs a nested event loop. If the picker is destroyed meanwhile, the QPointer turns null
    // and the method returns without touching it or the customer.
    if (!picker)
        return;
    // Only an accepted pick changes the customer; cancelling keeps the earlier choice.
    if (result == QDialog::Accepted) {
        m_customerId = picker->selectedCustomerId();
        updateCustomer();
    }
    // Deleted at once rather than left to its parent, so each call builds a fresh picker.
    delete picker;
}

void SearchDialog::customerButtonClicked()
{
    // An empty phrase opens the picker with no search term.
    openCustomerDialog(QString());
}

void SearchDialog::searchButtonClicked()
{
    // If validate fails it has already shown its message and focused the field, and the dialog
    // stays open.
    if (validate())
        accept();
}

void SearchDialog::paymentRadioButtonToggled()
{
    // Each balance date field is editable only while its own button is checked. With both checked,
    // neither field is editable.
    m_ui->balanceDateLineEdit1->setEnabled(m_ui->openRadioButton->isChecked());
    m_ui->balanceDateLineEdit2->setEnabled(m_ui->paidRadioButton->isChecked());
}

void SearchDialog::resetFields()
{
    // Default-constructed criteria bring the form to its empty state. The payment part is reset
    // only while it is shown.
    InvoiceCriteria criteria;
    fromCriteria(&criteria);
    if (m_paymentCriteriaEnabled) {
        PaymentCriteria paymentCriteria;
        fromPaymentCriteria(&paymentCriteria);
    }
}

QString SearchDialog::removeLetters(const QString &text) const
{
    QString digits;
    // Keeps characters whose Unicode category is decimal digit, so digits of other scripts stay
    // too. Text with no digits gives an empty string.
    for (const QChar character : text) {
        if (character.category() == QChar::Number_DecimalDigit)
            digits += character;
    }
    return digits;
}

void SearchDialog::handleFocusOutEvent(QObject *watched)
{
    Ui::SearchDialog *ui = m_ui.get();
    auto *lineEdit = qobject_cast<QLineEdit *>(watched);
    if (!lineEdit)
        return;
    // Text that doesn't parse is left as typed, for validate to report. Text that parses is
    // rewritten in the full format.
    if (dateLineEdits().contains(lineEdit)) {
        const QDate date = m_dateFormat.parse(lineEdit->text());
        if (!date.isValid())
            return;
        lineEdit->setText(m_dateFormat.format(date));
        const QList<QPair<QLineEdit *, QLineEdit *>> ranges{
            {ui->startDateLineEdit, ui->endDateLineEdit},
            {ui->startDueDateLineEdit, ui->endDueDateLineEdit},
            {ui->startDeliveryDateLineEdit, ui->endDeliveryDateLineEdit},
            {ui->startPaymentDateLineEdit, ui->endPaymentDateLineEdit}};
        // If a range start is the first of a month and its end is empty, the end becomes that
        // month's last day. addMonths(1) reaches the next month's first and addDays(-1) steps
        // back, so the first of a 30-day month gives the 30th.
        for (const auto &range : ranges) {
            if (range.first == lineEdit && date.day() == 1 && range.second->text().isEmpty())
                range.second->setText(m_dateFormat.format(date.addMonths(1).addDays(-1)));
        }
    } else if (lineEdit == ui->startNumberLineEdit || lineEdit == ui->endNumberLineEdit) {
        // Non-digits are dropped. If a start number is entered while the end is empty, the end
        // becomes the highest invoice number read at construction.
        lineEdit->setText(removeLetters(lineEdit->text()));
        if (lineEdit == ui->startNumberLineEdit && !lineEdit->text().isEmpty()
            && ui->endNumberLineEdit->text().isEmpty())
            ui->endNumberLineEdit->setText(QString::number(m_maxInvoiceNumber));
    }
}

bool SearchDialog::handleArrowKey(QObject *watched, int key)
{
    Ui::SearchDialog *ui = m_ui.get();
    // Every widget in from moves focus to the single widget to.
    struct Move
    {
        QList<QWidget *> from;
        QWidget *to;
    };
    const QList<Move> downMoves{
        {{ui->startDateLineEdit, ui->endDateLineEdit}, ui->startDueDateLineEdit},
        {{ui->startDueDateLineEdit, ui->endDueDateLineEdit}, ui->startDeliveryDateLineEdit},
        {{ui->startDeliveryDateLineEdit, ui->endDeliveryDateLineEdit}, ui->startNumberLineEdit},
        {{ui->startNumberLineEdit, ui->endNumberLineEdit}, ui->customerLineEdit},
        {{ui->customerLineEdit}, ui->textLineEdit},
        {{ui->textLineEdit}, ui->typeInvoiceCheckBox},
        {{ui->typeDeliveryNoteCheckBox}, ui->bothRadioButton},
        {{ui->paidRadioButton}, ui->startPaymentDateLineEdit},
        {{ui->startPaymentDateLineEdit, ui->endPaymentDateLineEdit}, ui->bankAccountComboBox}};
    const QList<Move> upMoves{
        {{ui->startDueDateLineEdit, ui->endDueDateLineEdit}, ui->startDateLineEdit},
        {{ui->startDeliveryDateLineEdit, ui->endDeliveryDateLineEdit}, ui->startDueDateLineEdit},
        {{ui->startNumberLineEdit, ui->endNumberLineEdit}, ui->startDeliveryDateLineEdit},
        {{ui->customerLineEdit}, ui->startNumberLineEdit},
        {{ui->textLineEdit}, ui->customerLineEdit},
        {{ui->bothRadioButton, ui->openRadioButton, ui->paidRadioButton}, ui->typeDeliveryNoteCheckBox},
        {{ui->startPaymentDateLineEdit, ui->endPaymentDateLineEdit}, ui->paidRadioButton}};
    // Other keys go on to the range and customer handling.
    if (key != Qt::Key_Down && key != Qt::Key_Up)
        return false;
    // The first move whose from list holds the watched widget wins. A widget in no list, such as a
    // radio button going down, gets no move, and the key passes on.
    for (const Move &move : key == Qt::Key_Down ? downMoves : upMoves) {
        if (move.from.contains(static_cast<QWidget *>(watched))) {
            move.to->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

bool SearchDialog::handleRangeStartKeyEvent(QKeyEvent *event, QLineEdit *start, QLineEdit *end)
{
    // Right at the end of a start field carries the cursor to the front of the end field, and the
    // key is consumed.
    if (event->key() == Qt::Key_Right && start->cursorPosition() == start->text().length()) {
        end->setFocus(Qt::OtherFocusReason);
        end->setCursorPosition(0);
        return true;
    }
    // Typing "-" in a start field, as when writing a range, jumps to the end field and selects its
    // text so new typing replaces it. The "-" is never inserted.
    if (event->text().startsWith(QLatin1Char('-'))) {
        end->setFocus(Qt::OtherFocusReason);
        end->selectAll();
        return true;
    }
    return false;
}

bool SearchDialog::handleRangeEndKeyEvent(QKeyEvent *event, QLineEdit *start, QLineEdit *end)
{
    // Left or Backspace at the front of an end field, with nothing selected, returns to the start
    // field with the cursor after its last character, and Backspace deletes nothing. With a
    // selection, Backspace still deletes it.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Backspace) && end->cursorPosition() == 0
        && !end->hasSelectedText()) {
        start->setFocus(Qt::OtherFocusReason);
        start->setCursorPosition(start->text().length());
        return true;
    }
    return false;
}

bool SearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Focus-out is always passed on to the base class, so the field keeps its own handling.
    if (event->type() == QEvent::FocusOut) {
        handleFocusOutEvent(watched);
    } else if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Order matters: arrow moves first, then range-end moves, then the customer shortcuts. A
        // consumed key returns true, so the widget never sees it.
        if (handleArrowKey(watched, keyEvent->key()))
            return true;
        Ui::SearchDialog *ui = m_ui.get();
        const QList<QPair<QLineEdit *, QLineEdit *>> ranges{
            {ui->startDateLineEdit, ui->endDateLineEdit},
            {ui->startDueDateLineEdit, ui->endDueDateLineEdit},
            {ui->startDeliveryDateLineEdit, ui->endDeliveryDateLineEdit},
            {ui->startNumberLineEdit, ui->endNumberLineEdit},
            {ui->startPaymentDateLineEdit, ui->endPaymentDateLineEdit}};
        for (const auto &range : ranges) {
            if (watched == range.first && handleRangeStartKeyEvent(keyEvent, range.first, range.second))
                return true;
            if (watched == range.second && handleRangeEndKeyEvent(keyEvent, range.first, range.second))
                return true;
        }
        const QString text = keyEvent->text();
        // A letter typed into the first date field opens the customer picker with that letter as
        // the search phrase.
        if (watched == ui->startDateLineEdit && !text.isEmpty() && text.at(0).isLetter()) {
            openCustomerDialog(text);
            return true;
        }
        // The customer field is never typed into. Backspace or Delete drops the chosen customer,
        // and a letter or digit opens the picker seeded with it.
        if (watched == ui->customerLineEdit) {
            if (keyEvent->key() == Qt::Key_Backspace || keyEvent->key() == Qt::Key_Delete) {
                m_customerId = -1;
                ui->customerLineEdit->clear();
                return true;
            }
            if (!text.isEmpty() && text.at(0).isLetterOrNumber()) {
                openCustomerDialog(text);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool SearchDialog::validate()
{
    Ui::SearchDialog *ui = m_ui.get();
    QString message;
    QWidget *focus = nullptr;
    // Every check runs, and each failure overwrites the message and the focus widget, so the last
    // failing check is the one reported.
    const auto fail = [&message, &focus](const QString &text, QWidget *widget) {
        message = text;
        focus = widget;
    };
    const auto isDate = [this](QLineEdit *lineEdit) { return m_dateFormat.parse(lineEdit->text()).isValid(); };
    struct DateRange
    {
        QLineEdit *start;
        QLineEdit *end;
        QString startInvalid, endInvalid, startMissing, endMissing;
    };
    // A range needs both ends or neither, and each end that is present must parse. If the start is
    // empty and the end doesn't parse, the later missing-start check is reported.
    const auto checkRange = [&](const DateRange &range) {
        const bool hasStart = !range.start->text().isEmpty();
        const bool hasEnd = !range.end->text().isEmpty();
        if (hasStart && !isDate(range.start))
            fail(range.startInvalid, range.start);
        if (hasEnd && !isDate(range.end))
            fail(range.endInvalid, range.end);
        if (!hasStart && hasEnd)
            fail(range.startMissing, range.start);
        if (hasStart && !hasEnd)
            fail(range.endMissing, range.end);
    };
    checkRange({ui->startDateLineEdit, ui->endDateLineEdit, tr("Päivämäärävälin alku on virheellinen."),
                tr("Päivämäärävälin loppu on virheellinen."), tr("Syötä päivämäärävälin alku."),
                tr("Syötä päivämäärävälin loppu.")});
    checkRange({ui->startDueDateLineEdit, ui->endDueDateLineEdit, tr("Eräpäivävälin alku on virheellinen."),
                tr("Eräpäivävälin loppu on virheellinen."), tr("Syötä eräpäivävälin alku."),
                tr("Syötä eräpäivävälin loppu.")});
    checkRange({ui->startDeliveryDateLineEdit, ui->endDeliveryDateLineEdit,
                tr("Toimituspäivävälin alku on virheellinen."), tr("Toimituspäivävälin loppu on virheellinen."),
                tr("Syötä toimituspäivävälin alku."), tr("Syötä toimituspäivävälin loppu.")});
    // Number ranges are checked only for having both ends; their digits are stripped elsewhere.
    const bool hasStartNumber = !ui->startNumberLineEdit->text().isEmpty();
    const bool hasEndNumber = !ui->endNumberLineEdit->text().isEmpty();
    if (!hasStartNumber && hasEndNumber)
        fail(tr("Syötä numerovälin alku."), ui->startNumberLineEdit);
    if (hasStartNumber && !hasEndNumber)
        fail(tr("Syötä numerovälin loppu."), ui->endNumberLineEdit);
    // The balance dates stand alone: a non-empty one that doesn't parse fails.
    for (QLineEdit *lineEdit : {ui->balanceDateLineEdit1, ui->balanceDateLineEdit2}) {
        if (!lineEdit->text().isEmpty() && !isDate(lineEdit))
            fail(tr("Päivämäärä on virheellinen."), lineEdit);
    }
    // The payment range is checked only while visible, so hidden fields cannot block the search.
    if (m_paymentCriteriaEnabled)
        checkRange({ui->startPaymentDateLineEdit, ui->endPaymentDateLineEdit,
                    tr("Maksupäivävälin alku on virheellinen."), tr("Maksupäivävälin loppu on virheellinen."),
                    tr("Syötä maksupäivävälin alku."), tr("Syötä maksupäivävälin loppu.")});
    if (message.isEmpty())
        return true;
    // focus is set whenever message is. The failing field gets focus before the modal message box
    // opens.
    focus->setFocus(Qt::OtherFocusReason);
    QMessageBox box(QMessageBox::Information, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
    return false;
}

void SearchDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The base class runs first; only a language change rebuilds the texts.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}
