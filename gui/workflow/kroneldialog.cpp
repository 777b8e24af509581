/*
 * Runs the import of Kronel time entries into invoices. The constructor puts a KronelTableModel
 * behind a sorting proxy in the table and restores the window, header, row text and folder from
 * the application settings. It then loads the stored mappings and reads the remembered folder.
 * Reading a folder empties the model and loads each export file in it. Key presses and cell
 * delegates in the customer and product columns open pickers, and a pick is written to the model
 * row under the current cell. OK creates one invoice per Kronel customer in a single transaction;
 * OK and every kind of cancel save the settings and mappings.
 */
#include "kroneldialog.h"

#include "core/product.h"
#include "db/database.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/widgets/comboboxdelegate.h"
#include "gui/widgets/customerdialog.h"
#include "gui/widgets/databaseerrorbox.h"
#include "gui/widgets/dialogitemdelegate.h"
#include "gui/widgets/productdialog.h"
#include "gui/workflow/kroneltablemodel.h"
#include "gui/workflow/ui_kroneldialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace {

// Settings group for this dialog's geometry, header state, row text and remembered folder; the
// constructor reads it, and readFiles and saveSettings write to it.
const char settingsGroup[] = "kronelDialog";

} // namespace

// The model and proxy get the dialog as parent, so Qt deletes them with it; only the generated
// form is held through a smart pointer.
KronelDialog::KronelDialog(Registry *registry, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::KronelDialog>())
    , m_registry(registry)
    , m_model(new KronelTableModel(registry, this))
    , m_proxy(new QSortFilterProxyModel(this))
{
    Ui::KronelDialog *ui = m_ui.get();
    ui->setupUi(this);
    // A large table: the window can be maximised, and has no help button.
    setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
                   & ~Qt::WindowContextHelpButtonHint);
    // The model gives raw values under Qt::UserRole (date-times, minute counts), so start, end and
    // duration columns sort in time and number order rather than as formatted text.
    m_proxy->setSortRole(Qt::UserRole);
    m_proxy->setSourceModel(m_model);
    QTableView *table = ui->entryTableView;
    table->setModel(m_proxy);
    // Reading order until the user sorts by a column.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The filter lets eventFilter turn typing in the customer or product column into opening a
    // picker.
    table->installEventFilter(this);
    table->addActions({ui->actionCheckEntries, ui->actionUncheckEntries, ui->actionCheckAllEntries,
                       ui->actionUncheckAllEntries});
    table->horizontalHeader()->setStretchLastSection(true);

    // The column numbers must match the model's layout: 1 customer, 3 product, 7 detail mode. The
    // combo box delegate gets the dialog itself as its item source, through comboBoxItems.
    auto *customerDelegate = new DialogItemDelegate(this);
    auto *productDelegate = new DialogItemDelegate(this);
    table->setItemDelegateForColumn(1, customerDelegate);
    table->setItemDelegateForColumn(3, productDelegate);
    table->setItemDelegateForColumn(7, new ComboBoxDelegate(this, this));
    connect(customerDelegate, &DialogItemDelegate::dialogRequested, this, &KronelDialog::customerDialogRequested);
    connect(productDelegate, &DialogItemDelegate::dialogRequested, this, &KronelDialog::productDialogRequested);

    connect(ui->directoryToolButton, &QToolButton::clicked, this, &KronelDialog::openDirectoryDialog);
    connect(ui->directoryLineEdit, &QLineEdit::returnPressed, this, &KronelDialog::readFiles);
    connect(ui->actionCheckEntries, &QAction::triggered, this, &KronelDialog::checkEntries);
    connect(ui->actionUncheckEntries, &QAction::triggered, this, &KronelDialog::uncheckEntries);
    connect(ui->actionCheckAllEntries, &QAction::triggered, this, &KronelDialog::checkAllEntries);
    connect(ui->actionUncheckAllEntries, &QAction::triggered, this, &KronelDialog::uncheckAllEntries);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &KronelDialog::createInvoices);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &KronelDialog::saveSettingsAndClose);
    // The selection model is taken after setModel, because setting a model gives the view a new
    // selection model; one taken earlier would never signal.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &KronelDialog::updateStatus);
    // Check changes and mapping edits both arrive as dataChanged, so the totals and invalid-row
    // counts in the status line follow them. Row inserts and removals do not, which is why
    // readFiles updates the status itself.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &KronelDialog::updateStatus);

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(settingsGroup));
    if (settings->contains(QStringLiteral("geometry")))
        restoreGeometry(settings->value(QStringLiteral("geometry")).toByteArray());
    // restoreState returns false on a stored state it cannot use; then m_columnsSized stays false
    // and the first loaded entries size the columns.
    if (settings->contains(QStringLiteral("tableHeaderState")))
        m_columnsSized = table->horizontalHeader()->restoreState(
            settings->value(QStringLiteral("tableHeaderState")).toByteArray());
    if (settings->contains(QStringLiteral("itemText")))
        ui->itemTextLineEdit->setText(settings->value(QStringLiteral("itemText")).toString());
    m_lastDirectory = settings->value(QStringLiteral("directory")).toString();
    settings->endGroup();

    // The maps must be in place before any file is read, because each parsed line takes its
    // customer, product and detail mode from them.
    m_model->loadMappings();
    if (!m_lastDirectory.isEmpty()) {
        ui->directoryLineEdit->setText(QDir::toNativeSeparators(m_lastDirectory));
        readFiles();
    }
}

