/*
 * Turns text into filled vector paths and can swap the primary text object for the result. The
 * text is first laid out, along its path if it has one and in straight lines otherwise, and the
 * glyphs then go one by one through a shared emitter. It fetches each outline, maps it into page
 * coordinates and collects it as a named path. The page is changed only once the outlines exist,
 * so a text that yields none stays as it was.
 */
#include "tools/edit.h"

#include "base/utf8.h"
#include "model/document.h"
#include "model/document_object.h"
#include "model/document_path.h"
#include "model/document_text.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "text/text_path.h"

#include <fmt/format.h>

namespace edit {
namespace {

constexpr std::size_t kNameChars = 24;
constexpr double kGroupWrapMargin = 6;

struct Emitter {
    const text::FontLibrary& fonts;
    std::span<const text::FontData> embedded;
    std::string suffix;
    std::vector<document::Object> paths;

    std::optional<text::FontData> face(std::optional<std::uint32_t> emb, std::uint64_t font) const {
        return text::run_face(fonts, embedded, emb, font);
    }

    // `place` maps the outline (y up, one em = size) into page coordinates.
    void glyph(const std::optional<text::FontData>& f, std::uint32_t id, double size, char32_t ch,
               const color::Hsva& colour, const geom::Affine& place) {
        // A glyph without a face, an outline or a resulting path adds nothing, so there can be
        // fewer paths than glyphs.
        if (!f) return;
        std::optional<geom::BezPath> outline = text::glyph_outline(*f, id, static_cast<float>(size));
        if (!outline) return;
        outline->apply_affine(place);
        auto path = document::compound_path_from_bez(*outline, document::FillStyle::solid(colour));
        if (!path) return;
        path->name = fmt::format("{} - {}", utf8::encode(ch), suffix);
        paths.emplace_back(std::move(*path));
    }
};

// The glyph frame's y axis turned up, as outlines come.
geom::Affine flip_y(const geom::Affine& m) { return {m.a, m.b, -m.c, -m.d, m.e, m.f}; }

}  // namespace

std::optional<document::Object> outline_text(const document::TextObject& t, const text::FontLibrary& fonts,
                                             std::span<const text::FontData> embedded) {
    // The start of the text becomes the tail of every path name: the first glyph of "Hello" is
    // named "H - Hello".
    Emitter em{fonts, embedded, std::string(utf8::substr(t.content.plain_text(), 0, kNameChars)), {}};
    if (t.path) {
        const text::PathLayout pl = text::layout_rich_on_path(t.content, t.path->to_bez(), fonts, embedded);
        for (const text::PathGlyph& g : pl.glyphs)
            em.glyph(em.face(g.embedded, g.font), g.glyph, g.size, g.ch, g.color, flip_y(g.transform));
    } else {
        const text_layout::LaidOut lo = text_layout::layout_excl(t.content, fonts, embedded, {}, 0, 0, false);
        // Only the linear part is shared by the glyphs; the translation stays zero here because
        // each glyph fills in its own e and f below.
        const geom::Affine lin = flip_y({t.xform.a, t.xform.b, t.xform.c, t.xform.d, 0, 0});
        for (const text_layout::LineRef line : lo.lines)
            for (const text_layout::Segment& seg : line.segments()) {
                const auto f = em.face(seg.embedded, seg.font);
                for (const text_layout::PlacedGlyph& g : seg.glyphs) {
                    // The pen position goes through the full transform, translation included.
                    // Subtracting the shift from the baseline puts a positive shift higher up, as
                    // y grows downwards here.
                    const geom::Point at = t.xform.apply({seg.x + g.x, line.baseline() - seg.shift});
                    geom::Affine place = lin;
                    place.e = at.x;
                    place.f = at.y;
                    em.glyph(f, g.id, seg.size, g.ch, seg.color, place);
                }
            }
    }
    if (em.paths.empty()) return std::nullopt;
    if (em.paths.size() == 1) return std::move(em.paths.front());
    document::Group g;
    g.children = std::move(em.paths);
    g.wrap_margins = {kGroupWrapMargin, kGroupWrapMargin, kGroupWrapMargin, kGroupWrapMargin};
    return document::Object(std::move(g));
}

}  // namespace edit

namespace edit {

void create_outlines(document::Document& page, const text::FontLibrary& fonts) {
    if (!page.primary || *page.primary >= page.objects.size()) return;
    const std::size_t i = *page.primary;
    const auto* t = page.objects[i].get_if<document::TextObject>();
    if (!t) return;
    // This list must outlive the outline_text call, which only views it. Likewise t points into
    // the page's object and is valid only until that slot is overwritten below.
    const std::vector<text::FontData> embedded = page.embedded_font_data();
    std::optional<document::Object> out = outline_text(*t, fonts, embedded);
    if (!out) return;
    // The glyph paths of a group need seqs of their own: the wrap lists and bookmarks find
    // objects by seq.
    page.assign_fresh_seqs(*out);
    page.objects[i] = std::move(*out);
    page.select_only(i);
}

}  // namespace edit
