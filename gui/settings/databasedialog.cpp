/*
 * Lets the user choose, add, edit and remove companies in a list of databases held by
 * DatabaseTableModel, shown through a sort proxy, and open the chosen company. One source-model
 * row index, m_currentRow, or -1 for none, links the table to the editor widgets. updateWidgets()
 * copies that row into the editors, and updateModel() copies the editors back before the row
 * changes, before a row is added and before a save. Both opening and closing go through
 * saveList(), which writes the model and, when it changed, the sort column. Entries another
 * program changed meanwhile are reported in Finnish messages.
 */
#include "databasedialog.h"

#include "core/desktoputils.h"
#include "db/companyentry.h"
#include "db/registry.h"
#include "db/settingsfilewrite.h"
#include "gui/settings/databasetablemodel.h"
#include "gui/settings/ui_databasedialog.h"
#include "gui/widgets/icondndframe.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <limits>

namespace {

// Group and key of the stored sort column, and the type strings written into an entry.
const char databasesGroup[] = "databases";
const char sortKey[] = "sort";
const char sqliteType[] = "sqlite";
const char postgresqlType[] = "postgresql";

} // namespace

DatabaseDialog::DatabaseDialog(Registry *registry, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui_DatabaseDialog>()),
      m_registry(registry),
      m_model(new DatabaseTableModel(registry, this)),
      m_proxyModel(new QSortFilterProxyModel(this))
{
    Ui_DatabaseDialog *ui = m_ui.get();
    ui->setupUi(this);

    m_model->load();
    m_proxyModel->setSourceModel(m_model);
    ui->tableView->setModel(m_proxyModel);
    ui->tableView->setColumnWidth(0, 85);

    QSettings *settings = m_registry->appSettings();
    settings->beginGroup(QLatin1String(databasesGroup));
    // Any stored value of 1 or more sorts by column 1, anything else by column 0; a non-numeric
    // value converts to 0. With nothing stored, the default of 1 applies.
    const int sortColumn = settings->value(QLatin1String(sortKey), 1).toInt() >= 1 ? 1 : 0;
    settings->endGroup();
    ui->tableView->sortByColumn(sortColumn, Qt::AscendingOrder);

    ui->settingsGroupBox->hide();
    ui->openPushButton->setDefault(true);
    ui->dbTypeComboBox->addItem(QStringLiteral("Tiedosto (SQLite)"));
    ui->dbTypeComboBox->addItem(QStringLiteral("Tietokantapalvelin (PostgreSQL)"));

    // The combo's item order fixes the page numbers: 0 is SQLite and 1 is PostgreSQL, which
    // updateWidgets() and updateModel() rely on.
    connect(ui->dbTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DatabaseDialog::databaseTypeChanged);
    connect(ui->openPushButton, &QPushButton::clicked, this, &DatabaseDialog::openDatabase);
    connect(ui->tableView, &QTableView::doubleClicked, this, &DatabaseDialog::openDatabase);
    connect(ui->editPushButton, &QPushButton::toggled, this, &DatabaseDialog::toggleEditMode);
    connect(ui->closePushButton, &QPushButton::clicked, this, &QWidget::close);
    // Connected after setModel(), which gives the view a new selection model.
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DatabaseDialog::rowChanged);
    connect(ui->addPushButton, &QPushButton::clicked, this, &DatabaseDialog::addDatabase);
    connect(ui->removePushButton, &QPushButton::clicked, this, &DatabaseDialog::removeDatabase);
    connect(ui->fileToolButton, &QToolButton::clicked, this, &DatabaseDialog::showFileDialog);
    connect(ui->numberSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &DatabaseDialog::numberChanged);
    connect(ui->nameLineEdit, &QLineEdit::textEdited, this, &DatabaseDialog::nameEdited);
    connect(ui->filenameLineEdit, &QLineEdit::editingFinished, this, &DatabaseDialog::filenameEditingFinished);
    connect(ui->directoryPushButton, &QPushButton::clicked, this, &DatabaseDialog::openDirectory);

    // The company that is open is the one shown first.
    const int open = openCompanyRow();
    // With no open company in the list, no row is current and the editors stay unfilled.
    if (open >= 0)
        showRow(open);
}

DatabaseDialog::~DatabaseDialog() = default;

int DatabaseDialog::selectedDatabase() const
{
    // The number of the chosen row, or -1 when none is chosen.
    return m_currentRow >= 0 ? m_model->number(m_currentRow) : -1;
}

