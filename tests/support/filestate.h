#ifndef NORVELA_FILESTATE_H
#define NORVELA_FILESTATE_H

#include <QString>

// A file as the file system sees it: a file written anew and renamed into
// place has another inode, one rewritten in place another modification
// time. Equal states mean the file was left untouched.
struct FileState
{
    bool exists = false;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 size = 0;

    static FileState of(const QString &fileName);
    bool operator==(const FileState &other) const;
    bool operator!=(const FileState &other) const { return !(*this == other); }
};

// Puts a folder where a file is, as a user may by mistake: nothing can be
// written there, also by root, for whom permission bits do not count. The
// file waits beside it and comes back with restore(), or when this goes.
class BlockedFile
{
public:
    explicit BlockedFile(const QString &fileName);
    ~BlockedFile();
    BlockedFile(const BlockedFile &) = delete;
    BlockedFile &operator=(const BlockedFile &) = delete;

    // Whether the folder took the file's place.
    bool isBlocked() const;
    // The file back in its place; true when it is.
    bool restore();

private:
    QString m_fileName;
    bool m_blocked = false;
};

// Makes every write of this process beyond the given size fail, as on a
// full disk, while it lives: the file can be opened for writing, but its
// content cannot be written.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const;

private:
    bool m_set = false;
    quint64 m_oldCurrent = 0;
    quint64 m_oldMaximum = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// A small file system (tmpfs) mounted on a folder while it lives; not
// mounted where this machine cannot mount one.
class SmallDisk
{
public:
    // size as mount takes it ("64k").
    SmallDisk(const QString &folder, const QString &size);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const;
    // Fills the disk to its last byte but for the room that a file of the
    // size takes.
    void fillLeaving(qint64 bytes = 0) const;

private:
    QString m_folder;
    bool m_mounted = false;
};

#endif
