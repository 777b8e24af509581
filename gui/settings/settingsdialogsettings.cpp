// The settings dialog's printers, invoice templates and e-mail program, and
// how OK stores the general, print and e-mail tabs.
#include "gui/settings/settingsdialog.h"

#include "core/printscript.h"
#include "core/settings.h"
#include "core/settingsmerge.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "db/settingssave.h"
#include "gui/settings/ui_settingsdialog.h"
#include "gui/widgets/printercatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>

#include <cmath>

namespace {

const char invoiceScriptKey[] = "printScripts/invoice";

} // namespace

void SettingsDialog::loadPrinters()
{
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QStringLiteral("printers"));
    QComboBox *const combos[] = {ui->invoicePrinterComboBox, ui->copiesPrinterComboBox, ui->reportsPrinterComboBox};
    const QString stored[] = {settings->value(QStringLiteral("invoice")).toString(),
                              settings->value(QStringLiteral("copies")).toString(),
                              settings->value(QStringLiteral("reports")).toString()};
    settings->endGroup();

    int selected[] = {0, 0, 0};
    const QStringList printers = PrinterCatalogue::instance()->printerNames();
    for (int i = 0; i < 3; ++i) {
        combos[i]->clear();
        combos[i]->addItem(tr("Oletustulostin"));
        combos[i]->addItems(printers);
    }
    // The last printer of a name wins, should two share it.
    for (int p = 0; p < printers.size(); ++p) {
        for (int i = 0; i < 3; ++i) {
            if (!stored[i].isEmpty() && printers.at(p) == stored[i])
                selected[i] = p + 1;
        }
    }
    for (int i = 0; i < 3; ++i)
        combos[i]->setCurrentIndex(selected[i]);
}

QString SettingsDialog::printerSelection(const QComboBox *combo) const
{
    // The default printer, and a stored printer that has gone, are empty.
    return combo->currentIndex() < 1 ? QString() : combo->currentText();
}

void SettingsDialog::loadPrintScripts()
{
    QStringList names = m_registry->builtInPrintScriptNames();
    m_printScriptIds = m_registry->builtInPrintScriptIds();
    for (int i = 0; i < m_registry->printScriptCount(); ++i) {
        const PrintScript *script = m_registry->printScript(i);
        if (script->type == QLatin1String("invoice")) {
            names.append(script->name);
            m_printScriptIds.append(script->id);
        }
    }
    QComboBox *combo = ui->templateInvoiceComboBox;
    combo->clear();
    combo->addItems(names);
}

void SettingsDialog::loadScriptSelection(const QString &key, QComboBox *combo)
{
    const int id = m_registry->settings()->property(key, 0).toInt();
    const int index = m_printScriptIds.indexOf(id);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

void SettingsDialog::saveScriptSelection(Settings *settings, const QString &key, const QComboBox *combo) const
{
    const int index = combo->currentIndex();
    settings->setProperty(key, index >= 0 && index < m_printScriptIds.size() ? m_printScriptIds.at(index) : 0);
}

void SettingsDialog::emailAppChanged(int index)
{
    QString path;
    // The last existing candidate wins.
    for (const QString &candidate : MailPrograms::candidatePaths(index)) {
        if (QFileInfo(candidate).isFile())
            path = QDir::toNativeSeparators(candidate);
    }
    ui->emailPathLineEdit->setText(path);
}

void SettingsDialog::showEmailAppFileDialog()
{
    const QString current = ui->emailPathLineEdit->text();
    const QString folder = current.isEmpty() ? QStringLiteral(".") : QFileInfo(current).absolutePath();
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Valitse sähköpostiohjelma"), folder,
                                                          tr("Ohjelmatiedostot (*)"));
    if (!fileName.isEmpty())
        ui->emailPathLineEdit->setText(QDir::toNativeSeparators(fileName));
}

bool SettingsDialog::saveSettings(Query *query, SettingsSave *save)
{
    // What other programs stored since this one read the record, read
    // under the transaction's lock.
    if (!save->refresh(query))
        return false;
    Settings edited(*m_readSettings);
    auto file = std::make_unique<FileSettings>();
    editedSettings(&edited, file.get());
    // A value that the user left as the form showed it keeps what another
    // program stored since the dialog read the record; otherwise it is
    // stored as the form writes it (a default filled in, a text trimmed).
    // What the user changed wins.
    const Settings current = SettingsMerge::merge(*m_readSettings, *m_registry->settings(), edited);
    if (!save->write(query, SettingsMerge::merge(*m_loadedSettings, edited, current)))
        return false;
    m_savedFileSettings = std::move(file);
    return true;
}