KronelDialog::~KronelDialog() = default;

KronelTableModel *KronelDialog::model() const
{
    return m_model;
}

// Each detail cell gets the same list; an item's position in it is the mode stored for the Kronel
// customer.
QStringList KronelDialog::comboBoxItems(const ComboBoxDelegate *, const QModelIndex &) const
{
    return KronelTableModel::detailStrings();
}

void KronelDialog::openDirectoryDialog()
{
    // The picker starts at the folder in the field; cancelling returns an empty string and leaves
    // the table and field untouched.
    const QString directory = QFileDialog::getExistingDirectory(this, tr("Valitse hakemisto"),
                                                                m_ui->directoryLineEdit->text(),
                                                                QFileDialog::ShowDirsOnly);
    if (directory.isEmpty())
        return;
    m_ui->directoryLineEdit->setText(QDir::toNativeSeparators(directory));
    readFiles();
}

void KronelDialog::readFiles()
{
    // The field may hold native separators. If it names no existing folder, the folder read from
    // the settings when the dialog opened is used and shown instead; m_lastDirectory is not
    // changed here.
    QString directory = QDir::fromNativeSeparators(m_ui->directoryLineEdit->text());
    if (!QFileInfo(directory).isDir()) {
        directory = m_lastDirectory;
        m_ui->directoryLineEdit->setText(QDir::toNativeSeparators(directory));
    }
    // Clearing comes first, so a folder that yields nothing still leaves an empty table rather
    // than the previous folder's rows.
    m_model->clear();
    // An empty field with nothing remembered names no folder (not the
    // program's working folder).
    if (!directory.isEmpty()) {
        // The absolute path is stored as the remembered folder before any file is read, so a
        // folder whose files fail is still offered next time.
        const QString path = QDir(directory).absolutePath();
        SettingsFileWrite write(m_registry->appSettings());
        write.beginGroup(QLatin1String(settingsGroup));
        write.setValue(QStringLiteral("directory"), path);
        write.endGroup();
        write.write();

        QStringList failures;
        const QDir folder(path);
        // A file that cannot be read is reported with its name and the model's error, and rows
        // already loaded from other files stay. Lines the reader cannot parse are dropped without
        // a report, since loadEntries fails only when the file itself fails.
        for (const QString &name : KronelExportFile::fileNames(path)) {
            if (!m_model->loadEntries(folder.filePath(name)))
                failures << tr("%1: %2").arg(name, m_model->lastError());
        }
        // Entries missing without a word would be invoiced by nobody.
        // Until the user has widths of his own, the first entries set them.
        if (!m_columnsSized && m_model->rowCount() > 0) {
            m_ui->entryTableView->resizeColumnsToContents();
            m_columnsSized = true;
        }
        if (!failures.isEmpty())
            QMessageBox::warning(this, windowTitle(),
                                 tr("Seuraavia tiedostoja ei voitu lukea:\n%1").arg(failures.join(QLatin1Char('\n'))));
    }
    // Called on every path, including an empty field, because clearing and inserting rows emit no
    // dataChanged.
    updateStatus();
}

