#include "text/cff_wrap.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_IDS_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/numeric.h"
#include "base/utf8.h"
#include "text/font_encoding.h"
#include "text/hmtx_fix.h"
#include "text/sfnt.h"

namespace cff_wrap {

namespace {

void be16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void be32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}

// FreeType libraries are not to be shared between threads: one per thread, made on first use.
class ThreadFreeType {
public:
    ThreadFreeType() {
        if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    ~ThreadFreeType() {
        if (lib_) FT_Done_FreeType(lib_);
    }
    ThreadFreeType(const ThreadFreeType&) = delete;
    ThreadFreeType& operator=(const ThreadFreeType&) = delete;
    FT_Library get() const { return lib_; }

private:
    FT_Library lib_ = nullptr;
};

FT_Library thread_library() {
    thread_local ThreadFreeType lib;
    return lib.get();
}

struct FaceDel {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDel>;

// Glyph names longer than this are taken as damaged (a full buffer may hold a cut name).
constexpr std::size_t kNameBuffer = 256;

// The one character a glyph name stands for, by the glyph list rules.
std::optional<char32_t> name_char(std::string_view name) {
    if (!utf8::is_valid(name)) return std::nullopt;
    const std::string text = font_encoding::glyph_name_text(name);
    if (text.empty()) return std::nullopt;
    const auto d = utf8::decode(text, 0);
    if (d.len != text.size()) return std::nullopt;
    return d.cp;
}

// The program's own encoding (Standard, Expert or custom), when it has one.
bool select_adobe_charmap(FT_Face face) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == TT_PLATFORM_ADOBE) return FT_Set_Charmap(face, face->charmaps[i]) == 0;
    return false;
}

// A table of the sfnt being written: its tag and bytes.
struct Table {
    sfnt::Tag tag;
    std::span<const std::uint8_t> data;
};

std::vector<std::uint8_t> assemble(std::span<const Table> tables) {
    const auto n = static_cast<std::uint32_t>(tables.size());
    std::uint64_t size = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * n;
    for (const Table& t : tables) size += (t.data.size() + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size));
    const auto version = sfnt::tag("OTTO");
    out.insert(out.end(), version.begin(), version.end());
    // Six tables: searchRange 64, entrySelector 2, rangeShift 32.
    be16(out, n);
    be16(out, 64);
    be16(out, 2);
    be16(out, 16 * n - 64);
    std::uint32_t at = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * n;
    for (const Table& t : tables) {
        out.insert(out.end(), t.tag.begin(), t.tag.end());
        be32(out, hmtx_fix::table_checksum(t.data));
        be32(out, at);
        be32(out, static_cast<std::uint32_t>(t.data.size()));
        at += static_cast<std::uint32_t>((t.data.size() + 3) & ~std::size_t{3});
    }
    for (const Table& t : tables) {
        out.insert(out.end(), t.data.begin(), t.data.end());
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

}  // namespace

void settle(std::vector<CharPair>& pairs) {
    auto key = [](const CharPair& p) { return std::uint64_t{p.code_point} << 16 | p.glyph; };
    auto less = [&](const CharPair& a, const CharPair& b) { return key(a) < key(b); };
    // Maps arrive sorted more often than not.
    if (!std::is_sorted(pairs.begin(), pairs.end(), less)) std::sort(pairs.begin(), pairs.end(), less);
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const CharPair& a, const CharPair& b) { return a.code_point == b.code_point; }),
                pairs.end());
}

