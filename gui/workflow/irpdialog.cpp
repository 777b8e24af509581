/*
 * Imports a bank's reference payment file: it reads the file, matches each payment to invoices by
 * reference number, and saves the payments together with the company's settings record in one
 * transaction. readFile resets the per-file state and runs the PaymentFileReader; during that read
 * accountRead and paymentRead fill IRPTableModel through m_query, which is set only for the read.
 * savePayments checks the file against the import record, meaning the payment keys and the content
 * keys, byte digests and timestamps, and asks before saving it again. m_accepted tells the caller
 * that a save went through.
 */
#include "irpdialog.h"

#include "core/bankaccount.h"
#include "core/importedlists.h"
#include "core/invoice.h"
#include "core/invoicecriteria.h"
#include "core/paymentcriteria.h"
#include "core/paymentfilereader.h"
#include "core/settings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "db/settingssave.h"
#include "gui/widgets/comboboxdelegate.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/workflow/irptablemodel.h"
#include "gui/workflow/paymentprintpreviewdialog.h"
#include "gui/workflow/ui_irpdialog.h"
#include "print/paymentprintmodel.h"
#include "print/printscriptengine.h"
#include "print/scripthelper.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace {

// Group in the application settings that holds the last file name and the date choice.
const char settingsGroup[] = "incomingReferencePayments";
// Single timestamp of the last saved file; wasImported consults it only while no payment keys are
// stored.
const char lastTimestampKey[] = "irp/lastTimestamp";
// The payments saved are kept in ImportedLists::paymentsKey, written in the
// transaction that saves the payments. The lists of files that earlier
// versions kept are only read; a last timestamp of theirs moves to the
// timestamps when the first import that keeps its payments takes its place.

QStringList importedList(const Settings *settings, const char *key)
{
    return ImportedLists::entries(*settings, QLatin1String(key));
}

QSet<QString> importedPayments(const Settings *settings)
{
    const QStringList keys = importedList(settings, ImportedLists::paymentsKey);
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// A last timestamp that an earlier version wrote: from the first import
// that keeps its payments on, every save writes both.
bool lastTimestampIsEarlier(const Settings *settings)
{
    // True until a save has stored payment keys; after that the single last timestamp is no longer
    // compared.
    return settings->property(QLatin1String(ImportedLists::paymentsKey), QString()).toString().isEmpty();
}

// The timestamps of the imports recorded with a content key.
QStringList timestampsOfImportedFiles(const Settings *settings)
{
    QStringList timestamps;
    // Each entry is a content key, a space and a timestamp; everything after the first space is
    // taken, so a timestamp containing spaces stays whole.
    for (const QString &entry : importedList(settings, ImportedLists::filesKey))
        timestamps << entry.section(QLatin1Char(' '), 1);
    return timestamps;
}

bool hasImportedContent(const Settings *settings, const QString &contentKey)
{
    // An empty key never matches, so a file whose reader gave no content key is not treated as
    // known.
    if (contentKey.isEmpty())
        return false;
    for (const QString &entry : importedList(settings, ImportedLists::filesKey)) {
        if (entry.section(QLatin1Char(' '), 0, 0) == contentKey)
            return true;
    }
    return false;
}

// The time that a timestamp takes from its file: what follows the file's
// name and a colon. Empty when it holds no date.
QString fileTimeOf(const QString &timestamp, const QString &fileName)
{
    // Example: for file name f and timestamp "f:" followed by a time starting in yyyy-MM-dd form,
    // the time after the colon is returned; another file name, or a time whose first ten
    // characters are no valid date, gives empty.
    if (!timestamp.startsWith(fileName + QLatin1Char(':')))
        return QString();
    const QString time = timestamp.mid(fileName.size() + 1);
    return QDate::fromString(time.left(10), QStringLiteral("yyyy-MM-dd")).isValid() ? time : QString();
}

// Digests of the file's bytes as earlier versions kept them, for the file
// as it is and with its line ends the other way: a copy whose line ends
// another system changed is then still known.
QStringList byteDigests(const QByteArray &bytes)
{
    QByteArray lineFeeds = bytes;
    lineFeeds.replace("\r\n", "\n");
    // All trailing line feeds are stripped, so the variants below differ only in their line ends
    // and in one final line end.
    while (lineFeeds.endsWith('\n'))
        lineFeeds.chop(1);
    QByteArray carriageReturns = lineFeeds;
    carriageReturns.replace("\n", "\r\n");
    QStringList digests;
    // Example: the bytes A CR LF B CR LF give lineFeeds A LF B and the variants: the original, A
    // LF B, A LF B LF, A CR LF B, and A CR LF B CR LF. The last equals the original and is
    // dropped, which leaves four digests.
    const QByteArray variants[] = {bytes, lineFeeds, lineFeeds + '\n', carriageReturns, carriageReturns + "\r\n"};
    for (const QByteArray &variant : variants) {
        const QString digest
            = QString::fromLatin1(QCryptographicHash::hash(variant, QCryptographicHash::Sha256).toHex());
        if (!digests.contains(digest))
            digests << digest;
    }
    return digests;
}

} // namespace

