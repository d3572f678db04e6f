// The reader: the XML walked depth first with the style each element inherits, viewports, `use`
// references, shapes turned into outlines; the result is a tree of groups and path nodes.
#include "file/svg_io_detail.h"

#include "base/geom.h"
#include "base/numeric.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace svg_io {

namespace {

using namespace detail;
using geom::Affine;
using geom::BezPath;
using geom::Point;

// ---- Geometry syntax --------------------------------------------------------------------------

std::optional<Affine> transform_list(std::string_view s) {
    // Starts from the identity and multiplies one function at a time. Any syntax error, unknown
    // name or wrong argument count rejects the whole list, and the callers then go on with the
    // transform they already had.
    Affine m;
    while (true) {
        while (!s.empty() && is_sep(s.front())) s.remove_prefix(1);
        if (s.empty()) return m;
        const std::size_t open = s.find('(');
        const std::size_t close = s.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
        const std::string_view name = trim(s.substr(0, open));
        std::string_view args = s.substr(open + 1, close - open - 1);
        double v[6];
        int n = 0;
        while (n < 6) {
            const auto x = number(args);
            if (!x) break;
            v[n++] = *x;
        }
        // Text left over after at most six numbers is an error, so a seventh argument or a stray
        // letter is caught here.
        if (!trim(args).empty()) return std::nullopt;
        Affine t;
        constexpr double deg = std::numbers::pi / 180;
        if (name == "matrix" && n == 6) t = {v[0], v[1], v[2], v[3], v[4], v[5]};
        else if (name == "translate" && (n == 1 || n == 2)) t = Affine::translate(v[0], n > 1 ? v[1] : 0);
        else if (name == "scale" && (n == 1 || n == 2)) t = Affine::scale(v[0], n > 1 ? v[1] : v[0]);
        else if (name == "rotate" && (n == 1 || n == 3)) {
            const Affine r = Affine::rotate(v[0] * deg);
            // Read from right to left: move the centre to the origin, turn, move it back.
            t = n == 3 ? Affine::translate(v[1], v[2]) * r * Affine::translate(-v[1], -v[2]) : r;
        } else if (name == "skewX" && n == 1) t = {1, 0, std::tan(v[0] * deg), 1, 0, 0};
        else if (name == "skewY" && n == 1) t = {1, std::tan(v[0] * deg), 0, 1, 0, 0};
        else return std::nullopt;
        // Each further function goes on the right, so the last one in the list acts on the point
        // first. "translate(10 0) scale(2)" takes x = 1 to 2 and then to 12.
        m = m * t;
        s.remove_prefix(close + 1);
    }
}

struct ViewBox {
    double x = 0, y = 0, w = 0, h = 0;
};

// Needs exactly four numbers and nothing after them. Zero or negative sizes get through, so the
// callers test w and h before they pass the box to fit, which divides by both.
std::optional<ViewBox> view_box(pugi::xml_node n) {
    const pugi::xml_attribute a = n.attribute("viewBox");
    if (!a) return std::nullopt;
    std::string_view s = a.value();
    double v[4];
    for (double& x : v) {
        const auto num = number(s);
        if (!num) return std::nullopt;
        x = *num;
    }
    if (!trim(s).empty()) return std::nullopt;
    return ViewBox{v[0], v[1], v[2], v[3]};
}

// The mapping of a view box into a viewport of w × h at the origin, per preserveAspectRatio.
Affine fit(const ViewBox& vb, std::string_view par, double w, double h) {
    par = trim(par);
    if (par.starts_with("defer")) par = trim(par.substr(5));
    // Scale factors per axis. A 100 × 50 box in a 200 × 200 viewport gives 2 and 4; the smaller
    // one shows the whole box, the larger one ("slice") fills the viewport.
    double sx = w / vb.w, sy = h / vb.h;
    if (par.starts_with("none")) return {sx, 0, 0, sy, -vb.x * sx, -vb.y * sy};
    double ax = 0.5, ay = 0.5;
    if (par.size() >= 8 && par[0] == 'x') {
        // Fixed positions in a word such as "xMidYMax": characters 1 to 3 align x and characters 5
        // to 7 align y. What is neither Min nor Max is centred, as is a missing attribute.
        const std::string_view xs = par.substr(1, 3), ys = par.substr(5, 3);
        ax = xs == "Min" ? 0 : xs == "Max" ? 1 : 0.5;
        ay = ys == "Min" ? 0 : ys == "Max" ? 1 : 0.5;
    }
    const bool slice = par.find("slice") != std::string_view::npos;
    const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
    // Moves the box's corner to the origin, then shares out the spare room. For the 100 × 50 box
    // at scale 2 in 200 × 200, y has 200 - 100 = 100 to spare, so centring shifts it by 50. With
    // "slice" the scale is 4 and x shifts by 0.5 · (200 - 400) = -100.
    const double tx = -vb.x * s + ax * (w - vb.w * s), ty = -vb.y * s + ay * (h - vb.h * s);
    return {s, 0, 0, s, tx, ty};
}

// ---- Style ------------------------------------------------------------------------------------

struct PaintRecipe {
    // Current and Url stay unresolved while styles are inherited. resolve settles them per shape,
    // so an inherited "currentColor" takes the colour of the shape that uses it, not that of the
    // ancestor that declared it.
    enum class Kind : std::uint8_t { None, Color, Current, Url };
    Kind kind = Kind::None;
    Rgb color;
    std::string url;          // Url: the id
    Kind fallback = Kind::None;  // Url: what a missing server falls back to (None, Color, Current)
    Rgb fallback_color;
};

// The properties that reach path nodes, inherited down the tree.
struct Style {
    // Starting values for the root: black fill, no stroke, stroke width 1. A shape with no styling
    // at all is therefore filled black.
    PaintRecipe fill{PaintRecipe::Kind::Color, Rgb{}, {}, PaintRecipe::Kind::None, {}};
    PaintRecipe stroke;
    double stroke_width = 1;
    Rgb color;
    bool visible = true;
    double font_size = 16;
};

// Two kinds of "nothing" must stay apart: a recipe of kind None is a valid value that switches the
// paint off, while nullopt means the text could not be read and makes set keep the earlier value.
std::optional<PaintRecipe> paint(std::string_view v) {
    v = trim(v);
    PaintRecipe p;
    if (v == "none" || v == "transparent") return p;
    if (v == "currentColor") {
        p.kind = PaintRecipe::Kind::Current;
        return p;
    }
    if (v.starts_with("url(")) {
        const std::size_t close = v.find(')');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view ref = trim(v.substr(4, close - 4));
        if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\'') && ref.back() == ref.front())
            ref = ref.substr(1, ref.size() - 2);
        if (!ref.starts_with('#')) return std::nullopt;  // other files are never read
        p.kind = PaintRecipe::Kind::Url;
        p.url = std::string(ref.substr(1));
        // Text after the closing bracket is the fallback, as in "url(#a) red". If it is neither
        // currentColor nor a colour, the fallback stays None and a missing server paints nothing.
        const std::string_view rest = trim(v.substr(close + 1));
        if (rest == "currentColor") p.fallback = PaintRecipe::Kind::Current;
        else if (auto c = color(rest)) {
            p.fallback = PaintRecipe::Kind::Color;
            p.fallback_color = *c;
        }
        return p;
    }
    const auto c = color(v);
    if (!c) return std::nullopt;
    p.kind = PaintRecipe::Kind::Color;
    p.color = *c;
    return p;
}

