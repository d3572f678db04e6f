// One page as Word body content: pictures anchored to the page where they stand, framed
// paragraphs at their place, the body text as flowing paragraphs and tables before the body
// paragraph they stand beside.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "docx/docx_export.h"
#include "flow/document_frame.h"
#include "flow/document_wrap.h"
#include "model/document.h"
#include "render/image_io.h"
#include "render/raster.h"
#include "text/text.h"

namespace docx_export {

namespace {

// Pixels per point for rasterized objects, so a picture 200 pixels wide covers 100 points unless
// rasterized() has to work with a lower scale.
constexpr double kRasterScale = 2.0;
constexpr double kBodyGap = 6.0;  // points the body text keeps from what it flows around
constexpr std::string_view kWrapNone = "<wp:wrapNone/>";
constexpr std::string_view kWrapSquare = "<wp:wrapSquare wrapText=\"bothSides\"/>";

// How body text keeps away from one anchored picture. The default, zero distances and wrapNone,
// lets the picture float without moving any text.
struct Wrap {
    std::array<double, 4> dist{};  // left, top, right, bottom
    // A complete XML element, which anchor_run inserts unchanged, so it must be well formed by
    // itself.
    std::string element{kWrapNone};
};

// Builds the run for one floating picture. n is the picture's index in the media list, x, y, cx
// and cy are EMU from the page corner, and wrap.dist is still in points and converted here.
std::string anchor_run(std::size_t n, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                       const Wrap& wrap) {
    // Drawing ids start at 1. The same number serves as relativeHeight, so a picture added later
    // is stacked above the earlier ones.
    const std::string id = std::to_string(n + 1);
    const std::string sx = std::to_string(cx), sy = std::to_string(cy);
    std::string r;
    r.reserve(1200);
    // The attributes come in the order top, bottom, left, right while dist holds left, top, right,
    // bottom, hence the indexes 1, 3, 0, 2.
    r += "<w:r><w:drawing><wp:anchor distT=\"" + std::to_string(emu(wrap.dist[1])) + "\" distB=\"" +
         std::to_string(emu(wrap.dist[3])) + "\" distL=\"" + std::to_string(emu(wrap.dist[0])) + "\" distR=\"" +
         std::to_string(emu(wrap.dist[2])) + "\" simplePos=\"0\" relativeHeight=\"" + id +
         "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">";
    r += "<wp:simplePos x=\"0\" y=\"0\"/>";
    r += "<wp:positionH relativeFrom=\"page\"><wp:posOffset>" + std::to_string(x) + "</wp:posOffset></wp:positionH>";
    r += "<wp:positionV relativeFrom=\"page\"><wp:posOffset>" + std::to_string(y) + "</wp:posOffset></wp:positionV>";
    r += "<wp:extent cx=\"" + sx + "\" cy=\"" + sy + "\"/>";
    r += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
    // The schema wants the wrap element exactly here, between effectExtent and docPr.
    r += wrap.element;
    r += "<wp:docPr id=\"" + id + "\" name=\"Image" + id + "\"/>";
    r += "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>";
    r += "<pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"Image" + id + "\"/><pic:cNvPicPr/></pic:nvPicPr>";
    // Picture relationships start at rId2, so media index 0 is rId2 and index 3 is rId5. The
    // relationship list of the package has to number the media the same way.
    r += "<pic:blipFill><a:blip r:embed=\"rId" + std::to_string(n + 2) +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>";
    r += "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + sx + "\" cy=\"" + sy +
         "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>";
    r += "</pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
    return r;
}

// The flat text positions where each paragraph ends (a paragraph break counts one).
std::vector<std::size_t> paragraph_ends(const richtext::RichText& rt) {
    std::vector<std::size_t> ends;
    ends.reserve(rt.paragraphs.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < rt.paragraphs.size(); ++i) {
        // Lengths 3, 0 and 5 give the ends 3, 4 and 10. A paragraph therefore starts one past the
        // end of the one before it, here at 0, 4 and 5, which place_tables relies on.
        if (i) ++at;
        at += rt.paragraphs[i].char_len();
        ends.push_back(at);
    }
    return ends;
}

// Writes a single page. write() first sorts the page's objects: pictures go straight into anchors_
// and media_, while text frames and tables are only remembered. Then the tables are assigned to
// body paragraphs, and last the frames are written with those tables in between. The lists only
// grow, so an instance is good for one write(), and it keeps pointers into the page, which must
// outlive it.
class PageWriter {
public:
    PageWriter(const document::Document& page, const text::FontLibrary& fonts, std::vector<Img>& media,
               NoteExport& notes)
        : page_(page), fonts_(fonts), media_(media), notes_(notes), embedded_(page.embedded_font_data()) {
        // Kept both as a vector, which the obstacle computation in place_tables takes, and as a
        // set for the lookup per object in body_wrap.
        wrap_seqs_ = document::body_wrap_seqs(page.objects, page.body_no_wrap);
        body_wrap_.insert(wrap_seqs_.begin(), wrap_seqs_.end());
        box_wrap_.insert(page.body_wrap_box.begin(), page.body_wrap_box.end());
    }

