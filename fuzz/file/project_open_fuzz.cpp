// Opening a project file from hostile bytes: it fails with a message or gives a project that
// saves, and what it saves opens again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "file/file_io.h"
#include "text/text.h"

namespace {

// Faces known by name only: the font-name table is translated without reading font files.
const text::FontLibrary& fonts() {
    static const text::FontLibrary lib({{"DejaVu Sans", "/nonexistent/a.ttf", 0},
                                        {"Liberation Serif", "/nonexistent/b.ttf", 0}});
    return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto project = file_io::open(std::span(data, size), fonts());
    (void)text::take_font_substitutions();
    if (!project) return 0;
    auto bytes = file_io::save(*project, fonts());
    if (!bytes) return 0;  // bounds of saving, which a small input can reach only by inflating
    auto again = file_io::open(*bytes, fonts());
    (void)text::take_font_substitutions();
    if (!again) std::abort();  // what we save must open
    auto second = file_io::save(*again, fonts());
    if (!second || *second != *bytes) std::abort();  // and save to the same bytes
    return 0;
}
