// Pictures of a Word paragraph: DrawingML drawings (inline or anchored, one picture or a group)
// and legacy VML pictures, and SVG pictures turned into path objects.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/docx_import.h"
#include "docx/docx_walk.h"
#include "file/svg_io.h"
#include "model/document_object.h"

namespace docx_import {

namespace {

constexpr double kEmuPerPoint = 12700.0;
// Word keeps a picture further from the text than the distance it stores.
constexpr double kWrapDistanceSlack = 6.0;
// Word's inset of a text box's text from its edge when the box does not say: 0.1 inch.
constexpr double kDefaultTextInset = 7.2;

// A length in EMU as points; none when absent or not a number.
std::optional<double> emu_attr(XmlNode n, std::string_view name) {
    if (const auto v = attr_decimal(n, name)) return *v / kEmuPerPoint;
    return std::nullopt;
}

// The first element below `top` of this local name that has the attribute.
XmlNode find_with_attr(XmlNode top, std::string_view local, std::string_view attribute) {
    XmlNode found;
    walk_elements(top, [&](XmlNode n) {
        if (local_name(n) != local || !attr(n, attribute)) return true;
        found = n;
        return false;
    });
    return found;
}

std::string_view trim(std::string_view s) noexcept {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const std::size_t b = s.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// The media a picture shows: an SVG original when the package has one, else the bitmap.
const Media* picture_media(XmlNode pic, const MediaMap& media) {
    if (const XmlNode svg = find_with_attr(pic, "svgBlip", "embed")) {
        const auto it = media.find(std::string(*attr(svg, "embed")));
        if (it != media.end() && it->second.ext == "svg") return &it->second;
    }
    XmlNode blip;
    walk_elements(pic, [&](XmlNode n) {
        if (local_name(n) != "blip" || (!attr(n, "embed") && !attr(n, "link"))) return true;
        blip = n;
        return false;
    });
    if (!blip) return nullptr;
    const auto id = attr(blip, "embed") ? attr(blip, "embed") : attr(blip, "link");
    const auto it = media.find(std::string(*id));
    return it == media.end() ? nullptr : &it->second;
}

// DrawingML's text box: its insets and whether it grows with its text, from the body
// properties beside its text.
void drawing_text_box(XmlNode txbx, Drawing& d) {
    d.text_inset = kDefaultTextInset;
    const XmlNode body = child(txbx.parent(), "bodyPr");
    if (!body) return;
    if (const auto l = emu_attr(body, "lIns"); l && *l >= 0) d.text_inset = *l;
    d.text_grows = bool(child(body, "spAutoFit"));
}

// A length of a VML style or attribute in points: "12pt", "1in", "2.5cm", "10mm", "1pc", or
// pixels, as a bare number is too.
std::optional<double> vml_length(std::string_view v) {
    v = trim(v);
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"pt", 1.0}, {"in", 72.0}, {"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4}, {"pc", 12.0}, {"px", 0.75}};
    double per = 0.75;
    for (const auto& [unit, points] : kUnits)
        if (v.ends_with(unit)) {
            v.remove_suffix(unit.size());
            per = points;
            break;
        }
    const auto n = parse_decimal(trim(v));
    if (!n) return std::nullopt;
    return *n * per;
}

// The declarations of a VML "style" attribute by property name.
std::map<std::string_view, std::string_view> vml_style(XmlNode shape) {
    std::map<std::string_view, std::string_view> out;
    std::string_view s = attr(shape, "style").value_or("");
    while (!s.empty()) {
        const std::size_t semi = std::min(s.find(';'), s.size());
        const std::string_view decl = s.substr(0, semi);
        s.remove_prefix(std::min(semi + 1, s.size()));
        const std::size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        out.emplace(trim(decl.substr(0, colon)), trim(decl.substr(colon + 1)));
    }
    return out;
}

// One axis of an absolutely positioned VML shape: an alignment when the style names one, else
// its margin offset; relative to the page or to the text area.
AxisPos vml_axis(const std::map<std::string_view, std::string_view>& style, std::string_view axis,
                                std::string_view margin) {
    const auto get = [&](const std::string& key) {
        const auto it = style.find(key);
        return it == style.end() ? std::string_view() : it->second;
    };
    const bool page = get("mso-position-" + std::string(axis) + "-relative") == "page";
    const std::string_view align = get("mso-position-" + std::string(axis));
    if (align == "left" || align == "top" || align == "inside") return AxisAlign{0, page};
    if (align == "center") return AxisAlign{1, page};
    if (align == "right" || align == "bottom" || align == "outside") return AxisAlign{2, page};
    const auto off = vml_length(get(std::string(margin)));
    return AxisOffset{page, off.value_or(0)};
}

// VML's text box: size, place and wrap from the shape around it, which carries no extent.
void vml_text_box(XmlNode textbox, Drawing& d) {
    const XmlNode shape = textbox.parent();
    const auto style = vml_style(shape);
    const auto length = [&](std::string_view key) {
        const auto it = style.find(key);
        return it == style.end() ? std::nullopt : vml_length(it->second);
    };
    d.width = std::max(length("width").value_or(0), 0.0);
    d.height = std::max(length("height").value_or(0), 0.0);
    if (const auto it = style.find("position"); it != style.end() && it->second == "absolute")
        d.position = std::pair(vml_axis(style, "horizontal", "margin-left"), vml_axis(style, "vertical", "margin-top"));
    if (const XmlNode wrap = child(shape, "wrap")) {
        const std::string_view type = attr(wrap, "type").value_or("");
        d.wrap = type == "none" ? 1 : type == "square" ? 2 : 0;
    }
    d.text_inset = kDefaultTextInset;
    if (const auto inset = attr(textbox, "inset")) {
        const std::string_view first = inset->substr(0, inset->find(','));
        if (const auto l = vml_length(first); l && *l >= 0) d.text_inset = *l;
    }
    const auto box_style = vml_style(textbox);
    const auto fit = box_style.find("mso-fit-shape-to-text");
    d.text_grows = fit != box_style.end() && (fit->second == "t" || fit->second == "true");
}

}  // namespace

std::optional<Drawing> Builder::read_drawing(XmlNode el) {
    const XmlNode extent = find_first(el, "extent");
    const std::optional<double> ext_w = extent ? emu_attr(extent, "cx") : std::nullopt;
    const std::optional<double> ext_h = extent ? emu_attr(extent, "cy") : std::nullopt;

    Drawing d;
    // A picture never holds another; not entering one keeps the searches below each to their own
    // subtree.
    for (XmlNode pic : outermost_elements(el, {"pic"})) {
        const Media* m = picture_media(pic, media);
        if (!m) continue;
        PlacedImg img{m->ext, m->data, ext_w.value_or(0), ext_h.value_or(0), 0, 0};
        // The first "ext" may be an extension list's entry without a size: the extent stands.
        if (const XmlNode size = find_first(pic, "ext")) {
            img.w = emu_attr(size, "cx").value_or(img.w);
            img.h = emu_attr(size, "cy").value_or(img.h);
        }
        if (const XmlNode off = find_first(pic, "off")) {
            img.x = emu_attr(off, "x").value_or(0);
            img.y = emu_attr(off, "y").value_or(0);
        }
        d.imgs.push_back(std::move(img));
    }
    if (d.imgs.empty()) {
        // VML carries no extent; the flow sizes such a picture from its pixels.
        if (const XmlNode data = find_with_attr(el, "imagedata", "id")) {
            const auto it = media.find(std::string(*attr(data, "id")));
            if (it != media.end())
                d.imgs.push_back({it->second.ext, it->second.data, ext_w.value_or(0), ext_h.value_or(0), 0, 0});
        }
    }
    for (XmlNode box : outermost_elements(el, {"txbxContent"})) collect_cell(box, d.text, 0);
    if (d.imgs.empty() && d.text.empty()) return std::nullopt;

    double right = 0, bottom = 0;
    for (const PlacedImg& img : d.imgs) {
        right = std::max(right, img.x + img.w);
        bottom = std::max(bottom, img.y + img.h);
    }
    d.width = ext_w && *ext_w > 1 ? *ext_w : right;
    d.height = ext_h && *ext_h > 1 ? *ext_h : bottom;
    if (!d.text.empty()) {
        if (const XmlNode vml = find_first(el, "textbox"); vml && !extent)
            vml_text_box(vml, d);
        else
            drawing_text_box(find_first(el, "txbx"), d);
    }

    // An inline drawing is not anchored by a picture anchored inside its text box.
    const XmlNode anchor = child(el, "inline") ? XmlNode{} : find_first(el, "anchor");
    if (anchor) {
        const auto h = axis_pos(child(anchor, "positionH"));
        const auto v = axis_pos(child(anchor, "positionV"));
        if (h && v) d.position = std::pair(*h, *v);
        d.wrap = child(anchor, "wrapNone") ? 1 : child(anchor, "wrapSquare") ? 2 : 0;
        static constexpr std::string_view kDist[] = {"distL", "distT", "distR", "distB"};
        for (std::size_t i = 0; i < 4; ++i)
            d.dist[i] = static_cast<float>(std::max(emu_attr(anchor, kDist[i]).value_or(0) - kWrapDistanceSlack, 0.0));
    }
    return d;
}

std::optional<AxisPos> axis_pos(XmlNode position) {
    if (!position) return std::nullopt;
    const bool page = attr(position, "relativeFrom") == std::optional<std::string_view>("page");
    if (const XmlNode off = child(position, "posOffset"))
        if (const auto v = parse_decimal(trim(text_of(off)))) return AxisOffset{page, *v * 72.0 / 914400.0};
    if (const XmlNode align = child(position, "align")) {
        const std::string_view a = trim(text_of(align));
        if (a == "top" || a == "left" || a == "inside") return AxisAlign{0, page};
        if (a == "center") return AxisAlign{1, page};
        if (a == "right" || a == "bottom" || a == "outside") return AxisAlign{2, page};
    }
    return std::nullopt;
}

std::optional<SvgPicture> svg_objects(std::span<const std::uint8_t> svg, double x, double y, double w, double h) {
    auto paths = svg_io::decode(svg);
    if (!paths || paths->empty()) return std::nullopt;

    std::optional<geom::Rect> box;
    for (const document::VectorPath& p : *paths) {
        const auto b = geom::bounding_box(p.to_bez());
        if (!b) continue;
        box = box ? geom::Rect(std::min(box->x0, b->x0), std::min(box->y0, b->y0), std::max(box->x1, b->x1),
                               std::max(box->y1, b->y1))
                  : *b;
    }
    if (!box) return std::nullopt;
    const double box_w = std::max(box->x1 - box->x0, 1e-6);
    const double box_h = std::max(box->y1 - box->y0, 1e-6);
    const double target_w = w > 1 ? w : box_w;
    const double target_h = h > 1 ? h : box_h;
    const double sx = target_w / box_w, sy = target_h / box_h;
    const double x0 = box->x0, y0 = box->y0;

    SvgPicture out;
    out.height = target_h;
    out.objects.reserve(paths->size());
    for (const document::VectorPath& p : *paths)
        out.objects.emplace_back(
            p.map_points([&](geom::Point q) { return geom::Point{sx * (q.x - x0) + x, sy * (q.y - y0) + y}; }));
    return out;
}

}  // namespace docx_import