    std::string write(bool not_first) {
        // This pass must finish before any text is written, because the body frame may come after
        // the tables and pictures that belong beside it.
        for (const document::Object& obj : page_.objects) top_level(obj);
        std::string out;
        // An exact line height of one twentieth of a point, so the paragraph that carries the
        // pictures or the page break takes almost no room from the body text.
        constexpr std::string_view kSpacing = "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"1\" w:lineRule=\"exact\"/>";
        const std::string_view brk = not_first ? "<w:pageBreakBefore/>" : "";
        // All pictures of the page hang on one paragraph, which also carries the page break, so
        // they land on the new page and not on the previous one.
        if (!anchors_.empty()) {
            out += "<w:p><w:pPr>";
            out += brk;
            out += kSpacing;
            out += "</w:pPr>";
            out += anchors_;
            out += "</w:p>";
        } else if (not_first) {
            // Without pictures the break still needs a paragraph to stand on. The first page
            // without pictures gets neither.
            out += "<w:p><w:pPr>";
            out += brk;
            out += kSpacing;
            out += "</w:pPr></w:p>";
        }
        // Has to run before the frames are written, since write_frame reads placed_.
        place_tables();
        for (const document::ParagraphText* f : frames_) write_frame(*f, out);
        // Filled only when the page has no body frame. The empty paragraph after each table keeps
        // Word from joining neighbouring tables into one.
        for (const std::string& t : loose_) {
            out += t;
            out += "<w:p/>";
        }
        return out;
    }

private:
    Wrap body_wrap(const document::Object& obj) const {
        Wrap w;
        // An object the body does not flow around keeps the default wrap and floats over the text.
        if (!body_wrap_.contains(obj.seq())) return w;
        w.dist = {kBodyGap, kBodyGap, kBodyGap, kBodyGap};
        for (const auto& [seq, m] : page_.body_wrap_margin)
            if (seq == obj.seq()) {
                // The object's own margins come on top of the general gap: margins of 0, 4, 0, 0
                // give distances of 6, 10, 6, 6 points. Only the first entry for a seq counts.
                for (std::size_t i = 0; i < 4; ++i) w.dist[i] += m[i];
                break;
            }
        w.element = box_wrap_.contains(obj.seq()) ? std::string(kWrapSquare) : wrap_outline_xml(obj);
        return w;
    }

    // Wrap for a picture taken out of an opened group. The settings are the group's, without
    // kBodyGap, but an outline follows the child's own shape and not that of the group.
    static Wrap member_wrap(const document::Group& g, const document::Object& child) {
        Wrap w;
        if (!g.wrap) return w;
        // Negative margins become 0, as the distance attributes of an anchor are unsigned.
        for (std::size_t i = 0; i < 4; ++i) w.dist[i] = std::max(g.wrap_margins[i], 0.0);
        w.element = g.wrap_box ? std::string(kWrapSquare) : wrap_outline_xml(child);
        return w;
    }

    // Sends each object to its way of being written. Pictures are appended in page order, which
    // also fixes their stacking; an object of none of these types leaves no trace in the output.
    void top_level(const document::Object& obj) {
        if (obj.get_if<document::VectorPath>() || obj.get_if<document::TextObject>()) {
            rasterized(obj, body_wrap(obj));
        } else if (const auto* im = obj.get_if<document::ImageObject>()) {
            image(obj, *im, body_wrap(obj));
        } else if (const auto* g = obj.get_if<document::Group>()) {
            // A group is opened only if it holds frames or tables, so that these stay real text.
            // Any other group becomes one picture.
            if (raster::group_has_flow_content(obj)) members(*g);
            else rasterized(obj, body_wrap(obj));
        } else if (const auto* f = obj.get_if<document::ParagraphText>()) {
            // The first page frame at the top level becomes the body, the only frame that tables
            // are placed in. A later page frame is still written, but without tables.
            if (!body_ && f->frame.kind.is_page()) body_ = f;
            frames_.push_back(f);
        } else if (const auto* t = obj.get_if<document::TableObject>()) {
            tables_.push_back({t, obj.bbox()});
        }
    }

