#include "filelock.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

bool takeLockFile(QLockFile *lock, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        // A little apart, so that waiting programs do not retry in step.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(5));
    }
    return true;
}
