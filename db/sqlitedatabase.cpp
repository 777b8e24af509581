#include "sqlitedatabase.h"

#include "core/loggingcategories.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

namespace {

const int busyTimeoutMilliseconds = 30000;
// With a wait handler, the lock is waited for in slices this long.
const int waitSliceMilliseconds = 100;
const int sqliteBusy = 5;

bool setBusyTimeout(const QSqlDatabase &db, int milliseconds)
{
    QSqlQuery pragma(db);
    return pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}

} // namespace

SQLiteDatabase::SQLiteDatabase(QObject *parent)
    : Database(QStringLiteral("sqlite"), parent)
{
}

bool SQLiteDatabase::open(QSettings *settings)
{
    clearErrorText();
    const QString path = settings->value(QStringLiteral("filename")).toString();
    if (path.isEmpty()) {
        setErrorText(tr("Tietokantatiedoston nimeä ei ole annettu."));
        return false;
    }

    const bool existed = QFile::exists(path);
    m_exists = existed;
    qCDebug(logDatabase).noquote() << QStringLiteral("Avataan tietokanta sqlite://%1").arg(path);

    // Opening through the driver would leave an empty database file behind,
    // which a later opening would take for a broken database.
    if (!existed && !isCreateIfNotExist()) {
        setErrorText(tr("Tietokantatiedostoa %1 ei löytynyt.").arg(path));
        return false;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    db.setDatabaseName(path);
    // Another program writing the same file holds its lock for a moment;
    // waiting for it is better than failing the command at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMilliseconds));
    if (!db.open())
        return false;

    if (!existed) {
        const QString companyName = settings->value(QStringLiteral("name")).toString();
        m_exists = createTables(db, companyName);
        if (!m_exists) {
            // The file is ours and holds nothing usable: do not leave it for
            // the next opening to stumble on.
            db.close();
            QFile::remove(path);
            return false;
        }
    }
    // The journal is chosen after an upgrade, so that the upgrade's copies of
    // the file are taken while it is all in the one file.
    return upgrade(db, path) && setUpJournal(db, path);
}

bool SQLiteDatabase::isLocalFileSystem(const QByteArray &fileSystemType)
{
    static const QByteArray localTypes[] = {"ext2", "ext3",  "ext4",  "xfs",   "btrfs", "f2fs",    "jfs",
                                            "zfs",  "tmpfs", "ramfs", "overlay", "vfat", "msdos", "exfat",
                                            "ntfs3", "fuseblk", "hfsplus", "nilfs2", "bcachefs", "reiserfs"};
    for (const QByteArray &type : localTypes) {
        if (fileSystemType == type)
            return true;
    }
    return false;
}

bool SQLiteDatabase::setUpJournal(QSqlDatabase &db, const QString &path)
{
    QSqlQuery query(db);
    const auto failed = [&]() {
        setErrorText(tr("Tietokannan asetusten teko epäonnistui: %1").arg(query.lastError().text()));
        db.close();
        return false;
    };
    if (!query.exec(QStringLiteral("PRAGMA synchronous = FULL")))
        return failed();
    const QByteArray fileSystem = QStorageInfo(QFileInfo(path).absolutePath()).fileSystemType();
    const bool local = isLocalFileSystem(fileSystem);
    const QString wanted = local ? QStringLiteral("wal") : QStringLiteral("delete");
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = ") + wanted) || !query.next())
        return failed();
    const QString mode = query.value(0).toString().toLower();
    query.finish();
    if (!local && mode == QLatin1String("wal")) {
        // Another program on some machine still has the file open with the
        // write-ahead log; working on it from here could corrupt it.
        setErrorText(tr("Tietokantatiedosto %1 on verkkolevyllä, ja jokin toinen ohjelma käyttää sitä "
                        "WAL-tilassa. Sulje tiedostoa käyttävät ohjelmat ja yritä uudelleen.")
                         .arg(path));
        qCWarning(logDatabase).noquote() << lastError();
        db.close();
        return false;
    }
    // A local file whose folder cannot take the log beside it keeps its
    // rollback journal, which is as safe, only slower.
    if (mode != wanted)
        qCDebug(logDatabase).noquote()
            << QStringLiteral("Tietokannan journal-tila: %1 (%2)").arg(mode, QString::fromLatin1(fileSystem));
    return true;
}

bool SQLiteDatabase::transaction()
{
    clearErrorText();
    qCDebug(logDatabase) << "Aloitetaan tietokantatapahtuma";
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen())
        return false;
    QSqlQuery begin(db);
    bool begun = false;
    if (waitHandler() && setBusyTimeout(db, waitSliceMilliseconds)) {
        // The same wait as below, cut into slices with a call of the
        // handler between them.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (begun || (begin.lastError().nativeErrorCode().toInt() & 0xff) != sqliteBusy
                || waited.elapsed() >= busyTimeoutMilliseconds)
                break;
            waitHandler()();
        }
        setBusyTimeout(db, busyTimeoutMilliseconds);
    } else {
        begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    if (!begun) {
        setErrorText(begin.lastError().text());
        qCWarning(logDatabase) << "Tietokantavirhe:" << begin.lastError().text();
        return false;
    }
    setInTransaction(true);
    return true;
}

