/*
 * Applies the edits of the glyph canvas, the advance and the kerning to the shell's editable font,
 * and computes what is shown beside them. The glyph edits find their target by the shell's current
 * character, and what they give the font history is the state before the change. The view converts
 * between pixels and font units, while the em box and the kerning lookup also serve the sample
 * line. The remaining functions deal with embedding rights and lists of font names.
 */
#include "ui/styles/font_editor.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "text/text.h"

namespace ui {

// ---- Glyph canvas -------------------------------------------------------------------------------

geom::Point GlyphView::to_screen(geom::Point p) const {
    // Font y runs up and screen y runs down, so y is subtracted from the ascender. With left, top
    // and pan 0, scale 2 and ascender 800, the point (100, 750) lands at x = 12 + 200 = 212 and y
    // = 12 + 100 = 112.
    return {left + kGlyphCanvasMargin + (p.x - pan.x) * scale,
            top + kGlyphCanvasMargin + (ascender + pan.y - p.y) * scale};
}

geom::Point GlyphView::to_font(geom::Point s) const {
    // The exact inverse of to_screen, so the two must change together; scale must not be 0.
    return {(s.x - left - kGlyphCanvasMargin) / scale + pan.x,
            ascender + pan.y - (s.y - top - kGlyphCanvasMargin) / scale};
}

double em_box(const font_edit::EditableFont& font) {
    // The descender is added, so it counts as a positive depth: 800 and 200 make 1000. The floor
    // keeps callers from dividing by zero.
    const double e = double(font.ascender) + double(font.descender);
    return e >= 2 ? e : 1;
}

GlyphView glyph_view(const font_edit::EditableFont& font, const font_edit::GlyphEditor& editor, double left,
                     double top, double height) {
    GlyphView v;
    v.left = left;
    v.top = top;
    // At height 280 and zoom 1, 256 pixels remain between the margins, so an em box of 1000 gives
    // 0.256 pixels per unit. The height must exceed both margins for the scale to be positive.
    v.scale = editor.zoom * (height - 2 * kGlyphCanvasMargin) / em_box(font);
    v.ascender = font.ascender;
    v.pan = editor.pan;
    return v;
}

geom::Point nudge_delta(const ArrowPresses& keys) {
    // Opposite keys cancel out: three presses right and one left with Shift give 20 units.
    const double step = keys.shift ? 10 : 1;
    return {double(keys.right - keys.left) * step, double(keys.up - keys.down) * step};
}

bool nudge_points(Shell& shell, geom::Point delta) {
    if ((delta.x == 0 && delta.y == 0) || shell.glyph_editor.selection.empty() || !shell.editable_font) return false;
    auto it = shell.editable_font->glyphs.find(shell.glyph_char);
    if (it == shell.editable_font->glyphs.end()) return false;
    shell.font_history.record_nudge_pre(shell.glyph_char, it->second);
    geom::BezPath& outline = it->second.outline;
    // Positions are read once before the loop, so each target is the point's old place plus delta,
    // even if an earlier move has touched it.
    const std::vector<font_edit::PathPoint> points = font_edit::path_points(outline);
    for (std::size_t i : shell.glyph_editor.selection)  // a set: ascending
        if (i < points.size()) font_edit::move_path_point(outline, i, points[i].pos + delta);
    return true;
}

bool canvas_press(Shell& shell, geom::Point pos, bool shift, bool alt, double tolerance) {
    if (!shell.editable_font) return false;
    auto it = shell.editable_font->glyphs.find(shell.glyph_char);
    if (it == shell.editable_font->glyphs.end()) return false;
    // Copied up front, because whether an undo step is needed is known only after the editor has
    // handled the press and may have changed the outline.
    const font_edit::EditGlyph before = it->second;
    font_edit::GlyphEditor& editor = shell.glyph_editor;
    bool reshapes = false;
    if (shell.font_edit_switch) {
        // Cleared before the insertion is tried, so a press that inserts nothing uses up the flag
        // too.
        shell.font_edit_switch = false;
        reshapes = editor.insert_point(it->second.outline, pos, tolerance);
    } else {
        editor.pointer_down(it->second.outline, shift, alt, pos, tolerance);
        using D = font_edit::Drag;
        // The gesture just begun shows in the drag state. These four get their undo step now, at
        // the press; any other state leaves none.
        reshapes = std::holds_alternative<D::Move>(editor.drag.state) ||
                   std::holds_alternative<D::Scale>(editor.drag.state) ||
                   std::holds_alternative<D::Rotate>(editor.drag.state) ||
                   std::holds_alternative<D::Bend>(editor.drag.state);
    }
    if (reshapes) shell.font_history.record_glyph_pre(shell.glyph_char, before);
    return reshapes;
}

// ---- Metrics and kerning ------------------------------------------------------------------------

void edit_advance(Shell& shell, double value, DragStep& step) {
    if (!shell.editable_font) return;
    auto it = shell.editable_font->glyphs.find(shell.glyph_char);
    if (it == shell.editable_font->glyphs.end() || !std::isfinite(value)) return;
    // Rounded, then clamped, then cast: 612.5 gives 613, -4 gives 0 and 70000 gives 65535. NaN
    // would pass through the clamp and make the cast undefined, hence the finite test above.
    const auto advance = static_cast<std::uint16_t>(std::clamp(std::round(value), 0.0, 65535.0));
    // The caller keeps one DragStep through a drag and starts the next with a fresh one; with the
    // flag still set, the value would change without an undo step.
    if (!step.recorded) {
        shell.font_history.record_glyph_pre(shell.glyph_char, it->second);
        step.recorded = true;
    }
    it->second.advance = advance;
}

void edit_kerning(Shell& shell, double value, DragStep& step) {
    if (!shell.editable_font || !std::isfinite(value)) return;
    const auto amount = static_cast<std::int16_t>(std::clamp(std::round(value), -32768.0, 32767.0));
    if (!step.recorded) {
        // The history gets the whole font here, since kerning belongs to the font and not to one
        // glyph.
        shell.font_history.record_kern(*shell.editable_font);
        step.recorded = true;
    }
    const std::pair<char32_t, char32_t> key{shell.kern_pair[0], shell.kern_pair[1]};
    // Tested after rounding, so 0.4 removes the pair as well. kerning_of reads an absent pair as
    // 0, so the result is the same.
    if (amount == 0) shell.editable_font->kerning.erase(key);
    else shell.editable_font->kerning[key] = amount;
}

int kerning_of(const font_edit::EditableFont& font, std::array<char32_t, 2> pair) {
    auto it = font.kerning.find({pair[0], pair[1]});
    return it == font.kerning.end() ? 0 : it->second;
}

std::optional<char32_t> last_character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::optional<char32_t> last;
    for (char32_t c : utf8::chars(text)) last = c;
    // The replacement character itself, typed last, also gives none, as it looks the same as a
    // failed decode.
    if (last && *last == utf8::replacement) return std::nullopt;
    return last;
}