QList<int> KronelDialog::selectedRows() const
{
    // The selection has one index per selected cell, so a row with three selected cells shows up
    // three times. The set keeps it once, and rows are mapped through the proxy to model order,
    // then sorted ascending.
    QSet<int> rows;
    for (const QModelIndex &index : m_ui->entryTableView->selectionModel()->selectedIndexes())
        rows.insert(m_proxy->mapToSource(index).row());
    QList<int> result = rows.values();
    std::sort(result.begin(), result.end());
    return result;
}

void KronelDialog::checkSelectedEntries(bool checked)
{
    // Each row emits its own dataChanged, so the status line is rebuilt once per checked row.
    for (int row : selectedRows())
        m_model->checkEntries(row, checked);
}

void KronelDialog::checkEntries()
{
    checkSelectedEntries(true);
}

void KronelDialog::uncheckEntries()
{
    checkSelectedEntries(false);
}

void KronelDialog::checkAllEntries()
{
    m_model->checkAllEntries(true);
}

void KronelDialog::uncheckAllEntries()
{
    m_model->checkAllEntries(false);
}

void KronelDialog::updateStatus()
{
    // The first total covers every loaded entry, checked or not. If the selected rows hold 30 and
    // 45 minutes, the second part adds their 75 minutes, formatted by the model.
    QString text = tr("Kaikki yhteensä %1").arg(KronelTableModel::formatMinutes(m_model->totalMinutes()));
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty()) {
        long long minutes = 0;
        for (int row : rows)
            minutes += m_model->duration(row);
        text += tr(". Valitut yhteensä %1").arg(KronelTableModel::formatMinutes(minutes));
    }
    // Unmapped rows are recounted on every mapping change, but bad durations are counted only
    // while lines are parsed.
    if (m_model->numberOfInvalidEntries() > 0)
        text += tr(". Asiakasta tai tuotetta ei ole määritetty %1 riville").arg(m_model->numberOfInvalidEntries());
    if (m_model->numberOfInvalidDurations() > 0)
        text += tr(". Työaika puuttuu tai on virheellinen %1 rivillä; niitä ei laskuteta ilman valintaa")
                    .arg(m_model->numberOfInvalidDurations());
    m_ui->statusLabel->setText(text);
}

