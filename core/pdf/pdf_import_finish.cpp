// Page finishing: what the end of every content stream makes of the interpreted objects and
// text fragments; background samples; text frames from fragments.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "flow/document_frame.h"
#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

// Turns the objects and text fragments gathered from a content stream into a page's final object
// list. finish drives the steps in a fixed order: objects off the page are dropped, clip groups
// formed, ruled tables drawn out of the objects and fragments, and the remaining fragments grouped
// into frames with the help of background samples. The samples are a flat list of solid boxes and
// images, searched front to back, so their order stands for paint order. Filled boxes behind
// paragraphs are then folded into paragraph styles, which needs the frames to be in the list
// already.
float luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) + 0.114f * static_cast<float>(b)) /
           255.0f;
}

// A solid fill's colour, or a gradient's start colour.
color::Hsva first_color(const document::FillStyle& fill) {
    // Chosen at compile time for each kind of fill: one with a color member yields it, and the
    // others must have a member a of the same type, or the visit does not compile.
    return std::visit([](const auto& k) {
        if constexpr (requires { k.color; })
            return k.color;
        else
            return k.a;
    }, fill.kind);
}

// Appends in object order and goes down into a group at the place where it stands, so nested
// objects keep their turn in the paint order.
void walk(std::span<const document::Object> objects, std::vector<BgSampler::Sample>& out) {
    for (const document::Object& obj : objects) {
        if (const auto* p = obj.get_if<document::VectorPath>()) {
            if (!p->fill) continue;
            const geom::Rect box = obj.bbox();
            // The negated form also skips a box whose size is NaN. Both sides must exceed 12, so a
            // 200 by 10 bar gives no sample.
            if (!(box.width() > 12 && box.height() > 12)) continue;
            const auto c = first_color(*p->fill).to_srgba_unmultiplied();
            if (c[3] < 128) continue;
            out.emplace_back(BgSampler::Solid{box, luminance(c[0], c[1], c[2])});
        } else if (const auto* img = obj.get_if<document::ImageObject>()) {
            if (img->image.rgba.none()) continue;
            // lum goes from a page point back to a pixel, so an image whose transform has no
            // inverse cannot be sampled.
            const auto inverse = img->xform.inverse();
            if (!inverse) continue;
            out.emplace_back(BgSampler::Image{img->image.rgba, *inverse, img->image.width, img->image.height, obj.bbox()});
        } else if (const auto* g = obj.get_if<document::Group>()) {
            walk(g->children, out);
        }
    }
}

// Half-open, so a point on the edge between two abutting boxes belongs to one of them: with 0 to
// 10 and 10 to 20, x = 10 is in the second.
bool inside(const geom::Rect& r, double x, double y) { return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1; }

// ---- paragraph backgrounds ----------------------------------------------------------------

struct Box {
    geom::Rect rect;
    // Position in the object list, good as long as nothing is inserted or removed before the drop
    // flags are applied.
    std::size_t index = 0;
    document::FillStyle fill;
    bool used = false;
};

std::optional<Box> box_of(const document::Object& obj, std::size_t index) {
    const auto* p = obj.get_if<document::VectorPath>();
    if (!p || !p->fill || !p->closed || !p->subpaths.empty()) return std::nullopt;
    if (p->anchors.size() != 4 && p->anchors.size() != 5) return std::nullopt;
    // Starts inside out, so the first anchor replaces all four limits.
    geom::Rect r{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const document::Anchor& a : p->anchors) {
        if (a.handle_in || a.handle_out) return std::nullopt;
        r = {std::min(r.x0, a.point.x), std::min(r.y0, a.point.y), std::max(r.x1, a.point.x), std::max(r.y1, a.point.y)};
    }
    // Needs a second pass, as the bounds are complete only after the first. A diamond fails here:
    // its points touch the bounds, but midway along them and not at the corners.
    for (const document::Anchor& a : p->anchors) {
        const bool side = std::abs(a.point.x - r.x0) <= 0.5 || std::abs(a.point.x - r.x1) <= 0.5;
        const bool end = std::abs(a.point.y - r.y0) <= 0.5 || std::abs(a.point.y - r.y1) <= 0.5;
        if (!side || !end) return std::nullopt;
    }
    if (!(r.width() > 24 && r.height() > 6)) return std::nullopt;
    return Box{r, index, *p->fill, false};
}

