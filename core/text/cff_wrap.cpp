/*
 * Builds font files in memory from font programs opened with FreeType. cff_to_otf wraps an
 * unchanged CFF program in an OpenType container, deriving the character map from glyph names and
 * the advances from PDF widths, while type1_to_cff rewrites a Type 1 program's outlines as a new
 * CFF. code_glyphs reads a program's built-in encoding as glyphs and names by code. They share
 * open_face and its per-thread library, and report an unusable program by an empty result.
 * Character pairs must pass through settle before cmap, which relies on their order.
 */
#include "text/cff_wrap.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_IDS_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include <cmath>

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

// Keeps only the low 16 bits, so callers must see to the range; negative values are passed as
// their two's complement.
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
    // The library lives until its thread ends, so a face must be released before that and on the
    // same thread. Here faces are held by local FacePtr objects, which ensures it.
    thread_local ThreadFreeType lib;
    return lib.get();
}

struct FaceDel {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDel>;

// The program opened by this thread's FreeType; empty when it cannot be read.
FacePtr open_face(std::span<const std::uint8_t> program) {
    FT_Library lib = thread_library();
    if (!lib || program.empty()) return nullptr;
    FT_Face raw = nullptr;
    // FreeType reads from these bytes without copying them, so `program` must outlive the returned
    // face.
    if (FT_New_Memory_Face(lib, program.data(), static_cast<FT_Long>(program.size()), 0, &raw) != 0) return nullptr;
    return FacePtr(raw);
}

// Glyph names longer than this are taken as damaged (a full buffer may hold a cut name).
constexpr std::size_t kNameBuffer = 256;

// The one character a glyph name stands for, by the glyph list rules.
std::optional<char32_t> name_char(std::string_view name) {
    if (!utf8::is_valid(name)) return std::nullopt;
    const std::string text = font_encoding::glyph_name_text(name);
    if (text.empty()) return std::nullopt;
    const auto d = utf8::decode(text, 0);
    // The first character must use up the whole text. Text of two one-byte letters decodes with
    // length 1 of 2 and is refused, because a character map entry holds a single code point.
    if (d.len != text.size()) return std::nullopt;
    return d.cp;
}

// The program's own encoding (Standard, Expert or custom), when it has one.
bool select_adobe_charmap(FT_Face face) {
    // Also makes the charmap current, so later FT_Get_Char_Index calls on this face take codes of
    // the program's encoding.
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->platform_id == TT_PLATFORM_ADOBE) return FT_Set_Charmap(face, face->charmaps[i]) == 0;
    return false;
}

// A table of the sfnt being written: its tag and bytes.
struct Table {
    sfnt::Tag tag;
    std::span<const std::uint8_t> data;
};

// Expects exactly six tables already sorted by tag: the search fields below are fixed for six, and
// the directory is written in the order given.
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
    // Data starts right after the directory, at 12 + 16 * 6 = 108 for six tables. Each offset
    // advances by the padded size while the record keeps the true length, so a 54-byte table moves
    // the next one by 56.
    std::uint32_t at = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * n;
    for (const Table& t : tables) {
        out.insert(out.end(), t.tag.begin(), t.tag.end());
        be32(out, hmtx_fix::table_checksum(t.data));
        be32(out, at);
        be32(out, static_cast<std::uint32_t>(t.data.size()));
        at += static_cast<std::uint32_t>((t.data.size() + 3) & ~std::size_t{3});
    }
    // Must use the same order and the same padding to four bytes as the loop above, or the
    // recorded offsets point at the wrong data.
    for (const Table& t : tables) {
        out.insert(out.end(), t.data.begin(), t.data.end());
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

}  // namespace

void settle(std::vector<CharPair>& pairs) {
    // Orders by character first and glyph second. The glyph takes the low 16 bits, and 64 bits
    // leave room for the shifted character.
    auto key = [](const CharPair& p) { return std::uint64_t{p.code_point} << 16 | p.glyph; };
    auto less = [&](const CharPair& a, const CharPair& b) { return key(a) < key(b); };
    // Maps arrive sorted more often than not.
    if (!std::is_sorted(pairs.begin(), pairs.end(), less)) std::sort(pairs.begin(), pairs.end(), less);
    // Keeps the first pair of each character, which after sorting has the lowest glyph: (0x41, 9)
    // and (0x41, 3) leave (0x41, 3).
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const CharPair& a, const CharPair& b) { return a.code_point == b.code_point; }),
                pairs.end());
}