IRPDialog::IRPDialog(Registry *registry, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_IRPDialog>())
    , m_registry(registry)
    , m_model(new IRPTableModel(registry, this))
    , m_reader(new PaymentFileReader(this, this))
{
    m_ui->setupUi(this);
    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(settingsGroup));
    const QString fileName = settings->value(QStringLiteral("filename")).toString();
    // Payments use the entry date only when the stored choice is entryDate; a missing or any other
    // value means the payment date.
    m_model->setSaveEntryDate(settings->value(QStringLiteral("date"), QStringLiteral("paymentDate")).toString()
                              == QLatin1String("entryDate"));
    settings->endGroup();

    m_ui->tableView->setModel(m_model);
    // Column 2 is edited with a combo box drawn from the model.
    m_ui->tableView->setItemDelegateForColumn(2, new ComboBoxDelegate(m_model, this));
    connect(m_ui->fileToolButton, &QToolButton::clicked, this, &IRPDialog::fileButtonClicked);
    connect(m_ui->printPushButton, &QPushButton::clicked, this, &IRPDialog::printPayments);
    connect(m_ui->buttonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &IRPDialog::savePayments);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const int widths[] = {120, 110, 140, 180, 270};
    for (int column = 0; column < 5; ++column)
        m_ui->tableView->setColumnWidth(column, widths[column]);
    // Save stays off until readFile finds at least one reference payment, and the account chooser
    // stays hidden until some payment's account matches none.
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(false);
    m_ui->bankAccountLabel->hide();
    m_ui->bankAccountComboBox->hide();
    fillBankAccounts();

    // The last file chosen is read again at once, so reopening the dialog shows its payments.
    if (!fileName.isEmpty()) {
        m_ui->fileLineEdit->setText(fileName);
        readFile(fileName);
    }
}

IRPDialog::~IRPDialog() = default;

bool IRPDialog::isAccepted() const
{
    return m_accepted;
}

IRPTableModel *IRPDialog::model() const
{
    return m_model;
}

void IRPDialog::fillBankAccounts()
{
    // With no settings record, or no matching account, the empty first entry stays selected.
    const int chosenId = m_registry->settings()
                             ? m_registry->settings()->property(QStringLiteral("irp/bankAccount"), -1).toInt()
                             : -1;
    m_ui->bankAccountComboBox->clear();
    // The empty first item means no account, so account i sits at index i + 1 and savePayments
    // subtracts one.
    m_ui->bankAccountComboBox->addItem(QString());
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        const BankAccount *account = m_registry->bankAccount(i);
        m_ui->bankAccountComboBox->addItem(account->shortName);
        if (account->id == chosenId)
            m_ui->bankAccountComboBox->setCurrentIndex(i + 1);
    }
}

