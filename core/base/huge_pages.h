// Large buffers written once from end to end (decoded images, their files): faulting them in
// 4 KB at a time costs more than writing them, so their pages are asked for as huge pages where
// the system gives them.
#pragma once

#include <cstddef>

namespace huge_pages {

// Advises huge pages for the whole 2 MB pages inside [p, p + n); does nothing for small
// ranges. Call before the range is first written.
void advise(void* p, std::size_t n) noexcept;

// Backs the pages of [p, p + n) before they are written: one call instead of a fault for every
// page, which on a virtual machine costs many times the writing. Contents are unchanged. False
// where the system did not (an old kernel, an unmapped range, nothing asked for).
bool prefault(void* p, std::size_t n) noexcept;

}  // namespace huge_pages
