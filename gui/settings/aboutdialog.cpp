/*
 * Builds the about box from its form and shows the application object's name and version in the
 * title label. It leaves the box with a single Close button and puts the title back after every
 * language change.
 */
#include "aboutdialog.h"

#include "gui/settings/ui_aboutdialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

AboutDialog::AboutDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui_AboutDialog>()),
      m_registry(registry)
{
    m_ui->setupUi(this);
    setupUi();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::setupUi()
{
    showNameAndVersion();
    m_ui->buttonBox->setStandardButtons(QDialogButtonBox::Close);
    // In Finnish also where Qt's own translations are not installed.
    m_ui->buttonBox->button(QDialogButtonBox::Close)->setText(tr("&Sulje"));
    resize(450, 220);
}

void AboutDialog::showNameAndVersion()
{
    m_ui->titleLabel->setText(
        QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
}

void AboutDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        // Runs after retranslateUi() so that the name and version are the last text set on the
        // title label.
        showNameAndVersion();
    }
}
