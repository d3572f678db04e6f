#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace huge_pages {

void advise(void* p, std::size_t n) noexcept {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (!p || n < 4 * kHuge) return;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (at + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (at + n) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace huge_pages