void IRPDialog::readFile(const QString &fileName)
{
    // Every per-file value is reset first, so a failed open or read never leaves the previous
    // file's rows, counts or digests behind to be saved.
    m_model->clear();
    m_ui->printPushButton->setEnabled(false);
    m_ui->bankAccountLabel->hide();
    m_ui->bankAccountComboBox->hide();
    m_paymentCount = 0;
    m_rowCount = 0;
    m_importAccount = nullptr;
    m_accountNote.clear();
    m_contentKey.clear();
    m_fileTime.clear();
    m_byteDigests.clear();
    // Snapshot of the payment keys already saved; paymentRead marks the rows that match it.
    m_savedPayments = m_registry->settings() ? importedPayments(m_registry->settings()) : QSet<QString>();
    m_ui->statusLabel->clear();
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(false);

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, windowTitle(), tr("Tiedoston lukeminen epäonnistui. %1").arg(file.errorString()));
        return;
    }
    // Without a database no query exists and the reader is not run; m_query points into this local
    // query only while the reader runs, because paymentRead looks up invoices through it.
    std::unique_ptr<Query> query(m_registry->database() ? m_registry->database()->query() : nullptr);
    m_query = query.get();
    const bool read = m_query && m_reader->readFile(file);
    m_query = nullptr;
    // The content key and file time are taken even after a failed read, so wasImported still has
    // whatever the reader got.
    m_contentKey = m_reader->contentKey();
    m_fileTime = fileTimeOf(m_reader->timestamp(), file.fileName());
    // The file is read again from the start for the digests; if seeking fails, the digest list
    // stays empty.
    if (file.seek(0))
        m_byteDigests = byteDigests(file.readAll());
    file.close();

    QString status;
    if (!read) {
        // A damaged file keeps the payments read before the damage in view;
        // the reader's error tells that the file was not read whole.
        status = query ? m_reader->lastError() : tr("Tietokanta ei ole auki.");
    } else if (m_paymentCount == 0) {
        status = tr("Tiedosto ei sisällä yhtään tilitapahtumaa");
    } else if (m_paymentCount == 1) {
        status = tr("Tiedosto sisältää yhden tilitapahtuman");
    } else if (m_rowCount > 1) {
        status = tr("Tiedosto sisältää %1 tilitapahtumaa, joista %2 on viitemaksuja").arg(m_paymentCount).arg(m_rowCount);
    } else if (m_rowCount == 1) {
        status = tr("Tiedosto sisältää %1 tilitapahtumaa, joista yksi on viitemaksu").arg(m_paymentCount);
    } else {
        status = tr("Tiedosto sisältää %1 tilitapahtumaa").arg(m_paymentCount);
    }
    m_ui->statusLabel->setText(status);
    // Save depends on the reference rows rather than on a whole read, so rows read before a
    // failure can still be saved.
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(m_rowCount > 0);
    if (m_model->rowCount() > 0)
        m_ui->tableView->resizeColumnToContents(4);
}

void IRPDialog::accountRead()
{
    m_importAccount = nullptr;
    m_accountNote.clear();
    const QString iban = m_reader->iban();
    const QString bban = m_reader->bban();
    for (int i = 0; i < m_registry->bankAccountCount(); ++i) {
        const BankAccount *account = m_registry->bankAccount(i);
        // An account matches by IBAN, or by the BBAN derived from its IBAN; an empty number from
        // the file never matches.
        if ((!iban.isEmpty() && iban == account->iban)
            || (!bban.isEmpty() && bban == BankAccount::ibanToBban(account->iban))) {
            m_importAccount = account;
            return;
        }
    }
    QString number;
    // When the file gives both numbers, the BBAN form is shown because it is assigned last.
    if (!iban.isEmpty())
        number = BankAccount::formatIban(iban);
    if (!bban.isEmpty())
        number = BankAccount::formatBban(bban);
    m_accountNote = tr("Pankkitiliä ei löytynyt tilinumerolla %1").arg(number);
}

void IRPDialog::paymentRead()
{
    // Every transaction counts toward the status, but only those with a non-negative amount and a
    // reference become rows.
    ++m_paymentCount;
    const QString reference = m_reader->referenceNumber();
    if (m_reader->amount() < 0 || reference.isEmpty())
        return;
    ++m_rowCount;
    if (!m_importAccount) {
        m_ui->bankAccountLabel->show();
        m_ui->bankAccountComboBox->show();
    }
    // The account note stays on the row only when exactly one invoice matches; a failed lookup, no
    // match or several matches replace it.
    QString note = m_accountNote;

    InvoiceCriteria criteria;
    criteria.clear();
    QString lookup = reference.toUpper();
    // An RF creditor reference loses its first four characters, the RF letters and two check
    // digits, so the lookup uses the rest. Example: rf4712345 becomes RF4712345 and then 12345; a
    // four-character RF value stays whole.
    if (lookup.startsWith(QLatin1String("RF")) && lookup.size() > 4)
        lookup.remove(0, 4);
    criteria.referenceNumber = lookup;

    // Every matching invoice is added under the row index this payment will take.
    const int row = m_model->rowCount();
    int found = 0;
    if (!m_query->fetchInvoiceDetails(&criteria)) {
        note = tr("Laskutustietojen hakeminen epäonnistui");
    } else {
        while (m_query->nextInvoice()) {
            m_query->invoiceDetails(m_model->addInvoice(row));
            ++found;
        }
        if (found == 0)
            note = tr("Laskua ei löytynyt viitenumerolla %1").arg(Invoice::formatReferenceNumber(reference));
        else if (found > 1)
            note = tr("%1 laskulla on viitenumero %2").arg(found).arg(Invoice::formatReferenceNumber(reference));
    }
    // The payment links to the last added invoice only when at least one matched; the account id
    // is -1 when the file's account is unknown, and the chooser then decides in savePayments.
    m_model->addPayment(m_reader->entryDate(), m_reader->paymentDate(), m_reader->amount(),
                        m_importAccount ? m_importAccount->id : -1, found > 0 ? m_model->lastInvoiceIndex() : -1,
                        note, m_reader->paymentKey());
    if (m_savedPayments.contains(m_reader->paymentKey()))
        m_model->markSavedBefore(row);
}