struct Viewport {
    double w = 100, h = 100;
};

// Which side of the viewport a percentage refers to; Diag is for lengths that belong to neither
// axis, such as a circle's radius or a stroke width.
enum class Axis : std::uint8_t { X, Y, Diag };

// Holds the state of one read. The constructor indexes ids and style sheets first, because a
// `use`, a gradient reference or a rule may concern elements anywhere in the document; root then
// makes the single drawing pass. The node handles it keeps point into the document, which has to
// outlive it.
class Reader {
public:
    Reader(const pugi::xml_document& doc, std::size_t file_size)
        : geometry_budget_(file_size + kExtraGeometryBytes) {
        // Ids and style sheets of the whole document, on an explicit stack: nesting is the file's.
        std::vector<pugi::xml_node> stack{doc.document_element()};
        std::vector<pugi::xml_node> styles;
        while (!stack.empty()) {
            const pugi::xml_node n = stack.back();
            stack.pop_back();
            // emplace keeps the first element when an id occurs twice; later ones cannot be
            // referenced.
            if (const char* id = n.attribute("id").value(); *id) ids_.emplace(id, n);
            if (local_name(n.name()) == "style") styles.push_back(n);
            // Children are pushed from last to first so that they pop in document order. Both the
            // first-id rule above and the order of the style sheets, which decides between rules
            // of equal specificity, depend on it.
            for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
                if (c.type() == pugi::node_element) stack.push_back(c);
        }
        for (const pugi::xml_node s : styles) {
            const std::string_view type = trim(s.attribute("type").value());
            if (!type.empty() && type != "text/css") continue;
            std::string css;
            // A sheet may be split over several text and CDATA nodes, for instance around an XML
            // comment, so the pieces are joined before parsing.
            for (pugi::xml_node c = s.first_child(); c; c = c.next_sibling())
                if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) css += c.value();
            sheet_.add(css);
        }
    }

    // Returns an empty group, not nullopt, for a valid drawing that shows nothing, such as one
    // with display none or a view box without area.
    std::optional<Group> root(pugi::xml_node svg) {
        Style st;
        bool hidden = false;
        cascade(svg, st, st, hidden);
        if (hidden) return Group{};
        const std::optional<ViewBox> vb = view_box(svg);
        // The outer viewport: its own size where absolute, else the view box's.
        auto size = [&](const char* k, double vb_size) {
            const pugi::xml_attribute a = svg.attribute(k);
            std::string_view v = trim(a.value());
            if (a && !v.ends_with('%'))
                if (auto l = length(v, Axis::X, st); l && *l > 0) return *l;
            return vb && vb_size > 0 ? vb_size : 100.0;
        };
        // Runs before any viewport is pushed. With viewBox "0 0 40 20" and no width or height the
        // viewport becomes 40 × 20; with neither size nor view box it is 100 × 100.
        Viewport vp{size("width", vb ? vb->w : 0), size("height", vb ? vb->h : 0)};
        Affine m;
        if (vb) {
            if (!(vb->w > 0 && vb->h > 0)) return Group{};
            m = fit(*vb, svg.attribute("preserveAspectRatio").value(), vp.w, vp.h);
            // Content is measured in view box units from here on, so percentages inside must refer
            // to the box and not to the outer size. With width 200 and a box 100 wide, "50%" is 50
            // units, which fit then scales to 100.
            vp = {vb->w, vb->h};
        }
        // Stays on the stack for the whole read, which is why viewport can call back() without a
        // check.
        viewports_.push_back(vp);
        Group g;
        children(svg, m, st, g, 1);
        return g;
    }

