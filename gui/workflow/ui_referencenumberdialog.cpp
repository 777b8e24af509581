/*
 * Builds the reference-number and extra-info form in code. The left column holds a group of three
 * radio-selected numbers, each with a read-only check-digit field, above a table of invoice
 * attributes. The right column holds a VAT-free checkbox, a reverse-charge button and two notice
 * text boxes, with OK/Cancel below both columns. A button group gives the radios ids 0 to 2 that
 * match their rows, and the tab order visits each radio and its number before the check digits. OK
 * and Cancel are connected to accept and reject, and retranslateUi runs last.
 */
#include "ui_referencenumberdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Creates a widget of type T under the given parent, names it and returns it with its own type.
template<typename T>
T *createWidget(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Number fields take at most 20 characters and are right-aligned; the caller decides whether the
// field is read-only.
QLineEdit *createNumberEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = createWidget<QLineEdit>(parent, name);
    edit->setMaxLength(20);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setReadOnly(readOnly);
    return edit;
}

// A check-digit field shows one read-only character and is held to 45 pixels wide, so the number
// field gets most of the row.
QLineEdit *createCheckDigitEdit(QWidget *parent, const char *name)
{
    auto *edit = createWidget<QLineEdit>(parent, name);
    edit->setReadOnly(true);
    edit->setMaxLength(1);
    edit->setMaximumWidth(45);
    return edit;
}

} // namespace