    // The members of a group with frames or tables: each is written as it would be on its own
    // at the top of the page, with the wrap its group gives it.
    void members(const document::Group& g) {
        for (const document::Object& c : g.children) {
            if (c.get_if<document::VectorPath>() || c.get_if<document::TextObject>()) {
                rasterized(c, member_wrap(g, c));
            } else if (const auto* im = c.get_if<document::ImageObject>()) {
                image(c, *im, member_wrap(g, c));
            } else if (const auto* cg = c.get_if<document::Group>()) {
                // An opened nested group hands its own wrap settings to its members, while one
                // turned into a picture takes those of the group around it.
                if (raster::group_has_flow_content(c)) members(*cg);
                else rasterized(c, member_wrap(g, c));
            } else if (const auto* f = c.get_if<document::ParagraphText>()) {
                // A frame inside a group never becomes the body, whatever its kind.
                frames_.push_back(f);
            } else if (const auto* t = c.get_if<document::TableObject>()) {
                tables_.push_back({t, c.bbox()});
            }
        }
    }

    void rasterized(const document::Object& obj, const Wrap& wrap) {
        // When no picture results, the object is left out and media_ stays untouched, so the
        // numbering has no gap.
        auto pic = raster::rasterize(obj, fonts_, embedded_, kRasterScale);
        if (!pic) return;
        // The picture's own scale: lowered from 2 for objects too large for the pixel limit.
        double scale = kRasterScale;
        // The points are found by dividing pixels by the scale, so the reduction has to be
        // repeated here. For an object twice kMaxSide wide the scale is 0.5; dividing by 2 instead
        // would shrink the picture to a quarter of its width.
        if (const auto box = raster::picture_bounds(obj)) {
            const double w = box->width(), h = box->height();
            if (w > 0 && raster::kMaxSide / w < scale) scale = raster::kMaxSide / w;
            if (h > 0 && raster::kMaxSide / h < scale) scale = raster::kMaxSide / h;
        }
        // Read before the push, so that n is the index the new entry gets and the ids in the
        // anchor point to it.
        const std::size_t n = media_.size();
        media_.push_back({"png", std::make_shared<const std::vector<std::uint8_t>>(std::move(pic->png))});
        // The size is held to at least 1 EMU, since a very thin object could otherwise round to an
        // extent of 0.
        anchors_ += anchor_run(n, emu(pic->origin.x), emu(pic->origin.y), std::max<std::int64_t>(emu(pic->width / scale), 1),
                               std::max<std::int64_t>(emu(pic->height / scale), 1), wrap);
    }

    // Tries three sources in turn: the stored file bytes if their format is supported, a PNG made
    // from the decoded pixels, and a rendering of the object. Nothing is added to media_ before a
    // source has succeeded, because rasterized() adds its own entry.
    void image(const document::Object& obj, const document::ImageObject& im, const Wrap& wrap) {
        std::uint32_t pw = im.image.width, ph = im.image.height;
        // The buffer must hold exactly four bytes per pixel, so a 10 by 5 image needs 200 bytes.
        // Any other size counts as having no pixels.
        const bool has_pixels = im.image.rgba && pw && ph && im.image.rgba->size() == std::size_t{pw} * ph * 4;
        std::optional<std::string> ext = media_ext(im.ext);
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        if (ext && im.data && !im.data->empty()) {
            bytes = im.data;
            // The transform maps pixels to points, so a pixel size is needed even if the image was
            // never decoded. It is then read from the file data, and if that fails the recorded
            // width and height stay in use.
            if (!has_pixels)
                if (const auto size = image_io::declared_size(*im.data)) std::tie(pw, ph) = *size;
        } else if (has_pixels) {
            // A format the package has no image type for goes as PNG from its pixels.
            auto png = image_io::encode_png(*im.image.rgba, pw, ph);
            if (!png) return rasterized(obj, wrap);
            ext = "png";
            bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*png));
        } else {
            return rasterized(obj, wrap);
        }
        const geom::Affine& m = im.xform;
        // The length of the transformed x unit vector is the points per pixel. With 200 pixels, a
        // = 0.24 and b = 0 the width is 48 points, or 609600 EMU.
        const std::int64_t cx = std::max<std::int64_t>(emu(pw * std::hypot(m.a, m.b)), 1);
        const std::int64_t cy = std::max<std::int64_t>(emu(ph * std::hypot(m.c, m.d)), 1);
        const std::size_t n = media_.size();
        media_.push_back({std::move(*ext), std::move(bytes)});
        anchors_ += anchor_run(n, emu(m.e), emu(m.f), cx, cy, wrap);
    }

