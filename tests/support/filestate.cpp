#include "tests/support/filestate.h"

#include <QDir>
#include <QFile>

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