QVariantMap DatabaseDialog::selectedEntry() const
{
    // The chosen row's entry as it is stored, or an empty map when none is chosen.
    return m_currentRow >= 0 ? m_model->storedEntry(m_currentRow) : QVariantMap();
}

void DatabaseDialog::openDatabase()
{
    // A list that could not be written stays open with the user's edits.
    if (!saveList())
        return;
    // Read after the save, so it lists the edits that this save could not keep.
    QStringList lost = m_model->lostEdits();
    // Either no row is chosen or the chosen one survived the save, so the dialog is accepted with
    // what selectedDatabase() and selectedEntry() then report.
    if (m_currentRow < 0 || m_model->isInList(m_currentRow)) {
        tellUnsaved(lost);
        accept();
        return;
    }
    // Another program removed the company chosen: nothing is opened, least
    // of all another company that has its number now.
    const QString name = m_model->storedName(m_currentRow);
    // The chosen company is named by the message itself, so it is dropped from the list of lost
    // edits.
    lost.removeOne(name);
    QString message = tr("Yritystä \"%1\" ei avattu, koska toinen ohjelma on poistanut sen yritysluettelosta tai "
                         "muuttanut sen numeroa tai tietokantaa. Luettelossa ovat nyt asetustiedoston yritykset.")
                          .arg(name);
    const QString unsaved = unsavedText(lost);
    if (!unsaved.isEmpty())
        message += QLatin1Char(' ') + unsaved;
    QMessageBox::warning(this, windowTitle(), message);
    reloadList();
}

void DatabaseDialog::toggleEditMode(bool on)
{
    // With no rows there is nothing to edit, so the button springs back off.
    if (m_model->rowCount() == 0) {
        m_ui->editPushButton->setChecked(false);
        return;
    }
    m_ui->settingsGroupBox->setVisible(on);
    // Enter opens a company only outside edit mode.
    m_ui->openPushButton->setDefault(!on);
}

void DatabaseDialog::addDatabase()
{
    // Stores the editors into the row they show before m_currentRow moves to the new row.
    updateModel();
    const int number = m_model->nextNumber();
    // A negative number means no free number is left.
    if (number < 0) {
        QMessageBox::information(
            this, windowTitle(),
            tr("Uutta yrityksen numeroa ei voi antaa, koska suurin mahdollinen numero %1 on jo käytössä.")
                .arg(std::numeric_limits<int>::max()));
        return;
    }
    // The new row is the one edited: the file proposed for it avoids those
    // of every other row.
    const int row = m_model->rowCount();
    // This index belongs to no existing row yet, so buildFilename() counts the files of every
    // existing row as taken.
    m_currentRow = row;
    m_model->addDatabase(number, QString(), buildFilename(QString()));
    m_ui->editPushButton->setChecked(true);
    m_ui->settingsGroupBox->show();
    // Chosen in the table too: Avaa opens the company that the table shows
    // chosen.
    showRow(row);
    m_ui->nameLineEdit->setFocus();
}

void DatabaseDialog::removeDatabase()
{
    if (m_currentRow < 0)
        return;
    const QString question = tr("Haluatko varmasti poistaa yrityksen \"%1\" tiedot?").arg(m_model->name(m_currentRow));
    if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;

    const int removed = m_currentRow;
    // The table moves its current row while the row goes; the editors still
    // show the removed company and must not be stored into another.
    m_currentRow = -1;
    // m_currentRow is already -1 here, so a rowChanged raised by the removal stores nothing.
    m_model->removeRows(removed, 1);
    if (m_model->rowCount() == 0) {
        m_currentRow = -1;
        m_ui->editPushButton->setChecked(false);
        m_ui->settingsGroupBox->hide();
        return;
    }
    // Removing row 3 shows row 2; removing row 0 shows the new row 0. These are source rows, not
    // the view's order.
    showRow(qMax(0, removed - 1));
}

