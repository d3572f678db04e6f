// The whole Word import fed hostile packages: whatever the bytes, a document or one of the
// import's messages, without a crash, a hang or a read out of bounds; every table it places
// keeps the grid's rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "docx/docx_import.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

const text::FontLibrary& fonts() {
    static const text::FontLibrary lib({{"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
                                        {"Liberation Serif", "/nonexistent/b.ttf", 0}});
    return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = docx_import::import_project(std::span<const std::uint8_t>(data, size), fonts());
    if (result) {
        if (result->pages.empty()) std::abort();
        for (const auto& page : result->pages)
            for (const auto& o : page.objects)
                if (const auto* t = o.get_if<document::TableObject>(); t && !t->is_well_formed()) std::abort();
    } else if (result.error().empty()) {
        std::abort();
    }
    (void)text::take_font_substitutions();
    text_layout::WRAP_MIN_EM = 2.0;
    return 0;
}