void Ui_ReferenceNumberDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ReferenceNumberDialog"));
    dialog->resize(1000, 445);
    auto *layout = new QVBoxLayout(dialog);
    auto *grid = new QGridLayout;

    groupBox1 = createWidget<QGroupBox>(dialog, "groupBox1");
    auto *numberGrid = new QGridLayout(groupBox1);
    mode0RadioButton = createWidget<QRadioButton>(groupBox1, "mode0RadioButton");
    // Row 0's number is read-only; rows 1 and 2 accept typing.
    number0LineEdit = createNumberEdit(groupBox1, "number0LineEdit", true);
    checkDigit0LineEdit = createCheckDigitEdit(groupBox1, "checkDigit0LineEdit");
    mode1RadioButton = createWidget<QRadioButton>(groupBox1, "mode1RadioButton");
    number1LineEdit = createNumberEdit(groupBox1, "number1LineEdit", false);
    checkDigit1LineEdit = createCheckDigitEdit(groupBox1, "checkDigit1LineEdit");
    mode2RadioButton = createWidget<QRadioButton>(groupBox1, "mode2RadioButton");
    number2LineEdit = createNumberEdit(groupBox1, "number2LineEdit", false);
    checkDigit2LineEdit = createCheckDigitEdit(groupBox1, "checkDigit2LineEdit");
    // The group gives each radio an id equal to its row, so checkedId returns 0, 1 or 2, or -1
    // while none is checked.
    auto *modes = new QButtonGroup(groupBox1);
    modes->setObjectName(QStringLiteral("modeButtonGroup"));
    QRadioButton *radios[] = {mode0RadioButton, mode1RadioButton, mode2RadioButton};
    QLineEdit *numbers[] = {number0LineEdit, number1LineEdit, number2LineEdit};
    QLineEdit *checkDigits[] = {checkDigit0LineEdit, checkDigit1LineEdit, checkDigit2LineEdit};
    // In each row the radio goes in column 0, the number in column 1 and the check digit in column
    // 2.
    for (int row = 0; row < 3; ++row) {
        QRadioButton *radio = radios[row];
        modes->addButton(radio, row);
        numberGrid->addWidget(radio, row, 0);
        numberGrid->addWidget(numbers[row], row, 1);
        numberGrid->addWidget(checkDigits[row], row, 2);
    }
    grid->addWidget(groupBox1, 0, 0);

    attributesGroupBox = createWidget<QGroupBox>(dialog, "attributesGroupBox");
    auto *attributesLayout = new QVBoxLayout(attributesGroupBox);
    attributesTableView = createWidget<QTableView>(attributesGroupBox, "attributesTableView");
    attributesLayout->addWidget(attributesTableView);
    grid->addWidget(attributesGroupBox, 1, 0);
    // Row 1, which holds the attributes table, takes the spare height; the number group keeps its
    // natural height.
    grid->setRowStretch(1, 1);

    groupBox2 = createWidget<QGroupBox>(dialog, "groupBox2");
    auto *form = new QFormLayout(groupBox2);
    auto *vatRow = new QHBoxLayout;
    vatFreeCheckBox = createWidget<QCheckBox>(groupBox2, "vatFreeCheckBox");
    reverseChargePushButton = createWidget<QPushButton>(groupBox2, "reverseChargePushButton");
    // With auto-default off, the button does not become the default when it gets focus, so Enter
    // still goes to OK.
    reverseChargePushButton->setAutoDefault(false);
    vatRow->addWidget(vatFreeCheckBox);
    vatRow->addStretch();
    vatRow->addWidget(reverseChargePushButton);
    form->addRow(vatRow);
    noticeText1Label = createWidget<QLabel>(groupBox2, "noticeText1Label");
    noticeText1TextEdit = createWidget<QPlainTextEdit>(groupBox2, "noticeText1TextEdit");
    noticeText1TextEdit->setMinimumHeight(40);
    noticeText1Label->setBuddy(noticeText1TextEdit);
    form->addRow(noticeText1Label, noticeText1TextEdit);
    noticeText2Label = createWidget<QLabel>(groupBox2, "noticeText2Label");
    noticeText2TextEdit = createWidget<QPlainTextEdit>(groupBox2, "noticeText2TextEdit");
    noticeText2TextEdit->setMinimumHeight(40);
    noticeText2Label->setBuddy(noticeText2TextEdit);
    form->addRow(noticeText2Label, noticeText2TextEdit);
    // This group spans both grid rows in column 1, so it sits beside the number group and the
    // attributes group.
    grid->addWidget(groupBox2, 0, 1, 2, 1);
    // Equal stretch on both columns splits any extra width evenly between the left and right
    // halves.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Stretch 1 gives the grid all spare height; the line and the buttons stay at their natural
    // size.
    layout->addLayout(grid, 1);

    line = createWidget<QFrame>(dialog, "line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    buttonBox = createWidget<QDialogButtonBox>(dialog, "buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttonBox);

    // The chain goes row by row through each radio and then its number, then through the three
    // check digits, then to the button box. For example, Tab from number0LineEdit moves to
    // mode1RadioButton.
    QWidget::setTabOrder(mode0RadioButton, number0LineEdit);
    QWidget::setTabOrder(number0LineEdit, mode1RadioButton);
    QWidget::setTabOrder(mode1RadioButton, number1LineEdit);
    QWidget::setTabOrder(number1LineEdit, mode2RadioButton);
    QWidget::setTabOrder(mode2RadioButton, number2LineEdit);
    QWidget::setTabOrder(number2LineEdit, checkDigit0LineEdit);
    QWidget::setTabOrder(checkDigit0LineEdit, checkDigit1LineEdit);
    QWidget::setTabOrder(checkDigit1LineEdit, checkDigit2LineEdit);
    QWidget::setTabOrder(checkDigit2LineEdit, buttonBox);

    // OK accepts and Cancel rejects directly, so exec returns the result without further wiring.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    retranslateUi(dialog);
}

void Ui_ReferenceNumberDialog::retranslateUi(QDialog *dialog)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("ReferenceNumberDialog", text); };
    dialog->setWindowTitle(tr("Viitenumero ja lisätiedot"));
    groupBox1->setTitle(tr("Viitenumero"));
    mode0RadioButton->setText(tr("Oletusviite&numero:"));
    mode1RadioButton->setText(tr("&Asiakaskohtainen:"));
    mode2RadioButton->setText(tr("&Muu:"));
    attributesGroupBox->setTitle(tr("Laskun lisämääreet"));
    groupBox2->setTitle(tr("Laskulomake"));
    vatFreeCheckBox->setText(tr("Arvonlisäveroton lasku"));
    reverseChargePushButton->setText(tr("Ostaja verovelvollinen"));
    noticeText1Label->setText(tr("&Lisätiedot:"));
    noticeText2Label->setText(tr("&Tilisiirron tiedonanto-osa:"));
}