void DatabaseDialog::showFileDialog()
{
    // The file dialog opens in the folder of the current file name.
    QString folder = QFileInfo(QDir::fromNativeSeparators(m_ui->filenameLineEdit->text())).absolutePath();
    if (m_ui->filenameLineEdit->text().isEmpty() || !QFileInfo(folder).isDir())
        folder = QFileInfo(m_registry->appSettings()->fileName()).absolutePath();
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Valitse tietokanta"), folder,
                                                          tr("SQLite-tietokannat (*.sqlite)"), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
    if (fileName.isEmpty())
        return;
    m_ui->filenameLineEdit->setText(QDir::toNativeSeparators(fileName));
    if (m_currentRow >= 0) {
        // The model stores forward slashes while the editor shows native separators. Clearing the
        // temporary flag stops later name edits from renaming the file.
        m_model->setFilename(m_currentRow, QDir::fromNativeSeparators(fileName));
        m_model->setTemporaryFilename(m_currentRow, false);
    }
}

void DatabaseDialog::rowChanged(const QModelIndex &current)
{
    // m_currentRow still holds the previous row here, so the editors are stored into the row they
    // came from.
    if (m_ui->editPushButton->isChecked())
        updateModel();
    // An invalid index, such as a cleared selection, keeps the current row as it was.
    if (!current.isValid())
        return;
    // The proxy's row is mapped to a source row, because every model call takes source rows.
    m_currentRow = m_proxyModel->mapToSource(current).row();
    updateWidgets();
}

void DatabaseDialog::numberChanged(int number)
{
    if (m_currentRow >= 0)
        m_model->setNumber(m_currentRow, number);
}

void DatabaseDialog::nameEdited(const QString &name)
{
    if (m_currentRow < 0)
        return;
    m_model->setName(m_currentRow, name);
    // While the file name is still the proposed one, it follows the company name; once edited or
    // chosen by hand, it stays.
    if (m_model->isTemporaryFilename(m_currentRow)) {
        const QString fileName = buildFilename(name);
        m_model->setFilename(m_currentRow, fileName);
        m_ui->filenameLineEdit->setText(QDir::toNativeSeparators(fileName));
    }
}

void DatabaseDialog::filenameEditingFinished()
{
    if (m_currentRow < 0)
        return;
    const QString fileName = QDir::fromNativeSeparators(m_ui->filenameLineEdit->text());
    // Only a real change clears the temporary flag, so leaving the field unchanged keeps the file
    // following the name.
    if (fileName != m_model->filename(m_currentRow)) {
        m_model->setFilename(m_currentRow, fileName);
        m_model->setTemporaryFilename(m_currentRow, false);
    }
}

void DatabaseDialog::openDirectory()
{
    const QString folder = QDir::toNativeSeparators(
        QFileInfo(QDir::fromNativeSeparators(m_ui->filenameLineEdit->text())).absolutePath());
    if (!DesktopUtils::openDirectory(folder)) {
        QMessageBox::critical(this, windowTitle(), tr("Kansion %1 avaaminen epäonnistui.").arg(folder));
    }
}

void DatabaseDialog::databaseTypeChanged(int index)
{
    m_ui->stackedWidget->setCurrentIndex(index);
    // Choosing PostgreSQL proposes its default port.
    if (index == 1)
        m_ui->portSpinBox->setValue(5432);
}

