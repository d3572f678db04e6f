/*
 * Turns a byte range into whole pages for a single madvise call. The two functions round in
 * opposite directions: advise shrinks the range inwards, so no page outside it is affected, while
 * prefault widens it to take in the partly covered pages at both ends.
 */
#include "base/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace huge_pages {

void advise(void* p, std::size_t n) noexcept {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (!p || n < 4 * kHuge) return;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (at + kHuge - 1) & ~(kHuge - 1);
    // Eight megabytes starting at 3 MB run to 11 MB, which leaves 4 MB to 10 MB.
    const std::uintptr_t end = (at + n) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

bool prefault(void* p, std::size_t n) noexcept {
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::uintptr_t>(size) : std::uintptr_t{4096};
    }();
    if (!p || n == 0) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = at & ~(page - 1);
    const std::uintptr_t end = (at + n + page - 1) & ~(page - 1);
    return madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) == 0;
#else
    (void)p;
    (void)n;
    return false;
#endif
}

}  // namespace huge_pages
