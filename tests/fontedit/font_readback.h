// Reads written fonts back the way other programs do: the table directory by hand, the outlines
// through FreeType and the kerning through HarfBuzz's shaper.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontedit/font_build.h"
#include "text/sfnt.h"

namespace readback {

using Bytes = std::vector<std::uint8_t>;

inline std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) { return *sfnt::u16_at(d, at); }
inline std::int16_t i16(std::span<const std::uint8_t> d, std::size_t at) { return *sfnt::i16_at(d, at); }
inline std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) { return *sfnt::u32_at(d, at); }

// The data of a table; empty when the font has none.
inline std::span<const std::uint8_t> table(const Bytes& font, std::string_view tag) {
    auto dir = sfnt::Directory::open(font, 0);
    if (!dir || tag.size() != 4) return {};
    const sfnt::Tag t{static_cast<std::uint8_t>(tag[0]), static_cast<std::uint8_t>(tag[1]),
                      static_cast<std::uint8_t>(tag[2]), static_cast<std::uint8_t>(tag[3])};
    return dir->table(t).value_or(std::span<const std::uint8_t>{});
}

inline std::vector<std::string> table_tags(const Bytes& font) {
    std::vector<std::string> out;
    auto dir = sfnt::Directory::open(font, 0);
    if (!dir) return out;
    for (std::size_t i = 0; i < dir->num_tables(); ++i) {
        const auto t = dir->record(i).tag;
        out.emplace_back(t.begin(), t.end());
    }
    return out;
}

// One FreeType face over the bytes, for as long as the reader lives.
class FreeTypeFace {
public:
    explicit FreeTypeFace(const Bytes& font) {
        if (FT_Init_FreeType(&lib_) != 0) return;
        if (FT_New_Memory_Face(lib_, font.data(), static_cast<FT_Long>(font.size()), 0, &face_) != 0) face_ = nullptr;
    }
    ~FreeTypeFace() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face face() const { return face_; }
    explicit operator bool() const { return face_ != nullptr; }

    // The unscaled contours of a glyph, as FreeType loads them; none when it refuses the glyph.
    std::optional<std::vector<std::vector<font_build::GlyphPoint>>> contours(unsigned glyph) const {
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return std::nullopt;
        const FT_Outline& o = face_->glyph->outline;
        std::vector<std::vector<font_build::GlyphPoint>> out;
        int from = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            std::vector<font_build::GlyphPoint> contour;
            for (int i = from; i <= o.contours[c]; ++i)
                contour.push_back({static_cast<std::int16_t>(o.points[i].x), static_cast<std::int16_t>(o.points[i].y),
                                   (o.tags[i] & 1) != 0});
            from = o.contours[c] + 1;
            out.push_back(std::move(contour));
        }
        return out;
    }
    long advance(unsigned glyph) const {
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
        return face_->glyph->metrics.horiAdvance;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// How far each character of `text` (UTF-8) moves the next one along once HarfBuzz has shaped it
// with kerning on, at one unit per font unit: the distance between glyph origins (offsets
// included, since a legacy kern amount is shared between the two glyphs of a pair), and for the
// last glyph the distance to the end of the line.
inline std::vector<int> shaped_advances(const Bytes& font, std::string_view text) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font.data()), static_cast<unsigned>(font.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* hbf = hb_font_create(face);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(hbf, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    std::vector<int> origins;
    int pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        origins.push_back(pen + pos[i].x_offset);
        pen += pos[i].x_advance;
    }
    std::vector<int> out;
    for (unsigned i = 0; i < n; ++i) out.push_back((i + 1 < n ? origins[i + 1] : pen) - origins[i]);
    hb_buffer_destroy(buf);
    hb_font_destroy(hbf);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

}  // namespace readback