void DatabaseDialog::closeEvent(QCloseEvent *event)
{
    // A list that could not be written stays open with the user's edits,
    // to be saved again or left with Escape.
    if (!saveSettings()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DatabaseDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

void DatabaseDialog::updateWidgets()
{
    if (m_currentRow < 0)
        return;
    Ui_DatabaseDialog *ui = m_ui.get();
    const int row = m_currentRow;
    // setValue() may emit valueChanged; m_currentRow already equals this row, so numberChanged()
    // writes the same number back into the same row.
    ui->numberSpinBox->setValue(m_model->number(row));
    ui->nameLineEdit->setText(m_model->name(row));
    ui->filenameLineEdit->setText(QDir::toNativeSeparators(m_model->filename(row)));
    // The programs open an entry of any letter case as PostgreSQL; so must
    // the dialog show it, or storing it would turn it into an SQLite entry.
    const int page = m_model->databaseType(row).compare(QLatin1String(postgresqlType), Qt::CaseInsensitive) == 0 ? 1 : 0;
    // A change of index emits currentIndexChanged, which runs databaseTypeChanged() and may set
    // the port to 5432 before the row's own port below.
    ui->dbTypeComboBox->setCurrentIndex(page);
    ui->stackedWidget->setCurrentIndex(page);
    ui->dbNameLineEdit->setText(m_model->databaseName(row));
    ui->hostLineEdit->setText(m_model->host(row));
    // After the type: choosing PostgreSQL proposes the default port.
    ui->portSpinBox->setValue(m_model->port(row));
    ui->usernameLineEdit->setText(m_model->username(row));
    ui->passwordLineEdit->setText(m_model->password(row));

    // The drag frame gets the company's name, the program's icon name and a command line that
    // passes the company number.
    ui->dndFrame->setIconText(m_model->name(row));
    ui->dndFrame->setIconName(QStringLiteral("norvela"));
    ui->dndFrame->setIconExec(IconDndFrame::execLine(QCoreApplication::applicationFilePath(),
                                                     {QString::number(m_model->number(row))}));
}

void DatabaseDialog::updateModel()
{
    if (m_currentRow < 0)
        return;
    Ui_DatabaseDialog *ui = m_ui.get();
    const int row = m_currentRow;
    // Only page 1 writes "postgresql"; every other index writes "sqlite". An entry stored as
    // "PostgreSQL" is thus written back in lower case.
    m_model->setDatabaseType(row, QLatin1String(ui->dbTypeComboBox->currentIndex() == 1 ? postgresqlType : sqliteType));
    m_model->setNumber(row, ui->numberSpinBox->value());
    m_model->setName(row, ui->nameLineEdit->text());
    m_model->setFilename(row, QDir::fromNativeSeparators(ui->filenameLineEdit->text()));
    m_model->setDatabaseName(row, ui->dbNameLineEdit->text());
    m_model->setHost(row, ui->hostLineEdit->text());
    m_model->setPort(row, ui->portSpinBox->value());
    m_model->setUsername(row, ui->usernameLineEdit->text());
    m_model->setPassword(row, ui->passwordLineEdit->text());
}

QString DatabaseDialog::buildFilename(const QString &name) const
{
    // Other rows' files are compared as absolute paths, so a relative name and its absolute form
    // count as the same file.
    QSet<QString> taken;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (row != m_currentRow)
            taken << QFileInfo(m_model->filename(row)).absoluteFilePath();
    }
    // Files are proposed in the settings file's folder.
    return DatabaseTableModel::proposedFilename(name, QFileInfo(m_registry->appSettings()->fileName()).absolutePath(),
                                                taken);
}

bool DatabaseDialog::saveSettings()
{
    if (!saveList())
        return false;
    // After a successful save, the edits another program's changes kept out are reported.
    tellUnsaved(m_model->lostEdits());
    return true;
}

QString DatabaseDialog::unsavedText(const QStringList &lostEdits) const
{
    // Example: ["A", "B"] becomes "A", "B", each name in double quotes and separated by a comma
    // and a space.
    const auto quoted = [](const QStringList &names) {
        QStringList quoted;
        for (const QString &name : names)
            quoted << QStringLiteral("\"%1\"").arg(name);
        return quoted.join(QStringLiteral(", "));
    };
    QStringList texts;
    // The text for one company or for several, naming them.
    const auto tell = [&texts, &quoted](const QStringList &names, const QString &one, const QString &several) {
        if (!names.isEmpty())
            texts << (names.size() == 1 ? one : several).arg(quoted(names));
    };
    const QString lost = tr("Muutoksia yrityksiin %1 ei tallennettu, koska toinen ohjelma on poistanut ne "
                            "yritysluettelosta tai muuttanut niiden numeroa tai tietokantaa.");
    // The same text serves for one lost edit and for several.
    tell(lostEdits, lost, lost);
    tell(m_model->keptRemovals(),
         tr("Yritystä %1 ei poistettu yritysluettelosta, koska toinen ohjelma on muuttanut sen numeroa tai "
            "tietokantaa."),
         tr("Yrityksiä %1 ei poistettu yritysluettelosta, koska toinen ohjelma on muuttanut niiden numeroa "
            "tai tietokantaa."));
    tell(m_model->unstoredPasswords(),
         tr("Yrityksen %1 salasanaa ei tallennettu, koska toinen ohjelma on muuttanut sen käyttäjätunnusta "
            "tai tietokantaa."),
         tr("Yritysten %1 salasanoja ei tallennettu, koska toinen ohjelma on muuttanut niiden "
            "käyttäjätunnusta tai tietokantaa."));
    // An empty result means there is nothing to report, and tellUnsaved() then shows no message.
    return texts.join(QLatin1Char(' '));
}

void DatabaseDialog::tellUnsaved(const QStringList &lostEdits)
{
    const QString text = unsavedText(lostEdits);
    if (!text.isEmpty())
        QMessageBox::warning(this, windowTitle(), text);
}

void DatabaseDialog::reloadList()
{
    // The editors show a row of the old list: nothing of them is stored.
    m_currentRow = -1;
    // Any rowChanged the reload causes stores nothing, because updateModel() returns on -1.
    m_model->reload();
    if (m_model->rowCount() == 0) {
        m_ui->editPushButton->setChecked(false);
        m_ui->settingsGroupBox->hide();
        return;
    }
    const int open = openCompanyRow();
    // Without an open company, the first row in the view's sorted order is shown, mapped to its
    // source row.
    showRow(open >= 0 ? open : m_proxyModel->mapToSource(m_proxyModel->index(0, 0)).row());
}

int DatabaseDialog::openCompanyRow() const
{
    // Without a connection no company is open, so no row is returned.
    if (!m_registry->isConnected())
        return -1;
    // Among the entries of its number, the one that names its database.
    const QVariantMap open = m_registry->databaseEntry();
    int first = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Example: if rows 2 and 5 both have the open number and row 5 names the open database,
        // row 5 is returned; if neither does, row 2 is.
        if (m_model->number(row) != m_registry->databaseNumber())
            continue;
        if (first < 0)
            first = row;
        // With an empty open entry, the first row of the number is returned.
        if (!open.isEmpty() && CompanyEntry::sameDatabase(m_model->storedEntry(row), open))
            return row;
    }
    return first;
}

