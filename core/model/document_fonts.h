// The process-wide cache that gives every embedded font blob one stable font handle, so that
// the renderer and the layout caches see the same font identity every frame, on every page and
// in every undo snapshot sharing the blob. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "text/font_data.h"

namespace document {

// An embedded font file; never modified once shared.
using FontBlob = std::shared_ptr<const std::vector<std::uint8_t>>;

// One handle per blob, in order (face index 0). A blob keeps its id for as long as it lives;
// the cache holds no blob alive and forgets dead ones on every call. A null blob gives an
// empty handle.
std::vector<text::FontData> embedded_font_handles(std::span<const FontBlob> blobs);

// Number of blobs the cache holds after pruning the dead ones.
std::size_t embedded_font_cache_size();

}  // namespace document