    // Each table goes before the body paragraph at whose line its top stands; the body frame is
    // laid out once for all of them.
    void place_tables() {
        // Leaving early also saves laying out the body, which is needed for nothing else here.
        if (tables_.empty()) return;
        std::vector<std::string> xml;
        xml.reserve(tables_.size());
        for (const auto& t : tables_) xml.push_back(table_xml(*t.table, fonts_, notes_));
        // With no body there are no lines to compare with, so the tables are handed to write(),
        // which puts them after the frames.
        if (!body_) {
            loose_ = std::move(xml);
            return;
        }
        // The body is laid out around the same objects it wraps on the page; without them the
        // lines would stand at other heights and tables would land at the wrong paragraph.
        const std::vector<document::WrapOutline> outlines =
            document::body_obstacles_cfg(page_.objects, wrap_seqs_, page_.body_wrap_box, page_.body_wrap_margin);
        const text_layout::LaidOut laid = document::layout_wrapped(*body_, fonts_, embedded_, outlines, {});
        const std::vector<std::size_t> ends = paragraph_ends(body_->content);
        const std::size_t end = ends.empty() ? 0 : ends.back();
        // May be empty when the transform cannot be inverted; the table's page position is then
        // used as it is.
        const auto inv = body_->xform.inverse();
        for (std::size_t i = 0; i < tables_.size(); ++i) {
            const geom::Rect& b = tables_[i].box;
            // The middle of the table's upper edge, with min because the box may have its y values
            // swapped. It is then brought into the body's coordinates, less the inset, to be
            // comparable with the baselines.
            geom::Point ref{(b.x0 + b.x1) / 2, std::min(b.y0, b.y1)};
            if (inv) ref = inv->apply(ref);
            ref.y -= body_->frame.inset;
            // Stays at the end of the text when the table starts below the last baseline.
            std::size_t p = end;
            for (const text_layout::LineRef line : laid.lines)
                if (line.baseline() >= ref.y) {
                    // The first line whose baseline is level with or below the table's top
                    // decides. Its start is capped so that p never exceeds the last paragraph end.
                    p = std::min<std::size_t>(line.start(), end);
                    break;
                }
            // The first paragraph that ends at or after p: before it when p is its start,
            // after it when p falls inside it.
            const auto at = std::lower_bound(ends.begin(), ends.end(), p);
            // Kept only when the body has no paragraphs, as p is otherwise at most the last end.
            std::size_t k = ends.size();
            if (at != ends.end()) {
                const std::size_t j = static_cast<std::size_t>(at - ends.begin());
                const std::size_t start = j ? ends[j - 1] + 1 : 0;
                k = p <= start ? j : j + 1;
            }
            // Tables that share a paragraph keep their page order.
            placed_[k].push_back(std::move(xml[i]));
        }
    }