void IRPDialog::fileButtonClicked()
{
    const QString current = m_ui->fileLineEdit->text();
    // The file dialog opens in the current file's folder, or else in the working directory.
    const QString folder = current.isEmpty() ? QStringLiteral(".") : QFileInfo(current).path();
    const QString fileName
        = QFileDialog::getOpenFileName(this, windowTitle(), folder, tr("Maksusuoritusaineistot (*.*)"));
    if (fileName.isEmpty())
        return;
    // The choice is written before reading, so it is kept even when the file fails to read.
    SettingsFileWrite write(m_registry->appSettings());
    write.beginGroup(QLatin1String(settingsGroup));
    write.setValue(QStringLiteral("filename"), fileName);
    write.endGroup();
    write.write();
    m_ui->fileLineEdit->setText(fileName);
    readFile(fileName);
}

void IRPDialog::markPaymentsSavedBefore()
{
    // Reads the record as refreshed inside savePayments' transaction, so keys another program
    // saved mark rows too.
    const QSet<QString> saved = importedPayments(m_registry->settings());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const PaymentTransaction &transaction = m_model->transaction(row);
        if (!transaction.savedBefore && saved.contains(transaction.key))
            m_model->markSavedBefore(row);
    }
}

bool IRPDialog::wasImported(const QString &timestamp) const
{
    // A file whose every row was saved before counts as imported; an empty model never passes this
    // test.
    bool allSaved = m_model->rowCount() > 0;
    for (int row = 0; allSaved && row < m_model->rowCount(); ++row)
        allSaved = m_model->transaction(row).savedBefore;
    if (allSaved)
        return true;

    const Settings *settings = m_registry->settings();
    const bool earlierLastTimestamp = lastTimestampIsEarlier(settings);
    // The single last timestamp is compared only while no payment keys are stored.
    const QString lastTimestamp = earlierLastTimestamp
                                      ? settings->property(QLatin1String(lastTimestampKey), QString()).toString()
                                      : QString();
    if ((!timestamp.isEmpty() && timestamp == lastTimestamp) || hasImportedContent(settings, m_contentKey))
        return true;
    // What earlier versions kept: the digest of a file's bytes, and its
    // timestamp, whose time comes from the file (the creation time of a
    // bank's file) while its name is the copy's own.
    const QStringList digests = importedList(settings, ImportedLists::contentsKey);
    // A match on any line-end variant identifies the file even after its line ends were changed.
    for (const QString &digest : m_byteDigests) {
        if (digests.contains(digest))
            return true;
    }
    if (m_fileTime.isEmpty())
        return false;
    QStringList earlier = importedList(settings, ImportedLists::timestampsKey);
    // The single last timestamp joins the stored list unless an entry with a content key already
    // holds it.
    if (!lastTimestamp.isEmpty() && !timestampsOfImportedFiles(settings).contains(lastTimestamp))
        earlier << lastTimestamp;
    // Only the time after the colon is compared, since the name before it may belong to another
    // copy.
    const QString ending = QLatin1Char(':') + m_fileTime;
    for (const QString &stored : qAsConst(earlier)) {
        if (stored.endsWith(ending))
            return true;
    }
    return false;
}

void IRPDialog::rememberImport(Settings *settings, const QString &timestamp) const
{
    // A last timestamp kept by an earlier version, without a content key,
    // still tells its file by the time in it.
    const QString lastTimestamp = settings->property(QLatin1String(lastTimestampKey), QString()).toString();
    // The old last timestamp is moved into the timestamps list before any payment keys are added,
    // because after that lastTimestampIsEarlier turns false and it would no longer be consulted.
    if (lastTimestampIsEarlier(settings) && !lastTimestamp.isEmpty()
        && !timestampsOfImportedFiles(settings).contains(lastTimestamp))
        ImportedLists::add(settings, QLatin1String(ImportedLists::timestampsKey), {lastTimestamp});
    settings->setProperty(QLatin1String(lastTimestampKey), timestamp);
    ImportedLists::add(settings, QLatin1String(ImportedLists::paymentsKey), m_model->savedKeys());
}

