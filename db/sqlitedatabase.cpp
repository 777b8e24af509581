#include "sqlitedatabase.h"

#include "core/loggingcategories.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int busyTimeoutMilliseconds = 30000;
const int sqliteBusy = 5;

bool setBusyTimeout(const QSqlDatabase &db, int milliseconds)
{
    QSqlQuery pragma(db);
    return pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}

// The connection's busy timeout in milliseconds, -1 when it cannot be read.
int busyTimeout(const QSqlDatabase &db)
{
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA busy_timeout")) || !pragma.next())
        return -1;
    return pragma.value(0).toInt();
}

bool isBusy(const QSqlQuery &query)
{
    return (query.lastError().nativeErrorCode().toInt() & 0xff) == sqliteBusy;
}

// The first 100 bytes of an SQLite file.
const int headerSize = 100;
const char headerMagic[] = "SQLite format 3";

bool readHeader(const QString &path, QByteArray *header, qint64 *size)
{
    // O_NONBLOCK: should the path have become a FIFO since it was looked
    // at, opening it must not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    *size = status.st_size;
    header->resize(headerSize);
    ssize_t got = 0;
    while (got < headerSize) {
        const ssize_t n = ::read(fd, header->data() + got, size_t(headerSize - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    header->resize(int(got));
    return true;
}

quint32 bigEndian(const QByteArray &bytes, int offset, int length)
{
    quint32 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// Whether the file keeps its journal as a write-ahead log (header bytes 18
// and 19), which even a reader needs an index file beside it for.
bool usesWriteAheadLog(const QString &path)
{
    QByteArray header;
    qint64 size = 0;
    return readHeader(path, &header, &size) && header.size() >= 20 && (header.at(18) == 2 || header.at(19) == 2);
}

} // namespace

SQLiteDatabase::SQLiteDatabase(QObject *parent)
    : Database(QStringLiteral("sqlite"), parent)
{
}

bool SQLiteDatabase::open(QSettings *settings)
{
    clearErrorText();
    setReadOnly(false, QString());
    const QString path = settings->value(QStringLiteral("filename")).toString();
    if (path.isEmpty()) {
        setErrorText(tr("Tietokantatiedoston nimeä ei ole annettu."));
        return false;
    }

    const QFileInfo info(path);
    // A dangling link or a FIFO is there too, though QFile::exists() does
    // not always say so.
    const bool existed = info.exists() || info.isSymLink();
    m_exists = existed;
    qCDebug(logDatabase).noquote() << QStringLiteral("Avataan tietokanta sqlite://%1").arg(path);

    // Opening through the driver would leave an empty database file behind,
    // which a later opening would take for a broken database.
    if (!existed && !isCreateIfNotExist()) {
        setErrorText(tr("Tietokantatiedostoa %1 ei löytynyt.").arg(path));
        return false;
    }
    // SQLite would take a folder's or a stranger's error text, hang on a
    // FIFO, or make an empty file into a new database.
    if (existed) {
        const QString refusal = checkDatabaseFile(path);
        if (!refusal.isEmpty()) {
            setErrorText(refusal);
            return false;
        }
    }

    const bool readOnly = existed && !isWritable(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    // Another program writing the same file holds its lock for a moment;
    // waiting for it is better than failing the command at once.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMilliseconds);
    if (readOnly) {
        // A reader of a file in write-ahead-log mode would make the log and
        // its index beside the file, with the file's own read-only mode,
        // and every later program would find them unwritable; in a folder
        // it cannot write, it could not open the file at all. With neither
        // there, the file holds every commit, and it is read as it is.
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        const bool logPresent =
            QFileInfo::exists(path + QStringLiteral("-wal")) && QFileInfo::exists(path + QStringLiteral("-shm"));
        if (usesWriteAheadLog(path) && !logPresent) {
            options += QStringLiteral(";QSQLITE_OPEN_URI");
            QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
            url.setQuery(QStringLiteral("immutable=1"));
            db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        } else {
            db.setDatabaseName(path);
        }
    } else {
        if (existed)
            repairLogPermissions(path);
        db.setDatabaseName(path);
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        setErrorText(tr("Tietokantatiedoston %1 avaaminen epäonnistui: %2").arg(path, db.lastError().text()));
        return false;
    }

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
    if (readOnly) {
        setReadOnly(true, tr("Tietokantatiedostoon %1 ei voi kirjoittaa, joten se avattiin vain luettavaksi. "
                             "Muutoksia ei voi tallentaa. Jos haluat muokata tietoja, anna itsellesi "
                             "kirjoitusoikeus tiedostoon ja sen kansioon ja avaa tietokanta uudelleen.")
                              .arg(QDir::toNativeSeparators(path)));
        return checkReadOnlyVersion(db, path);
    }
    // The journal is chosen after an upgrade, so that the upgrade's copies of
    // the file are taken while it is all in the one file.
    return upgrade(db, path) && setUpJournal(db, path);
}

bool SQLiteDatabase::checkReadOnlyVersion(QSqlDatabase &db, const QString &path)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT version FROM settings"))) {
        setErrorText(tr("Tiedosto %1 ei ole Norvelan tietokanta: %2").arg(path, query.lastError().text()));
        query.finish();
        db.close();
        return false;
    }
    const int version = query.next() ? query.value(0).toInt() : SchemaVersion;
    query.finish();
    QString refusal = checkVersion(version);
    if (refusal.isEmpty() && version >= 1 && version < SchemaVersion)
        refusal = tr("Tietokantatiedosto %1 on tehty ohjelman vanhemmalla versiolla, eikä sitä voi päivittää, "
                     "koska siihen ei voi kirjoittaa.")
                      .arg(path);
    if (!refusal.isEmpty()) {
        setErrorText(refusal);
        db.close();
        return false;
    }
    return true;
}

bool SQLiteDatabase::isWritable(const QString &path)
{
    // The journal and the log go beside the file the name leads to.
    QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty())
        info.setFile(real);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    return ::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0;
}

QString SQLiteDatabase::checkDatabaseFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isDir())
        return tr("%1 on kansio eikä Norvelan tietokantatiedosto. Valitse yrityksen tietokantatiedosto.").arg(shown);
    if (!info.exists())
        return tr("Tietokantatiedostoa %1 ei löytynyt.").arg(shown);
    if (!info.isFile())
        return tr("%1 ei ole tavallinen tiedosto eikä siis Norvelan tietokantatiedosto. Valitse yrityksen "
                  "tietokantatiedosto.")
            .arg(shown);
    QByteArray header;
    qint64 size = 0;
    if (!readHeader(path, &header, &size))
        return tr("Tietokantatiedostoa %1 ei voi lukea. Tarkista tiedoston käyttöoikeudet.").arg(shown);
    const QString notDatabase =
        tr("Tiedosto %1 ei ole Norvelan tietokantatiedosto. Valitse yrityksen tietokantatiedosto.").arg(shown);
    if (size == 0)
        return tr("Tiedosto %1 on tyhjä eikä siis Norvelan tietokantatiedosto. Valitse yrityksen "
                  "tietokantatiedosto.")
            .arg(shown);
    if (header.size() < headerSize || !header.startsWith(QByteArray(headerMagic, sizeof headerMagic)))
        return notDatabase;
    quint32 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return notDatabase;
    // A database file is whole pages; and the page count in the header,
    // when valid (its change counter matches), tells how long it was. The
    // write-ahead log may hold the file's newest pages, so a file with a
    // log beside it can be shorter.
    const QString truncated = tr("Tietokantatiedosto %1 on vajaa tai vioittunut: se on katkennut kesken. "
                                 "Palauta tiedosto varmuuskopiosta.")
                                  .arg(shown);
    if (size % pageSize != 0)
        return truncated;
    const quint32 pageCount = bigEndian(header, 28, 4);
    const bool countValid = pageCount > 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    if (countValid && size < qint64(pageCount) * pageSize && !QFileInfo::exists(path + QStringLiteral("-wal")))
        return truncated;
    return QString();
}