    void write_frame(const document::ParagraphText& f, std::string& out) {
        // A note area frame is not written as body content.
        if (f.frame.note_area) return;
        const bool is_body = &f == body_;
        std::string frame_pr;
        // Position and size are in twips from the page corner. Every paragraph of the frame gets
        // the same properties, which is how Word knows that they form one frame. A page frame gets
        // none and flows normally.
        if (!f.frame.kind.is_page())
            frame_pr = "<w:framePr w:w=\"" + std::to_string(tw(f.frame.width())) + "\" w:h=\"" +
                       std::to_string(tw(f.content_height())) +
                       "\" w:hRule=\"auto\" w:wrap=\"around\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"" +
                       std::to_string(tw(f.xform.e)) + "\" w:y=\"" + std::to_string(tw(f.xform.f)) + "\"/>";
        const auto& paras = f.content.paragraphs;
        // Collected apart from out, so that closing a comment searches this frame's paragraphs
        // only.
        std::string block;
        for (std::size_t i = 0; i < paras.size(); ++i) {
            // Comes before the check that may skip the last paragraph, so a table assigned to a
            // skipped paragraph is still written.
            if (is_body)
                if (const auto it = placed_.find(i); it != placed_.end())
                    for (const std::string& t : it->second) {
                        block += t;
                        block += "<w:p/>";
                    }
            const richtext::Paragraph& p = paras[i];
            // An empty last paragraph of a flow frame is dropped. A paragraph without any runs
            // counts as empty too.
            if (i + 1 == paras.size() && f.flow &&
                std::none_of(p.runs.begin(), p.runs.end(), [](const richtext::TextRun& r) { return !r.text.empty(); }))
                continue;
            if (f.frame.kind.is_page()) {
                block += para_xml(p, fonts_, notes_);
            } else {
                block += "<w:p>";
                block += ppr_framed(p.style, p.style_name, frame_pr);
                block += runs_xml(p.runs, fonts_, notes_);
                block += "</w:p>";
            }
        }
        // The frame's open comment range ends in its own last paragraph.
        out += notes_.cmt_close_block(std::move(block));
        // Tables for after the last paragraph are added once the comment range is closed. Inside
        // the block, the last paragraph end could be that of a table cell, and the range would end
        // there.
        if (is_body)
            for (auto it = placed_.lower_bound(paras.size()); it != placed_.end(); ++it)
                for (const std::string& t : it->second) {
                    out += t;
                    out += "<w:p/>";
                }
    }

    // A table waiting for its place, with its bounding box in page coordinates. The pointer refers
    // to the page's own object.
    struct PlacedTable {
        const document::TableObject* table;
        geom::Rect box;
    };

    const document::Document& page_;
    const text::FontLibrary& fonts_;
    // Owned by the caller and shared between pages: its length numbers the pictures, so ids stay
    // unique across pages only while the same list is passed on.
    std::vector<Img>& media_;
    NoteExport& notes_;
    std::vector<text::FontData> embedded_;
    std::vector<std::uint32_t> wrap_seqs_;
    std::set<std::uint32_t> body_wrap_;
    std::set<std::uint32_t> box_wrap_;
    std::string anchors_;
    // Null when the page has no page frame at its top level.
    const document::ParagraphText* body_ = nullptr;
    std::vector<const document::ParagraphText*> frames_;
    std::vector<PlacedTable> tables_;
    std::map<std::size_t, std::vector<std::string>> placed_;  // body paragraph index → tables before it
    std::vector<std::string> loose_;
};

}  // namespace

// Returns the file extension a picture is stored under, or nothing if the format cannot be stored
// as it is. "JPEG" becomes "jpg" and "webp" gives nothing, as does ".png", since a leading dot is
// not removed.
std::optional<std::string> media_ext(std::string_view ext) {
    std::string e(ext);
    std::transform(e.begin(), e.end(), e.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (e == "jpeg") e = "jpg";
    static constexpr std::array<std::string_view, 6> kStored{"png", "jpg", "gif", "bmp", "tif", "tiff"};
    if (std::find(kStored.begin(), kStored.end(), e) == kStored.end()) return std::nullopt;
    return e;
}

std::string wrap_outline_xml(const document::Object& obj) {
    const auto poly = document::wrap_polygon(obj, 100);
    // Without a usable outline the text flows around the bounding box instead.
    if (!poly || poly->empty()) return std::string(kWrapSquare);
    const auto pt = [](std::string_view tag, const geom::Point& p) {
        // Word measures a wrap polygon in 21600ths of the picture's width and height, so a point
        // at 0.5 is written as 10800 whatever the picture's size.
        return "<wp:" + std::string(tag) + " x=\"" + std::to_string(nearest(p.x * 21600)) + "\" y=\"" +
               std::to_string(nearest(p.y * 21600)) + "\"/>";
    };
    std::string out = "<wp:wrapTight wrapText=\"bothSides\"><wp:wrapPolygon edited=\"0\">";
    out += pt("start", (*poly)[0]);
    for (std::size_t i = 1; i < poly->size(); ++i) out += pt("lineTo", (*poly)[i]);
    // The first point is repeated to close the polygon.
    out += pt("lineTo", (*poly)[0]);
    out += "</wp:wrapPolygon></wp:wrapTight>";
    return out;
}

std::string page_content_xml(const document::Document& page, const text::FontLibrary& fonts, std::vector<Img>& media,
                             NoteExport& notes, bool not_first) {
    // Each page gets a fresh writer; only media and notes carry state from one page to the next.
    return PageWriter(page, fonts, media, notes).write(not_first);
}

}  // namespace docx_export