void SettingsDialog::editedSettings(Settings *edited, FileSettings *file) const
{
    const Ui_SettingsDialog *form = ui.get();
    const auto trimmed = [](const QLineEdit *edit) { return edit->text().trimmed(); };
    const auto plainText = [](const QPlainTextEdit *edit) { return edit->toPlainText().trimmed(); };

    edited->sellerName = trimmed(form->nameLineEdit);
    edited->sellerStreetName = trimmed(form->streetNameLineEdit);
    edited->sellerPostCode = trimmed(form->postCodeLineEdit);
    edited->sellerTownName = trimmed(form->townNameLineEdit);
    edited->sellerCountry = trimmed(form->countryLineEdit);
    edited->sellerBusinessId = trimmed(form->businessIdLineEdit);
    edited->sellerLogo = m_logo;
    edited->setProperty(QStringLiteral("seller/phoneNumber"), trimmed(form->phoneNumberLineEdit));
    edited->setProperty(QStringLiteral("seller/emailAddress"), trimmed(form->emailAddressLineEdit));
    edited->setProperty(QStringLiteral("seller/webAddress"), trimmed(form->webAddressLineEdit));
    edited->setProperty(QStringLiteral("seller/vatNumber"), trimmed(form->vatNumberLineEdit));
    edited->setProperty(QStringLiteral("settings/paymentTerms"), trimmed(form->paymentTermsLineEdit));
    edited->setProperty(QStringLiteral("settings/periodForComplaints"), trimmed(form->complaintsLineEdit));
    edited->setProperty(QStringLiteral("settings/interestOnArrears"),
                        static_cast<int>(std::floor(form->interestPercentSpinBox->value() * 100.0 + 0.5)));
    edited->setProperty(QStringLiteral("settings/productForInterestOnArrears"), trimmed(form->interestProductLineEdit));
    edited->removeProperty(QStringLiteral("settings/referenceNumberSuffix"));
    edited->setProperty(QStringLiteral("settings/referenceNumberTemplate"), trimmed(form->refNumberTemplateLineEdit));
    edited->setProperty(QStringLiteral("settings/defaultProduct"), defaultProductId());
    edited->setProperty(QStringLiteral("settings/defaultBankAccount"), defaultBankAccountId());
    edited->setProperty(QStringLiteral("invoiceForm/barcodeVisible"), form->barcodeCheckBox->isChecked());
    edited->setProperty(QStringLiteral("invoiceForm/logoHeight"), form->logoHeightSpinBox->value());
    edited->setProperty(QStringLiteral("invoiceForm/reminderText"), plainText(form->reminderTextEdit));
    edited->setProperty(QStringLiteral("invoiceForm/noticeText1"), plainText(form->noticeText1TextEdit));
    edited->setProperty(QStringLiteral("invoiceForm/noticeText2"), plainText(form->noticeText2TextEdit));
    edited->setProperty(QStringLiteral("invoiceForm/footer/text1"), trimmed(form->footerText1LineEdit));
    edited->setProperty(QStringLiteral("invoiceForm/footer/text2"), trimmed(form->footerText2LineEdit));
    edited->setProperty(QStringLiteral("invoiceForm/footer/text3"), trimmed(form->footerText3LineEdit));
    int itemOptions = 3;
    if (form->productRadioButton->isChecked())
        itemOptions = 1;
    else if (form->textRadioButton->isChecked())
        itemOptions = 2;
    edited->setProperty(QStringLiteral("invoiceForm/invoiceItemOptions"), itemOptions);
    edited->setProperty(QStringLiteral("invoiceForm/roundingMode"), form->roundingMode2RadioButton->isChecked() ? 2 : 1);
    edited->setProperty(QStringLiteral("invoiceForm/numberOfCopies"), form->copiesSpinBox->value());
    edited->setProperty(QStringLiteral("invoiceForm/printPreview"), form->printPreviewCheckBox->isChecked());
    saveScriptSelection(edited, QLatin1String(invoiceScriptKey), form->templateInvoiceComboBox);
    // A language left as it was shown stays as it was stored, also when
    // none was: the entry shown for none is only what printing falls back
    // to.
    const QString language = form->languageComboBox->currentText();
    if (language != m_loadedLanguageText)
        edited->setProperty(QStringLiteral("invoiceForm/language"),
                            m_registry->parseLanguageCode(language).trimmed());

    file->invoicePrinter = printerSelection(form->invoicePrinterComboBox);
    file->copiesPrinter = printerSelection(form->copiesPrinterComboBox);
    file->reportsPrinter = printerSelection(form->reportsPrinterComboBox);
    file->email.number = m_registry->databaseNumber();
    file->email.app = form->emailAppComboBox->currentText();
    file->email.appPath = QDir::fromNativeSeparators(form->emailPathLineEdit->text());
    file->email.appArgs = form->emailArgumentsLineEdit->text();

    edited->setProperty(QStringLiteral("email/subject"), form->emailSubjectLineEdit->text());
    edited->setProperty(QStringLiteral("email/body"), form->emailBodyTextEdit->toPlainText());
    edited->setProperty(QStringLiteral("email/attachmentName"), form->emailAttachmentLineEdit->text());
    // The database never gets a null logo.
    if (edited->sellerLogo.isNull())
        edited->sellerLogo = QByteArray("");
}

