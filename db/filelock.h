#ifndef NORVELA_FILELOCK_H
#define NORVELA_FILELOCK_H

class QLockFile;

// Takes the lock file, trying again in short steps until the time is up.
// QLockFile's own waiting doubles its pauses up to seconds, while the
// programs hold these locks for milliseconds: a program would wait long
// after the lock was free. A lock left by a program that has ended is taken
// over as QLockFile does. False when the lock could not be taken (its
// error() tells why).
bool takeLockFile(QLockFile *lock, int waitMs);

#endif