std::vector<std::string> try_pairs(const font_edit::EditableFont& font) {
    std::vector<std::string> out;
    for (const auto& [a, b] : font.suggested_pairs()) {
        if (out.size() == kTryPairs) break;
        out.push_back(utf8::encode(a) + utf8::encode(b));
    }
    return out;
}

// ---- Glyph list and jump field ------------------------------------------------------------------

std::vector<char32_t> listed_glyphs(const font_edit::EditableFont& font) {
    std::vector<char32_t> out;
    out.reserve(std::min(font.glyphs.size(), kGlyphListMax));
    for (const auto& entry : font.glyphs) {  // a map: ascending
        if (out.size() == kGlyphListMax) break;
        out.push_back(entry.first);
    }
    return out;
}

bool jump_to_glyph(Shell& shell, std::string_view typed) {
    const std::optional<char32_t> c = last_character(typed);
    if (!c || !shell.editable_font || !shell.editable_font->glyphs.contains(*c) || *c == shell.glyph_char) return false;
    shell.glyph_char = *c;
    return true;
}

// ---- Sample line --------------------------------------------------------------------------------

void sample_pens(const font_edit::EditableFont& font, std::u32string_view text, double height,
                 std::vector<double>& pens) {
    // Pixels per font unit. At height 36 and an em box of 1000 this is 0.036, so after a glyph
    // with advance 500 and a kerning of -50 the second pen is 3 + 18 - 1.8 = 19.2.
    const double r = height / em_box(font);
    pens.clear();
    pens.reserve(text.size());
    double pen = kSampleInset;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) pen += kerning_of(font, {text[i - 1], text[i]}) * r;
        pens.push_back(pen);
        auto it = font.glyphs.find(text[i]);
        // The fallback takes half of units_per_em, which may differ from the em box that r is
        // based on.
        pen += (it != font.glyphs.end() ? double(it->second.advance) : font.units_per_em * 0.5) * r;
    }
}

std::vector<double> sample_pens(const font_edit::EditableFont& font, std::u32string_view text, double height) {
    std::vector<double> pens;
    sample_pens(font, text, height, pens);
    return pens;
}

// ---- Saving -------------------------------------------------------------------------------------

EmbeddingRights embedding_rights(std::uint16_t fs_type) {
    // This bit is tested first and wins over any others: 6 is restricted, 4 is allowed, and only 0
    // is installable.
    if (fs_type & 2) return {"Embedding restricted", true};
    if (fs_type == 0) return {"Installable embedding", false};
    return {"Embedding allowed", false};
}

std::vector<std::string> document_font_names(const document::Document& page) {
    std::vector<std::string> names;
    const std::vector<text::FontData> data = page.embedded_font_data();
    names.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::optional<std::string> name = text::font_display_name(data[i]);
        // Each font gets one entry, so an index into the names is also an index into the data. The
        // number counts named fonts too: a nameless second font is "Embedded 2".
        names.push_back(name ? *name + " (doc)" : "Embedded " + std::to_string(i + 1));
    }
    return names;
}

// ---- Document Fonts -----------------------------------------------------------------------------

bool doc_font_ticked(std::span<const std::string> list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

void set_doc_font(std::vector<std::string>& list, std::string_view name, bool ticked) {
    if (!ticked) {
        std::erase(list, name);
        return;
    }
    // The test keeps a name from being listed twice; a new one goes to the end, leaving the order
    // of the others alone.
    if (!doc_font_ticked(list, name)) list.emplace_back(name);
}

}  // namespace ui
