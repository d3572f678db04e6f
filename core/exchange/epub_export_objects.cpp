// Page objects in the reading flow: pictures, drawings, text boxes and tables, each anchored
// before or after the body paragraph beside which its top edge stands.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/utf8.h"
#include "exchange/epub_export_detail.h"
#include "flow/document_frame.h"
#include "flow/document_wrap.h"
#include "flow/story.h"
#include "render/image_io.h"
#include "render/raster.h"
#include "text/laid_out.h"
#include "text/text.h"

namespace epub_export::detail {

using document::Object;
using document::ParagraphText;

namespace {

// Data shorter than the magic does not match. The magic is turned into unsigned bytes first: where
// char is signed, 0x89 would be negative and equal to no byte.
bool starts_with(std::span<const std::uint8_t> b, std::string_view magic) {
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin(),
                                                  [](char m, std::uint8_t c) { return std::uint8_t(m) == c; });
}

std::string lower(std::string s) {
    for (char& c : s) c = utf8::ascii_lower(c);
    return s;
}

// A placed image as a file of the book, its type taken from its bytes: a reader refuses a file
// whose declared type is not what it holds, so anything but PNG, JPEG and GIF goes in as PNG
// made from its pixels. None when there is nothing to write.
std::optional<Img> image_media(const document::ImageObject& img) {
    // The extension merely chooses between "jpg" and "jpeg" for bytes already known to be JPEG.
    const std::string ext = lower(img.ext);
    if (img.data) {
        const std::span<const std::uint8_t> b(*img.data);
        if (starts_with(b, "\x89PNG\r\n\x1A\n")) return Img{"png", "image/png", img.data};
        if (starts_with(b, "\xFF\xD8\xFF"))
            return Img{ext == "jpeg" ? "jpeg" : "jpg", "image/jpeg", img.data};
        if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return Img{"gif", "image/gif", img.data};
    }
    const vg::Image& px = img.image;
    // Reached when there are no bytes or they are of another type. Without pixels there is nothing
    // to encode, and the caller then writes neither a file nor a figure.
    if (!px.rgba || px.width == 0 || px.height == 0) return std::nullopt;
    auto png = image_io::encode_png(*px.rgba, px.width, px.height);
    if (!png) return std::nullopt;
    return Img{"png", "image/png", std::make_shared<const std::vector<std::uint8_t>>(std::move(*png))};
}

std::string paras_html(const richtext::RichText& rt, const text::FontLibrary& fonts, NoteIndex& notes) {
    std::string out;
    // List paragraphs are wrapped in their list, as in the chapters: a bare <li> is not XHTML.
    ListWriter list;
    for (const auto& p : rt.paragraphs) {
        list.item(out, p.style.list);
        out += para_html(p, fonts, notes);
        out += '\n';
    }
    // The fragment is placed on its own, so a list still open at its end has to be closed here.
    list.close(out);
    return out;
}

// Paragraphs are joined by line breaks, as in footnotes; their styles, alignment and list marks
// are not carried into the cell.
std::string cell_html(const richtext::RichText& rt, const text::FontLibrary& fonts, NoteIndex& notes) {
    std::string out;
    for (std::size_t k = 0; k < rt.paragraphs.size(); ++k) {
        if (k > 0) out += "<br/>";
        out += runs_html(rt.paragraphs[k].runs, fonts, notes);
    }
    return out;
}

std::string table_html(const document::TableObject& t, const text::FontLibrary& fonts, NoteIndex& notes) {
    std::string out = "<table>\n";
    for (const auto& row : t.cells) {
        out += "<tr>";
        for (const auto& cell : row) {
            // A cell covered by another's span gets no td: the anchor's spans already fill its
            // place, and one more would push the rest of the row aside. A row of covered cells
            // alone still gets its tr, which the rowspan above counts on.
            if (!cell.is_anchor()) continue;
            out += "<td";
            if (cell.col_span != 1) out += fmt::format(" colspan=\"{}\"", cell.col_span);
            if (cell.row_span >= 2) out += fmt::format(" rowspan=\"{}\"", cell.row_span);
            out += '>';
            out += cell_html(cell.content, fonts, notes);
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
    return out;
}

double mid_x(const geom::Rect& r) { return (r.x0 + r.x1) / 2; }

// What an object is measured against, in page units: the width gives its percentage, the middle
// decides the side on which it floats.
struct Column {
    double width;
    double middle;
};

}  // namespace

// The members up to `laid` serve the whole document; place_page sets the others for one page,
// except `frames_of_page`, which the constructor fills. `story` and `fonts` are references and
// `pages` is a span, so what they point to has to outlive the Placer.
struct Placer::Impl {
    std::span<const document::Document> pages;
    const richtext::RichText& story;
    std::vector<FlowFrame> frames;
    const text::FontLibrary& fonts;
    // Paragraph k of the story ends at ends[k] (flat positions).
    std::vector<std::size_t> ends;
    // Layouts by page and object index, kept because many objects of a page are located in the
    // same frame. layout_of hands out references into it, which stay valid in a map while others
    // are added.
    std::map<std::pair<std::size_t, std::size_t>, text_layout::LaidOut> laid;

    // Per page while it is placed.
    std::size_t page = 0;
    std::vector<text::FontData> embedded;
    // The same numbers twice: `wrap_set` is sorted for binary search, `wrap_list` keeps the order
    // in which body_obstacles_cfg gets them.
    std::vector<std::uint32_t> wrap_set, wrap_list;
    std::vector<std::vector<std::size_t>> frames_of_page;  // indices into frames, by page
    std::span<const std::size_t> on_page;
    NoteIndex* notes = nullptr;
    std::vector<Img>* media = nullptr;
    Attachments* attachments = nullptr;

    Impl(std::span<const document::Document> p, const richtext::RichText& s, std::vector<FlowFrame> f,
         const text::FontLibrary& fl)
        : pages(p), story(s), frames(std::move(f)), fonts(fl), frames_of_page(p.size()) {
        // A frame whose page is out of range is left out. Within a page the frames keep their
        // given order, and column() takes the first.
        for (std::size_t k = 0; k < frames.size(); ++k)
            if (frames[k].page < frames_of_page.size()) frames_of_page[frames[k].page].push_back(k);
        // Paragraphs of 3 and 5 characters end at 3 and 9: the break takes position 3, so the
        // second begins at 4.
        std::size_t at = 0;
        for (const auto& para : story.paragraphs) {
            at += para.char_len();
            ends.push_back(at);
            ++at;  // the paragraph break
        }
    }

    const document::Document& doc() const { return pages[page]; }

    // The first body frame stands for the column even on a page that has several.
    std::optional<Column> column() const {
        if (on_page.empty()) return std::nullopt;
        const FlowFrame& f = frames[on_page.front()];
        const Object& o = pages[f.page].objects[f.object];
        const auto* t = o.get_if<ParagraphText>();
        if (!t) return std::nullopt;
        return Column{t->frame.usable_width(), mid_x(o.bbox())};
    }

    // Without a body frame the object's own box is the column, so an object at least one unit wide
    // comes to 100 percent and does not float. The minimum of 1 keeps percent() from dividing by
    // zero.
    Column column_for(const Object& o) const {
        if (auto c = column()) return *c;
        const geom::Rect b = o.bbox();
        return {std::max(b.width(), 1.0), mid_x(b)};
    }

    // An object 120 wide in a column of 480 gives 25. Zero divided by zero is NaN, which clamp
    // would pass on, so it is caught first and counts as full width.
    static double percent(const Object& o, const Column& c) {
        const double p = o.bbox().width() / c.width * 100.0;
        return std::isnan(p) ? 100.0 : std::clamp(p, 5.0, 100.0);
    }

    bool in(std::span<const std::uint32_t> list, std::uint32_t seq) const {
        return std::find(list.begin(), list.end(), seq) != list.end();
    }

    // The body-paragraph key of a page point.
    std::uint64_t key_at(geom::Point pt) {
        if (on_page.empty()) return kAfterLast;
        // The frame is the one that covers the point, else the only one on the page, else the one
        // with the nearest centre.
        std::optional<std::size_t> chosen;
        for (const std::size_t k : on_page) {
            const geom::Rect b = doc().objects[frames[k].object].bbox();
            // Half open, so a point on the edge shared by two adjoining frames falls in just one
            // of them.
            if (b.x0 <= pt.x && pt.x < b.x1 && b.y0 <= pt.y && pt.y < b.y1) {
                chosen = k;
                break;
            }
        }
        if (!chosen && on_page.size() == 1) chosen = on_page.front();
        if (!chosen) {
            double best = INFINITY;
            for (const std::size_t k : on_page) {
                const geom::Rect b = doc().objects[frames[k].object].bbox();
                const double d = std::hypot((b.x0 + b.x1) / 2 - pt.x, (b.y0 + b.y1) / 2 - pt.y);
                // The first frame is taken whatever its distance, so one is chosen even when the
                // distances are NaN.
                if (!chosen || d < best) {
                    best = d;
                    chosen = k;
                }
            }
        }
        const FlowFrame& f = frames[*chosen];
        const auto* t = doc().objects[f.object].get_if<ParagraphText>();
        if (!t) return kAfterLast;
        const text_layout::LaidOut& lo = layout_of(f, *t);
        // Lines are measured in the frame's own coordinates, so the page point goes through the
        // inverse transform and loses the inset. If the transform has no inverse, the page point
        // is used as it is.
        geom::Point local = pt;
        if (const auto inv = t->xform.inverse()) local = inv->apply(pt);
        local.y -= t->frame.inset;
        const std::size_t len = story::flat_len(t->content);
        // Binary search for the first line whose baseline is at or below the point; it needs the
        // lines in order of growing baseline. With baselines at 10, 30 and 50, a y of 20 finds the
        // second line. A point below all of them stands for the end of the frame's text.
        std::size_t lo_i = 0, hi = lo.lines.size();
        while (lo_i < hi) {
            const std::size_t mid = (lo_i + hi) / 2;
            if (lo.lines[mid].baseline() >= local.y) hi = mid;
            else lo_i = mid + 1;
        }
        const std::size_t local_index = lo_i < lo.lines.size() ? std::min<std::size_t>(lo.lines[lo_i].start(), len) : len;
        // `f.start` turns the index within this frame into a flat position in the whole story, the
        // scale of `ends`.
        const std::size_t p = f.start + local_index;
        // The first paragraph that p does not lie beyond: before it when p is at its start.
        const auto it = std::lower_bound(ends.begin(), ends.end(), p);
        if (it == ends.end()) return story.paragraphs.size();
        const auto k = std::size_t(it - ends.begin());
        // With ends at 3 and 9, position 4 is the start of paragraph 1 and gives key 1, before it;
        // position 6 lies inside it and gives key 2, after it. An object is thus not put in the
        // middle of a paragraph.
        const std::size_t start = *it - story.paragraphs[k].char_len();
        return p <= start ? k : k + 1;
    }

    // `f` has to be a frame of the page being placed: the obstacles and embedded fonts come from
    // that page, and the result is then kept under f.page for later calls.
    const text_layout::LaidOut& layout_of(const FlowFrame& f, const ParagraphText& t) {
        const auto key = std::pair(f.page, f.object);
        if (const auto it = laid.find(key); it != laid.end()) return it->second;
        const std::vector<document::WrapOutline> outlines = document::body_obstacles_cfg(
            doc().objects, wrap_list, doc().body_wrap_box, doc().body_wrap_margin);
        return laid.emplace(key, document::layout_wrapped(t, fonts, embedded, outlines, {6, 6, 6, 6})).first->second;
    }

    void file(geom::Point anchor, std::string fragment) {
        (*attachments)[key_at(anchor)].push_back(std::move(fragment));
    }

    // A picture file of the object; its image number, none when it cannot be drawn.
    std::optional<std::size_t> picture_of(const Object& o) {
        // A failure adds nothing to `media`, so the image numbers have no gaps. The number is the
        // size after the push and so begins at 1: image n is at index n - 1.
        auto pic = raster::rasterize(o, fonts, embedded, 2.0);
        if (!pic) return std::nullopt;
        media->push_back({"png", "image/png", std::make_shared<const std::vector<std::uint8_t>>(std::move(pic->png))});
        return media->size();
    }

    std::optional<std::size_t> image_of(const document::ImageObject& img) {
        auto m = image_media(img);
        if (!m) return std::nullopt;
        media->push_back(std::move(*m));
        return media->size();
    }

    std::string shape_of(const Object& o) const {
        // The outline comes in fractions of the box and goes out in percent: (0.25, 0.5) becomes
        // "25.0% 50.0%". Without an outline the float keeps its rectangular box.
        const auto poly = document::wrap_polygon(o, 24);
        if (!poly) return {};
        std::string pts;
        for (const geom::Point& p : *poly) {
            if (!pts.empty()) pts += ',';
            pts += fmt::format("{:.1f}% {:.1f}%", p.x * 100.0, p.y * 100.0);
        }
        return fmt::format("shape-outside:polygon({});shape-margin:0.5em;", pts);
    }

    // `floats`: whether the object may float at all; `shaped`: whether a float takes its outline.
    std::string figure(const Object& o, std::size_t n, std::string_view ext, bool floats, bool shaped) const {
        const Column c = column_for(o);
        const double pct = percent(o, c);
        // Beyond 60 percent of the column little room is left for text beside the object, so it
        // stands alone as a block.
        const bool fl = floats && pct <= 60;
        std::string cls, shape;
        if (fl) {
            // An object whose centre is left of the column's middle floats left; one to the right
            // of it, or exactly on it, floats right.
            cls = c.middle > mid_x(o.bbox()) ? " class=\"fl\"" : " class=\"fr\"";
            if (shaped) shape = shape_of(o);
        }
        return fmt::format("<figure{} style=\"width:{:.0f}%;{}\"><img src=\"media/image{}.{}\" alt=\"image {}\"/></figure>\n",
                           cls, pct, shape, n, ext, n);
    }

    std::string text_box(const Object& o, const ParagraphText& t, bool floats) {
        // Rendered once for both outcomes, because each rendering counts its note references anew.
        // A box that does not float gets no wrapper, and its paragraphs simply join the flow.
        const std::string html = paras_html(t.content, fonts, *notes);
        const Column c = column_for(o);
        const double pct = percent(o, c);
        if (!floats || pct > 60) return html;
        return fmt::format("<aside class=\"tbox {}\" style=\"width:{:.0f}%\">{}</aside>\n",
                           c.middle > mid_x(o.bbox()) ? "fl" : "fr", pct, html);
    }

    // The members of a group holding text frames or tables, each as a top-level one would be.
    void group_members(const document::Group& g, geom::Point anchor) {
        // The members share the group's anchor, so they get the same key and stay together in the
        // order of the children. Whether they float, and with which outline, follows the settings
        // of the group that directly holds them; a nested group uses its own.
        for (const Object& child : g.children) {
            if (const auto* t = child.get_if<ParagraphText>()) {
                if (!t->frame.note_area) file(anchor, text_box(child, *t, g.wrap));
            } else if (const auto* sub = child.get_if<document::Group>()) {
                if (raster::group_has_flow_content(child)) group_members(*sub, anchor);
                else if (const auto n = picture_of(child)) file(anchor, figure(child, *n, "png", g.wrap, !g.wrap_box));
            } else if (const auto* img = child.get_if<document::ImageObject>()) {
                if (const auto n = image_of(*img))
                    file(anchor, figure(child, *n, (*media)[*n - 1].ext, g.wrap, !g.wrap_box));
            } else if (const auto* table = child.get_if<document::TableObject>()) {
                file(anchor, table_html(*table, fonts, *notes));
            } else if (const auto n = picture_of(child)) {
                file(anchor, figure(child, *n, "png", g.wrap, !g.wrap_box));
            }
        }
    }

    // Files one top-level object by the middle of its top edge. `floats` and `shaped` are looked
    // up by the object's seq, which is why place_page has to set the wrap lists first.
    void place(const Object& o) {
        const geom::Rect b = o.bbox();
        const geom::Point anchor{mid_x(b), std::min(b.y0, b.y1)};
        const std::uint32_t seq = o.seq();
        const bool floats = std::binary_search(wrap_set.begin(), wrap_set.end(), seq);
        const bool shaped = !in(doc().body_wrap_box, seq);
        if (const auto* t = o.get_if<ParagraphText>()) {
            if (t->frame.kind.is_page() || t->frame.note_area || frames.empty()) return;
            file(anchor, text_box(o, *t, floats));
        } else if (const auto* g = o.get_if<document::Group>()) {
            // A group with text or tables is taken apart so that its text stays text; any other
            // becomes a single picture.
            if (raster::group_has_flow_content(o)) group_members(*g, anchor);
            else if (const auto n = picture_of(o)) file(anchor, figure(o, *n, "png", floats, shaped));
        } else if (const auto* img = o.get_if<document::ImageObject>()) {
            if (const auto n = image_of(*img)) file(anchor, figure(o, *n, (*media)[*n - 1].ext, floats, shaped));
        } else if (const auto* table = o.get_if<document::TableObject>()) {
            file(anchor, table_html(*table, fonts, *notes));
        } else if (const auto n = picture_of(o)) {
            file(anchor, figure(o, *n, "png", floats, shaped));
        }
    }
};

Placer::Placer(std::span<const document::Document> pages, const richtext::RichText& story,
               std::vector<FlowFrame> frames, const text::FontLibrary& fonts)
    : impl_(std::make_unique<Impl>(pages, story, std::move(frames), fonts)) {}

// Defined here, where Impl is complete, because unique_ptr needs the whole type to delete it.
Placer::~Placer() = default;

// The three references are borrowed for this call and set anew by the next. Results are appended,
// so passing the same `media` for all pages keeps the image numbers unique across them. `i` must
// be a valid page index.
void Placer::place_page(std::size_t i, NoteIndex& notes, std::vector<Img>& media, Attachments& attachments) {
    Impl& m = *impl_;
    m.page = i;
    m.notes = &notes;
    m.media = &media;
    m.attachments = &attachments;
    const document::Document& page = m.pages[i];
    m.embedded = page.embedded_font_data();
    m.wrap_list = document::body_wrap_seqs(page.objects, page.body_no_wrap);
    m.wrap_set = m.wrap_list;
    std::sort(m.wrap_set.begin(), m.wrap_set.end());
    m.on_page = m.frames_of_page[i];

    // Objects are filed from top to bottom, because fragments under one key keep the order in
    // which they were filed. The stable sort leaves objects with equal tops in document order.
    // Sorting indices leaves the page itself untouched.
    std::vector<std::size_t> order(page.objects.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<double> tops;
    tops.reserve(order.size());
    for (const Object& o : page.objects) {
        const geom::Rect b = o.bbox();
        const double top = std::min(b.y0, b.y1);
        tops.push_back(std::isnan(top) ? INFINITY : top);  // a strict order even for broken boxes
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return tops[a] < tops[b]; });
    for (const std::size_t k : order) m.place(page.objects[k]);
}

}  // namespace epub_export::detail