void SQLiteDatabase::repairLogPermissions(const QString &path)
{
    struct stat database;
    if (::stat(QFile::encodeName(path).constData(), &database) != 0)
        return;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QByteArray name = QFile::encodeName(path + QLatin1String(suffix));
        struct stat status;
        if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        if (::access(name.constData(), W_OK) != 0)
            ::chmod(name.constData(), (database.st_mode & 0666) | S_IRUSR | S_IWUSR);
    }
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
    if (isReadOnly()) {
        setErrorText(notice());
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    if (!db.isOpen())
        return false;
    QSqlQuery begin(db);
    bool begun = false;
    const int limit = hasWaitHandler() ? busyTimeout(db) : -1;
    if (limit > 0 && setBusyTimeout(db, 0)) {
        // The same wait as below, up to the connection's busy timeout: a
        // first try that does not wait, then slices with a call of the
        // handler before each, so that the handler sees the wait from its
        // start.
        QElapsedTimer waited;
        waited.start();
        begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const bool sliced = !begun && isBusy(begin) && setBusyTimeout(db, WaitSliceMilliseconds);
        while (sliced && !begun && isBusy(begin) && waited.elapsed() < limit) {
            serveWait();
            begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        endWait();
        setBusyTimeout(db, limit);
        if (!begun && isBusy(begin) && !sliced)
            begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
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
