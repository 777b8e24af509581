#include "heapsettings.h"

// Any C library header says whether the library is glibc.
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapSettings {

void keepFreedMemory()
{
#ifdef __GLIBC__
    // Blocks up to 4 MiB come from the heap and are used again; up to
    // 64 MiB of free memory at its top stays with the process.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace HeapSettings
