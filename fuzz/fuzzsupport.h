#ifndef NORVELA_FUZZSUPPORT_H
#define NORVELA_FUZZSUPPORT_H

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Shared by the fuzz targets: the input as bytes and as text, a check that
// stops the run the way a sanitizer does, so that libFuzzer keeps the input,
// and the run's own temporary folder.
namespace Fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
}

// Takes the input apart into pieces: the first byte of each piece is its
// length, so one input feeds several values.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_position >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_position++]; }
    QString piece()
    {
        const size_t length = byte();
        const size_t available = m_size - m_position;
        const size_t taken = length < available ? length : available;
        const QString result = QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_position), int(taken));
        m_position += taken;
        return result;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_position = 0;
};

[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    fprintf(stderr, "fuzz check failed: %s %s\n", what, qPrintable(detail));
    abort();
}

inline void check(bool condition, const char *what, const QString &detail = QString())
{
    if (!condition)
        fail(what, detail);
}

// The run's own folder, made at the first call: in memory where the system
// has a memory file system, since a target writes files for every input.
// libFuzzer ends a run with exit(); the folder goes with it. After a crash
// it stays, with what the input left in it.
inline QTemporaryDir *temporaryFolder()
{
    static QTemporaryDir *folder = nullptr;
    if (folder)
        return folder;
    folder = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/norvela-fuzz-XXXXXX"))
                 : new QTemporaryDir(QDir::temp().filePath(QStringLiteral("norvela-fuzz-XXXXXX")));
    if (!folder->isValid())
        fail("making a temporary folder");
    std::atexit([] { delete folder; });
    return folder;
}

} // namespace Fuzz

#endif