std::vector<CodeGlyph> code_glyphs(std::span<const std::uint8_t> program) {
    FT_Library lib = thread_library();
    if (!lib || program.empty()) return {};
    FT_Face raw = nullptr;
    if (FT_New_Memory_Face(lib, program.data(), static_cast<FT_Long>(program.size()), 0, &raw) != 0) return {};
    const FacePtr face(raw);
    FT_Face f = face.get();
    bool symbol = false;
    if (FT_IS_SFNT(f)) {
        FT_CharMap mac = nullptr, sym = nullptr;
        for (FT_Int i = 0; i < f->num_charmaps; ++i) {
            const FT_CharMap m = f->charmaps[i];
            if (m->platform_id == TT_PLATFORM_MICROSOFT && m->encoding_id == TT_MS_ID_SYMBOL_CS) sym = m;
            if (m->platform_id == TT_PLATFORM_MACINTOSH && m->encoding_id == TT_MAC_ID_ROMAN) mac = m;
        }
        if (sym) symbol = FT_Set_Charmap(f, sym) == 0;
        if (!symbol && (!mac || FT_Set_Charmap(f, mac) != 0)) return {};
    } else if (!select_adobe_charmap(f)) {
        return {};
    }
    std::vector<CodeGlyph> out(256);
    std::array<char, kNameBuffer> name{};
    const bool named = FT_HAS_GLYPH_NAMES(f);
    for (std::uint32_t code = 0; code < 256; ++code) {
        FT_UInt g = symbol ? FT_Get_Char_Index(f, 0xF000 + code) : 0;
        if (g == 0) g = FT_Get_Char_Index(f, code);
        if (g == 0 || g > 0xFFFF) continue;
        out[code].glyph = static_cast<std::uint16_t>(g);
        if (named && FT_Get_Glyph_Name(f, g, name.data(), name.size()) == 0) {
            const std::size_t len = strnlen(name.data(), name.size());
            if (len < name.size() - 1) out[code].name.assign(name.data(), len);
        }
    }
    return out;
}

std::uint16_t advance_units(float width, std::uint32_t upem) {
    const float v = width * static_cast<float>(upem) / 1000.0f;
    return numeric::saturating_round<std::uint16_t>(v);
}

