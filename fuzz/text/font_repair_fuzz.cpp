// Font programs from PDFs: bare CFF wrapped into OpenType, and TrueType or OpenType metrics
// rebuilt from fuzzed widths with a fuzzed space request. The input is a header, then the font:
//   byte 0      bit 0: a space request; bits 1-7: how many width entries follow (0 … 127)
//   4 × n       each entry: a 16-bit code (also the glyph id) and a signed 16-bit width
//   2 bytes     the space width (signed), when requested
//   the rest    the font program
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "text/cff_wrap.h"
#include "text/hmtx_fix.h"
#include "text/sfnt.h"

namespace {

// What comes out is a readable font whose directory lies inside it.
void check_font(const std::vector<std::uint8_t>& font) {
    const auto dir = sfnt::Directory::open(font, 0);
    if (!dir) __builtin_trap();
    for (std::size_t i = 0; i < dir->num_tables(); ++i) {
        const auto rec = dir->record(i);
        if (!sfnt::fits(font.size(), rec.offset, rec.length)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> in(data, size);
    if (in.empty()) return 0;
    const bool want_space = in[0] & 1;
    const std::size_t entries = in[0] >> 1;
    in = in.subspan(1);
    if (in.size() < 4 * entries + (want_space ? 2 : 0)) return 0;

    std::vector<cff_wrap::WidthPair> pdf_widths;
    std::map<std::uint16_t, double> glyph_widths;
    hmtx_fix::SpaceRequest space;
    for (std::size_t i = 0; i < entries; ++i, in = in.subspan(4)) {
        const auto code = static_cast<std::uint16_t>(in[0] << 8 | in[1]);
        const auto width = static_cast<std::int16_t>(in[2] << 8 | in[3]);
        pdf_widths.push_back({code & 0xFFu, static_cast<float>(width)});
        glyph_widths[code] = width;
        space.pairs.push_back({code, static_cast<std::uint16_t>(code ^ 0x5)});
    }
    std::optional<hmtx_fix::SpaceRequest> request;
    if (want_space) {
        space.width = static_cast<std::int16_t>(in[0] << 8 | in[1]);
        in = in.subspan(2);
        std::sort(space.pairs.begin(), space.pairs.end());
        request = std::move(space);
    }

    if (const auto wrapped = cff_wrap::cff_to_otf(in, pdf_widths)) {
        check_font(*wrapped);
        if (const auto again = hmtx_fix::rebuild_hmtx(*wrapped, glyph_widths, request)) check_font(*again);
    }
    if (const auto rebuilt = hmtx_fix::rebuild_hmtx(in, glyph_widths, request)) {
        check_font(*rebuilt);
        // The repaired file's checksum adjustment balances the whole file.
        if (hmtx_fix::table_checksum(*rebuilt) != 0xB1B0AFBAu) __builtin_trap();
        // Only the metrics, the character map and the location table grow, within what the glyph
        // count allows; tables are never repeated.
        if (rebuilt->size() > 5 * size + 20 * 65536) __builtin_trap();
    }
    return 0;
}
