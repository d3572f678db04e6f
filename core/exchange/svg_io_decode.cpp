// The reader: the XML tree walked depth first with the presentation attributes each element
// inherits, shapes turned into outlines, outlines into contours in page coordinates.
#include "exchange/svg_io.h"

#include "base/geom.h"
#include "base/numeric.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cctype>
#include <map>
#include <numbers>
#include <string>
#include <string_view>

namespace svg_io {

namespace {

using geom::Affine;
using geom::Point;

// ---- Small parsers ----------------------------------------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Commas count as space here, so the list in "translate(1,2), scale(3)" continues cleanly after
// its first entry.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A number at the front of s, which it leaves after the number and the separators after it.
std::optional<double> number(std::string_view& s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars does not take a leading plus, though SVG allows one.
    if (*b == '+') ++b;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    // from_chars also accepts words such as "inf" and "nan", which are refused here. On failure
    // the text has lost its leading separators but is otherwise not consumed.
    if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    // Counted from s.data(), so a skipped plus sign is removed as well. Parsing stops at the first
    // character that cannot belong to the number, which lets packed data such as "10-5" or "1.5.5"
    // be read by two calls.
    s.remove_prefix(std::size_t(r.ptr - s.data()));
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return v;
}

// An arc flag: one '0' or '1', which need not be followed by a separator ("a5 5 0 0110 0").
std::optional<bool> flag(std::string_view& s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    if (s.empty() || (s.front() != '0' && s.front() != '1')) return std::nullopt;
    const bool v = s.front() == '1';
    s.remove_prefix(1);
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return v;
}

// A length: the number, its unit ignored except for per cent (taken as nothing).
double length(std::string_view s, double fallback) {
    std::string_view t = trim(s);
    const auto v = number(t);
    // A percentage would need a reference size that is not at hand, so it yields the fallback like
    // unreadable text does. "12px" gives 12.
    if (!v || t.starts_with('%')) return fallback;
    return *v;
}

// Reads a list of transform functions into one matrix. An unknown name, a missing bracket or too
// few arguments rejects the entire list, and walk then goes on with the parent's matrix.
std::optional<Affine> transform_list(std::string_view s) {
    Affine m;
    s = trim(s);
    while (!s.empty()) {
        const std::size_t open = s.find('(');
        const std::size_t close = s.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
        const std::string_view name = trim(s.substr(0, open));
        std::string_view args = s.substr(open + 1, close - open - 1);
        double v[6];
        int n = 0;
        // Six is the longest argument list accepted; reading stops there or at the first thing
        // that is no number.
        while (n < 6) {
            const auto x = number(args);
            if (!x) break;
            v[n++] = *x;
        }
        Affine t;
        if (name == "matrix" && n == 6) t = {v[0], v[1], v[2], v[3], v[4], v[5]};
        else if (name == "translate" && n >= 1) t = Affine::translate(v[0], n > 1 ? v[1] : 0);
        else if (name == "scale" && n >= 1) t = Affine::scale(v[0], n > 1 ? v[1] : v[0]);
        else if (name == "rotate" && n >= 1) {
            const Affine r = Affine::rotate(v[0] * std::numbers::pi / 180);
            // Rotation about a point: move that point to the origin, turn, and move it back. The
            // rightmost factor acts first.
            t = n >= 3 ? Affine::translate(v[1], v[2]) * r * Affine::translate(-v[1], -v[2]) : r;
        } else if (name == "skewX" && n == 1) t = {1, 0, std::tan(v[0] * std::numbers::pi / 180), 1, 0, 0};
        else if (name == "skewY" && n == 1) t = {1, std::tan(v[0] * std::numbers::pi / 180), 0, 1, 0, 0};
        else return std::nullopt;
        // Functions apply from right to left, as SVG defines. "translate(10,0) scale(2)" takes x =
        // 1 to 2 and then to 12.
        m = m * t;
        s = trim(s.substr(close + 1));
    }
    return m;
}

// Starts out black, which is also SVG's initial fill colour; Style, currentColor and stops without
// a colour rely on that.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Understands #rgb, #rrggbb, rgb() and the names in the table. Anything else gives nothing, which
// set() takes as a reason to keep the inherited paint.
std::optional<Rgb> color(std::string_view s) {
    s = trim(s);
    if (s.starts_with('#')) {
        s.remove_prefix(1);
        int d[6];
        // At most six digits are stored, so a longer string cannot overrun the array; the length
        // checks below then turn it down. They also make sure that only filled entries are read.
        for (std::size_t i = 0; i < s.size() && i < 6; ++i)
            if ((d[i] = hex(s[i])) < 0) return std::nullopt;
        // A short digit stands for the same digit twice, and 17 * d equals 16 * d + d: "#f80"
        // gives 255, 136, 0.
        if (s.size() == 3) return Rgb{std::uint8_t(d[0] * 17), std::uint8_t(d[1] * 17), std::uint8_t(d[2] * 17)};
        if (s.size() == 6)
            return Rgb{std::uint8_t(d[0] * 16 + d[1]), std::uint8_t(d[2] * 16 + d[3]), std::uint8_t(d[4] * 16 + d[5])};
        return std::nullopt;
    }
    if (s.starts_with("rgb(") && s.ends_with(')')) {
        // Cuts off the four characters "rgb(" and the closing bracket, five in all.
        std::string_view a = s.substr(4, s.size() - 5);
        double v[3];
        for (double& x : v) {
            const auto n = number(a);
            if (!n) return std::nullopt;
            x = *n;
            if (a.starts_with('%')) {
                // 100% corresponds to 255, so 20% gives 51. The sign and the separators after it
                // are removed before the next number is read.
                x *= 2.55;
                a.remove_prefix(1);
                while (!a.empty() && is_space(a.front())) a.remove_prefix(1);
            }
        }
        // Clamped before rounding, because converting an out-of-range number to a byte would wrap
        // around.
        auto c8 = [](double x) { return std::uint8_t(std::lround(std::clamp(x, 0.0, 255.0))); };
        return Rgb{c8(v[0]), c8(v[1]), c8(v[2])};
    }
    static const std::map<std::string_view, Rgb> kNamed{
        {"black", {0, 0, 0}},        {"white", {255, 255, 255}},  {"red", {255, 0, 0}},
        {"lime", {0, 255, 0}},       {"green", {0, 128, 0}},      {"blue", {0, 0, 255}},
        {"yellow", {255, 255, 0}},   {"cyan", {0, 255, 255}},     {"aqua", {0, 255, 255}},
        {"magenta", {255, 0, 255}},  {"fuchsia", {255, 0, 255}},  {"gray", {128, 128, 128}},
        {"grey", {128, 128, 128}},   {"silver", {192, 192, 192}}, {"maroon", {128, 0, 0}},
        {"olive", {128, 128, 0}},    {"navy", {0, 0, 128}},       {"purple", {128, 0, 128}},
        {"teal", {0, 128, 128}},     {"orange", {255, 165, 0}},   {"brown", {165, 42, 42}},
        {"pink", {255, 192, 203}},   {"gold", {255, 215, 0}},     {"darkgray", {169, 169, 169}},
        {"lightgray", {211, 211, 211}}};
    std::string lower(s);
    // Names match in any letter case. The cast to unsigned char is needed because tolower is
    // undefined for negative values.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (auto it = kNamed.find(lower); it != kNamed.end()) return it->second;
    return std::nullopt;
}

// ---- Paint and inherited style ----------------------------------------------------------------

constexpr Rgb kGrey{128, 128, 128};

// The element name without a namespace prefix.
std::string_view local(std::string_view n) {
    // Lets drawings that prefix their elements, such as "svg:path", go through the same name
    // checks.
    const std::size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The values an element passes on to its children. The defaults are SVG's initial ones: black
// fill, no stroke, width 1.
struct Style {
    std::optional<Rgb> fill = Rgb{};  // none: no fill
    std::optional<Rgb> stroke;        // none: no stroke
    double stroke_width = 1;
    bool hidden = false;
};

// Holds the id index and walks the tree. Each drawable element goes through outline(), which
// builds its geometry in local coordinates, and then emit_contours(), which places it and cuts it
// into paths.
class Reader {
public:
    explicit Reader(const pugi::xml_document& doc) {
        // The index is built before the walk because a paint may refer to a gradient defined later
        // in the document. The stored nodes are handles into the document, which therefore has to
        // outlive the reader.
        for (const pugi::xpath_node& n : doc.select_nodes("//*[@id]")) ids_[n.node().attribute("id").value()] = n.node();
    }

    // Elements nested deeper than any drawing needs are skipped, so hostile nesting cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 256;

    // The style is taken by value: an element changes its own copy and hands it down, so siblings
    // never see each other's settings.
    void walk(pugi::xml_node node, const Affine& parent, Style style, std::vector<document::VectorPath>& out,
              int depth = 0) {
        if (depth > kMaxDepth) return;
        const std::string_view name = local(node.name());
        // These subtrees are not drawn where they stand. Gradients in them can still be found,
        // since ids_ was filled from the entire document.
        if (name == "defs" || name == "clipPath" || name == "mask" || name == "symbol" || name == "marker" ||
            name == "pattern" || name == "linearGradient" || name == "radialGradient" || name == "text" ||
            name == "image" || name == "style" || name == "title" || name == "desc" || name == "metadata")
            return;
        Affine m = parent;
        // The element's own transform goes on the right of the parent's, so it acts first. A list
        // that cannot be read is ignored and the parent's matrix stays in force.
        if (auto t = node.attribute("transform"); t)
            if (auto a = transform_list(t.value())) m = parent * *a;
        apply_style(node, style);
        // display: none removes the element together with everything below it, so the children are
        // not visited.
        if (style.hidden) return;
        if (name == "svg" || name == "g" || name == "a" || name == "switch") {
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_element) walk(c, m, style, out, depth + 1);
            return;
        }
        Outline o;
        if (!outline(node, name, o)) return;
        emit_contours(o, m, style, out);
    }

private:
    using Outline = geom::BezPath;

    // Has three outcomes: a colour; nothing with none set, meaning do not paint; and nothing with
    // none clear, meaning the value was not understood. Callers must check the flag before taking
    // an empty result as "no paint".
    std::optional<Rgb> paint_of(std::string_view v, bool& none) {
        v = trim(v);
        none = false;
        if (v == "none") {
            none = true;
            return std::nullopt;
        }
        if (v.starts_with("url(")) {
            const std::size_t hash = v.find('#'), close = v.find(')');
            // A reference that cannot be taken apart, or whose id does not exist, is painted grey
            // so that the shape stays visible.
            if (hash == std::string_view::npos || close == std::string_view::npos || close < hash) return kGrey;
            const std::string id(v.substr(hash + 1, close - hash - 1));
            auto it = ids_.find(id);
            if (it == ids_.end()) return kGrey;
            return first_stop(it->second, 0);
        }
        // The color property is not tracked, so currentColor is taken as its usual initial value,
        // black.
        if (v == "currentColor") return Rgb{};
        return color(v);
    }

    // A gradient's first stop (following references to other gradients); grey for patterns and
    // stopless gradients.
    Rgb first_stop(pugi::xml_node g, int depth) {
        const std::string_view name = local(g.name());
        if (name != "linearGradient" && name != "radialGradient") return kGrey;
        for (pugi::xml_node s = g.child("stop"); s; s = s.next_sibling("stop")) {
            std::optional<Rgb> c;
            // The style declaration is read after the attribute and so overrides it, as CSS does.
            // A stop with no usable colour counts as black.
            if (auto a = s.attribute("stop-color")) c = color(a.value());
            if (auto st = s.attribute("style"))
                each_decl(st.value(), [&](std::string_view k, std::string_view v) {
                    if (k == "stop-color") c = color(v);
                });
            return c.value_or(Rgb{});
        }
        // The older xlink:href is tried first and plain href next. pugixml returns an empty string
        // for an absent attribute, so the first character can be looked at in either case.
        const char* href = g.attribute("xlink:href").value();
        if (!*href) href = g.attribute("href").value();
        // The depth limit ends chains of gradients that refer to each other in a circle; these
        // come out grey.
        if (href[0] == '#' && depth < 8)
            if (auto it = ids_.find(href + 1); it != ids_.end()) return first_stop(it->second, depth + 1);
        return kGrey;
    }

    template <class F>
    static void each_decl(std::string_view css, F&& f) {
        while (!css.empty()) {
            // The last declaration need not end with a semicolon: find then returns npos and the
            // minimum takes the rest of the text.
            const std::size_t semi = std::min(css.find(';'), css.size());
            const std::string_view decl = css.substr(0, semi);
            // Splits at the first colon, so a value may contain colons itself. Pieces without one
            // are skipped.
            if (const std::size_t colon = decl.find(':'); colon != std::string_view::npos)
                f(trim(decl.substr(0, colon)), trim(decl.substr(colon + 1)));
            // The minimum matters for a last declaration without a semicolon, where semi + 1 lies
            // one past the end.
            css.remove_prefix(std::min(semi + 1, css.size()));
        }
    }

    // Applies one property. A value that cannot be read leaves the inherited one in place, which
    // also makes "inherit" work without a case of its own.
    void set(Style& st, std::string_view k, std::string_view v) {
        bool none = false;
        if (k == "fill") {
            auto c = paint_of(v, none);
            if (none) st.fill.reset();
            else if (c) st.fill = c;
        } else if (k == "stroke") {
            auto c = paint_of(v, none);
            if (none) st.stroke.reset();
            else if (c) st.stroke = c;
        } else if (k == "stroke-width") {
            // An unreadable or percentage width keeps the inherited one, and a negative width
            // becomes 0.
            st.stroke_width = std::max(0.0, length(v, st.stroke_width));
        } else if (k == "display" && trim(v) == "none") {
            st.hidden = true;
        }
    }

    void apply_style(pugi::xml_node n, Style& st) {
        // Attributes are applied first and the style attribute second, because in CSS the latter
        // wins when both set the same property.
        for (const char* k : {"fill", "stroke", "stroke-width", "display"})
            if (auto a = n.attribute(k)) set(st, k, a.value());
        if (auto a = n.attribute("style"))
            each_decl(a.value(), [&](std::string_view k, std::string_view v) { set(st, k, v); });
    }

    // ---- Outlines ----

    static double attr(pugi::xml_node n, const char* k, double fallback = 0) {
        const auto a = n.attribute(k);
        return a ? length(a.value(), fallback) : fallback;
    }

    // Four cubic curves, starting at the rightmost point and going towards larger y first. The
    // handles reach k times the radius: for a radius of 10 they are about 5.52 long. The last
    // curve ends where the first began, and emit_contours later merges the two anchors.
    static void ellipse(Outline& o, double cx, double cy, double rx, double ry) {
        constexpr double k = 0.5522847498307936;
        o.move_to({cx + rx, cy});
        o.curve_to({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
        o.curve_to({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
        o.curve_to({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
        o.curve_to({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
        o.close_path();
    }

    // Builds the element's shape in its own coordinates. False means there is nothing to draw: an
    // unknown element, a size that is not positive, or no usable points.
    bool outline(pugi::xml_node n, std::string_view name, Outline& o) {
        if (name == "path") return path_data(n.attribute("d").value(), o);
        if (name == "rect") {
            const double x = attr(n, "x"), y = attr(n, "y"), w = attr(n, "width"), h = attr(n, "height");
            if (!(w > 0 && h > 0)) return false;
            o.append(geom::rect_path({x, y, x + w, y + h}));
            return true;
        }
        if (name == "circle" || name == "ellipse") {
            const double r = attr(n, "r");
            const double rx = name == "circle" ? r : attr(n, "rx"), ry = name == "circle" ? r : attr(n, "ry");
            if (!(rx > 0 && ry > 0)) return false;
            ellipse(o, attr(n, "cx"), attr(n, "cy"), rx, ry);
            return true;
        }
        if (name == "line") {
            o.move_to({attr(n, "x1"), attr(n, "y1")});
            o.line_to({attr(n, "x2"), attr(n, "y2")});
            return true;
        }
        if (name == "polyline" || name == "polygon") {
            std::string_view pts = n.attribute("points").value();
            bool first = true;
            while (true) {
                const auto x = number(pts);
                if (!x) break;
                // A last x without its y is dropped, and the points before it are kept.
                const auto y = number(pts);
                if (!y) break;
                if (first) o.move_to({*x, *y});
                else o.line_to({*x, *y});
                first = false;
            }
            // Closing is tied to having a point, because a close on its own has no contour to act
            // on.
            if (name == "polygon" && !first) o.close_path();
            return !first;
        }
        return false;
    }

    // The endpoint arc as cubics (at most a quarter turn each).
    static void arc(Outline& o, Point p0, double rx, double ry, double phi_deg, bool large, bool sweep, Point p1) {
        // An arc between equal points is left out, as SVG specifies; the two points would not
        // determine a centre.
        if (p0 == p1) return;
        rx = std::abs(rx);
        ry = std::abs(ry);
        if (rx == 0 || ry == 0) {
            o.line_to(p1);
            return;
        }
        const double phi = phi_deg * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
        const double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
        // Half the chord, turned into the ellipse's own axes. There the two ends are (x1, y1) and
        // (-x1, -y1) around the chord's middle.
        const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Coordinates so far apart that the arithmetic overflows leave no arc to draw.
        if (!std::isfinite(lambda)) {
            o.line_to(p1);
            return;
        }
        // Radii too small to span the two points are enlarged just enough. With radius 5 and ends
        // 20 apart, lambda is 100 / 25 = 4, so the radius doubles to 10 and the centre falls
        // midway.
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // After the enlargement num should be zero but may come out slightly negative through
        // rounding, hence the maximum before the root.
        double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
        // Two ellipses pass through both points, with centres on opposite sides of the chord;
        // comparing the flags picks one.
        if (large == sweep) coef = -coef;
        const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
        // Turns the centre back from the ellipse's axes and adds the middle of the chord.
        const double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2, cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2;
        auto angle = [](double ux, double uy, double vx, double vy) {
            return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        };
        const double t1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
        double dt = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
        // atan2 gives the shorter way round, between minus and plus half a turn. A full turn is
        // taken off or added when its direction disagrees with the sweep flag, so -90 degrees with
        // sweep set becomes 270.
        if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
        if (sweep && dt < 0) dt += 2 * std::numbers::pi;
        if (!std::isfinite(dt) || !std::isfinite(cx) || !std::isfinite(cy)) {
            o.line_to(p1);
            return;
        }
        // Splits the stretch into quarter turns at most: 270 degrees gives 3 pieces. The small
        // subtraction keeps an angle that rounding pushed just above a quarter from costing an
        // extra piece.
        const int n =
            std::max(1, numeric::saturating_cast<int>(std::ceil(std::abs(dt) / (std::numbers::pi / 2) - 1e-9)));
        // k scales the tangents so that each cubic follows its piece of the ellipse. For a
        // backward sweep step and k are both negative, which turns the handles the right way.
        const double step = dt / n, k = 4.0 / 3.0 * std::tan(step / 4);
        auto at = [&](double t) {
            return Point{cx + rx * std::cos(t) * cs - ry * std::sin(t) * sn,
                         cy + rx * std::cos(t) * sn + ry * std::sin(t) * cs};
        };
        auto deriv = [&](double t) {
            return Point{-rx * std::sin(t) * cs - ry * std::cos(t) * sn, -rx * std::sin(t) * sn + ry * std::cos(t) * cs};
        };
        double t = t1;
        for (int i = 0; i < n; ++i) {
            const double t2 = t + step;
            // The last piece ends on the given point itself, not on the computed one, so rounding
            // leaves no gap before the next segment.
            const Point a = at(t), b = i + 1 == n ? p1 : at(t2), da = deriv(t), db = deriv(t2);
            o.curve_to({a.x + k * da.x, a.y + k * da.y}, {b.x - k * db.x, b.y - k * db.y}, b);
            t = t2;
        }
    }

    // Reads path data command by command into o. cur is the current point, start the beginning of
    // the current contour, and last_ctrl with prev serve the smooth curves. The result tells
    // whether anything was drawn, even if reading stopped early.
    static bool path_data(std::string_view d, Outline& o) {
        Point cur, start, last_ctrl;
        char prev = 0;
        char cmd = 0;
        while (true) {
            while (!d.empty() && is_space(d.front())) d.remove_prefix(1);
            if (d.empty()) break;
            // A letter sets the command; without one the previous command repeats with new
            // arguments, so "L1 1 2 2" draws two lines.
            if (std::isalpha(static_cast<unsigned char>(d.front()))) {
                cmd = d.front();
                d.remove_prefix(1);
            } else if (cmd == 0) {
                return !o.empty();
            }
            const bool rel = std::islower(static_cast<unsigned char>(cmd));
            const char up = char(std::toupper(static_cast<unsigned char>(cmd)));
            auto pt = [&](Point& p) {
                const auto x = number(d);
                if (!x) return false;
                const auto y = number(d);
                if (!y) return false;
                // Relative coordinates count from the point where the segment began. cur must
                // therefore not change until the entire segment is read, as all points of a curve
                // share that base.
                p = rel ? Point{cur.x + *x, cur.y + *y} : Point{*x, *y};
                return true;
            };
            // A drawing command straight after a close starts a new contour at the closed one's start.
            if (up != 'M' && up != 'Z' && !o.empty() && o.elements().back().kind == geom::ElKind::ClosePath)
                o.move_to(start);
            bool ok = true;
            switch (up) {
                case 'Z':
                    o.close_path();
                    // Relative commands after a close count from the start of the contour, not
                    // from its last drawn point.
                    cur = start;
                    // Nothing may follow a close but a command: a number there ends the data
                    // (repeating the close would never consume it).
                    cmd = 0;
                    break;
                case 'M': {
                    Point p;
                    if (!(ok = pt(p))) break;
                    o.move_to(p);
                    cur = start = p;
                    cmd = rel ? 'l' : 'L';  // further pairs are lines
                    break;
                }
                case 'L': {
                    Point p;
                    if (!(ok = pt(p))) break;
                    o.line_to(p);
                    cur = p;
                    break;
                }
                case 'H':
                case 'V': {
                    const auto v = number(d);
                    if (!(ok = v.has_value())) break;
                    Point p = cur;
                    if (up == 'H') p.x = rel ? cur.x + *v : *v;
                    else p.y = rel ? cur.y + *v : *v;
                    o.line_to(p);
                    cur = p;
                    break;
                }
                case 'C':
                case 'S': {
                    Point c1, c2, p;
                    if (up == 'C') {
                        if (!(ok = pt(c1))) break;
                    } else {
                        const bool smooth = prev == 'C' || prev == 'S';
                        // The control point mirrored through the current point: with cur at (10,
                        // 0) and the last control at (8, 3) it is (12, -3). If the command before
                        // was no cubic, the current point itself serves.
                        c1 = smooth ? Point{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
                    }
                    if (!(ok = pt(c2) && pt(p))) break;
                    o.curve_to(c1, c2, p);
                    last_ctrl = c2;
                    cur = p;
                    break;
                }
                case 'Q':
                case 'T': {
                    Point q, p;
                    if (up == 'Q') {
                        if (!(ok = pt(q))) break;
                    } else {
                        // Only a quadratic curve before this one supplies a control point to
                        // mirror; last_ctrl may otherwise come from a cubic. Since T stores its
                        // mirrored point too, a chain of them continues smoothly.
                        const bool smooth = prev == 'Q' || prev == 'T';
                        q = smooth ? Point{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
                    }
                    if (!(ok = pt(p))) break;
                    o.quad_to(q, p);
                    last_ctrl = q;
                    cur = p;
                    break;
                }
                case 'A': {
                    // The separate declarations fix the reading order. The flags need their own
                    // reader because number() would swallow "0110" as one value.
                    const auto rx = number(d), ry = number(d), rot = number(d);
                    const auto large = flag(d), sweep = flag(d);
                    Point p;
                    if (!(ok = rx && ry && rot && large && sweep && pt(p))) break;
                    arc(o, cur, *rx, *ry, *rot, *large, *sweep, p);
                    cur = p;
                    break;
                }
                default: ok = false;
            }
            // Rendering stops at the first error; what came before it stands.
            if (!ok) break;
            prev = up;
        }
        return !o.empty();
    }

    // ---- Contours ----

    static document::VectorPath base_path(const Style& st) {
        document::VectorPath p;
        if (st.fill) p.fill = document::FillStyle::solid(color::Hsva::from_srgb(st.fill->r, st.fill->g, st.fill->b));
        if (st.stroke) {
            p.stroke_on = true;
            p.stroke = color::Hsva::from_srgb(st.stroke->r, st.stroke->g, st.stroke->b);
            p.stroke_width = st.stroke_width;
        } else {
            p.stroke_on = false;
            p.stroke = color::Hsva::from_srgb(30, 30, 30);
            p.stroke_width = 1;
        }
        p.cap = 0;
        p.join = 0;
        p.scale_gradient = true;
        return p;
    }

    // Turns an outline into one path per contour. Anchors collect in a until the next move or the
    // end of the outline, when emit() checks and stores them.
    static void emit_contours(const Outline& o, const Affine& m, const Style& st,
                              std::vector<document::VectorPath>& out) {
        const document::VectorPath proto = base_path(st);
        std::vector<document::Anchor> a;
        bool closed = false;
        // Points are rounded to single precision after the transform. A value too large for it is
        // caught by the finite check in emit.
        auto T = [&](Point p) {
            const Point q = m.apply(p);
            return Point{numeric::to_f32(q.x), numeric::to_f32(q.y)};
        };
        auto emit = [&] {
            // Drops lone points, such as a move directly followed by another or one left behind
            // when the path data broke off.
            if (a.size() < 2) return;
            if (closed) {
                const Point d{a.back().point.x - a.front().point.x, a.back().point.y - a.front().point.y};
                // A contour drawn back to its start has that point twice. The last anchor is
                // removed and its incoming handle moves to the first, so a circle's five anchors
                // become four without losing the curve of the closing segment.
                if (std::hypot(d.x, d.y) < 1e-6) {
                    a.front().handle_in = a.back().handle_in;
                    a.pop_back();
                }
            }
            // A curve back onto its only point is no shape to edit; a number too large for the
            // page (infinite once placed) leaves no drawable contour.
            const auto finite = [](Point q) { return std::isfinite(q.x) && std::isfinite(q.y); };
            const bool drawable = std::all_of(a.begin(), a.end(), [&](const document::Anchor& k) {
                return finite(k.point) && (!k.handle_in || finite(*k.handle_in)) &&
                       (!k.handle_out || finite(*k.handle_out));
            });
            if (a.size() < 2 || !drawable) {
                a.clear();
                return;
            }
            document::VectorPath p = proto;
            p.anchors = std::move(a);
            p.closed = closed;
            out.push_back(std::move(p));
            a.clear();
        };
        for (const geom::PathEl& s : o.elements()) {
            switch (s.kind) {
                case geom::ElKind::MoveTo:
                    // A move ends the contour before it, so that one is stored before a and closed
                    // are set up for the next.
                    emit();
                    a.assign(1, document::Anchor{T(s.p[0]), std::nullopt, std::nullopt});
                    closed = false;
                    break;
                case geom::ElKind::LineTo: a.push_back({T(s.p[0]), std::nullopt, std::nullopt}); break;
                case geom::ElKind::QuadTo: {
                    if (a.empty()) break;
                    const Point p0 = a.back().point, q = T(s.p[0]), e = T(s.p[1]);
                    // An exact conversion to a cubic: both handles go two thirds of the way to the
                    // control point. From (0, 0) over (3, 3) to (6, 0) they are (2, 2) and (4, 2).
                    a.back().handle_out = Point{p0.x + (q.x - p0.x) * 2 / 3, p0.y + (q.y - p0.y) * 2 / 3};
                    a.push_back({e, Point{e.x + (q.x - e.x) * 2 / 3, e.y + (q.y - e.y) * 2 / 3}, std::nullopt});
                    break;
                }
                case geom::ElKind::CurveTo:
                    // A cubic's first control point belongs to the anchor it leaves, the second to
                    // the anchor it reaches.
                    if (!a.empty()) a.back().handle_out = T(s.p[0]);
                    a.push_back({T(s.p[2]), T(s.p[1]), std::nullopt});
                    break;
                // Only noted here; the contour is stored at the next move or at the end. path_data
                // puts a move before anything drawn after a close, so no further segments run into
                // the closed contour.
                case geom::ElKind::ClosePath: closed = true; break;
            }
        }
        // The last contour has no move after it to trigger this.
        emit();
    }

    // The transparent comparison lets first_stop look up a plain character pointer without
    // building a string.
    std::map<std::string, pugi::xml_node, std::less<>> ids_;
};

}  // namespace

// Parses the bytes, checks the root and walks the tree from it. The document stays alive in this
// function for as long as the reader uses its nodes; the resulting paths hold their own data.
std::optional<std::vector<document::VectorPath>> decode(std::span<const std::uint8_t> bytes) {
    pugi::xml_document doc;
    // No entity expansion beyond the XML's own, no external references: pugixml reads none.
    const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
    if (!r) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    // A document without a root has an empty name here and is refused as well.
    if (local(root.name()) != "svg") return std::nullopt;
    std::vector<document::VectorPath> out;
    Reader(doc).walk(root, Affine::identity(), Style{}, out);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace svg_io