// The page-space vertical extent of each paragraph of a frame, from its layout (laid out and
// kept when the frame has none yet); none for a paragraph without lines.
std::vector<std::optional<std::pair<double, double>>> paragraph_extents(document::ParagraphText& frame,
                                                                        const RunInputs& in) {
    if (!frame.layout) document::relayout(frame, in.library, in.embedded);
    std::vector<std::optional<std::pair<double, double>>> out(frame.content.paragraphs.size());
    if (!frame.layout) return out;
    const double top = frame.content_dy() + frame.frame.inset;
    for (const text_layout::Block& block : frame.layout->lines.blocks()) {
        if (block.paragraph >= out.size()) continue;
        for (const text_layout::Line& line : *block.lines) {
            const double a = block.y + line.baseline - line.ascent + top;
            const double b = block.y + line.baseline + line.descent + top;
            // Ordered after the transform, since one that flips y swaps the two edges.
            const double ya = frame.xform.apply({0, a}).y, yb = frame.xform.apply({0, b}).y;
            auto& e = out[block.paragraph];
            const double lo = std::min(ya, yb), hi = std::max(ya, yb);
            e = e ? std::pair{std::min(e->first, lo), std::max(e->second, hi)} : std::pair{lo, hi};
        }
    }
    return out;
}

// Looks at top-level objects, not inside groups. Where several boxes hold the same paragraph, the
// one latest in the list wins, because its fill is written last; the earlier ones still count as
// used and are removed.
void paragraph_backgrounds(std::vector<document::Object>& objects, const RunInputs& in) {
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (auto b = box_of(objects[i], i)) boxes.push_back(std::move(*b));
    if (boxes.empty()) return;
    for (document::Object& obj : objects) {
        auto* frame = obj.get_if<document::ParagraphText>();
        if (!frame) continue;
        const double x0 = frame->xform.e, x1 = frame->xform.e + frame->xform.a * frame->frame.width();
        const double lo = std::min(x0, x1), hi = std::max(x0, x1);
        const double centre = (lo + hi) / 2, width = std::max(hi - lo, 1.0);
        std::optional<std::vector<std::optional<std::pair<double, double>>>> extents;
        for (Box& box : boxes) {
            if (!(box.rect.x0 <= centre && centre <= box.rect.x1)) continue;
            // The box must cover at least 60% of the frame's width: a frame from 100 to 300 needs
            // an overlap of 120, which a box from 150 to 400 gives with 150.
            if (std::min(hi, box.rect.x1) - std::max(lo, box.rect.x0) < 0.6 * width) continue;
            // Put off until a box fits horizontally, because it may have to lay out the frame,
            // then kept for the remaining boxes.
            if (!extents) extents = paragraph_extents(*frame, in);
            for (std::size_t p = 0; p < extents->size(); ++p) {
                const auto& e = (*extents)[p];
                // The paragraph must lie within the box, give or take 3: a box from 100 to 140
                // takes a paragraph from 98 to 142, but not one from 96 to 120.
                if (!e || e->first + 3 < box.rect.y0 || box.rect.y1 < e->second - 3) continue;
                frame->content.paragraphs[p].style.background = box.fill;
                box.used = true;
            }
        }
    }
    // Removal waits until the frames have all been tried, as one box may serve several of them and
    // the indices must still hold.
    std::vector<bool> drop(objects.size(), false);
    bool any = false;
    for (const Box& b : boxes)
        if (b.used) any = drop[b.index] = true;
    if (any) remove_flagged(objects, drop);
}

}  // namespace