void IRPDialog::showSaveError(const QString &error)
{
    DatabaseErrorBox::critical(this, windowTitle(), tr("Maksusuoritusten tallentaminen epäonnistui. %1"), error);
}

void IRPDialog::savePayments()
{
    Database *database = m_registry->database();
    if (!database)
        return;
    const QString timestamp = m_reader->timestamp();
    // The first check runs before the transaction starts, so the question is never asked while the
    // database is held.
    const bool confirmed = wasImported(timestamp);
    if (confirmed) {
        // No is the default: Return alone never books a file twice.
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, windowTitle(),
            tr("Sähköisen aineiston tiedot on jo tallennettu aiemmin. Haluatko varmasti tallentaa tiedot uudelleen?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }

    std::unique_ptr<Query> query(database->query());
    if (!database->transaction()) {
        showSaveError(database->lastError());
        database->rollback();
        return;
    }
    // Another program may have saved payment files since this one read the
    // settings record: what it stored counts too, read under the write lock.
    SettingsSave settingsSave(m_registry);
    if (!settingsSave.refresh(query.get())) {
        showSaveError(query->lastError());
        database->rollback();
        return;
    }
    // A payment that the other program saved is not booked here again.
    markPaymentsSavedBefore();
    // If the refreshed record now shows the file as saved, the transaction is dropped and the save
    // starts over; that run finds the file imported beforehand, asks, and does not come back here.
    if (!confirmed && wasImported(timestamp)) {
        // Asked with nothing held: the question comes as for a file saved here.
        database->rollback();
        query.reset();
        savePayments();
        return;
    }
    int bankAccountId = -1;
    // The chooser counts only while shown, that is when some payment's account matched none.
    if (!m_ui->bankAccountComboBox->isHidden()) {
        const int index = m_ui->bankAccountComboBox->currentIndex() - 1;
        if (index >= 0 && index < m_registry->bankAccountCount())
            bankAccountId = m_registry->bankAccount(index)->id;
    }
    // A negative count means the model's write failed, and the rollback undoes the payments and
    // the settings refresh alike.
    const int written = m_model->savePayments(query.get(), bankAccountId);
    if (written < 0) {
        showSaveError(query->lastError());
        database->rollback();
        return;
    }
    // The registry's record takes the keys only with the commit, so that
    // after a failure no later save of another kind stores them.
    Settings record(*m_registry->settings());
    // Nothing is remembered when no payment was written, so the same file is not later taken for a
    // saved one.
    if (written > 0) {
        rememberImport(&record, timestamp);
        record.setProperty(QStringLiteral("irp/bankAccount"), bankAccountId);
    }
    if (!settingsSave.write(query.get(), record)) {
        showSaveError(query->lastError());
        database->rollback();
        return;
    }
    // The payments and the updated settings record become visible together with this commit.
    if (!settingsSave.commit(database)) {
        showSaveError(database->lastError());
        database->rollback();
        return;
    }
    query.reset();
    if (written > 0)
        m_ui->printPushButton->setEnabled(true);
    QMessageBox::information(this, windowTitle(),
                             written == 1 ? tr("Tietokantaan lisättiin 1 maksusuoritus.")
                                          : tr("Tietokantaan lisättiin %1 maksusuoritusta.").arg(written));
    // Save stays off after a save so the same rows are not saved again from this view, and
    // m_accepted tells the caller that a save went through.
    m_ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(false);
    m_accepted = true;
}

void IRPDialog::printPayments()
{
    PaymentPrintPreviewDialog preview(m_registry, this);
    preview.setSearchEnabled(false);
    PaymentPrintModel *model = preview.paymentPrintModel();
    // The preview lists payments whose ids fall between the model's first and last payment id.
    model->paymentCriteria()->idFrom = m_model->firstPaymentId();
    model->paymentCriteria()->idTo = m_model->lastPaymentId();
    // A script that cannot be loaded shows as the preview's drawing error.
    ScriptHelper(m_registry).loadPaymentListScript(preview.scriptEngine());
    // The preview is shown only when drawing succeeded.
    if (preview.updatePrintPreview(model))
        preview.exec();
}

void IRPDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        // The status text was built in the old language and is not rebuilt, so it is cleared.
        m_ui->statusLabel->clear();
    }
    QDialog::changeEvent(event);
}
