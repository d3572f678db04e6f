// Large pixel buffers of the image path; not part of the import's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdf_import::pixels {

// n bytes of `fill`, in huge pages where the system gives them.
std::vector<std::uint8_t> buffer(std::size_t n, std::uint8_t fill);

}  // namespace pdf_import::pixels
