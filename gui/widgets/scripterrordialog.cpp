#include "scripterrordialog.h"

#include "gui/widgets/ui_scripterrordialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QTextEdit>

ScriptErrorDialog::ScriptErrorDialog(QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui_ScriptErrorDialog>())
{
    m_ui->setupUi(this);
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
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}