bool KronelDialog::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_ui->entryTableView && event->type() == QEvent::KeyPress) {
        // The column of the first selected cell decides, not the current index, so a key acts on
        // the column where the selection started.
        const QModelIndexList cells = m_ui->entryTableView->selectionModel()->selectedIndexes();
        if (!cells.isEmpty()) {
            const int column = cells.first().column();
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (column == 1 || column == 3) {
                QString phrase;
                bool opens = false;
                // An apostrophe or space opens the picker with no search phrase; a letter opens it
                // with that letter as the phrase. Other keys, such as digits, go on to the table,
                // so a number can still be typed into the cell.
                if (text == QLatin1String("'") || text == QLatin1String(" ")) {
                    opens = true;
                } else if (!text.isEmpty() && text.at(0).isLetter()) {
                    opens = true;
                    phrase = text;
                }
                if (opens) {
                    if (column == 1)
                        customerDialogRequested(phrase);
                    else
                        productDialogRequested(phrase);
                    // The key is consumed so the table does not also start editing the cell with
                    // it.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(object, event);
}

int KronelDialog::currentRow() const
{
    const QModelIndex current = m_ui->entryTableView->currentIndex();
    return current.isValid() ? m_proxy->mapToSource(current).row() : -1;
}

void KronelDialog::customerDialogRequested(const QString &phrase)
{
    if (currentRow() < 0)
        return;
    // The picker is made once and reused, so its search and layout persist between openings within
    // this dialog.
    if (!m_customerDialog)
        m_customerDialog = new CustomerDialog(m_registry, this);
    m_customerDialog->searchCustomer(phrase);
    const int result = m_customerDialog->exec();
    // The row is taken after the picker: sorting may have moved it.
    const int row = currentRow();
    // exec runs an event loop in which the picker can be destroyed; the QPointer is then null and
    // nothing is read from it.
    if (!m_customerDialog || result != QDialog::Accepted || row < 0)
        return;
    // The mapping is keyed by the row's Kronel customer name, so every row with that name gets the
    // chosen customer.
    m_model->setCustomer(row, m_customerDialog->selectedCustomerId());
}

void KronelDialog::productDialogRequested(const QString &phrase)
{
    if (currentRow() < 0)
        return;
    if (!m_productDialog)
        m_productDialog = new ProductDialog(m_registry, this);
    m_productDialog->searchProduct(phrase);
    const int result = m_productDialog->exec();
    const int row = currentRow();
    if (!m_productDialog || result != QDialog::Accepted || row < 0)
        return;
    const int index = m_productDialog->selectedProductIndex();
    // The picker returns a position in the registry's product list, which is turned into the
    // product id; a position outside the list stores -1 for the work type, so its rows count as
    // unmapped.
    const int productId = index >= 0 && index < m_registry->productCount() ? m_registry->product(index)->id : -1;
    m_model->setProduct(row, productId);
}

void KronelDialog::createInvoices()
{
    // One name for each Kronel customer with a checked, mapped entry. With three names the
    // question asks about three invoices; the singular text is used only for exactly one.
    const QStringList names = m_model->customers();
    const QString question = names.size() == 1 ? tr("Tehdään 1 lasku. Haluatko jatkaa?")
                                               : tr("Tehdään %1 laskua. Haluatko jatkaa?").arg(names.size());
    if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;

    // The row text must be in the model before any invoice is built, because per-product items
    // take it as their text.
    m_model->setItemText(m_ui->itemTextLineEdit->text());
    Database *database = m_registry->database();
    // One query serves every invoice, so all writes happen inside the transaction opened below.
    const std::unique_ptr<Query> query(database->query());
    QString error;
    bool ok = database->transaction();
    if (!ok) {
        error = database->lastError();
    } else {
        for (const QString &name : names) {
            // The first failing invoice stops the loop. The model's own message is preferred; if
            // it left none, as when saving fails, the query's error is shown.
            if (!m_model->createInvoice(name, query.get())) {
                error = m_model->lastError().isEmpty() ? query->lastError() : m_model->lastError();
                ok = false;
                break;
            }
        }
        if (ok && !database->commit()) {
            error = database->lastError();
            ok = false;
        }
    }
    // Any failure, whether in starting the transaction, building an invoice or committing, rolls
    // back, so either all invoices exist or none do.
    if (!ok)
        database->rollback();
    // Settings and mappings are saved whatever the outcome; on failure the dialog stays open for
    // another try.
    saveSettings();
    if (ok)
        accept();
    else
        DatabaseErrorBox::critical(this, windowTitle(), tr("Laskujen luonti epäonnistui. %1"), error);
}

void KronelDialog::saveSettings()
{
    SettingsFileWrite write(m_registry->appSettings());
    write.beginGroup(QLatin1String(settingsGroup));
    write.setValue(QStringLiteral("geometry"), saveGeometry());
    write.setValue(QStringLiteral("tableHeaderState"), m_ui->entryTableView->horizontalHeader()->saveState());
    write.setValue(QStringLiteral("itemText"), m_ui->itemTextLineEdit->text());
    write.endGroup();
    write.write();
    // The mappings go into the settings record in memory; writing that record out is left to the
    // caller.
    m_model->saveMappings();
}

void KronelDialog::saveSettingsAndClose()
{
    // Goes through reject, so Cancel saves exactly as Escape and the window's close button do.
    reject();
}

void KronelDialog::reject()
{
    saveSettings();
    QDialog::reject();
}

void KronelDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        // The status text was built with the old language's strings, so it is cleared until the
        // next update rebuilds it.
        m_ui->statusLabel->clear();
    }
    QDialog::changeEvent(event);
}
