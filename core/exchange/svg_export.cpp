// The SVG writer: fixed text templates, definitions gathered apart from the drawing so the
// whole <defs> section precedes it.
#include "exchange/svg_export.h"

#include "base/utf8.h"
#include "base/xml_escape.h"
#include "flow/document_frame.h"
#include "model/document.h"
#include "render/image_io.h"
#include "render/raster.h"
#include "render/scene_build.h"
#include "text/text.h"
#include "tools/edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

// One escaper serves both attribute values and element text, because a double quote written as an
// entity between tags still reads back as the same character.
std::string svg_export_escape(std::string_view text) { return xml_escape::attribute(text); }

namespace svg_io {

namespace {

using geom::Affine;
using geom::BezPath;
using geom::Point;
using geom::Rect;

// Table pictures: pixels per point, as the other exporters draw graphics.
constexpr double kTableScale = 2.0;

// Callers pass a format with two or three decimals. The largest finite double has 309 digits
// before the point, so sign, point and decimals still fit in the 400 bytes. The clamp covers
// snprintf's other results: a negative error code becomes an empty string, and a length beyond the
// buffer is cut to what was written.
std::string printf_fixed(const char* format, double v) {
    // printf would spell these values as "inf" or "nan", which SVG does not read as numbers.
    if (!std::isfinite(v)) v = 0;
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, format, v);
    return std::string(buf, std::size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

// Colour split the way SVG attributes want it: the hex digits carry no alpha, so opacity (0 to 1)
// travels beside them and is written as its own fill-opacity, stroke-opacity or stop-opacity.
struct ColorText {
    std::string hex;
    float opacity = 1;
};

ColorText color_text(const color::Hsva& c) {
    const auto s = c.to_srgba_unmultiplied();
    // Exactly a '#', six hex digits and the terminating zero; a longer format would be cut short.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", unsigned(s[0]), unsigned(s[1]), unsigned(s[2]));
    return {buf, float(s[3]) / 255.0f};
}

// The generic visitor compiles only while each object kind has a shadow member of this type. The
// spelled-out reference return type matters: a deduced one would return a copy, and the outer
// reference would then dangle.
const std::optional<document::Shadow>& shadow_of(const document::Object& obj) {
    return std::visit([](const auto& o) -> const std::optional<document::Shadow>& { return o.shadow; }, obj.kind);
}

// Gathers the main contour and the subpaths into one outline, so that the fill rule works across
// them and inner contours can cut holes. The main contour keeps its own closed flag, while
// subpaths are closed in any case.
BezPath outline_of(const document::VectorPath& p) {
    BezPath o;
    document::append_contour(o, p.anchors, p.closed);
    for (const auto& sub : p.subpaths) document::append_contour(o, sub, true);
    return o;
}

// Standard base64 with padding and no line breaks, for data URLs. Three bytes form a 24-bit number
// that is read off as four 6-bit indexes into the alphabet.
std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Groups rounded up, four characters to a group: 4 bytes give (4 + 2) / 3 = 2 groups, so 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes left over are padded with zero bits and the missing characters written as
    // '='. The single byte 0x4D splits into 19 and 16, giving "TQ==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (rest == 2) v |= std::uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// The fill attribute text; gradients add their definition.
std::string fill_text(const std::optional<document::FillStyle>& fill, const BezPath& outline, std::string& defs,
                      std::uint64_t& counter) {
    // Written out, because an SVG shape without a fill attribute is painted black.
    if (!fill) return "fill=\"none\"";
    // An outline without any extent to measure falls back to an empty box, which leaves the
    // default gradient geometry below with defined coordinates.
    const Rect box = geom::bounding_box(outline).value_or(Rect{});
    if (const auto* s = std::get_if<document::FillStyle::Solid>(&fill->kind)) {
        const ColorText c = color_text(s->color);
        return "fill=\"" + c.hex + "\" fill-opacity=\"" + fixed3(c.opacity) + "\"";
    }
    // Incremented before use and shared with the clip ids of the same export, so no two
    // definitions get the same number. Ids would clash if a caller restarted the counter while
    // keeping the same defs.
    const std::string id = "g" + std::to_string(++counter);
    if (const auto* l = std::get_if<document::FillStyle::Linear>(&fill->kind)) {
        // Without stored geometry the line runs along the box's top edge: a horizontal
        // gradient is the same at every height.
        const Point a = l->geom ? l->geom->start : Point{box.x0, box.y0};
        // For a box from x 10 to 110 whose top is at y 20, the default line runs from (10, 20) to
        // (110, 20).
        const Point b = l->geom ? l->geom->end : Point{box.x1, box.y0};
        // With userSpaceOnUse the numbers are in the same coordinates as the path data. SVG's
        // default unit would take them as fractions of the shape's box.
        defs += "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + fixed2(a.x) + "\" y1=\"" +
                fixed2(a.y) + "\" x2=\"" + fixed2(b.x) + "\" y2=\"" + fixed2(b.y) + "\">" + gradient_stops(*fill) +
                "</linearGradient>\n";
    } else if (const auto* r = std::get_if<document::FillStyle::Radial>(&fill->kind)) {
        // Without stored geometry, the one the program draws with: the box's centre to half its
        // diagonal.
        const document::RadialGeom g = r->geom ? *r->geom : document::default_radial(box);
        defs += "<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + fixed2(g.center.x) +
                "\" cy=\"" + fixed2(g.center.y) + "\" r=\"" + fixed2(g.radius) + "\">" + gradient_stops(*fill) +
                "</radialGradient>\n";
    }
    return "fill=\"url(#" + id + ")\"";
}

// The corners go through the matrix here, so the element needs no transform of its own and a
// rotated or skewed rectangle still comes out right.
std::string polygon(std::span<const Point> corners, const Affine& m, const color::Hsva& fill) {
    std::string pts;
    for (const Point& p : corners) {
        const Point q = m.apply(p);
        if (!pts.empty()) pts += ' ';
        pts += fixed2(q.x) + "," + fixed2(q.y);
    }
    const ColorText c = color_text(fill);
    return "<polygon points=\"" + pts + "\" fill=\"" + c.hex + "\" fill-opacity=\"" + fixed3(c.opacity) + "\"/>\n";
}

// The picture is w by h units in its own pixel space, and the matrix places it on the page. The
// matrix is written with shortest() because two decimals would distort small scales: 0.0125 would
// become 0.01 and shrink a 1000-pixel picture from 12.5 to 10 units.
std::string image_element(std::uint32_t w, std::uint32_t h, const Affine& m, std::string_view media,
                          std::span<const std::uint8_t> bytes, const std::string& appearance) {
    return "<image width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" transform=\"matrix(" +
           shortest(m.a) + " " + shortest(m.b) + " " + shortest(m.c) + " " + shortest(m.d) + " " + shortest(m.e) + " " +
           shortest(m.f) + ")\" xlink:href=\"data:" + std::string(media) + ";base64," + base64(bytes) + "\"" + appearance +
           "/>\n";
}

// Straight RGBA of a rendered, premultiplied native raster.
std::vector<std::uint8_t> unpremultiply(const vg::Raster& r) {
    // Starts as zeros, so pixels skipped below for having no alpha stay fully transparent black.
    std::vector<std::uint8_t> rgba(std::size_t(r.width) * std::size_t(r.height) * 4);
    for (int y = 0; y < r.height; ++y) {
        // Source rows are stride bytes apart, which may be more than width * 4; the destination
        // rows are packed.
        const std::uint8_t* src = r.pixels.data() + std::size_t(y) * std::size_t(r.stride);
        std::uint8_t* dst = rgba.data() + std::size_t(y) * std::size_t(r.width) * 4;
        for (int x = 0; x < r.width; ++x, src += 4, dst += 4) {
            const std::uint32_t a = src[3];
            if (a == 0) continue;
            // Divides by alpha with rounding to nearest. A stored 64 at alpha 128 gives (64 * 255
            // + 64) / 128 = 128. The cap at 255 catches a channel larger than its alpha.
            const auto un = [a](std::uint32_t c) { return std::uint8_t(std::min<std::uint32_t>((c * 255 + a / 2) / a, 255)); };
            // The raster keeps its channels in the order blue, green, red, alpha, so the first and
            // third change places.
            dst[0] = un(src[2]);
            dst[1] = un(src[1]);
            dst[2] = un(src[0]);
            dst[3] = std::uint8_t(a);
        }
    }
    return rgba;
}

// Tries three forms in order: PNG or JPEG bytes embedded untouched, other formats re-encoded as
// PNG from decoded pixels, and last a plain grey box. An object without data draws nothing.
void emit_image(const document::Object& obj, const document::ImageObject& img, std::string& body) {
    if (!img.data) return;
    const std::span<const std::uint8_t> data = *img.data;
    const std::string appearance = appearance_attrs(obj);
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const bool png = data.size() >= 8 && std::equal(std::begin(kPng), std::end(kPng), data.begin());
    const bool jpeg = data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    // A PNG or JPEG whose stored size has a zero side takes its size from the file's own header.
    // When that cannot be read either, the stored size stays.
    std::uint32_t w = img.image.width, h = img.image.height;
    if ((png || jpeg) && (w == 0 || h == 0))
        if (const auto size = image_io::declared_size(data)) std::tie(w, h) = *size;
    if (png || jpeg) {
        // Labelled by what the bytes are, whatever the file name said.
        body += image_element(w, h, img.xform, jpeg ? "image/jpeg" : "image/png", data, appearance);
        return;
    }
    // Other formats as PNG from the pixels shown; without pixels, the box the program shows.
    if (img.image.rgba && w > 0 && h > 0 && img.image.rgba->size() == std::size_t(w) * h * 4)
        if (const auto encoded = image_io::encode_png(*img.image.rgba, w, h)) {
            // Reached only when the pixel buffer holds exactly w * h * 4 bytes, so the encoder is
            // not handed a buffer that disagrees with the size.
            body += image_element(w, h, img.xform, "image/png", *encoded, appearance);
            return;
        }
    const vg::Color g = scene_build::kUndecodedImage;
    const color::Hsva grey = color::Hsva::from_srgb(std::uint8_t(std::lround(g.r * 255)), std::uint8_t(std::lround(g.g * 255)),
                                                    std::uint8_t(std::lround(g.b * 255)));
    // The box in the image's own pixel coordinates; img.xform carries it to the page just as it
    // would the picture.
    const Point corners[] = {{0, 0}, {double(img.image.width), 0}, {double(img.image.width), double(img.image.height)},
                             {0, double(img.image.height)}};
    body += polygon(corners, img.xform, grey);
}

// A table as a picture of itself at its drawn box, cell texts laid out where they have no layout.
void emit_table(const document::Object& obj, const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                std::string& body) {
    const document::Object* drawn = &obj;
    std::optional<document::Object> laid;
    // The object is const, so the missing layout is made on a copy. Then drawn points into laid,
    // which therefore has to live until the end of the function.
    if (document::any_layout_missing(std::span(&obj, 1))) {
        laid = obj;
        laid->get_if<document::TableObject>()->relayout_cells(fonts, embedded);
        drawn = &*laid;
    }
    const Rect box = scene_build::drawn_bounds(*drawn, {});
    const double w = box.width(), h = box.height();
    // Drops tables with no usable extent. Past this point the divisions by w and h, and later by
    // s, have finite non-zero divisors.
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0.5 || h < 0.5) return;
    // Two pixels per point unless a side would then pass the raster limit; the smallest factor
    // wins, so the proportions are kept. A 100 by 50 point table becomes 200 by 100 pixels.
    const double s = std::min({kTableScale, raster::kMaxSide / w, raster::kMaxSide / h});
    // Rounds up so that a fractional last pixel is not cut off, and keeps the value in a small
    // range before the conversion to int.
    const auto side = [](double v) { return int(std::clamp(std::ceil(v), 1.0, raster::kMaxSide + 1)); };
    vg::Scene scene;
    scene_build::draw_table(scene, *drawn->get_if<document::TableObject>(), fonts, embedded,
                            Affine{s, 0, 0, s, -box.x0 * s, -box.y0 * s});
    // The target starts fully transparent, so whatever lies under the table on the page shows
    // through where no cell paints.
    const vg::Raster r = vg::render_to_raster(scene, vg::RenderTarget{side(w * s), side(h * s), vg::Color{0, 0, 0, 0}, {}});
    if (r.width <= 0 || r.height <= 0) return;
    const auto png = image_io::encode_png(unpremultiply(r), std::uint32_t(r.width), std::uint32_t(r.height));
    if (!png) return;
    // The inverse of the drawing matrix above: 1/s turns pixels back into points and the offset
    // puts the picture at the box corner. At scale 2 a 200-pixel picture again covers 100 points.
    body += image_element(std::uint32_t(r.width), std::uint32_t(r.height), Affine{1 / s, 0, 0, 1 / s, box.x0, box.y0},
                          "image/png", *png, appearance_attrs(obj));
}

// Characters treated as room without a glyph: the plain, no-break and ideographic spaces and the
// range U+2000 to U+200A. run_chars writes each of them as an ordinary space.
bool blank(char32_t c) { return c == U' ' || c == U'\u00A0' || c == U'\u3000' || (c >= U'\u2000' && c <= U'\u200A'); }

// The characters a run shows. Spaces lay out as room without a glyph, so they are taken from the
// text at the line's caret stops inside the run, in order of x with the glyphs' characters.
std::string run_chars(const text_layout::Segment& seg, const text_layout::LineRef& line, std::u32string_view flat) {
    std::vector<double> spaces;
    std::optional<std::uint32_t> last;
    for (const text_layout::CaretStop st : line.stops()) {
        // Stops may repeat a position, so a repeat of the last blank taken is not counted again.
        // Positions at or past the end of the text have no character to look up.
        if (st.pos == last || st.pos >= flat.size() || !blank(flat[st.pos])) continue;
        last = st.pos;
        // The interval includes the run's left edge and leaves out its right one, so a space on
        // the border of two runs goes to the run that starts there. The small tolerance absorbs
        // rounding in x.
        if (st.x >= seg.x - 1e-9 && st.x < seg.x + seg.width - 1e-9) spaces.push_back(st.x);
    }
    std::string out;
    std::size_t k = 0;
    for (const text_layout::PlacedGlyph& g : seg.glyphs) {
        // Merges two sequences ordered by x: spaces left of the next glyph are written before it.
        // Glyph positions count from the run's start, hence the added seg.x. Spaces after the last
        // glyph are not written.
        for (; k < spaces.size() && spaces[k] < seg.x + g.x - 1e-9; ++k) out += ' ';
        if (g.ch) utf8::append(out, g.ch);
    }
    return out;
}

void emit_paragraph(const document::Object& obj, const document::ParagraphText& frame, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded, std::string& body) {
    // A frame that has not been laid out yet is laid out here, so its text is not lost.
    std::optional<text_layout::LaidOut> own;
    // A stored layout is used as it stands. The fallback ignores objects the text should flow
    // around, which is why export_svg lays out incomplete pages before it gets here.
    const text_layout::LaidOut* layout = frame.layout.get();
    if (!layout) {
        own = document::layout_wrapped(frame, fonts, embedded, {}, {});
        layout = &*own;
    }
    body += "<g" + appearance_attrs(obj) + ">\n";
    const double i = frame.frame.inset;
    // The text area's top: below the inset, moved by the vertical alignment as the frame draws it.
    const double dy = frame.content_dy();
    const Affine& m = frame.xform;
    // The layout's coordinates start at the text area's corner, so they are moved by the inset and
    // the vertical offset first and by the frame's own matrix after that.
    const Affine mi = m * Affine::translate(i, i + dy);
    // Bands are drawn ahead of the lines, since later SVG elements cover earlier ones. Those whose
    // fill is not solid are left out.
    for (const scene_build::Band& b : scene_build::para_bands(frame.content, *layout, i)) {
        const auto* solid = std::get_if<document::FillStyle::Solid>(&b.fill.kind);
        if (!solid) continue;
        const Point corners[] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
        body += polygon(corners, mi, solid->color);
    }
    // Caret positions count characters, not bytes, so the text is turned into UTF-32 to be indexed
    // by them.
    const std::u32string flat = utf8::to_u32(frame.content.plain_text());
    for (const text_layout::LineRef line : layout->lines) {
        for (const text_layout::Segment& seg : line.segments()) {
            if (seg.glyphs.empty()) continue;
            if (seg.highlight) {
                // The highlight spans the line's full ascent and descent rather than the run's, so
                // neighbouring runs of different sizes get boxes of equal height. It is written
                // before the run's text to lie behind it.
                const Point corners[] = {{seg.x, line.baseline() - line.ascent()},
                                         {seg.x + seg.width, line.baseline() - line.ascent()},
                                         {seg.x + seg.width, line.baseline() + line.descent()},
                                         {seg.x, line.baseline() + line.descent()}};
                body += polygon(corners, mi, *seg.highlight);
            }
            // Each run gets its own absolute start on the baseline, so a viewer with different
            // font widths cannot push later runs out of place.
            const Point at = mi.apply({seg.x, line.baseline()});
            const std::string chars = run_chars(seg, line, flat);
            std::string family;
            if (seg.embedded) {
                // An index outside the embedded list, or a font without a display name, leaves the
                // family empty and the text is still written.
                if (*seg.embedded < embedded.size()) family = text::font_display_name(embedded[*seg.embedded]).value_or("");
            } else {
                family = fonts.family(seg.font);
            }
            const ColorText c = color_text(seg.color);
            body += "<text x=\"" + fixed2(at.x) + "\" y=\"" + fixed2(at.y) + "\" font-family=\"" + svg_export_escape(family) +
                    "\" font-size=\"" + fixed2(seg.size) + "\" fill=\"" + c.hex + "\" fill-opacity=\"" + fixed3(c.opacity) +
                    "\"" + (seg.bold ? " font-weight=\"bold\"" : "") + (seg.italic ? " font-style=\"italic\"" : "") +
                    "> " + svg_export_escape(chars) + "</text>\n";
        }
    }
    body += "</g>\n";
}

}  // namespace

std::string shortest(double v) {
    if (!std::isfinite(v)) return "0";
    // Negative zero compares equal to zero, so it is caught here as well.
    if (v == 0) return "0";  // no "-0"
    char buf[400];
    // Fixed form without a precision gives the fewest digits that read back as the same double.
    // Even the tiniest values, with over three hundred zeros after the point, fit in the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::string fixed2(double v) { return printf_fixed("%.2f", v); }
std::string fixed3(double v) { return printf_fixed("%.3f", v); }

// Writes absolute commands with two decimals. Numbers are parted by spaces and each command by its
// letter: a closed triangle reads "M0.00 0.00L10.00 0.00L5.00 8.00Z".
std::string path_d(const BezPath& path) {
    std::string d;
    d.reserve(path.size() * 24);
    for (const geom::PathEl& e : path.elements()) {
        switch (e.kind) {
            case geom::ElKind::MoveTo: d += "M" + fixed2(e.p[0].x) + " " + fixed2(e.p[0].y); break;
            case geom::ElKind::LineTo: d += "L" + fixed2(e.p[0].x) + " " + fixed2(e.p[0].y); break;
            case geom::ElKind::QuadTo:
                d += "Q" + fixed2(e.p[0].x) + " " + fixed2(e.p[0].y) + " " + fixed2(e.p[1].x) + " " + fixed2(e.p[1].y);
                break;
            case geom::ElKind::CurveTo:
                d += "C" + fixed2(e.p[0].x) + " " + fixed2(e.p[0].y) + " " + fixed2(e.p[1].x) + " " + fixed2(e.p[1].y) +
                     " " + fixed2(e.p[2].x) + " " + fixed2(e.p[2].y);
                break;
            case geom::ElKind::ClosePath: d += "Z"; break;
        }
    }
    return d;
}

std::string stroke_attrs(const document::VectorPath& p) {
    // Written as a negated comparison so that a width that is not a number counts as no stroke
    // too.
    if (!p.stroke_on || !(p.stroke_width > 0)) return {};
    static constexpr const char* kCaps[] = {"round", "butt", "square"};
    static constexpr const char* kJoins[] = {"round", "miter", "bevel"};
    const ColorText c = color_text(p.stroke);
    // Cap and join are indexes into the tables above; a value past the end falls back to entry 0,
    // round.
    std::string out = " stroke=\"" + c.hex + "\" stroke-opacity=\"" + fixed3(c.opacity) + "\" stroke-width=\"" +
                      fixed2(p.stroke_width) + "\" stroke-linecap=\"" + kCaps[p.cap < 3 ? p.cap : 0] +
                      "\" stroke-linejoin=\"" + kJoins[p.join < 3 ? p.join : 0] + "\"";
    if (p.dash && !p.dash->empty()) {
        out += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < p.dash->size(); ++i) out += (i ? " " : "") + fixed2((*p.dash)[i]);
        out += "\"";
    }
    return out;
}

std::string appearance_attrs(const document::Object& obj) {
    static constexpr const char* kBlends[] = {"", "multiply", "screen", "overlay", "darken", "lighten"};
    std::string out;
    // Opacity is written with three decimals, so values this close to 1 would say nothing and are
    // left out.
    if (const float o = obj.opacity(); o < 0.999f) out += " opacity=\"" + fixed3(o) + "\"";
    // Mode 0 is normal blending and needs no attribute. Numbers beyond the table are treated as
    // normal instead of being read out of bounds.
    if (const std::uint8_t b = obj.blend(); b > 0 && b < 6) out += std::string(" style=\"mix-blend-mode:") + kBlends[b] + "\"";
    return out;
}

// Both gradient kinds hold two end colours and a list of stops between them, so pointers to these
// let one piece of code write either. The pointers are set together or the function has returned.
std::string gradient_stops(const document::FillStyle& fill) {
    const color::Hsva* a = nullptr;
    const color::Hsva* b = nullptr;
    const document::MidStops* mid = nullptr;
    if (const auto* l = std::get_if<document::FillStyle::Linear>(&fill.kind)) a = &l->a, b = &l->b, mid = &l->mid;
    else if (const auto* r = std::get_if<document::FillStyle::Radial>(&fill.kind)) a = &r->a, b = &r->b, mid = &r->mid;
    else return {};
    auto stop = [](double off, const color::Hsva& c) {
        const ColorText t = color_text(c);
        return "<stop offset=\"" + fixed3(off) + "\" stop-color=\"" + t.hex + "\" stop-opacity=\"" + fixed3(t.opacity) + "\"/>";
    };
    // The end colours always sit at 0 and 1, with the middle stops between them in stored order.
    // SVG expects offsets that do not decrease, so that list should be sorted.
    std::string out = stop(0, *a);
    for (const document::GradStop& s : *mid) out += stop(s.off, s.color);
    return out + stop(1, *b);
}

// Writes the shadow first, then dispatches on the object's kind. Groups and outlined text recurse
// with the same defs, body and counter, which keeps ids unique at any depth and the drawing order
// equal to the object order.
void emit_object(const document::Object& obj, const text::FontLibrary& fonts, std::span<const text::FontData> embedded,
                 std::string& defs, std::string& body, std::uint64_t& counter) {
    if (const auto& sh = shadow_of(obj)) {
        const auto* vp = obj.get_if<document::VectorPath>();
        // Paths cast the shadow of their own shape, other kinds that of their bounding box. It is
        // moved by the shadow's offset before being written.
        BezPath silhouette = vp ? document::path_shadow_silhouette(*vp) : geom::rect_path(obj.bbox());
        silhouette.apply_affine(Affine::translate(sh->dx, sh->dy));
        const std::string d = path_d(silhouette);
        const ColorText c = color_text(sh->color);
        body += "<path d=\"" + d + "\" fill=\"" + c.hex + "\" fill-opacity=\"" + fixed3(c.opacity) + "\"/>\n";
        if (sh->blur > 0.05)
            for (int k = 1; k <= 4; ++k) {
                // Wider strokes are fainter, so the edge fades outwards. With blur 4 and an opaque
                // colour the widths are 2, 4, 6 and 8 and the opacities 0.36, 0.27, 0.18 and 0.09.
                const float op = (1.0f - float(k) / 5.0f) * c.opacity * 0.45f;
                body += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + c.hex + "\" stroke-opacity=\"" + fixed3(op) +
                        "\" stroke-width=\"" + fixed2(k * sh->blur / 2) + "\"/>\n";
            }
    }

    if (const auto* p = obj.get_if<document::VectorPath>()) {
        const BezPath outline = outline_of(*p);
        const std::string d = path_d(outline);
        const std::string fill = fill_text(p->fill, outline, defs, counter);
        const std::string rule = p->even_odd ? " fill-rule=\"evenodd\"" : "";
        const std::vector<BezPath> heads = p->arrowheads();
        if (heads.empty()) {
            body += "<path d=\"" + d + "\" " + fill + rule + stroke_attrs(*p) + appearance_attrs(obj) + "/>\n";
            return;
        }
        // Line and arrowheads share a group that carries the opacity and blend mode, so they are
        // blended as one picture. Set on each element instead, a translucent line would show
        // through its own head.
        body += "<g" + appearance_attrs(obj) + ">\n";
        body += "<path d=\"" + d + "\" " + fill + rule + stroke_attrs(*p) + "/>\n";
        const ColorText c = color_text(p->stroke);
        for (const BezPath& h : heads)
            body += "<path d=\"" + path_d(h) + "\" fill=\"" + c.hex + "\" fill-opacity=\"" + fixed3(c.opacity) + "\"/>\n";
        body += "</g>\n";
    } else if (const auto* t = obj.get_if<document::TextObject>()) {
        // Text that yields no outlines draws nothing more; its shadow, if any, has already been
        // written.
        const auto outlined = edit::outline_text(*t, fonts, embedded);
        if (!outlined) return;
        body += "<g" + appearance_attrs(obj) + ">\n";
        emit_object(*outlined, fonts, embedded, defs, body, counter);
        body += "</g>\n";
    } else if (const auto* img = obj.get_if<document::ImageObject>()) {
        emit_image(obj, *img, body);
    } else if (const auto* frame = obj.get_if<document::ParagraphText>()) {
        emit_paragraph(obj, *frame, fonts, embedded, body);
    } else if (const auto* g = obj.get_if<document::Group>()) {
        std::string clip;
        if (g->clip) {
            // The clip's definition goes to defs while the group refers to it by id; the number
            // comes from the same counter as the gradients.
            const std::string id = "clip" + std::to_string(++counter);
            defs += "<clipPath id=\"" + id + "\"><path d=\"" + path_d(outline_of(*g->clip)) + "\"/></clipPath>\n";
            clip = " clip-path=\"url(#" + id + ")\"";
        }
        body += "<g" + clip + appearance_attrs(obj) + ">\n";
        // Children are written in list order inside the group element, so the clip, opacity and
        // blend mode set on it act on them together.
        for (const document::Object& child : g->children) emit_object(child, fonts, embedded, defs, body, counter);
        body += "</g>\n";
    } else if (obj.get_if<document::TableObject>()) {
        emit_table(obj, fonts, embedded, body);
    }
}

std::string export_svg(const document::Document& page, const text::FontLibrary& fonts, double width, double height) {
    const std::vector<text::FontData> embedded = page.embedded_font_data();
    // Frames without a layout are laid out as the editor lays the page out, around its wrap
    // objects: a frame laid out alone would draw its text under a picture.
    std::optional<document::Document> laid;
    if (document::any_layout_missing(page.objects)) {
        // The page is const, so the layout is made on a copy; a page whose layouts are complete is
        // not copied.
        laid = page;
        document::use_layout_settings(*laid);
        document::relayout_doc_body(*laid, fonts, embedded);
    }
    const document::Document& shown = laid ? *laid : page;
    std::string defs, body;
    // Starts afresh for each export, so the same page gives the same ids every time.
    std::uint64_t counter = 0;
    for (const document::Object& obj : shown.objects) emit_object(obj, fonts, embedded, defs, body, counter);
    const std::string w = shortest(width), h = shortest(height);
    std::string out;
    out.reserve(defs.size() + body.size() + 256);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox repeats the width and height, making one user unit one page point, so object
    // coordinates are written unscaled. The xlink namespace has to be declared for the image
    // elements.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w +
           "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    out += "<defs>\n";
    out += defs;
    out += "</defs>\n";
    out += body;
    out += "</svg>\n";
    return out;
}

}  // namespace svg_io