std::vector<std::uint8_t> cmap(std::span<const CharPair> pairs) {
    struct Run {
        std::uint32_t start, end, glyph;
    };
    std::vector<Run> runs;
    for (const CharPair& p : pairs) {
        if (!runs.empty()) {
            Run& r = runs.back();
            if (p.code_point == r.end + 1 && std::uint64_t{p.glyph} == std::uint64_t{r.glyph} + (p.code_point - r.start)) {
                r.end = p.code_point;
                continue;
            }
        }
        runs.push_back({p.code_point, p.code_point, p.glyph});
    }
    std::vector<std::uint8_t> out;
    out.reserve(28 + 12 * runs.size());
    be16(out, 0);   // version
    be16(out, 1);   // one subtable
    be16(out, 3);   // Windows
    be16(out, 10);  // full Unicode
    be32(out, 12);
    be16(out, 12);  // format
    be16(out, 0);
    be32(out, static_cast<std::uint32_t>(16 + 12 * runs.size()));
    be32(out, 0);  // language
    be32(out, static_cast<std::uint32_t>(runs.size()));
    for (const Run& r : runs) {
        be32(out, r.start);
        be32(out, r.end);
        be32(out, r.glyph);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> cff_to_otf(std::span<const std::uint8_t> cff,
                                                    std::span<const WidthPair> widths) {
    FT_Library lib = thread_library();
    if (!lib || cff.empty()) return std::nullopt;
    FT_Face raw = nullptr;
    if (FT_New_Memory_Face(lib, cff.data(), static_cast<FT_Long>(cff.size()), 0, &raw) != 0) return std::nullopt;
    const FacePtr face(raw);
    // Only a CFF program goes in the CFF table; the driver also opens other formats.
    const char* format = FT_Get_Font_Format(face.get());
    if (!format || std::string_view(format) != "CFF" || FT_IS_SFNT(face.get())) return std::nullopt;
    if (face->num_glyphs < 1 || face->num_glyphs > 65535) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(face->num_glyphs);
    const std::uint32_t upem = face->units_per_EM > 0 ? std::min<std::uint32_t>(face->units_per_EM, 16384) : 1000;

    // Characters from glyph names.
    std::vector<CharPair> pairs;
    if (FT_HAS_GLYPH_NAMES(face.get())) {
        std::array<char, kNameBuffer> name{};
        for (std::uint32_t g = 0; g < n; ++g) {
            if (FT_Get_Glyph_Name(face.get(), g, name.data(), name.size()) != 0) continue;
            const std::size_t len = strnlen(name.data(), name.size());
            if (len == 0 || len >= name.size() - 1) continue;
            if (const auto c = name_char({name.data(), len})) pairs.push_back({*c, static_cast<std::uint16_t>(g)});
        }
    }
    settle(pairs);
    if (pairs.empty()) return std::nullopt;

    // Advances from the PDF widths, through the program's encoding.
    std::vector<std::uint16_t> advances(n, static_cast<std::uint16_t>(upem / 2));
    std::vector<float> positive;
    if (select_adobe_charmap(face.get())) {
        for (const WidthPair& w : widths) {
            const FT_UInt g = FT_Get_Char_Index(face.get(), w.code);
            if (g == 0 || g >= n) continue;
            advances[g] = advance_units(w.width, upem);
            if (w.width > 0) positive.push_back(w.width);
        }
    }

    // An empty space glyph when the program has none.
    const bool has_space = std::ranges::any_of(pairs, [](const CharPair& p) { return p.code_point == 0x20; });
    if (!has_space && n < 65535) {
        std::optional<float> space;
        for (const WidthPair& w : widths)
            if (w.code == 32 && w.width > 0) {
                space = w.width;
                break;
            }
        if (!space && !positive.empty()) {
            float sum = 0;
            for (float v : positive) sum += v;
            space = sum / static_cast<float>(positive.size()) / 2;
        }
        if (space) {
            pairs.insert(std::ranges::lower_bound(pairs, CharPair{0x20, 0}), CharPair{0x20, static_cast<std::uint16_t>(n)});
            advances.push_back(advance_units(*space, upem));
        }
    }
    const auto count = static_cast<std::uint32_t>(advances.size());
    const std::uint32_t widest = *std::ranges::max_element(advances);

    const std::vector<std::uint8_t> cmap_table = cmap(pairs);
    std::vector<std::uint8_t> head;
    be32(head, 0x00010000);
    be32(head, 0x00010000);
    be32(head, 0);  // checkSumAdjustment
    be32(head, 0x5F0F3CF5);
    be16(head, 0);  // flags
    be16(head, upem);
    for (int i = 0; i < 4; ++i) be32(head, 0);  // created, modified
    be16(head, 0);
    be16(head, static_cast<std::uint16_t>(-static_cast<std::int16_t>(upem / 4)));
    be16(head, upem);
    be16(head, upem);
    be16(head, 0);  // macStyle
    be16(head, 8);  // lowestRecPPEM
    be16(head, 2);  // fontDirectionHint
    be16(head, 0);  // indexToLocFormat
    be16(head, 0);  // glyphDataFormat

    std::vector<std::uint8_t> hhea;
    be32(hhea, 0x00010000);
    be16(hhea, (4 * upem) / 5);
    be16(hhea, static_cast<std::uint16_t>(-static_cast<std::int16_t>(upem / 5)));
    be16(hhea, 0);       // lineGap
    be16(hhea, widest);  // advanceWidthMax
    be16(hhea, 0);
    be16(hhea, 0);
    be16(hhea, widest);  // xMaxExtent
    be16(hhea, 1);       // caretSlopeRise
    be16(hhea, 0);
    be16(hhea, 0);
    for (int i = 0; i < 4; ++i) be16(hhea, 0);
    be16(hhea, 0);  // metricDataFormat
    be16(hhea, count);

    std::vector<std::uint8_t> hmtx(4 * std::size_t{count}, 0);
    for (std::size_t i = 0; i < count; ++i) {
        hmtx[4 * i] = static_cast<std::uint8_t>(advances[i] >> 8);
        hmtx[4 * i + 1] = static_cast<std::uint8_t>(advances[i]);
    }
    std::vector<std::uint8_t> maxp;
    be32(maxp, 0x00005000);
    be16(maxp, count);

    const Table tables[] = {{sfnt::tag("CFF "), cff}, {sfnt::tag("cmap"), cmap_table}, {sfnt::tag("head"), head},
                            {sfnt::tag("hhea"), hhea}, {sfnt::tag("hmtx"), hmtx},      {sfnt::tag("maxp"), maxp}};
    return assemble(tables);
}

}  // namespace cff_wrap