void SettingsDialog::writeFileSettings(SettingsFileWrite *write) const
{
    write->beginGroup(QStringLiteral("printers"));
    write->setValue(QStringLiteral("invoice"), m_savedFileSettings->invoicePrinter);
    write->setValue(QStringLiteral("copies"), m_savedFileSettings->copiesPrinter);
    write->setValue(QStringLiteral("reports"), m_savedFileSettings->reportsPrinter);
    write->endGroup();
    writeEmailSettings(write, m_savedFileSettings->email);
}

QString SettingsDialog::fileWriteError() const
{
    return tr("Asetustiedostoon %1 ei voi kirjoittaa. Tarkista tiedoston ja sen kansion "
              "kirjoitusoikeudet ja vapaa levytila.")
        .arg(QDir::toNativeSeparators(m_registry->appSettings()->fileName()));
}

QVariantMap SettingsDialog::fileSettingsSnapshot() const
{
    QSettings *settings = m_registry->appSettings();
    QVariantMap snapshot;
    for (const QString &key : settings->allKeys()) {
        if (key.startsWith(QLatin1String("printers/")) || key.startsWith(QLatin1String("email/")))
            snapshot.insert(key, settings->value(key));
    }
    return snapshot;
}

void SettingsDialog::restoreFileSettings(const QVariantMap &snapshot)
{
    SettingsFileWrite write(m_registry->appSettings());
    write.remove(QStringLiteral("printers"));
    write.remove(QStringLiteral("email"));
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        write.setValue(it.key(), it.value());
    write.write();
}

void SettingsDialog::writeEmailSettings(SettingsFileWrite *write, const EmailSettingsItem &current) const
{
    QSettings *settings = m_registry->appSettings();
    write->beginGroup(QStringLiteral("email"));
    write->setValue(QStringLiteral("app"), current.app);
    write->setValue(QStringLiteral("appPath"), current.appPath);
    write->setValue(QStringLiteral("appArgs"), current.appArgs);
    settings->beginGroup(QStringLiteral("email"));

    // This company's choice first, then every other company's; entries
    // without a valid number are dropped.
    QList<EmailSettingsItem> items{current};
    const int count = settings->beginReadArray(QStringLiteral("databases"));
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        EmailSettingsItem item;
        item.number = settings->value(QStringLiteral("number"), 0).toInt();
        item.app = settings->value(QStringLiteral("app")).toString();
        item.appPath = settings->value(QStringLiteral("appPath")).toString();
        item.appArgs = settings->value(QStringLiteral("appArgs")).toString();
        if (item.number >= 1 && item.number != current.number)
            items.append(item);
    }
    settings->endArray();
    settings->endGroup();
    // Rewritten whole, so that no entry of a longer old array is left over.
    write->remove(QStringLiteral("databases"));
    write->beginWriteArray(QStringLiteral("databases"), items.size());
    for (int i = 0; i < items.size(); ++i) {
        write->setArrayIndex(i);
        write->setValue(QStringLiteral("number"), items.at(i).number);
        write->setValue(QStringLiteral("app"), items.at(i).app);
        write->setValue(QStringLiteral("appPath"), items.at(i).appPath);
        write->setValue(QStringLiteral("appArgs"), items.at(i).appArgs);
    }
    write->endArray();
    write->endGroup();
}
