#ifndef NORVELA_HEAPSETTINGS_H
#define NORVELA_HEAPSETTINGS_H

namespace HeapSettings {

// Makes the C library's heap keep the memory it is given back rather than
// return it to the system at once. Exports and command streams take and
// free the same large buffers (the PDF writer's compressor, SQLite's
// statement journal) over and over; handing them back each time and mapping
// them again costs more than the work done with them. Called first thing by
// the programs' main functions.
void keepFreedMemory();

} // namespace HeapSettings

#endif