bool SQLiteDatabase::driverAvailable() const
{
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
}

bool SQLiteDatabase::exists() const
{
    return m_exists;
}

bool SQLiteDatabase::upgrade3To4(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 4";
    return queryExec(query, QStringLiteral("ALTER TABLE invoice_item ADD vat_excluded integer NOT NULL DEFAULT 0"))
        && queryExec(query, QStringLiteral("ALTER TABLE product ADD vat_excluded integer NOT NULL DEFAULT 0"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=4"));
}

bool SQLiteDatabase::upgrade8To9(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 9";
    // SQLite integers are 64-bit already: only the units change.
    return queryExec(query, QStringLiteral("ALTER TABLE invoice ADD tags integer NOT NULL DEFAULT 0"))
        && queryExec(query, QStringLiteral("UPDATE invoice_item SET quantity = 100 * quantity, amount = 100 * amount"))
        && queryExec(query, QStringLiteral("UPDATE product SET amount = 100 * amount"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=9"));
}

bool SQLiteDatabase::upgrade9To10(QSqlQuery &query)
{
    qCDebug(logDatabase) << "Päivitetään tietokanta versioon 10";
    return queryExec(query, QStringLiteral("ALTER TABLE bank_account ADD visible boolean NOT NULL DEFAULT 1"))
        && queryExec(query, QStringLiteral("UPDATE settings SET version=10"));
}

QString SQLiteDatabase::appendSuffixToFilename(const QString &fileName)
{
    if (!QFile::exists(fileName))
        return fileName;

    const QFileInfo info(fileName);
    QString suffix = info.completeSuffix();
    if (!suffix.isEmpty())
        suffix.prepend(QLatin1Char('.'));
    const QString base = fileName.left(fileName.length() - suffix.length());

    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
        if (!QFile::exists(candidate))
            return candidate;
    }
}

bool SQLiteDatabase::backup(const QString &path)
{
    const QString folder = QFileInfo(path).path();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString target = appendSuffixToFilename(QStringLiteral("%1/backup-%2.sqlite").arg(folder, stamp));

    // Whatever a write-ahead log still holds goes into the file first, so
    // that the copy of the one file is the whole database.
    {
        QSqlQuery checkpoint(QSqlDatabase::database(connectionName(), false));
        checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile file(path);
    if (!file.copy(target)) {
        // Without the copy the user would have no way back from a step that
        // goes wrong, so the upgrade stops here.
        setErrorText(tr("Tietokannan varmuuskopiointi tiedostoon %1 epäonnistui: %2. Tietokantaa ei päivitetty.")
                         .arg(target, file.errorString()));
        qCWarning(logDatabase).noquote() << lastError();
        return false;
    }
    return true;
}

bool SQLiteDatabase::upgrade(QSqlDatabase &db, const QString &path)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT version FROM settings"))) {
        setErrorText(tr("Tietokannan version lukeminen epäonnistui: %1").arg(query.lastError().text()));
        return false;
    }
    if (!query.next())
        return true;
    const int version = query.value(0).toInt();
    query.finish();

    const QString refusal = checkVersion(version);
    if (!refusal.isEmpty()) {
        setErrorText(refusal);
        qCWarning(logDatabase).noquote() << refusal;
        db.close();
        return false;
    }
    if (version < 1 || version >= SchemaVersion)
        return true;

    for (int step = version; step < SchemaVersion; ++step) {
        if (!backup(path))
            return false;
        if (!runUpgradeStep(query, step, nullptr))
            return false;
    }
    return true;
}

bool SQLiteDatabase::createTables(QSqlDatabase &db, const QString &companyName)
{
    return createTablesFromScript(db, QStringLiteral(":/sql/sqlite.sql"), companyName, false);
}
