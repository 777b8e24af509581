/*
 * Builds the search dialog's widgets in code: a form of labelled rows (date, due date, delivery
 * date and number ranges, customer, text, type boxes, payment status, payment date range, bank
 * account), a sunken line, and a button row. setupUi creates and names every widget, lays the rows
 * out with small helpers, sets label buddies and the keyboard tab order, then calls retranslateUi
 * for all visible texts and wires the close button. Every member is unset until setupUi has run,
 * so retranslateUi and any use of the members must come after it. retranslateUi only sets texts,
 * so it can run again to replace them.
 */
#include "ui_searchdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer, so creating and naming a widget fit in one
// assignment.
template<typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Builds the dash label that sits between a range's start and end fields. Its text is set later by
// retranslateUi, and the 15-pixel minimum width keeps it from shrinking to nothing in a tight row.
QLabel *separatorLabel(QDialog *dialog, const char *name)
{
    auto *label = named(new QLabel(dialog), name);
    label->setMinimumWidth(15);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A row of widgets, packed to the left.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    // The layout gets no parent here; the addRow call that receives it takes it over.
    auto *layout = new QHBoxLayout;
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The trailing stretch soaks up spare width, so the fields keep their natural size and stay at
    // the left instead of spreading across the form.
    layout->addStretch();
    return layout;
}

} // namespace

