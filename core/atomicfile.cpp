#include "atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(0666 & ~mask);
}

} // namespace

// What the callers write to. A file write that stores only part of the data
// (the last blocks of a full disk) reports no error of its own; here it is
// a failure, so that a file cut short is never committed.
class AtomicFile::Writer : public QIODevice
{
public:
    explicit Writer(QIODevice *file)
        : m_file(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_failed)
            return -1;
        const qint64 written = m_file->write(data, length);
        if (written == length)
            return written;
        m_failed = true;
        // Past the stored part the next write gives the reason.
        if (written >= 0 && m_file->write(data + written, length - written) < 0)
            setErrorString(m_file->errorString());
        else
            setErrorString(AtomicFile::tr("kaikkea ei voitu kirjoittaa"));
        return -1;
    }

private:
    QIODevice *m_file;
    bool m_failed = false;
};

AtomicFile::AtomicFile(const QString &fileName)
    : m_fileName(fileName)
{
}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::fail(const QString &reason)
{
    m_errorString = tr("Tiedoston %1 tallennus epäonnistui: %2").arg(QDir::toNativeSeparators(m_fileName), reason);
    cancel();
    return false;
}

bool AtomicFile::open()
{
    cancel();
    m_errorString.clear();
    if (m_fileName.isEmpty())
        return fail(tr("tiedostonimi puuttuu"));

    const QByteArray encoded = QFile::encodeName(m_fileName);
    struct stat status;
    if (::lstat(encoded.constData(), &status) == 0) {
        if (S_ISREG(status.st_mode))
            m_permissions = int(status.st_mode & 07777);
        else if (S_ISLNK(status.st_mode))
            m_permissions = newFilePermissions();
        else
            return fail(tr("nimi ei ole tavallinen tiedosto"));
    } else if (errno == ENOENT) {
        m_permissions = newFilePermissions();
    } else {
        return fail(systemError(errno));
    }

    const QFileInfo info(m_fileName);
    // Hidden and beside the name, so that the move stays on one file system.
    const QString pattern = info.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName()));
    m_temporary = std::make_unique<QTemporaryFile>(pattern);
    m_temporary->setAutoRemove(true);
    if (!m_temporary->open()) {
        const QString reason = m_temporary->errorString();
        return fail(reason);
    }
    m_writer = std::make_unique<Writer>(m_temporary.get());
    return true;
}

QIODevice *AtomicFile::device() const
{
    return m_writer.get();
}

bool AtomicFile::commit()
{
    if (!m_temporary || !m_temporary->isOpen())
        return fail(tr("tiedosto ei ole auki"));
    if (m_writer->failed())
        return fail(m_writer->errorString());
    if (!m_temporary->flush() || m_temporary->error() != QFileDevice::NoError)
        return fail(m_temporary->errorString());
    const int handle = m_temporary->handle();
    // A full disk may show only when the data is forced out.
    if (::fsync(handle) != 0)
        return fail(systemError(errno));
    if (::fchmod(handle, mode_t(m_permissions)) != 0)
        return fail(systemError(errno));
    const QString temporaryName = m_temporary->fileName();
    m_temporary->close();
    if (m_temporary->error() != QFileDevice::NoError)
        return fail(m_temporary->errorString());

    if (::rename(QFile::encodeName(temporaryName).constData(), QFile::encodeName(m_fileName).constData()) != 0)
        return fail(systemError(errno));
    m_temporary->setAutoRemove(false);
    m_writer.reset();
    m_temporary.reset();

    // The new name itself must survive a crash as well.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
    const int folderHandle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle >= 0) {
        ::fsync(folderHandle);
        ::close(folderHandle);
    }
    return true;
}

void AtomicFile::cancel()
{
    m_writer.reset();
    // The temporary file removes itself.
    m_temporary.reset();
}