// Returns either nothing, when the program cannot be opened or has no usable built-in encoding, or
// exactly 256 entries indexed by code. Codes without a glyph keep a default entry.
std::vector<CodeGlyph> code_glyphs(std::span<const std::uint8_t> program) {
    const FacePtr face = open_face(program);
    if (!face) return {};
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
        // The Macintosh map is used only when there is no symbol map or it cannot be selected.
        if (!symbol && (!mac || FT_Set_Charmap(f, mac) != 0)) return {};
    } else if (!select_adobe_charmap(f)) {
        return {};
    }
    std::vector<CodeGlyph> out(256);
    std::array<char, kNameBuffer> name{};
    const bool named = FT_HAS_GLYPH_NAMES(f);
    for (std::uint32_t code = 0; code < 256; ++code) {
        // Symbol maps commonly place their codes at 0xF000 and up, so code 0x41 is tried as 0xF041
        // first and then as 0x41 itself.
        FT_UInt g = symbol ? FT_Get_Char_Index(f, 0xF000 + code) : 0;
        if (g == 0) g = FT_Get_Char_Index(f, code);
        // Glyph 0 means the code is not mapped, and larger indices would not fit the 16-bit field.
        if (g == 0 || g > 0xFFFF) continue;
        out[code].glyph = static_cast<std::uint16_t>(g);
        if (named && FT_Get_Glyph_Name(f, g, name.data(), name.size()) == 0) {
            const std::size_t len = strnlen(name.data(), name.size());
            // A length of 255 fills the buffer and may be a cut name, so the glyph is kept without
            // one.
            if (len < name.size() - 1) out[code].name.assign(name.data(), len);
        }
    }
    return out;
}

// Widths are in thousandths of an em: 600 at 2048 units per em gives 1228.8, rounded to 1229.
// Negative results saturate to 0 and large ones to 65535.
std::uint16_t advance_units(float width, std::uint32_t upem) {
    const float v = width * static_cast<float>(upem) / 1000.0f;
    return numeric::saturating_round<std::uint16_t>(v);
}