void Ui_SearchDialog::setupUi(QDialog *dialog)
{
    // A name the caller has already given the dialog is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("SearchDialog"));
    dialog->resize(527, 554);
    dialog->setStyleSheet(QStringLiteral("QCheckBox { padding-right: 3px; }"));
    // Passing the dialog makes this layout the dialog's top layout. The form layout has no parent
    // until it is added below the last form row.
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    formLayout = named(new QFormLayout, "formLayout");

    dateRangeLabel = named(new QLabel(dialog), "dateRangeLabel");
    startDateLineEdit = named(new QLineEdit(dialog), "startDateLineEdit");
    sepLabel1 = separatorLabel(dialog, "sepLabel1");
    endDateLineEdit = named(new QLineEdit(dialog), "endDateLineEdit");
    formLayout->addRow(dateRangeLabel, row({startDateLineEdit, sepLabel1, endDateLineEdit}));

    dueDateRangeLabel = named(new QLabel(dialog), "dueDateRangeLabel");
    startDueDateLineEdit = named(new QLineEdit(dialog), "startDueDateLineEdit");
    sepLabel2 = separatorLabel(dialog, "sepLabel2");
    endDueDateLineEdit = named(new QLineEdit(dialog), "endDueDateLineEdit");
    formLayout->addRow(dueDateRangeLabel, row({startDueDateLineEdit, sepLabel2, endDueDateLineEdit}));

    deliveryDateRangeLabel = named(new QLabel(dialog), "deliveryDateRangeLabel");
    startDeliveryDateLineEdit = named(new QLineEdit(dialog), "startDeliveryDateLineEdit");
    sepLabel3 = separatorLabel(dialog, "sepLabel3");
    endDeliveryDateLineEdit = named(new QLineEdit(dialog), "endDeliveryDateLineEdit");
    formLayout->addRow(deliveryDateRangeLabel,
                       row({startDeliveryDateLineEdit, sepLabel3, endDeliveryDateLineEdit}));

    numberRangeLabel = named(new QLabel(dialog), "numberRangeLabel");
    startNumberLineEdit = named(new QLineEdit(dialog), "startNumberLineEdit");
    sepLabel4 = separatorLabel(dialog, "sepLabel4");
    endNumberLineEdit = named(new QLineEdit(dialog), "endNumberLineEdit");
    formLayout->addRow(numberRangeLabel, row({startNumberLineEdit, sepLabel4, endNumberLineEdit}));

    customerLabel = named(new QLabel(dialog), "customerLabel");
    customerLineEdit = named(new QLineEdit(dialog), "customerLineEdit");
    customerToolButton = named(new QToolButton(dialog), "customerToolButton");
    auto *customerLayout = new QHBoxLayout;
    customerLayout->addWidget(customerLineEdit);
    customerLayout->addWidget(customerToolButton);
    formLayout->addRow(customerLabel, customerLayout);

    textLabel = named(new QLabel(dialog), "textLabel");
    textLineEdit = named(new QLineEdit(dialog), "textLineEdit");
    formLayout->addRow(textLabel, textLineEdit);

    typeLabel = named(new QLabel(dialog), "typeLabel");
    typeInvoiceCheckBox = named(new QCheckBox(dialog), "typeInvoiceCheckBox");
    typeIntInvoiceCheckBox = named(new QCheckBox(dialog), "typeIntInvoiceCheckBox");
    formLayout->addRow(typeLabel, row({typeInvoiceCheckBox, typeIntInvoiceCheckBox}));
    typeCreditNoteCheckBox = named(new QCheckBox(dialog), "typeCreditNoteCheckBox");
    typeDeliveryNoteCheckBox = named(new QCheckBox(dialog), "typeDeliveryNoteCheckBox");
    // With empty label text the row has nothing in the label column, so these two boxes line up
    // under the first two in the field column.
    formLayout->addRow(QString(), row({typeCreditNoteCheckBox, typeDeliveryNoteCheckBox}));

    paymentStatusLabel = named(new QLabel(dialog), "paymentStatusLabel");
    bothRadioButton = named(new QRadioButton(dialog), "bothRadioButton");
    // The first payment status choice starts checked, so a fresh dialog has one status selected.
    bothRadioButton->setChecked(true);
    formLayout->addRow(paymentStatusLabel, bothRadioButton);
    openRadioButton = named(new QRadioButton(dialog), "openRadioButton");
    balanceDateLineEdit1 = named(new QLineEdit(dialog), "balanceDateLineEdit1");
    formLayout->addRow(QString(), row({openRadioButton, balanceDateLineEdit1}));
    paidRadioButton = named(new QRadioButton(dialog), "paidRadioButton");
    balanceDateLineEdit2 = named(new QLineEdit(dialog), "balanceDateLineEdit2");
    formLayout->addRow(QString(), row({paidRadioButton, balanceDateLineEdit2}));
    // The group holds the three status buttons; a QButtonGroup is exclusive by default, so
    // checking one unchecks the others.
    paymentStatusButtonGroup = new QButtonGroup(dialog);
    paymentStatusButtonGroup->setObjectName(QStringLiteral("paymentStatusButtonGroup"));
    for (QRadioButton *button : {bothRadioButton, openRadioButton, paidRadioButton})
        paymentStatusButtonGroup->addButton(button);

    paymentDateLabel = named(new QLabel(dialog), "paymentDateLabel");
    startPaymentDateLineEdit = named(new QLineEdit(dialog), "startPaymentDateLineEdit");
    paymentDateSepLabel = separatorLabel(dialog, "paymentDateSepLabel");
    endPaymentDateLineEdit = named(new QLineEdit(dialog), "endPaymentDateLineEdit");
    formLayout->addRow(paymentDateLabel,
                       row({startPaymentDateLineEdit, paymentDateSepLabel, endPaymentDateLineEdit}));

    bankAccountLabel = named(new QLabel(dialog), "bankAccountLabel");
    bankAccountComboBox = named(new QComboBox(dialog), "bankAccountComboBox");
    formLayout->addRow(bankAccountLabel, bankAccountComboBox);
    verticalLayout->addLayout(formLayout);

    // A horizontal sunken frame drawn as a dividing line between the form and the buttons.
    line = named(new QFrame(dialog), "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    buttonLayout = named(new QHBoxLayout, "buttonLayout");
    resetPushButton = named(new QPushButton(dialog), "resetPushButton");
    closePushButton = named(new QPushButton(dialog), "closePushButton");
    searchPushButton = named(new QPushButton(dialog), "searchPushButton");
    // As the default button, search is pressed when the user presses Enter in the dialog.
    searchPushButton->setDefault(true);
    buttonLayout->addWidget(resetPushButton);
    // The stretch pushes reset to the left edge and close and search to the right.
    buttonLayout->addStretch();
    buttonLayout->addWidget(closePushButton);
    buttonLayout->addWidget(searchPushButton);
    verticalLayout->addLayout(buttonLayout);

    // A buddy takes keyboard focus when the "&" mnemonic in its label's text is used. Each range
    // label points at the start field of its range.
    dateRangeLabel->setBuddy(startDateLineEdit);
    dueDateRangeLabel->setBuddy(startDueDateLineEdit);
    deliveryDateRangeLabel->setBuddy(startDeliveryDateLineEdit);
    numberRangeLabel->setBuddy(startNumberLineEdit);
    customerLabel->setBuddy(customerLineEdit);
    textLabel->setBuddy(textLineEdit);
    paymentStatusLabel->setBuddy(openRadioButton);
    paymentDateLabel->setBuddy(startPaymentDateLineEdit);
    bankAccountLabel->setBuddy(bankAccountComboBox);

    // The tab order follows the form from top to bottom, then runs search, close and reset, which
    // is the reverse of how the buttons appear on screen.
    const QList<QWidget *> tabOrder{
        startDateLineEdit, endDateLineEdit, startDueDateLineEdit, endDueDateLineEdit,
        startDeliveryDateLineEdit, endDeliveryDateLineEdit, startNumberLineEdit, endNumberLineEdit,
        customerLineEdit, customerToolButton, textLineEdit, typeInvoiceCheckBox, typeIntInvoiceCheckBox,
        typeCreditNoteCheckBox, typeDeliveryNoteCheckBox, bothRadioButton, openRadioButton,
        balanceDateLineEdit1, paidRadioButton, balanceDateLineEdit2, startPaymentDateLineEdit,
        endPaymentDateLineEdit, bankAccountComboBox, searchPushButton, closePushButton, resetPushButton};
    // Each pass links one widget to the one after it, so a list of n widgets makes n-1 links and
    // sets a single chain through the whole list.
    for (int i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // Runs only after every widget exists, because it sets text on all of them.
    retranslateUi(dialog);
    // Clicking close rejects the dialog, so exec() returns QDialog::Rejected.
    QObject::connect(closePushButton, &QPushButton::clicked, dialog, &QDialog::reject);
}

void Ui_SearchDialog::retranslateUi(QDialog *dialog)
{
    // Every string is looked up under the "SearchDialog" context, whatever class the dialog itself
    // has. An "&" in a text marks the letter used as that control's mnemonic.
    const auto tr = [](const char *text) { return QCoreApplication::translate("SearchDialog", text); };
    dialog->setWindowTitle(tr("Haku"));
    dateRangeLabel->setText(tr("&Päivämäärä:"));
    sepLabel1->setText(tr("-"));
    dueDateRangeLabel->setText(tr("&Eräpäivä:"));
    sepLabel2->setText(tr("-"));
    deliveryDateRangeLabel->setText(tr("T&oimituspäivä:"));
    sepLabel3->setText(tr("-"));
    numberRangeLabel->setText(tr("&Numero:"));
    sepLabel4->setText(tr("-"));
    customerLabel->setText(tr("&Asiakas:"));
    customerToolButton->setText(tr("..."));
    textLabel->setText(tr("&Selite:"));
    typeLabel->setText(tr("Tyyppi:"));
    typeInvoiceCheckBox->setText(tr("&Lasku"));
    typeIntInvoiceCheckBox->setText(tr("Korkolasku"));
    typeCreditNoteCheckBox->setText(tr("Hyvityslasku"));
    typeDeliveryNoteCheckBox->setText(tr("Lähete"));
    paymentStatusLabel->setText(tr("Maksun tila:"));
    bothRadioButton->setText(tr("&Kaikki"));
    openRadioButton->setText(tr("A&voin"));
    paidRadioButton->setText(tr("&Maksettu ennen"));
    paymentDateLabel->setText(tr("Maks&upäivä:"));
    paymentDateSepLabel->setText(tr("-"));
    bankAccountLabel->setText(tr("Pankki&tili:"));
    resetPushButton->setText(tr("T&yhjennä"));
    closePushButton->setText(tr("&Sulje"));
    searchPushButton->setText(tr("&Hae"));
}
