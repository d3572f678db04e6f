// The font editor's model: an editable copy of one font (outlines, advances, kerning, metrics),
// loaded from a font file and written back as a TrueType font, and the editor's undo history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/geom.h"
#include "fontedit/font_build.h"
#include "text/font_data.h"

namespace kern {
struct KernMap;
}

namespace font_edit {

struct EditGlyph {
    // Font units, y growing upwards. An empty outline is a blank glyph (a space).
    geom::BezPath outline;
    std::uint16_t advance = 0;
    bool operator==(const EditGlyph&) const = default;
};

using KerningMap = std::map<std::pair<char32_t, char32_t>, std::int16_t>;

struct EditableFont {
    std::string name = "Untitled";
    std::string license;
    std::map<char32_t, EditGlyph> glyphs;
    KerningMap kerning;
    std::uint16_t units_per_em = 1000;
    std::int16_t ascender = 800;
    // The magnitude of the descent, stored positive.
    std::int16_t descender = 200;
    std::int16_t x_height = 0;
    std::int16_t cap_height = 0;
    std::uint16_t fs_type = 0;
    // Loaded from an existing font: decides the description written into the built font.
    bool derived = false;

    // None when the face cannot be read, has no usable "head" table or no usable glyph.
    static std::optional<EditableFont> from_font(const text::FontData& font);
    // The TrueType bytes, with `family` in the name table; none for a font without glyphs or with
    // more than font_build::kMaxCharacters of them.
    std::optional<std::vector<std::uint8_t>> build(std::string_view family) const;
    // The usual kerning pairs whose two characters both have glyphs, in a fixed order.
    std::vector<std::pair<char32_t, char32_t>> suggested_pairs() const;
    // What the built font says about where it comes from (its name ID 13).
    std::string description() const;

    bool operator==(const EditableFont&) const = default;
};

// Largest distance, in font units, between a cubic and the quadratics standing in for it.
double conversion_tolerance(std::uint16_t units_per_em);
// One outline as TrueType contours: points rounded, kept within ±font_build::kMaxCoordinate
// (NaN as 0), cubics split into quadratics within `tolerance`, contours of two points or fewer
// dropped and a closing point that repeats the start removed.
std::vector<std::vector<font_build::GlyphPoint>> quadratic_contours(const geom::BezPath& outline,
                                                                    double tolerance);

// The most kerning pairs a font is read with, five times the most of the system's large text faces:
// class kerning over glyphs that many characters map to gives pairs by the square of those
// characters (a 3 KB file asked for hundreds of millions).
inline constexpr std::size_t kMaxKerningPairs = std::size_t{1} << 18;

// The kerning between the mapped characters, as `KernMap::adjust` answers for their glyphs, with
// amounts of 0 left out. Works from the map's own pairs and classes, so the cost follows the
// pairs found rather than the square of the characters. Past `kMaxKerningPairs` the pairs of the
// lowest left glyphs are kept.
KerningMap kerning_between(const kern::KernMap& map,
                           std::span<const std::pair<char32_t, std::uint32_t>> mapped);

// One step back to the moment before an edit.
struct FeChange {
    struct Glyph {
        char32_t character = 0;
        std::optional<EditGlyph> state;  // none: the character had no glyph
        bool operator==(const Glyph&) const = default;
    };
    // The state before the first of a run of arrow-key nudges of one glyph.
    struct Nudge {
        char32_t character = 0;
        std::optional<EditGlyph> state;
        bool operator==(const Nudge&) const = default;
    };
    struct Kerning {
        KerningMap kerning;
        bool operator==(const Kerning&) const = default;
    };
    std::variant<Glyph, Nudge, Kerning> change;
    bool operator==(const FeChange&) const = default;
};

struct FontEditHistory {
    static constexpr std::size_t kMaxUndo = 200;

    // Newest last; `undo_steps` never holds more than kMaxUndo.
    std::deque<FeChange> undo_steps;
    std::vector<FeChange> redo_steps;

    // `state` is the character's glyph before the edit, copied by the caller.
    void record_glyph_pre(char32_t character, std::optional<EditGlyph> state);
    // A run of nudges of one glyph is one undo step.
    void record_nudge_pre(char32_t character, std::optional<EditGlyph> state);
    void record_kern(const EditableFont& font);
    // True when a change was applied.
    bool undo(EditableFont& font);
    bool redo(EditableFont& font);
    void clear();

private:
    void push(FeChange change);
};

}  // namespace font_edit
