// The settings dialog's printers, invoice templates and e-mail program, and
// how OK stores the general, print and e-mail tabs.
#include "gui/settings/settingsdialog.h"

#include "core/printscript.h"
#include "core/settings.h"
#include "core/settingsmerge.h"
#include "db/companyentry.h"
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

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using Entry = SettingsFileWrite::Entry;
using Entries = SettingsFileWrite::Entries;

const char invoiceScriptKey[] = "printScripts/invoice";
const char numberField[] = "number";
// The fields of an e-mail choice, as the plain keys of the group "email"
// and each entry of its list "databases" name them.
const char *const emailFields[] = {"app", "appPath", "appArgs"};

struct Choice
{
    const char *field;
    QString chosen;
    QString shown;
};

// The choices that the user changed from what the dialog showed, by field.
Entry changedFields(std::initializer_list<Choice> choices)
{
    Entry changed;
    for (const Choice &choice : choices) {
        if (choice.chosen != choice.shown)
            changed.insert(QLatin1String(choice.field), choice.chosen);
    }
    return changed;
}

QVariant heldValue(const Entry &entry, const QString &field)
{
    return entry.contains(field) ? entry.value(field) : QVariant();
}

struct EmailListEdit
{
    Entries entries;
    // The company's entry as the list held it, and as it is to be.
    bool found = false;
    Entry before;
    Entry own;
};

// The e-mail list with the company's entry first, the fields changed put
// on it (or, when the list has none, a new entry of the chosen fields),
// then every other company's entry as it was, in its order. Entries
// without a valid number, and a second entry of the company, go: readers
// take the first.
EmailListEdit editEmailList(const Entries &held, const EmailSettingsItem &chosen, const Entry &changed)
{
    EmailListEdit edit;
    for (const Entry &entry : held) {
        const int number = entry.value(QLatin1String(numberField)).toInt();
        if (number < 1)
            continue;
        if (number != chosen.number) {
            edit.entries.append(entry);
        } else if (!edit.found) {
            edit.found = true;
            edit.before = entry;
        }
    }
    if (edit.found) {
        edit.own = edit.before;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            edit.own.insert(it.key(), it.value());
    } else {
        edit.own.insert(QLatin1String(numberField), chosen.number);
        edit.own.insert(QStringLiteral("app"), chosen.app);
        edit.own.insert(QStringLiteral("appPath"), chosen.appPath);
        edit.own.insert(QStringLiteral("appArgs"), chosen.appArgs);
    }
    edit.entries.prepend(edit.own);
    return edit;
}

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

void SettingsDialog::writeFileSettings(SettingsFileWrite *write, FileWrite *written) const
{
    const FileSettings &chosen = *m_savedFileSettings;
    const FileSettings &shown = *m_loadedFileSettings;
    // A printer left as the dialog showed it keeps what the file holds, also
    // what another program chose meanwhile.
    const Entry printers = changedFields({{"invoice", chosen.invoicePrinter, shown.invoicePrinter},
                                          {"copies", chosen.copiesPrinter, shown.copiesPrinter},
                                          {"reports", chosen.reportsPrinter, shown.reportsPrinter}});
    if (!printers.isEmpty()) {
        write->beginGroup(QStringLiteral("printers"));
        write->editValues(QString(), [printers, written](const Entry &held) {
            written->printers.clear();
            Entry values = held;
            for (auto it = printers.cbegin(); it != printers.cend(); ++it) {
                const QVariant before = heldValue(held, it.key());
                if (!before.isValid() || !SettingsFileWrite::sameValue(before, it.value()))
                    written->printers.append({it.key(), it.value(), before});
                values.insert(it.key(), it.value());
            }
            return values;
        });
        write->endGroup();
    }
    writeEmailSettings(write, written);
}

QString SettingsDialog::fileWriteError(const SettingsFileWrite &write) const
{
    // A file that another program left unreadable is told as the start
    // tells it, not as a lack of rights or room.
    if (!write.lastFileProblem().isEmpty())
        return write.lastFileProblem();
    return tr("Asetustiedostoon %1 ei voi kirjoittaa. Tarkista tiedoston ja sen kansion "
              "kirjoitusoikeudet ja vapaa levytila.")
        .arg(QDir::toNativeSeparators(m_registry->appSettings()->fileName()));
}

