/*
 * Test helpers that put files into states a real program can meet. FileState snapshots what stat
 * reports about a path, so a test can tell whether a file was replaced, rewritten or left alone.
 * BlockedFile swaps a file for an empty folder of the same name. FileSizeLimit lowers this
 * process's file-size limit, and SmallDisk mounts a size-capped tmpfs and can fill it. Each guard
 * class makes its change in the constructor, reports through its is… accessor whether the change
 * took, and undoes it in the destructor, so a test checks that accessor before relying on the
 * state.
 */
#include "tests/support/filestate.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Any stat failure, a missing file included, gives the default state: exists is false and inode,
// time and size are zero, so two missing files compare equal.
FileState FileState::of(const QString &fileName)
{
    FileState state;
    struct stat status;
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return state;
    state.exists = true;
    state.inode = quint64(status.st_ino);
    // Seconds and nanoseconds are folded into one count, so two writes within the same second
    // still differ. For example, 2 s and 5 ns give 2000000005.
    state.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    state.size = qint64(status.st_size);
    return state;
}

bool FileState::operator==(const FileState &other) const
{
    // A change in any one field makes the states differ, such as the new inode after another file
    // is renamed into place.
    return exists == other.exists && inode == other.inode && modifiedNs == other.modifiedNs && size == other.size;
}

namespace {

QString asideName(const QString &fileName)
{
    // The place where the file waits beside itself: data.ini becomes data.ini.aside.
    return fileName + QStringLiteral(".aside");
}

} // namespace

BlockedFile::BlockedFile(const QString &fileName)
    : m_fileName(fileName)
{
    // A missing file needs no move. An existing one must be renamed first, or mkdir would fail on
    // the taken name.
    const bool moved = !QFile::exists(fileName) || QFile::rename(fileName, asideName(fileName));
    // The folder is made only once the path is free. If the rename fails, m_blocked stays false.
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

// Works in the reverse order of the constructor, because the folder must be gone before the file
// can take its name back. A second call after success returns true and does nothing.
bool BlockedFile::restore()
{
    if (!m_blocked)
        return true;
    if (!QDir().rmdir(m_fileName))
        return false;
    // Cleared as soon as the folder is gone, so the destructor does not try again even when the
    // rename back then fails.
    m_blocked = false;
    return !QFile::exists(asideName(m_fileName)) || QFile::rename(asideName(m_fileName), m_fileName);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    struct rlimit old;
    // If the current limits cannot be read, nothing is changed and isSet() stays false.
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0)
        return;
    m_oldCurrent = old.rlim_cur;
    m_oldMaximum = old.rlim_max;
    // A write over the limit would otherwise end the process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // Only the soft limit moves. The hard limit copied from old stays, so the soft limit can later
    // be raised back to its old value.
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
    // Puts back the handler that was in force before. Where none was recorded, as when getrlimit
    // failed before std::signal was reached, the default handler is installed.
    std::signal(SIGXFSZ, m_oldHandler ? m_oldHandler : SIG_DFL);
}

bool FileSizeLimit::isSet() const
{
    return m_set;
}

SmallDisk::SmallDisk(const QString &folder, const QString &size)
    : m_folder(folder)
{
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder});
    // m_mounted is false when mount cannot start, runs past 30 seconds or exits non-zero. The
    // destructor then unmounts nothing.
    m_mounted = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_folder});
}

bool SmallDisk::isMounted() const
{
    return m_mounted;
}

// For example, fillLeaving(100) writes a 100-byte spare file, fills everything else through
// filler, then removes spare, so the spare's room comes free. With 0 the disk is left full.
void SmallDisk::fillLeaving(qint64 bytes) const
{
    // A file of the size keeps its room while the rest is filled.
    const QString spare = m_folder + QStringLiteral("/spare");
    if (bytes > 0) {
        QFile file(spare);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(bytes), 's')) != bytes || !file.flush())
            qWarning("no room for the spare file");
    }
    QFile filler(m_folder + QStringLiteral("/filler"));
    // Unbuffered, so each write reaches the file system at once and the first short write shows
    // when the disk is full.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'x');
    // Whole blocks are written first for speed; the byte loop then takes whatever room is left
    // that is smaller than a block.
    while (filler.write(block) == block.size()) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1) {
    }
    // The filler file stays, so the disk keeps its fill until it is unmounted.
    if (bytes > 0)
        QFile::remove(spare);
}
