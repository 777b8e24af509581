#include "scripterrordialog.h"

#include "gui/widgets/ui_scripterrordialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QTextEdit>

ScriptErrorDialog::ScriptErrorDialog(QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui_ScriptErrorDialog>())
{
    m_ui->setupUi(this);
    setCloseButtonText();
    // Close ends the window as accepted; the callers treat both ends alike.
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &QDialog::accept);
}

ScriptErrorDialog::~ScriptErrorDialog() = default;

void ScriptErrorDialog::appendText(const QString &message)
{
    m_ui->textEdit->append(QStringLiteral("<p>%1</p>").arg(message.toHtmlEscaped()));
}

void ScriptErrorDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        setCloseButtonText();
    }
}

void ScriptErrorDialog::setCloseButtonText()
{
    // In Finnish also where Qt's own translations are not installed; the
    // form cannot name a standard button's text.
    m_ui->buttonBox->button(QDialogButtonBox::Close)->setText(tr("&Sulje"));
}