// Needs pairs in ascending order with no character twice, as settle leaves them; otherwise the
// groups would be unsorted or overlap.
std::vector<std::uint8_t> cmap(std::span<const CharPair> pairs) {
    struct Run {
        std::uint32_t start, end, glyph;
    };
    std::vector<Run> runs;
    for (const CharPair& p : pairs) {
        if (!runs.empty()) {
            Run& r = runs.back();
            // A run grows only while character and glyph rise in step. Characters 0x41, 0x42 and
            // 0x43 on glyphs 5, 6 and 9 give the runs {0x41, 0x42, 5} and {0x43, 0x43, 9}.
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
    // The subtable starts after the 4-byte header and one 8-byte record. Its length field below
    // counts from there, 16 bytes plus 12 for each run, and leaves those first 12 bytes out.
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

// The CFF bytes are copied as they are, so glyph indices stay those of the program. Gives nothing
// when the program is no bare CFF, has an unusable glyph count or has no glyph name that yields a
// character.
std::optional<std::vector<std::uint8_t>> cff_to_otf(std::span<const std::uint8_t> cff,
                                                    std::span<const WidthPair> widths) {
    const FacePtr face = open_face(cff);
    if (!face) return std::nullopt;
    // Only a CFF program goes in the CFF table; the driver also opens other formats.
    const char* format = FT_Get_Font_Format(face.get());
    if (!format || std::string_view(format) != "CFF" || FT_IS_SFNT(face.get())) return std::nullopt;
    // Glyph counts are written as 16-bit fields in hhea and maxp.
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
    // Glyphs that no width entry reaches keep the half-em default set above. The positive widths
    // are collected for estimating a missing space.
    std::vector<float> positive;
    if (select_adobe_charmap(face.get())) {
        for (const WidthPair& w : widths) {
            const FT_UInt g = FT_Get_Char_Index(face.get(), w.code);
            if (g == 0 || g >= n) continue;
            // When several codes lead to one glyph, the last entry in `widths` decides its
            // advance.
            advances[g] = advance_units(w.width, upem);
            if (w.width > 0) positive.push_back(w.width);
        }
    }

    // An empty space glyph when the program has none.
    const bool has_space = std::ranges::any_of(pairs, [](const CharPair& p) { return p.code_point == 0x20; });
    // The space takes index n, one past the program's last glyph, so n must be below 65535 for the
    // new count to fit 16 bits.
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
            // With no width given for code 32, half the mean positive width stands in: 400 and 600
            // give 250.
            space = sum / static_cast<float>(positive.size()) / 2;
        }
        if (space) {
            // Inserted at its sorted place because cmap needs ascending characters. The advance
            // appended next lands at index n, the glyph just assigned, so the two steps belong
            // together.
            pairs.insert(std::ranges::lower_bound(pairs, CharPair{0x20, 0}), CharPair{0x20, static_cast<std::uint16_t>(n)});
            advances.push_back(advance_units(*space, upem));
        }
    }
    // Taken after the possible space glyph, since hhea, hmtx and maxp must agree on this number.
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
    // The font box is estimated from the em, not measured from outlines. At 1000 units per em its
    // lower edge is -250, stored as 0xFF06.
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
    // Ascent and descent together make one em: 800 and -200 at 1000 units.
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

    // Four bytes per glyph: the advance is filled in below and the left side bearing stays zero.
    std::vector<std::uint8_t> hmtx(4 * std::size_t{count}, 0);
    for (std::size_t i = 0; i < count; ++i) {
        hmtx[4 * i] = static_cast<std::uint8_t>(advances[i] >> 8);
        hmtx[4 * i + 1] = static_cast<std::uint8_t>(advances[i]);
    }
    std::vector<std::uint8_t> maxp;
    be32(maxp, 0x00005000);
    be16(maxp, count);

    // Sorted by tag in byte order, where the capitals of "CFF " come before lower case. The spans
    // view local vectors, which live until assemble has copied them.
    const Table tables[] = {{sfnt::tag("CFF "), cff}, {sfnt::tag("cmap"), cmap_table}, {sfnt::tag("head"), head},
                            {sfnt::tag("hhea"), hhea}, {sfnt::tag("hmtx"), hmtx},      {sfnt::tag("maxp"), maxp}};
    return assemble(tables);
}

// ---- Type 1 programs rewritten as CFF -------------------------------------------------------

namespace {

// A CFF INDEX of the items, with the smallest offset size that holds them.
void cff_index(std::vector<std::uint8_t>& out, std::span<const std::vector<std::uint8_t>> items) {
    be16(out, static_cast<std::uint32_t>(items.size()));
    if (items.empty()) return;
    // CFF offsets count from 1, so the last one is the data size plus 1, and that decides the
    // offset width. Items of 3 and 5 bytes give the offsets 1, 4 and 9, one byte each.
    std::uint64_t total = 1;
    for (const auto& i : items) total += i.size();
    const int off_size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
    out.push_back(static_cast<std::uint8_t>(off_size));
    std::uint32_t at = 1;
    const auto offset = [&](std::uint32_t v) {
        for (int k = off_size - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    offset(at);
    for (const auto& i : items) {
        at += static_cast<std::uint32_t>(i.size());
        offset(at);
    }
    for (const auto& i : items) out.insert(out.end(), i.begin(), i.end());
}

// A DICT operand in its five-byte form, so that offsets can be written before they are known.
void dict_int(std::vector<std::uint8_t>& out, std::int32_t v) {
    // The length stays five bytes even for small values, which keeps the top DICT at the fixed
    // kTopDictSize.
    out.push_back(29);
    be32(out, static_cast<std::uint32_t>(v));
}

// One glyph's outline as Type 2 charstring operators, in whole units of a 1000-unit em.
class CharstringWriter {
public:
    explicit CharstringWriter(double scale) : scale_(scale) {}

    void number(double v) {
        const long r = std::lround(std::clamp(v, -32767.0, 32767.0));
        if (r >= -107 && r <= 107) {
            out_.push_back(static_cast<std::uint8_t>(r + 139));
        } else if (r >= 108 && r <= 1131) {
            // Two bytes cover 108 to 1131: for 500, 392 remains, written as 248 and 136. The next
            // branch does the same for negative values, so -500 becomes 252 and 136.
            out_.push_back(static_cast<std::uint8_t>((r - 108) / 256 + 247));
            out_.push_back(static_cast<std::uint8_t>((r - 108) % 256));
        } else if (r <= -108 && r >= -1131) {
            out_.push_back(static_cast<std::uint8_t>((-r - 108) / 256 + 251));
            out_.push_back(static_cast<std::uint8_t>((-r - 108) % 256));
        } else {
            out_.push_back(28);
            out_.push_back(static_cast<std::uint8_t>((r >> 8) & 0xFF));
            out_.push_back(static_cast<std::uint8_t>(r & 0xFF));
        }
    }

    // Moves to a point of the outline (in font units) and writes the move from the last one.
    void to(const FT_Vector* p) {
        // Rounds absolute positions and writes their difference, so rounding errors do not add up
        // along a contour. At scale 0.4, x = 1, 2, 3 rounds to 0, 1, 1 and writes 0, 1, 0;
        // rounding each step by itself would write only zeros.
        const long x = std::lround(static_cast<double>(p->x) * scale_), y = std::lround(static_cast<double>(p->y) * scale_);
        number(static_cast<double>(x - x_));
        number(static_cast<double>(y - y_));
        x_ = x;
        y_ = y;
    }
    void op(std::uint8_t code) { out_.push_back(code); }

    // The advance goes before the first operator that clears the stack.
    void width_once() {
        if (width_written_) return;
        number(width_);
        width_written_ = true;
    }

    // Must be set before the outline is decomposed, because the first move already writes it.
    double width_ = 0;
    std::vector<std::uint8_t> out_;

    static int move_to(const FT_Vector* to, void* user) {
        auto* w = static_cast<CharstringWriter*>(user);
        w->width_once();
        w->to(to);
        w->op(21);  // rmoveto
        // Kept in unrounded font units, unlike x_ and y_, because conic_to computes its control
        // points before scaling.
        w->last_ = *to;
        return 0;
    }
    static int line_to(const FT_Vector* to, void* user) {
        auto* w = static_cast<CharstringWriter*>(user);
        w->to(to);
        w->op(5);  // rlineto
        w->last_ = *to;
        return 0;
    }
    static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* w = static_cast<CharstringWriter*>(user);
        // Each point is written relative to the one before it, the operand order that rrcurveto
        // takes.
        w->to(c1);
        w->to(c2);
        w->to(to);
        w->op(8);  // rrcurveto
        w->last_ = *to;
        return 0;
    }
    // Type 1 outlines have no quadratic pieces; one is raised to a cubic all the same.
    static int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* w = static_cast<CharstringWriter*>(user);
        // Copied before cubic_to overwrites last_. The new control points lie two thirds of the
        // way from each end to the old one: with ends 0 and 60 and control 30 they are 20 and 40.
        const FT_Vector p0 = w->last_;
        const FT_Vector c1{p0.x + (2 * (c->x - p0.x)) / 3, p0.y + (2 * (c->y - p0.y)) / 3};
        const FT_Vector c2{to->x + (2 * (c->x - to->x)) / 3, to->y + (2 * (c->y - to->y)) / 3};
        return cubic_to(&c1, &c2, to, user);
    }

private:
    double scale_;
    long x_ = 0, y_ = 0;
    FT_Vector last_{0, 0};
    bool width_written_ = false;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> type1_to_cff(std::span<const std::uint8_t> program) {
    const FacePtr face = open_face(program);
    if (!face) return std::nullopt;
    const char* format = FT_Get_Font_Format(face.get());
    if (!format || std::string_view(format) != "Type 1") return std::nullopt;
    if (face->num_glyphs < 1 || face->num_glyphs > 65535) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(face->num_glyphs);
    // Outlines are written in a 1000-unit em, the CFF default matrix.
    const double scale = face->units_per_EM > 0 ? 1000.0 / face->units_per_EM : 1.0;

    FT_Outline_Funcs funcs{};
    funcs.move_to = &CharstringWriter::move_to;
    funcs.line_to = &CharstringWriter::line_to;
    funcs.conic_to = &CharstringWriter::conic_to;
    funcs.cubic_to = &CharstringWriter::cubic_to;

    std::vector<std::vector<std::uint8_t>> charstrings, strings;
    charstrings.reserve(n);
    strings.reserve(n);
    std::array<char, kNameBuffer> name{};
    const bool named = FT_HAS_GLYPH_NAMES(face.get());
    for (std::uint32_t g = 0; g < n; ++g) {
        CharstringWriter w(scale);
        // Unscaled loading gives coordinates in font units. A glyph that fails to load still gets
        // a charstring, with advance 0 and no outline, so later glyphs keep their indices.
        if (FT_Load_Glyph(face.get(), g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            w.width_ = static_cast<double>(slot->metrics.horiAdvance) * scale;
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE) (void)FT_Outline_Decompose(&slot->outline, &funcs, &w);
        }
        // Writes the advance for glyphs without contours, where no move did so; after a move it
        // does nothing.
        w.width_once();
        w.op(14);  // endchar
        charstrings.push_back(std::move(w.out_));
        if (g == 0) continue;  // glyph 0 is .notdef and has no charset entry
        std::string_view text;
        if (named && FT_Get_Glyph_Name(face.get(), g, name.data(), name.size()) == 0) {
            const std::size_t len = strnlen(name.data(), name.size());
            if (len > 0 && len < name.size() - 1) text = {name.data(), len};
        }
        std::string own;
        if (text.empty()) {
            // An unnamed glyph 12 is called "g12". Each glyph after 0 must add one string, because
            // the charset pairs them by position.
            own = "g" + std::to_string(g);
            text = own;
        }
        strings.emplace_back(text.begin(), text.end());
    }

    std::string_view font_name = face->family_name ? face->family_name : "Type1";
    if (const char* ps = FT_Get_Postscript_Name(face.get())) font_name = ps;
    const std::vector<std::uint8_t> name_item(font_name.begin(), font_name.end());

    // Every glyph name is a string of the font's own (SID 391 on): the standard strings are not
    // needed for a font only this program reads back.
    std::vector<std::uint8_t> charset{0};
    // strings[i] belongs to glyph i + 1, so glyph 1 gets SID 391.
    for (std::uint32_t i = 0; i < strings.size(); ++i) be16(charset, 391 + i);
    // defaultWidthX 0, nominalWidthX 0: each charstring carries its advance.
    const std::vector<std::uint8_t> priv{139, 20, 139, 21};

    std::vector<std::uint8_t> head{1, 0, 4, 4};
    cff_index(head, std::span(&name_item, 1));
    // Two entries of a five-byte number and an operator, then the private entry with two numbers
    // and an operator: 23 bytes. Changing the entries of `top` means changing this sum.
    constexpr std::size_t kTopDictSize = 6 + 6 + 11;
    std::vector<std::uint8_t> tail;  // string INDEX and empty global subroutines
    cff_index(tail, strings);
    be16(tail, 0);
    // The top DICT INDEX: count, offset size 1, two offsets, the dict.
    const std::size_t top_index = 2 + 1 + 2 + kTopDictSize;
    // Offsets count from the start of the file. They can be computed before the top DICT exists
    // because its INDEX always takes 5 + 23 = 28 bytes.
    const std::size_t charset_at = head.size() + top_index + tail.size();
    std::vector<std::uint8_t> glyphs;
    cff_index(glyphs, charstrings);
    const std::size_t charstrings_at = charset_at + charset.size();
    const std::size_t private_at = charstrings_at + glyphs.size();
    // dict_int takes a signed 32-bit value, so the end of the file must stay within that range.
    if (private_at + priv.size() > 0x7FFFFFFF) return std::nullopt;

    std::vector<std::uint8_t> top;
    dict_int(top, static_cast<std::int32_t>(charset_at));
    top.push_back(15);
    dict_int(top, static_cast<std::int32_t>(charstrings_at));
    top.push_back(17);
    // The private entry takes the size first and then the offset.
    dict_int(top, static_cast<std::int32_t>(priv.size()));
    dict_int(top, static_cast<std::int32_t>(private_at));
    top.push_back(18);
    std::vector<std::uint8_t> out = std::move(head);
    // The pieces must be appended in the order assumed by the offsets above: top DICT, strings
    // with subroutines, charset, charstrings, private data.
    cff_index(out, std::span(&top, 1));
    out.insert(out.end(), tail.begin(), tail.end());
    out.insert(out.end(), charset.begin(), charset.end());
    out.insert(out.end(), glyphs.begin(), glyphs.end());
    out.insert(out.end(), priv.begin(), priv.end());
    return out;
}

}  // namespace cff_wrap
