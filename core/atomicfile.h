#ifndef NORVELA_ATOMICFILE_H
#define NORVELA_ATOMICFILE_H

#include <QCoreApplication>
#include <QIODevice>
#include <QString>

#include <memory>

class QTemporaryFile;

// Writes a file that appears under its name only when it is whole: the
// content goes to a temporary file beside it, and commit() moves that over
// the name once every write has succeeded and reached the disk. A full disk,
// a failed write or an abandoned run leaves no cut or empty file, and an
// existing file of that name stays as it was.
//
// The move replaces the name itself: a symbolic link of that name is
// replaced, never followed, so no other file is overwritten through it.
// A name that is a folder or anything else but a regular file or a symbolic
// link is refused. A file that replaces another keeps its permissions; a new
// one gets those a newly created file gets (0666 less the umask).
class AtomicFile
{
    Q_DECLARE_TR_FUNCTIONS(AtomicFile)

public:
    explicit AtomicFile(const QString &fileName);
    // Removes the temporary file unless committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    QString fileName() const { return m_fileName; }

    bool open();
    // Where to write between open() and commit(); null before open().
    QIODevice *device() const;
    // False, and nothing moved, when any write failed.
    bool commit();
    // Drops what was written; the name stays as it was.
    void cancel();

    // Finnish, naming the file.
    QString errorString() const { return m_errorString; }

private:
    class Writer;

    bool fail(const QString &reason);

    QString m_fileName;
    std::unique_ptr<QTemporaryFile> m_temporary;
    std::unique_ptr<Writer> m_writer;
    QString m_errorString;
    int m_permissions = -1;
};

#endif