private:
    // ---- Cascade ----

    std::optional<double> length(std::string_view v, Axis axis, const Style& st) const {
        // Turns a length into user units. nullopt covers empty text, an unknown unit, a gap before
        // the unit and overflow, and leaves the choice of a default to the caller.
        v = trim(v);
        if (v.empty()) return std::nullopt;
        std::string_view rest = v;
        // number() would skip a leading separator. The text is already trimmed, so this rejects a
        // leading comma.
        if (is_sep(rest.front())) return std::nullopt;
        const auto n = number(rest);
        if (!n) return std::nullopt;
        // number() passes the separators after the digits; a unit must follow them directly.
        std::size_t used = v.size() - rest.size();
        while (used > 0 && is_sep(v[used - 1])) --used;
        // For "10 px" number() leaves "px"; stepping back over the space makes the unit " px",
        // which matches nothing below, so the length is refused. "10px" gives "px" and is
        // accepted.
        const std::string_view unit = v.substr(used);
        // The fallback of 100 × 100 serves the root element, whose own style and size are read
        // while the stack is still empty.
        const Viewport vp = viewports_.empty() ? Viewport{} : viewports_.back();
        double k = 1;
        if (unit.empty() || unit == "px") k = 1;
        else if (unit == "pt") k = 4.0 / 3.0;
        else if (unit == "pc") k = 16;
        else if (unit == "mm") k = 96 / 25.4;
        else if (unit == "cm") k = 96 / 2.54;
        else if (unit == "in") k = 96;
        else if (unit == "em") k = st.font_size;
        else if (unit == "ex") k = st.font_size / 2;
        else if (unit == "%") {
            // For Diag the base is the root mean square of both sides. In a 300 × 400 viewport it
            // is about 353.6, so a radius of 10% is about 35.4.
            const double base = axis == Axis::X   ? vp.w
                                : axis == Axis::Y ? vp.h
                                                  : std::sqrt((vp.w * vp.w + vp.h * vp.h) / 2);
            k = base / 100;
        } else return std::nullopt;
        const double r = *n * k;
        return std::isfinite(r) ? std::optional(r) : std::nullopt;
    }

    // Applies one declaration on top of what `st` already holds. A value that cannot be read
    // changes nothing, so the one set earlier, or the inherited one, stays in force. Unknown
    // property names are ignored, which lets cascade pass sheet and inline declarations
    // unfiltered.
    void set(Style& st, const Style& parent, std::string_view k, std::string_view v, bool& hidden) const {
        const bool inherit = v == "inherit";
        if (k == "fill" || k == "stroke") {
            PaintRecipe& p = k == "fill" ? st.fill : st.stroke;
            if (inherit) p = k == "fill" ? parent.fill : parent.stroke;
            else if (auto q = paint(v)) p = std::move(*q);
        } else if (k == "stroke-width") {
            if (inherit) st.stroke_width = parent.stroke_width;
            else if (auto l = length(v, Axis::Diag, st); l && *l >= 0) st.stroke_width = *l;
        } else if (k == "color") {
            if (inherit || v == "currentColor") st.color = parent.color;
            else if (auto c = color(v)) st.color = *c;
        } else if (k == "visibility") {
            // Visibility is part of the inherited style, and a child may turn itself visible again
            // inside a hidden group. That is why element still descends into invisible groups and
            // tests the flag only for shapes.
            if (inherit) st.visible = parent.visible;
            else if (v == "visible") st.visible = true;
            else if (v == "hidden" || v == "collapse") st.visible = false;
        } else if (k == "display") {
            // Kept outside Style because display is not inherited: the caller drops the element
            // with its whole subtree, so no child gets to override it.
            hidden = v == "none";
        } else if (k == "font-size") {
            if (inherit) st.font_size = parent.font_size;
            else if (v.ends_with('%')) {
                // A percentage is taken of the parent's font size, not of the viewport as length()
                // would do: "150%" under 16 gives 24. Likewise the em below is the parent's, so
                // "2em" under 16 gives 32.
                std::string_view pct = v.substr(0, v.size() - 1);
                if (auto l = number(pct); l && *l >= 0 && pct.empty()) st.font_size = parent.font_size * *l / 100;
            } else if (auto l = length(v, Axis::Diag, parent); l && *l >= 0) st.font_size = *l;
        }
    }

    // The element's style: presentation attributes, then the sheet's rules, then its `style`.
    void cascade(pugi::xml_node n, Style& st, const Style& parent, bool& hidden) const {
        // Expects `st` to hold the inherited values already. The three sources run from weakest to
        // strongest and each overwrites the one before, so their order is the priority: fill="red"
        // loses to a rule, and the rule loses to style="fill:blue".
        hidden = false;
        for (const pugi::xml_attribute a : n.attributes()) {
            const std::string_view k = a.name();
            if (k == "fill" || k == "stroke" || k == "stroke-width" || k == "color" || k == "visibility" ||
                k == "display" || k == "font-size")
                set(st, parent, k, trim(a.value()), hidden);
        }
        if (!sheet_.empty()) {
            sheet_.matching(n, decls_);
            for (const Decl* d : decls_) set(st, parent, d->name, d->value, hidden);
        }
        if (const pugi::xml_attribute a = n.attribute("style"))
            each_decl(a.value(), [&](std::string_view k, std::string_view v) { set(st, parent, k, v, hidden); });
    }

    // ---- Elements ----

    static bool passes_conditions(pugi::xml_node n) {
        // No extension is supported, so any list of required ones fails.
        const pugi::xml_attribute ext = n.attribute("requiredExtensions");
        return !ext;
    }

    // Adds one level for the children, so callers pass their own depth.
    void children(pugi::xml_node n, const Affine& m, const Style& st, Group& out, int depth) {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) element(c, m, st, out, depth + 1);
    }

    void element(pugi::xml_node n, const Affine& parent_m, const Style& parent, Group& out, int depth) {
        // Past either limit the element and its subtree are left out silently; what has been read
        // so far stays in the tree. The count goes up before the kind is known, so elements that
        // draw nothing use it up as well.
        if (depth > kMaxDepth || nodes_ >= kMaxNodes) return;
        ++nodes_;
        const std::string_view name = local_name(n.name());
        const bool container = name == "g" || name == "a" || name == "svg" || name == "switch" || name == "use";
        const bool shape = name == "path" || name == "rect" || name == "circle" || name == "ellipse" ||
                           name == "line" || name == "polyline" || name == "polygon";
        if (name == "text") {
            // Only a placeholder in document order; walk makes no path from it.
            out.children.push_back(Node{TextNode{}});
            return;
        }
        if (name == "image") {
            out.children.push_back(Node{ImageNode{}});
            return;
        }
        // A symbol or gradient met in the normal flow stops here. Symbols are drawn only through
        // use, gradients are looked up by id.
        if (!container && !shape) return;  // definitions, metadata and what is not drawn
        Style st = parent;
        bool hidden = false;
        cascade(n, st, parent, hidden);
        if (hidden) return;
        Affine m = parent_m;
        // The element's own transform goes on the right, so it acts before the ancestors' ones. An
        // unreadable list leaves the parent's mapping in place.
        if (const pugi::xml_attribute t = n.attribute("transform"))
            if (auto a = transform_list(t.value())) m = parent_m * *a;

        if (shape) {
            if (st.visible) path_node(n, name, m, st, out);
            return;
        }
        Group g;
        if (name == "g" || name == "a") {
            children(n, m, st, g, depth);
        } else if (name == "switch") {
            // Draws at most one child: the first of a kind known here whose conditions hold. The
            // search ends there even if that child turns out to draw nothing, for example because
            // it is hidden.
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !passes_conditions(c)) continue;
                const std::string_view cn = local_name(c.name());
                if (cn == "g" || cn == "a" || cn == "svg" || cn == "switch" || cn == "use" || cn == "path" ||
                    cn == "rect" || cn == "circle" || cn == "ellipse" || cn == "line" || cn == "polyline" ||
                    cn == "polygon" || cn == "text" || cn == "image") {
                    element(c, m, st, g, depth + 1);
                    break;
                }
            }
        } else if (name == "svg") {
            viewport(n, n, m, st, g, depth);
        } else if (name == "use") {
            use(n, m, st, g, depth);
        }
        // Groups that ended up without content are dropped, so the tree has no empty branches
        // below its root.
        if (!g.children.empty()) out.children.push_back(Node{std::move(g)});
    }

    // A nested svg, or a symbol or svg drawn by `use` (size_from: the use, whose width and height
    // win where given): its children in a viewport of their own. Content beyond the viewport is
    // not clipped.
    void viewport(pugi::xml_node n, pugi::xml_node size_from, const Affine& m, const Style& st, Group& out,
                  int depth) {
        const bool symbol = local_name(n.name()) == "symbol";
        auto len = [&](const char* k, Axis axis, double fallback) {
            // An attribute on the use hides the target's even if its value cannot be read; then
            // the outer viewport's size applies. For a nested svg both nodes are the same element.
            const pugi::xml_attribute a = size_from.attribute(k) ? size_from.attribute(k) : n.attribute(k);
            if (!a) return fallback;
            return length(a.value(), axis, st).value_or(fallback);
        };
        const Viewport outer = viewports_.back();
        // Measured against the outer viewport, as are width and height, since the new one is
        // pushed only further down.
        const double x = symbol ? 0 : length(n.attribute("x").value(), Axis::X, st).value_or(0);
        const double y = symbol ? 0 : length(n.attribute("y").value(), Axis::Y, st).value_or(0);
        const double w = len("width", Axis::X, outer.w), h = len("height", Axis::Y, outer.h);
        // Written as a negation so that a NaN is refused along with zero and negative sizes.
        if (!(w > 0 && h > 0)) return;
        Affine inner = m * Affine::translate(x, y);
        Viewport vp{w, h};
        if (const auto vb = view_box(n)) {
            if (!(vb->w > 0 && vb->h > 0)) return;
            inner = inner * fit(*vb, n.attribute("preserveAspectRatio").value(), w, h);
            vp = {vb->w, vb->h};
        }
        // Push and pop enclose the children alone, so that siblings read later measure their
        // percentages against the outer viewport again.
        viewports_.push_back(vp);
        children(n, inner, st, out, depth);
        viewports_.pop_back();
    }

    // Draws the referenced element as if it stood here: it inherits the style of the use, not that
    // of the place where it is defined. A target used five times is walked five times and counts
    // against the limits each time.
    void use(pugi::xml_node n, const Affine& m, const Style& st, Group& out, int depth) {
        const char* href = "";
        for (const pugi::xml_attribute a : n.attributes())
            if (local_name(a.name()) == "href") {
                href = a.value();
                break;
            }
        // Only this file's own elements: nothing is fetched.
        if (href[0] != '#') return;
        const auto it = ids_.find(std::string_view(href + 1));
        if (it == ids_.end()) return;
        const pugi::xml_node target = it->second;
        // A reference into its own expansion would never end.
        if (active_uses_.size() >= std::size_t(kMaxUseDepth)) return;
        // Catches a use that refers to itself or to one of its own ancestors.
        for (pugi::xml_node a = n; a; a = a.parent())
            if (a == target) return;
        // Catches loops through several elements. Say #a holds a use of #b and #b holds a use of
        // #a: drawing #a opens #b, that opens #a again, and the use of #b inside it finds #b still
        // active and stops.
        if (std::find(active_uses_.begin(), active_uses_.end(), target) != active_uses_.end()) return;
        // x and y act as a translation inside the use's own transform, which `m` already contains.
        const Affine at = m * Affine::translate(length(n.attribute("x").value(), Axis::X, st).value_or(0),
                                                length(n.attribute("y").value(), Axis::Y, st).value_or(0));
        active_uses_.push_back(target);
        const std::string_view tn = local_name(target.name());
        // These two bypass element, which ignores symbols and would not see the size given on the
        // use. The style, transform, limit and node count that element would handle are therefore
        // repeated in this branch.
        if (tn == "symbol" || tn == "svg") {
            Style ts = st;
            bool hidden = false;
            cascade(target, ts, st, hidden);
            Affine tm = at;
            if (const pugi::xml_attribute t = target.attribute("transform"))
                if (auto a = transform_list(t.value())) tm = at * *a;
            if (!hidden && depth + 1 <= kMaxDepth && nodes_ < kMaxNodes) {
                ++nodes_;
                // The use's own size applies only when set; a symbol without one fills 100%.
                viewport(target, n, tm, ts, out, depth + 1);
            }
        } else {
            element(target, at, st, out, depth + 1);
        }
        // Must pair with the push above; no return may come between the two, or the target would
        // stay blocked for later uses.
        active_uses_.pop_back();
    }

    // ---- Shapes ----

    double attr_len(pugi::xml_node n, const char* k, Axis axis, const Style& st, double fallback = 0) const {
        const pugi::xml_attribute a = n.attribute(k);
        return a ? length(a.value(), axis, st).value_or(fallback) : fallback;
    }

    static void arc(BezPath& o, Point p0, double rx, double ry, double phi_deg, bool large, bool sweep, Point p1);
    bool path_data(std::string_view d, BezPath& o);

    // Appends the shape's outline to `o` in its own coordinates, without the transform. False
    // means nothing to draw, and path_node then adds no node.
    bool outline(pugi::xml_node n, std::string_view name, const Style& st, BezPath& o) {
        if (name == "path") return path_data(n.attribute("d").value(), o);
        if (name == "rect") {
            const double x = attr_len(n, "x", Axis::X, st), y = attr_len(n, "y", Axis::Y, st);
            const double w = attr_len(n, "width", Axis::X, st), h = attr_len(n, "height", Axis::Y, st);
            if (!(w > 0 && h > 0)) return false;
            // Corner radii: one missing takes the other's value; both at most half the side.
            auto radius = [&](const char* k, Axis axis) -> std::optional<double> {
                const pugi::xml_attribute a = n.attribute(k);
                if (!a) return std::nullopt;
                const auto l = length(a.value(), axis, st);
                return l && *l >= 0 ? l : std::nullopt;
            };
            std::optional<double> rx = radius("rx", Axis::X), ry = radius("ry", Axis::Y);
            // The missing radius is copied before either is limited. With rx 20 and no ry on a 100
            // × 20 rectangle both start at 20; then rx stays at 20, within 50, and ry is cut to
            // 10. A zero radius on either axis gives square corners.
            if (!rx) rx = ry;
            if (!ry) ry = rx;
            const double rxv = std::min(rx.value_or(0), w / 2), ryv = std::min(ry.value_or(0), h / 2);
            if (!(rxv > 0 && ryv > 0)) {
                o.append(geom::rect_path({x, y, x + w, y + h}));
                return true;
            }
            // Goes round from the end of the top left corner: top, right, bottom, left. Each
            // corner is a quarter ellipse with the sweep flag set, and the last one ends where the
            // outline began.
            o.move_to({x + rxv, y});
            o.line_to({x + w - rxv, y});
            arc(o, {x + w - rxv, y}, rxv, ryv, 0, false, true, {x + w, y + ryv});
            o.line_to({x + w, y + h - ryv});
            arc(o, {x + w, y + h - ryv}, rxv, ryv, 0, false, true, {x + w - rxv, y + h});
            o.line_to({x + rxv, y + h});
            arc(o, {x + rxv, y + h}, rxv, ryv, 0, false, true, {x, y + h - ryv});
            o.line_to({x, y + ryv});
            arc(o, {x, y + ryv}, rxv, ryv, 0, false, true, {x + rxv, y});
            o.close_path();
            return true;
        }
        if (name == "circle" || name == "ellipse") {
            double rx = 0, ry = 0;
            if (name == "circle") {
                rx = ry = attr_len(n, "r", Axis::Diag, st);
            } else {
                // A missing radius takes the other's value.
                const bool has_x = n.attribute("rx"), has_y = n.attribute("ry");
                rx = attr_len(n, "rx", Axis::X, st);
                ry = attr_len(n, "ry", Axis::Y, st);
                // Depends on the attribute being present, not on its value, so an explicit rx="0"
                // stays zero and the ellipse is not drawn.
                if (!has_x) rx = ry;
                if (!has_y) ry = rx;
            }
            if (!(rx > 0 && ry > 0)) return false;
            const double cx = attr_len(n, "cx", Axis::X, st), cy = attr_len(n, "cy", Axis::Y, st);
            // Handle length for a quarter circle of radius 1, 4/3 · tan(π/8). arc computes the
            // same factor for a step of a quarter turn.
            constexpr double k = 0.5522847498307936;
            o.move_to({cx + rx, cy});
            o.curve_to({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
            o.curve_to({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
            o.curve_to({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
            o.curve_to({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
            o.close_path();
            return true;
        }
        if (name == "line") {
            o.move_to({attr_len(n, "x1", Axis::X, st), attr_len(n, "y1", Axis::Y, st)});
            o.line_to({attr_len(n, "x2", Axis::X, st), attr_len(n, "y2", Axis::Y, st)});
            return true;
        }
        if (name == "polyline" || name == "polygon") {
            std::string_view pts = n.attribute("points").value();
            // Paid before parsing, by the length of the text, so an oversized list costs no work.
            if (!spend(pts.size())) return false;
            bool first = true;
            while (true) {
                const auto x = number(pts);
                // The list ends at the first thing that is not a number. A last x without its y is
                // dropped and the points before it are kept.
                if (!x) break;
                const auto y = number(pts);
                if (!y) break;
                if (first) o.move_to({*x, *y});
                else o.line_to({*x, *y});
                first = false;
            }
            if (name == "polygon" && !first) o.close_path();
            return !first;
        }
        return false;
    }

    bool spend(std::size_t bytes) {
        // Compared by subtraction because adding first could overflow. geometry_ never exceeds the
        // budget, so the difference cannot wrap. A refused request leaves the total as it was, and
        // a smaller shape later may still fit.
        if (bytes > geometry_budget_ - geometry_) return false;
        geometry_ += bytes;
        return true;
    }

    // ---- Paint servers ----

    Rgb stop_color(pugi::xml_node stop) const {
        // Declarations are gathered in the same order as in cascade, and stop-color is interpreted
        // only at the end. It may say currentColor while the `color` it refers to is declared
        // after it.
        Rgb c, current;
        std::string_view value;
        auto take = [&](std::string_view k, std::string_view v) {
            if (k == "stop-color") value = v;
            else if (k == "color")
                if (auto x = color(v)) current = *x;
        };
        for (const char* k : {"stop-color", "color"})
            if (const pugi::xml_attribute a = stop.attribute(k)) take(k, trim(a.value()));
        if (!sheet_.empty()) {
            sheet_.matching(stop, decls_);
            for (const Decl* d : decls_) take(d->name, d->value);
        }
        if (const pugi::xml_attribute a = stop.attribute("style")) {
            // Values point into the attribute, which outlives this call.
            each_decl(a.value(), take);
        }
        if (trim(value) == "currentColor") return current;
        if (auto x = color(value)) c = *x;
        return c;
    }

    static const char* href_of(pugi::xml_node n) {
        for (const pugi::xml_attribute a : n.attributes())
            if (local_name(a.name()) == "href") return a.value();
        return "";
    }

    // The paint of a referenced server; none when the reference names no paint server.
    std::optional<Paint> server(std::string_view id) const {
        auto it = ids_.find(id);
        if (it == ids_.end()) return std::nullopt;
        pugi::xml_node g = it->second;
        const std::string_view name = local_name(g.name());
        Paint p;
        if (name == "pattern") {
            // Only the kind is recorded. A pattern has no single colour, and flat later paints it
            // grey.
            p.kind = Paint::Kind::Pattern;
            return p;
        }
        if (name != "linearGradient" && name != "radialGradient") return std::nullopt;
        p.kind = name == "linearGradient" ? Paint::Kind::LinearGradient : Paint::Kind::RadialGradient;
        // Stops come from the first gradient along the href chain that has any.
        for (int hops = 0; g && hops < 17; ++hops) {
            for (pugi::xml_node s = g.first_child(); s; s = s.next_sibling())
                if (s.type() == pugi::node_element && local_name(s.name()) == "stop") p.stops.push_back(stop_color(s));
            if (!p.stops.empty()) break;
            const char* href = href_of(g);
            if (href[0] != '#') break;
            auto next = ids_.find(std::string_view(href + 1));
            if (next == ids_.end()) break;
            const std::string_view nn = local_name(next->second.name());
            if (nn != "linearGradient" && nn != "radialGradient") break;
            g = next->second;
        }
        // A gradient without stops still counts as found, so resolve returns it and does not turn
        // to the fallback colour.
        return p;
    }

    // Settles a recipe for one shape, with currentColor taken from that shape's style. nullopt
    // means the fill or stroke is absent, as opposed to painted in some default.
    std::optional<Paint> resolve(const PaintRecipe& s, const Style& st) const {
        auto plain = [](Rgb c) {
            Paint p;
            p.kind = Paint::Kind::Color;
            p.color = c;
            return p;
        };
        switch (s.kind) {
            case PaintRecipe::Kind::None: return std::nullopt;
            case PaintRecipe::Kind::Color: return plain(s.color);
            case PaintRecipe::Kind::Current: return plain(st.color);
            case PaintRecipe::Kind::Url:
                if (auto p = server(s.url)) return p;
                if (s.fallback == PaintRecipe::Kind::Color) return plain(s.fallback_color);
                if (s.fallback == PaintRecipe::Kind::Current) return plain(st.color);
                return std::nullopt;
        }
        return std::nullopt;
    }

    void path_node(pugi::xml_node n, std::string_view name, const Affine& m, const Style& st, Group& out) {
        BezPath o;
        // The outline comes first, so shapes that draw nothing skip the paint lookups.
        if (!outline(n, name, st, o)) return;
        PathNode p;
        // Transform and points are narrowed to 32 bits separately. convert multiplies them in that
        // precision, so the node holds untransformed points.
        p.transform = {numeric::to_f32(m.a), numeric::to_f32(m.b), numeric::to_f32(m.c),
                       numeric::to_f32(m.d), numeric::to_f32(m.e), numeric::to_f32(m.f)};
        p.fill = resolve(st.fill, st);
        // A stroke of no width paints nothing.
        if (st.stroke_width > 0)
            if (auto sp = resolve(st.stroke, st)) p.stroke = Stroke{std::move(*sp), numeric::to_f32(st.stroke_width)};
        auto pt = [](Point q) { return Pt{numeric::to_f32(q.x), numeric::to_f32(q.y)}; };
        p.segments.reserve(o.size());
        for (const geom::PathEl& e : o.elements()) {
            Segment s;
            switch (e.kind) {
                case geom::ElKind::MoveTo: s = {Segment::Kind::Move, {pt(e.p[0]), {}, {}}}; break;
                case geom::ElKind::LineTo: s = {Segment::Kind::Line, {pt(e.p[0]), {}, {}}}; break;
                // Order matters to convert: the control point comes first, the end point last.
                case geom::ElKind::QuadTo: s = {Segment::Kind::Quad, {pt(e.p[0]), pt(e.p[1]), {}}}; break;
                case geom::ElKind::CurveTo: s = {Segment::Kind::Cubic, {pt(e.p[0]), pt(e.p[1]), pt(e.p[2])}}; break;
                case geom::ElKind::ClosePath: s = {Segment::Kind::Close, {}}; break;
            }
            p.segments.push_back(s);
        }
        out.children.push_back(Node{std::move(p)});
    }

    std::map<std::string, pugi::xml_node, std::less<>> ids_;
    StyleSheet sheet_;
    // Scratch list that cascade and stop_color refill per element, kept to reuse its memory; it is
    // mutable because both are const. Its contents hold only until the next lookup, so a loop over
    // it must not start another one.
    mutable std::vector<const Decl*> decls_;
    std::vector<Viewport> viewports_;
    // Targets being expanded right now, outermost first; the size is the current nesting of use.
    std::vector<pugi::xml_node> active_uses_;
    std::size_t nodes_ = 0;
    std::size_t geometry_ = 0;
    std::size_t geometry_budget_;
};

// The endpoint arc as cubics (at most a quarter turn each).
void Reader::arc(BezPath& o, Point p0, double rx, double ry, double phi_deg, bool large, bool sweep, Point p1) {
    // An arc that ends where it starts has no defined centre and adds nothing.
    if (p0 == p1) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        o.line_to(p1);
        return;
    }
    const double phi = phi_deg * std::numbers::pi / 180, cs = std::cos(phi), sn = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin. The
    // centre is found in this frame and turned back afterwards.
    const double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
    const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Coordinates so far apart that the arithmetic overflows leave no arc to draw.
    if (!std::isfinite(lambda)) {
        o.line_to(p1);
        return;
    }
    // Above 1 the radii are too short to span the chord, and both grow by the same factor until
    // they just reach. From (0, 0) to (10, 0) with radius 2, lambda is 25 / 4 = 6.25, so the radii
    // grow by 2.5 to 5, half the chord.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After such growth the numerator is zero apart from rounding; the max keeps a tiny negative
    // value out of the square root.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two centres fit the end points; the flags pick one. From (10, 0) to (0, 10) with radius 10,
    // sweep set and large not, coef stays 1 and the centre is (0, 0). With both flags clear it
    // becomes -1 and the centre is (10, 10).
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    const double cx = cs * cxp - sn * cyp + (p0.x + p1.x) / 2, cy = sn * cxp + cs * cyp + (p0.y + p1.y) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double t1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    // atan2 gives the turn between -π and π, while the sweep flag fixes its direction, so a wrong
    // sign is corrected by a full turn. A result of -π/2 with sweep set becomes 3π/2, the long way
    // round.
    double dt = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
    if (sweep && dt < 0) dt += 2 * std::numbers::pi;
    if (!std::isfinite(dt) || !std::isfinite(cx) || !std::isfinite(cy)) {
        o.line_to(p1);
        return;
    }
    // Rounds up to quarter turns: 3π/2 takes three pieces. The small subtraction keeps an exact
    // quarter from becoming two pieces through rounding, and the minimum of 1 keeps the division
    // below valid for tiny arcs.
    const int n = std::max(1, numeric::saturating_cast<int>(std::ceil(std::abs(dt) / (std::numbers::pi / 2) - 1e-9)));
    const double step = dt / n, k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double t) {
        return Point{cx + rx * std::cos(t) * cs - ry * std::sin(t) * sn, cy + rx * std::cos(t) * sn + ry * std::sin(t) * cs};
    };
    auto deriv = [&](double t) {
        return Point{-rx * std::sin(t) * cs - ry * std::cos(t) * sn, -rx * std::sin(t) * sn + ry * std::cos(t) * cs};
    };
    double t = t1;
    for (int i = 0; i < n; ++i) {
        const double t2 = t + step;
        // The last piece ends on p1 itself, not on a computed point, so rounding cannot open a gap
        // before the next segment.
        const Point a = at(t), b = i + 1 == n ? p1 : at(t2), da = deriv(t), db = deriv(t2);
        o.curve_to({a.x + k * da.x, a.y + k * da.y}, {b.x - k * db.x, b.y - k * db.y}, b);
        t = t2;
    }
}

// Appends the path's segments, turning shorthand and relative commands into absolute ones. `cmd`
// survives from one round to the next, so "L 1 1 2 2" draws two lines from one letter. True means
// at least one segment was read, even if an error ended the data early.
bool Reader::path_data(std::string_view d, BezPath& o) {
    if (!spend(d.size())) return false;
    Point cur, start, last_ctrl;
    char prev = 0;
    char cmd = 0;
    while (true) {
        while (!d.empty() && is_sep(d.front())) d.remove_prefix(1);
        if (d.empty()) break;
        if (std::isalpha(static_cast<unsigned char>(d.front()))) {
            cmd = d.front();
            d.remove_prefix(1);
        } else if (cmd == 0) {
            // A number with no command in force, either at the very start or after a close.
            break;
        }
        const bool rel = std::islower(static_cast<unsigned char>(cmd));
        const char up = char(std::toupper(static_cast<unsigned char>(cmd)));
        // Path data starts with a move-to; anything else is an error before any segment.
        if (o.empty() && up != 'M') break;
        auto pt = [&](Point& p) {
            const auto x = number(d);
            if (!x) return false;
            const auto y = number(d);
            if (!y) return false;
            // `cur` changes only once a command is complete, so all pairs of one relative curve
            // are measured from the point where that curve starts.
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
                // "M 10 10 20 20" moves to the first pair and draws a line to the second. `prev`
                // still records 'M' for the first round, as it is taken from `up`.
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
                    // Only a preceding curve of the same family leaves a control point to mirror,
                    // since last_ctrl is shared with the quadratics. With the current point at
                    // (10, 10) and the last control at (8, 6) the new one is (12, 14); otherwise
                    // it falls on the current point.
                    const bool smooth = prev == 'C' || prev == 'S';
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
                    const bool smooth = prev == 'Q' || prev == 'T';
                    q = smooth ? Point{2 * cur.x - last_ctrl.x, 2 * cur.y - last_ctrl.y} : cur;
                }
                if (!(ok = pt(p))) break;
                o.quad_to(q, p);
                // For T this stores the mirrored point, so a run of T commands keeps mirroring the
                // one before.
                last_ctrl = q;
                cur = p;
                break;
            }
            case 'A': {
                // The parts are read in the order they are written, before any is tested. A
                // failure ends the data, so what was consumed past it does not matter.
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
        // Set only after a complete command; the smooth curves above rely on it to know what
        // last_ctrl belongs to.
        prev = up;
    }
    return !o.empty();
}

}  // namespace

// The tree holds copies only and no handle into the XML, so the document and the expanded text may
// go when this returns.
std::optional<Group> read(std::span<const std::uint8_t> bytes) {
    std::string expanded;
    // False means the entities grew past their limit, and the drawing is refused as a whole rather
    // than read in part.
    if (!expand_entities(bytes, expanded)) return std::nullopt;
    pugi::xml_document doc;
    // pugixml reads no external entity and skips the document type declaration; the internal
    // entities were expanded above under their limit.
    const pugi::xml_parse_result r =
        expanded.empty() ? doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default)
                         : doc.load_buffer(expanded.data(), expanded.size(), pugi::parse_default);
    if (!r) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (local_name(root.name()) != "svg") return std::nullopt;
    // The geometry budget grows with the expanded text too, because coordinates supplied through
    // entities are not part of the file's own size. Without expansion that share is zero.
    return Reader(doc, bytes.size() + expanded.size()).root(root);
}

}  // namespace svg_io
