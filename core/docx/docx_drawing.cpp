// Pictures of a Word paragraph: DrawingML drawings (inline or anchored, one picture or a group)
// and legacy VML pictures, and SVG pictures turned into path objects.
#include <algorithm>
#include <cmath>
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

}  // namespace

std::optional<Drawing> Builder::read_drawing(XmlNode el) const {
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
    if (d.imgs.empty()) return std::nullopt;

    double right = 0, bottom = 0;
    for (const PlacedImg& img : d.imgs) {
        right = std::max(right, img.x + img.w);
        bottom = std::max(bottom, img.y + img.h);
    }
    d.width = ext_w && *ext_w > 1 ? *ext_w : right;
    d.height = ext_h && *ext_h > 1 ? *ext_h : bottom;

    if (const XmlNode anchor = find_first(el, "anchor")) {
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