// ---- background samples -------------------------------------------------------------------

void BgSampler::from_objects(std::span<const document::Object> objects, std::vector<Sample>& out) {
    walk(objects, out);
}

// The first hit wins, so the caller must put the topmost sample first.
std::optional<float> BgSampler::lum(std::span<const Sample> samples, double x, double y) {
    for (const Sample& s : samples) {
        if (const auto* solid = std::get_if<Solid>(&s)) {
            if (inside(solid->box, x, y)) return solid->lum;
            continue;
        }
        const auto& img = std::get<Image>(s);
        if (!inside(img.box, x, y) || !img.rgba) continue;
        const geom::Affine& m = img.inverse;
        // Floor, not truncation: -0.4 becomes -1 and is rejected below, where truncation would
        // give pixel 0.
        const auto px = numeric::saturating_floor<std::int64_t>(m.a * x + m.c * y + m.e);
        const auto py = numeric::saturating_floor<std::int64_t>(m.b * x + m.d * y + m.f);
        if (px < 0 || py < 0 || static_cast<std::uint64_t>(px) >= img.width || static_cast<std::uint64_t>(py) >= img.height)
            continue;
        // Four bytes to a pixel, rows without padding: pixel (3, 2) of an image 10 wide starts at
        // 4 * (3 + 20) = 92.
        const std::uint64_t at = 4 * (static_cast<std::uint64_t>(px) + static_cast<std::uint64_t>(py) * img.width);
        if (at + 3 >= img.rgba->size()) continue;
        const std::uint8_t* p = img.rgba->data() + at;
        // A mostly transparent pixel passes the question on to the samples after it.
        if (p[3] < 128) continue;
        return luminance(p[0], p[1], p[2]);
    }
    return std::nullopt;
}

// ---- text frames --------------------------------------------------------------------------

richtext::TextRun frag_run(const Frag& f, std::string text) {
    return {.text = std::move(text),
            .font = f.lib_font,
            .size = f.size,
            .color = f.color,
            .bold = f.fill_stroke,
            .italic = f.skewed,
            .embedded = f.embed_index,
            .scale_x = f.scale_x};
}

// ---- finishing ----------------------------------------------------------------------------

std::vector<document::Object> finish(const RunInputs& in, std::vector<Produced> produced, std::vector<Frag> frags,
                                     FaceFinder& faces) {
    // 1. Objects that lie off the page.
    if (in.page_w > 1 && in.page_h > 1) {
        // Keeps what overlaps the page widened by 2 on each side: on a page 600 wide, a box
        // starting at x = 601 stays and one starting at 602 goes.
        std::erase_if(produced, [&](const Produced& p) {
            const geom::Rect b = p.object.bbox();
            return !(b.x0 < in.page_w + 2 && b.x1 > -2 && b.y0 < in.page_h + 2 && b.y1 > -2);
        });
    }
    // 2. Clip groups.
    std::vector<document::Object> objects = clip_groups(std::move(produced));
    // 3–4. Ruled tables, which take their text.
    std::vector<document::TableObject> tables = extract_tables::extract(objects, frags);
    // 6. The fonts that draw each fragment.
    resolve_render_fonts(frags, in.library, in.embedded, faces);
    // 7. Background samples, the object painted last first.
    std::vector<BgSampler::Sample> samples;
    BgSampler::from_objects(objects, samples);
    // lum stops at its first hit, so without this the lowest object would answer instead of the
    // topmost.
    std::ranges::reverse(samples);
    // 8. Text frames.
    std::vector<document::Object> frames = group_text(std::move(frags), in.library, in.embedded, samples);
    objects.insert(objects.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    // 9. Filled boxes behind paragraphs become their backgrounds.
    paragraph_backgrounds(objects, in);
    // 10. Tables last.
    for (document::TableObject& t : tables) objects.emplace_back(std::move(t));
    return objects;
}

}  // namespace pdf_import