bool DatabaseDialog::saveList()
{
    // Stores the editors first, so that the save includes what the user is typing.
    updateModel();
    // Whether the sort column is to be written is judged on the program's
    // view of the file as the dialog read it, before the list's write makes
    // the program read the file anew.
    QSettings *settings = m_registry->appSettings();
    const QString sortPath = QLatin1String(databasesGroup) + QLatin1Char('/') + QLatin1String(sortKey);
    // Example: with no sort key stored, it is written; with 1 stored and the view sorted by column
    // 1, nothing is written.
    const bool sortChanged = !settings->contains(sortPath)
                             || !SettingsFileWrite::sameValue(settings->value(sortPath), m_proxyModel->sortColumn());
    const bool saved = m_model->save();
    // A new company whose number or proposed file another program took has
    // the next one now.
    if (m_currentRow >= 0
        && (m_ui->numberSpinBox->value() != m_model->number(m_currentRow)
            || QDir::fromNativeSeparators(m_ui->filenameLineEdit->text()) != m_model->filename(m_currentRow)))
        updateWidgets();
    if (!saved) {
        // The list may be stored though its passwords are not: the message
        // says which, and what the stored list could not take.
        QString message = tr("Yritysluettelon tallentaminen epäonnistui. %1").arg(m_model->lastError());
        // The list itself was stored while something else failed, so the error stands alone,
        // followed by what the stored list could not take.
        if (m_model->listSaved()) {
            message = m_model->lastError();
            const QString unsaved = unsavedText(m_model->lostEdits());
            if (!unsaved.isEmpty())
                message += QLatin1Char(' ') + unsaved;
        }
        QMessageBox::critical(this, windowTitle(), message);
        return false;
    }
    // An unchanged sort column is not written again.
    if (!sortChanged)
        return true;
    // A sort column that cannot be written is told; the list is stored, so
    // the dialog closes.
    SettingsFileWrite sort(settings);
    sort.beginGroup(QLatin1String(databasesGroup));
    sort.setValue(QLatin1String(sortKey), m_proxyModel->sortColumn());
    sort.endGroup();
    // A failed sort write is reported, but true is still returned because the list itself was
    // saved.
    if (!sort.write()) {
        const QString reason = sort.lastFileProblem().isEmpty()
                                   ? tr("Asetustiedostoon %1 kirjoittaminen epäonnistui.").arg(sort.fileName())
                                   : sort.lastFileProblem();
        QMessageBox::critical(this, windowTitle(), tr("Yritysluettelon tallentaminen epäonnistui. %1").arg(reason));
    }
    return true;
}

void DatabaseDialog::showRow(int row)
{
    m_currentRow = row;
    updateWidgets();
    // Selecting the row in the table shows it again through rowChanged,
    // which stores the editors first: they already show this row.
    const QModelIndex index = m_proxyModel->mapFromSource(m_model->index(row, 0));
    // When the index is already current, no rowChanged follows, which is why the current row and
    // editors were set here first. ClearAndSelect with Rows selects the whole row.
    m_ui->tableView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