void SettingsDialog::restoreFileSettings(const FileWrite &written)
{
    // Whether the values hold what the save wrote there.
    const auto holdsWritten = [](const Entry &values, const FileWriteValue &value) {
        return values.contains(value.key) && SettingsFileWrite::sameValue(values.value(value.key), value.written);
    };
    const auto putBack = [](Entry *values, const FileWriteValue &value) {
        if (value.before.isValid())
            values->insert(value.key, value.before);
        else
            values->remove(value.key);
    };
    // Decided on the file as it is at the moment of writing: a value that
    // another program wrote since this save stays.
    SettingsFileWrite write(m_registry->appSettings());
    if (!written.printers.isEmpty()) {
        const QVector<FileWriteValue> printers = written.printers;
        write.beginGroup(QStringLiteral("printers"));
        write.editValues(QString(), [printers, holdsWritten, putBack](const Entry &held) {
            Entry values = held;
            for (const FileWriteValue &printer : printers) {
                if (holdsWritten(held, printer))
                    putBack(&values, printer);
            }
            return values;
        });
        write.endGroup();
    }
    write.beginGroup(QStringLiteral("email"));
    if (!written.entry.isEmpty()) {
        const int number = m_registry->databaseNumber();
        const QVector<FileWriteValue> fields = written.entry;
        const bool made = written.entryMade;
        write.editList(QStringLiteral("databases"), [number, fields, made, holdsWritten, putBack](const Entries &held) {
            Entries entries = held;
            for (int i = 0; i < entries.size(); ++i) {
                Entry &entry = entries[i];
                if (entry.value(QLatin1String(numberField)).toInt() != number)
                    continue;
                const auto holds = [&entry, holdsWritten](const FileWriteValue &field) {
                    return holdsWritten(entry, field);
                };
                if (made) {
                    // Unless another program chose since.
                    if (std::all_of(fields.cbegin(), fields.cend(), holds))
                        entries.remove(i);
                    return entries;
                }
                for (const FileWriteValue &field : fields) {
                    if (holds(field))
                        putBack(&entry, field);
                }
                return entries;
            }
            return entries;
        });
    }
    // The plain e-mail keys go back together, or not at all.
    if (!written.email.isEmpty()) {
        const QVector<FileWriteValue> plain = written.email;
        write.editValues(QString(), [plain, holdsWritten, putBack](const Entry &held) {
            const auto holds = [&held, holdsWritten](const FileWriteValue &value) { return holdsWritten(held, value); };
            if (!std::all_of(plain.cbegin(), plain.cend(), holds))
                return held;
            Entry values = held;
            for (const FileWriteValue &value : plain)
                putBack(&values, value);
            return values;
        });
    }
    write.endGroup();
    write.write();
}

void SettingsDialog::writeEmailSettings(SettingsFileWrite *write, FileWrite *written) const
{
    const EmailSettingsItem &chosen = m_savedFileSettings->email;
    const EmailSettingsItem &shown = m_loadedFileSettings->email;
    // The fields that the user changed; the others keep what the file holds.
    const Entry changed = changedFields({{"app", chosen.app, shown.app},
                                         {"appPath", chosen.appPath, shown.appPath},
                                         {"appArgs", chosen.appArgs, shown.appArgs}});
    if (changed.isEmpty())
        return;

    // A company that another program removed from the company list gets
    // no choice: its number may go to a company added later (also in the
    // same save of the list), which would find this choice as its own. The
    // company is its number and its database, as the same write finds the
    // list.
    const std::shared_ptr<const bool> listed =
        CompanyEntry::isListed(write, chosen.number, CompanyEntry::databaseFields(m_registry->databaseEntry()));

    // The company's entry is found by its number and changed in the list
    // as the file holds it at the moment of writing: every other company's
    // entry stays as it is there, wherever it stands.
    write->beginGroup(QStringLiteral("email"));
    write->editList(QStringLiteral("databases"), [chosen, changed, written, listed](const Entries &held) {
        written->entry.clear();
        written->emailUnlisted = !*listed;
        if (written->emailUnlisted)
            return held;
        const EmailListEdit edit = editEmailList(held, chosen, changed);
        // What this (the last) edit wrote into the entry, and what it
        // replaced.
        written->entryMade = !edit.found;
        written->ownEntry = edit.own;
        for (auto it = edit.own.cbegin(); it != edit.own.cend(); ++it) {
            if (edit.found && !changed.contains(it.key()))
                continue;
            const QVariant before = edit.found ? heldValue(edit.before, it.key()) : QVariant();
            if (!before.isValid() || !SettingsFileWrite::sameValue(before, it.value()))
                written->entry.append({it.key(), it.value(), before});
        }
        return edit.entries;
    });

    // The last choice made in any company: this company's whole choice as
    // the list edit just decided it, all three keys from one entry; none
    // when that edit stored no choice.
    write->editValues(QString(), [written](const Entry &held) {
        written->email.clear();
        if (written->emailUnlisted)
            return held;
        Entry values = held;
        bool differs = false;
        QVector<FileWriteValue> plain;
        for (const char *name : emailFields) {
            const QString field = QLatin1String(name);
            const QString value = written->ownEntry.value(field).toString();
            const QVariant before = heldValue(held, field);
            differs = differs || !before.isValid() || !SettingsFileWrite::sameValue(before, value);
            plain.append({field, value, before});
            values.insert(field, value);
        }
        if (differs)
            written->email = plain;
        return values;
    });
    write->endGroup();
}
