// The decisions of the font editor window, the Document Fonts window and the Missing Fonts
// window, as plain functions over the shell and the editable font: the canvas's view, the
// arrow-key nudge, the advance and kerning edits, the sample line, the glyph list, the
// embedding rights and the curated font list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/geom.h"
#include "fontedit/font_edit.h"
#include "ui/shell/shell.h"

namespace ui {

// ---- Glyph canvas -------------------------------------------------------------------------------

inline constexpr float kGlyphCanvasSide = 280;
inline constexpr double kGlyphCanvasMargin = 12;

// The mapping between font units (y up) and the pixels of a canvas whose top left corner is
// (left, top) and whose height is `height`.
struct GlyphView {
    double left = 0, top = 0;
    double scale = 1;  // pixels per font unit
    double ascender = 0;
    geom::Point pan;

    geom::Point to_screen(geom::Point p) const;
    geom::Point to_font(geom::Point s) const;
    // Ten pixels in font units: the glyph editor's hit distance.
    double tolerance() const { return 10.0 / scale; }
};
// The font's em box (ascender plus descender) fills the canvas less its margins at zoom 1; an em
// box under 2 units counts as 1.
double em_box(const font_edit::EditableFont& font);
GlyphView glyph_view(const font_edit::EditableFont& font, const font_edit::GlyphEditor& editor, double left,
                     double top, double height);

// The nudge of one frame in font units from its arrow-key presses (repeats included): 10 a press
// with Shift, else 1.
struct ArrowPresses {
    int left = 0, right = 0, up = 0, down = 0;
    bool shift = false;
};
geom::Point nudge_delta(const ArrowPresses& keys);
// Moves the selected points of the current glyph by `delta`, recorded before as a nudge (one
// undo step for a run of nudges). Nothing for a zero delta, no selection or no glyph; selected
// indices past the outline's points are skipped. True when something moved.
bool nudge_points(Shell& shell, geom::Point delta);

// A press on the canvas at `pos` (font units) while the font has the current glyph: with the
// add-point flag on it inserts a point on the outline nearby and switches the flag off, else it
// starts the glyph editor's gesture. The glyph as it was before is recorded when a point was
// inserted or the gesture reshapes the outline; a marquee or a pan records nothing. True when a
// step was recorded.
bool canvas_press(Shell& shell, geom::Point pos, bool shift, bool alt, double tolerance);

// ---- Metrics and kerning ------------------------------------------------------------------------

// Whether the drag in progress has recorded its undo step: a drag records once, before its first
// change, however many frames it changes the value in.
struct DragStep {
    bool recorded = false;
};
// Sets the current glyph's advance to `value` rounded and held to 0 … 65535.
void edit_advance(Shell& shell, double value, DragStep& step);
// Sets the kerning of the shell's pair to `value` rounded and held to the signed 16-bit range;
// 0 removes the pair.
void edit_kerning(Shell& shell, double value, DragStep& step);
// The pair's kerning, 0 when it has none.
int kerning_of(const font_edit::EditableFont& font, std::array<char32_t, 2> pair);
// The last character of a typed text, none when it is empty or not UTF-8 at its end.
std::optional<char32_t> last_character(std::string_view text);

inline constexpr std::size_t kTryPairs = 28;
// The suggested pairs the "Try:" row offers, as two-character texts.
std::vector<std::string> try_pairs(const font_edit::EditableFont& font);

// ---- Glyph list and jump field ------------------------------------------------------------------

inline constexpr std::size_t kGlyphListMax = 1200;
// The characters the glyph list shows: the lowest ones with glyphs, at most kGlyphListMax.
std::vector<char32_t> listed_glyphs(const font_edit::EditableFont& font);
// The jump field's text changed: its last character becomes the current glyph when the font has
// a glyph for it. True when the glyph changed.
bool jump_to_glyph(Shell& shell, std::string_view typed);

// ---- Sample line --------------------------------------------------------------------------------

inline constexpr double kSampleHeight = 36;
inline constexpr double kSampleInset = 3;
// Where each character of the sample starts, in pixels from the strip's left edge, for a strip of
// `height` pixels: kerning with the previous character first, then the glyph's advance, or half
// an em for a character without a glyph.
std::vector<double> sample_pens(const font_edit::EditableFont& font, std::u32string_view text,
                                double height = kSampleHeight);
// The same into `pens`, whose room is kept from one frame to the next.
void sample_pens(const font_edit::EditableFont& font, std::u32string_view text, double height,
                 std::vector<double>& pens);

// ---- Saving -------------------------------------------------------------------------------------

struct EmbeddingRights {
    const char* text;
    bool restricted;  // nothing may be saved
};
EmbeddingRights embedding_rights(std::uint16_t fs_type);

// The selector's names of the page's embedded fonts: "{} (doc)" with the font's name, or
// "Embedded {}" with its position from 1 when it has no readable name.
std::vector<std::string> document_font_names(const document::Document& page);

// ---- Document Fonts -----------------------------------------------------------------------------

// Ticked when the list holds exactly that name.
bool doc_font_ticked(std::span<const std::string> list, std::string_view name);
// Ticking appends the name unless it is there; unticking removes every entry equal to it.
void set_doc_font(std::vector<std::string>& list, std::string_view name, bool ticked);

}  // namespace ui
