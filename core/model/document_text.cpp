/*
 * Formats, measures and hit-tests a text that is either point text placed by xform or, once `path`
 * is set, text along a baseline. relayout refreshes the measurements and, for point text, the
 * cached layout; caret_at_point reads that cache for point text but lays path text out afresh, and
 * baseline_owned builds its line from the measurements. So relayout must run after an edit before
 * point-text carets or the baseline match the content. The setters write every run and renew
 * `revision`, while font, size and color look at the first run alone.
 */
#include "model/document_text.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "text/text_path.h"

namespace document {

namespace {

// Looks no further than the first paragraph: if that has no runs the result is null, even when a
// later paragraph has some. The pointer leads into rt itself and must not outlive a change to its
// runs.
const richtext::TextRun* first_run(const richtext::RichText& rt) {
    if (rt.paragraphs.empty() || rt.paragraphs.front().runs.empty()) return nullptr;
    return &rt.paragraphs.front().runs.front();
}

constexpr double kDefaultSize = 16.0;

template <class F>
void for_each_run(TextObject& t, F&& f) {
    for (richtext::Paragraph& p : t.content.paragraphs)
        for (richtext::TextRun& r : p.runs) f(r);
    // Renewed once after the whole pass, even when f wrote the values the runs already had.
    t.revision = next_revision();
}

}  // namespace

// `revision` is left out too, so texts that reached the same content by different edits compare
// equal.
bool operator==(const TextObject& a, const TextObject& b) {
    return a.opacity == b.opacity && a.blend == b.blend && a.shadow == b.shadow && a.xform == b.xform &&
           a.content == b.content && a.path == b.path && a.seq == b.seq;
}

void TextObject::set_bold(bool on) {
    for_each_run(*this, [on](richtext::TextRun& r) { r.bold = on; });
}
void TextObject::set_italic(bool on) {
    for_each_run(*this, [on](richtext::TextRun& r) { r.italic = on; });
}
void TextObject::set_underline(bool on) {
    for_each_run(*this, [on](richtext::TextRun& r) { r.underline = on; });
}
void TextObject::set_font(std::size_t f) {
    for_each_run(*this, [f](richtext::TextRun& r) {
        r.font = f;
        r.embedded.reset();
    });
}
void TextObject::set_size(double s) {
    for_each_run(*this, [s](richtext::TextRun& r) { r.size = s; });
}
void TextObject::set_color(color::Hsva c) {
    for_each_run(*this, [c](richtext::TextRun& r) { r.color = c; });
}

std::uint64_t TextObject::font() const {
    const richtext::TextRun* r = first_run(content);
    return r ? r->font : 0;
}
double TextObject::size() const {
    const richtext::TextRun* r = first_run(content);
    return r ? r->size : kDefaultSize;
}
color::Hsva TextObject::color() const {
    const richtext::TextRun* r = first_run(content);
    return r ? r->color : richtext::default_text_color();
}
std::string TextObject::text() const { return content.plain_text(); }

void TextObject::relayout(const text::FontLibrary& fonts, std::span<const text::FontData> embedded) {
    if (path) {
        // Text on a path keeps no LaidOut. It is measured as one run in the first run's font and
        // size, whatever the later runs use; when the library has no data for that font, the
        // earlier measurements stay.
        layout.reset();
        const std::optional<text::FontData> fd = fonts.font_data(std::size_t(font()));
        if (!fd) return;
        const text::ShapedRun run = text::layout(*fd, content.plain_text(), numeric::to_f32(size()));
        width = run.advance;
        ascent = run.ascent;
        descent = run.descent;
        return;
    }
    // Both the editor's pass and the frame's relayout ask for every point text each frame: a
    // layout its memo still describes is kept as it is, measurements included.
    if (layout && layout_memo &&
        text_layout::match_memo(*layout_memo, content, fonts, embedded, {}, 0.0, 0, false).holds)
        return;
    // A raw pointer to the memo that layout_memo owns, so the member may be replaced only after
    // the call. Before the first layout the single entry is null.
    const text_layout::LayoutMemo* previous[] = {layout_memo.get()};
    text_layout::MemoLayout laid = text_layout::layout_excl_memo(content, fonts, embedded, {}, 0.0, 0, false, previous);
    layout_memo = std::move(laid.memo);
    text_layout::store_layout(layout, std::move(laid.layout));
    const std::shared_ptr<const text_layout::LaidOut>& lo = layout;
    width = 0;
    // The last caret stop of a line marks its end: lines ending at 40, 95 and 60 give a width of
    // 95.
    for (const text_layout::LineRef line : lo->lines)
        width = std::max(width, line.stops().empty() ? 0.0 : line.stops().back().x);
    // Without lines the size alone gives the measurements: 16 yields 12.8 above the baseline and
    // 3.2 below.
    if (lo->lines.empty()) {
        ascent = 0.8 * size();
        descent = 0.2 * size();
    } else {
        ascent = lo->lines.front().ascent();
        descent = lo->lines.front().descent();
    }
}

std::optional<std::size_t> TextObject::caret_at_point(const text::FontLibrary& fonts,
                                                      std::span<const text::FontData> embedded,
                                                      geom::Point page_point) const {
    if (path) {
        const text::PathLayout pl = text::layout_rich_on_path(content, path->to_bez(), fonts, embedded);
        std::optional<std::size_t> best;
        double best_d = 0;
        for (const text::PathGlyph& g : pl.glyphs) {
            // e and f are the translation of the glyph's transform, so the distance runs to its
            // origin, not its outline. Both points are in page coordinates, hence no inverse of
            // xform here.
            const double d = (geom::Point{g.transform.e, g.transform.f} - page_point).hypot();
            // Strictly nearer only: on a tie the earlier character stays.
            if (!best || d < best_d) {
                best = g.index;
                best_d = d;
            }
        }
        return best;
    }
    if (!layout || layout->lines.empty()) return std::nullopt;
    // A singular or non-finite placement has no inverse: no point maps into the text.
    const std::optional<geom::Affine> inv = xform.inverse();
    if (!inv) return std::nullopt;
    const geom::Point p = inv->apply(page_point);
    // Even an invertible placement can overflow for extreme values, so the mapped point is checked
    // as well.
    if (!p.is_finite()) return std::nullopt;
    return layout->index_at(p.x, p.y);
}

std::optional<VectorPath> TextObject::baseline_owned() const {
    if (path) return *path;
    // Written as a negation so that a NaN width is refused along with zero and negative ones.
    if (!(width > 0)) return std::nullopt;
    VectorPath b;
    // Both ends lie at y = ascent in local coordinates and then go through xform. With a pure
    // shift by (100, 50), width 80 and ascent 12, the line runs from (100, 62) to (180, 62).
    b.anchors = {Anchor{xform.apply({0, ascent}), std::nullopt, std::nullopt},
                 Anchor{xform.apply({width, ascent}), std::nullopt, std::nullopt}};
    b.closed = false;
    b.fill.reset();
    b.stroke = document::paint_srgb(30, 30, 30);
    b.stroke_on = false;
    b.stroke_width = 1.0;
    b.opacity = 1.0f;
    b.blend = 0;
    b.cap = 0;
    b.join = 0;
    b.arrow_start = 0;
    b.arrow_end = 0;
    b.even_odd = false;
    b.scale_stroke = false;
    b.scale_gradient = true;
    b.simplify = 0;
    b.seq = 0;
    return b;
}

void TextObject::materialize_baseline() {
    if (path) return;
    std::optional<VectorPath> base = baseline_owned();
    if (!base) return;
    const double det = xform.determinant();
    if (det != 0 && !std::isnan(det)) {
        // Text on a path does not use xform, so its scale moves into the run sizes. The root of
        // the determinant is the even scale of equal area: doubling both axes gives 4, hence 2,
        // and size 16 becomes 32. Every run receives this one size, taken from the first run.
        const double s = std::sqrt(std::abs(det)) * size();
        for_each_run(*this, [s](richtext::TextRun& r) { r.size = s; });
    }
    // Set last, because baseline_owned returns an existing path instead of building one from the
    // measurements.
    path = std::move(base);
}

}  // namespace document
