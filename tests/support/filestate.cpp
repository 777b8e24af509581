#include "tests/support/filestate.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

FileState FileState::of(const QString &fileName)
{
    FileState state;
    struct stat status;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return state;
    state.exists = true;
    state.inode = quint64(status.st_ino);
    state.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    state.size = qint64(status.st_size);
    return state;
}

bool FileState::operator==(const FileState &other) const
{
    return exists == other.exists && inode == other.inode && modifiedNs == other.modifiedNs && size == other.size;
}

namespace {

QString asideName(const QString &fileName)
{
    return fileName + QStringLiteral(".aside");
}

} // namespace

BlockedFile::BlockedFile(const QString &fileName)
    : m_fileName(fileName)
{
    const bool moved = !QFile::exists(fileName) || QFile::rename(fileName, asideName(fileName));
    m_blocked = moved && QDir().mkdir(fileName);
}

BlockedFile::~BlockedFile()
{
    restore();
}

bool BlockedFile::isBlocked() const
{
    return m_blocked;
}

bool BlockedFile::restore()
{
    if (!m_blocked)
        return true;
    if (!QDir().rmdir(m_fileName))
        return false;
    m_blocked = false;
    return !QFile::exists(asideName(m_fileName)) || QFile::rename(asideName(m_fileName), m_fileName);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct rlimit old;
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0)
        return;
    m_oldCurrent = old.rlim_cur;
    m_oldMaximum = old.rlim_max;
    // A write over the limit would otherwise end the process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    limit.rlim_cur = rlim_t(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_set) {
        struct rlimit old;
        old.rlim_cur = rlim_t(m_oldCurrent);
        old.rlim_max = rlim_t(m_oldMaximum);
        ::setrlimit(RLIMIT_FSIZE, &old);
    }
    std::signal(SIGXFSZ, m_oldHandler ? m_oldHandler : SIG_DFL);
}

bool FileSizeLimit::isSet() const
{
    return m_set;
}
