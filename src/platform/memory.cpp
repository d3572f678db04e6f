#include "platform/memory.h"

#include <malloc.h>

namespace platform {

void tune_allocator() {
#ifdef __GLIBC__
    // A layout of a long document is tens of megabytes of small blocks, built
    // whole and dropped whole when the text changes. Handing the freed memory
    // back to the system after each drop and faulting it in again on the next
    // build cost more than the build itself, so up to 64 MB of freed memory is
    // kept for reuse, and blocks below 32 MB come from that pool rather than
    // from mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace platform
