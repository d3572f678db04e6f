// The control strip: the "Object" tab's row of controls over the selection (opacity, blend,
// place and size, rotation, shadow, fill, stroke, ends, corners and live shapes), or over the
// page's tool defaults when nothing is selected, then the active tool's options.
#include "ui/canvas/object_panels.h"
#include "ui/canvas/object_edits.h"

#include "ui/menus/menus.h"
#include "tools/tools.h"
#include "ui/shell/color_button.h"
#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <imgui.h>

#include <array>
#include <cmath>
#include <string>

namespace ui {

namespace mem {
// The angle that "Rotate" turns the selection by, degrees.
inline constexpr Slot<double> kRotateAngle{180};
}  // namespace mem

namespace {

// The position in each of these lists is the code that is read from and written to the page, so
// reordering a list would change what the codes mean.
constexpr std::array<const char*, 6> kBlendNames{"Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten"};
constexpr std::array<const char*, 4> kFillNames{"None", "Solid", "Linear", "Radial"};
constexpr std::array<const char*, 3> kCapNames{"Round", "Butt", "Square"};
constexpr std::array<const char*, 3> kJoinNames{"Round", "Miter", "Bevel"};
constexpr std::array<const char*, 5> kArrowNames{"None", "Arrow", "Circle", "Square", "Bar"};

template <std::size_t N>
const char* name_of(const std::array<const char*, N>& names, std::uint8_t code) {
    // A code past the end shows the last name: 9 among the six blend modes reads "Lighten".
    return names[std::min<std::size_t>(code, N - 1)];
}

// A drop-down list of names; the entry clicked, if any.
template <std::size_t N>
std::optional<std::uint8_t> choice(const char* id, const std::array<const char*, N>& names, std::uint8_t shown,
                                   float width, const char* hover = nullptr) {
    // Stays empty unless an entry is clicked in this frame. Clicking the entry already shown also
    // counts as a pick, so a caller that must not rewrite an equal value has to compare for
    // itself.
    std::optional<std::uint8_t> picked;
    ImGui::SetNextItemWidth(width);
    const bool open = ImGui::BeginCombo(id, name_of(names, shown));
    // The hover text belongs to the item drawn last, so it must follow the combo directly, and it
    // is left out while the list is open.
    if (!open && hover) hover_text(hover);
    if (!open) return picked;
    for (std::size_t i = 0; i < N; ++i)
        if (ImGui::Selectable(names[i], i == shown)) picked = std::uint8_t(i);
    ImGui::EndCombo();
    return picked;
}

void label(WrapRow& row, const char* text, float control_width) {
    // Reserves room for the text and its control together, so that a wrap never parts them. The
    // caller draws the control next, at the width given here, without another row.item of its own.
    row.item(text_width(text) + spacing() + control_width);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
}

void separator(WrapRow& row) {
    row.item(kSeparatorWidth);
    vertical_separator();
}

constexpr float kField = 64;

// A number field that writes nothing for a typed "inf" or "nan".
bool number(const char* id, double& value, double min, double max, float speed, const char* format,
            float width = kField) {
    // The widget edits a copy, so the caller's value stays as it was when the field reports no
    // change or a number that is not finite.
    double v = value;
    if (!drag_value(id, v, {min, max, speed, format, width}) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool slider_int(const char* id, std::uint32_t& value, int min, int max) {
    // A stored count outside the range is only shown clamped: 20 in a range of 3 to 12 appears as
    // 12, and is not written until the slider is moved. The limits are converted to unsigned, so
    // min must not be negative.
    int v = int(std::clamp<std::uint32_t>(value, min, max));
    ImGui::SetNextItemWidth(90);
    if (!ImGui::SliderInt(id, &v, min, max) || std::uint32_t(v) == value) return false;
    value = std::uint32_t(v);
    return true;
}

bool slider(const char* id, double& value, double min, double max, const char* format = "%.2f") {
    // True only for a finite value that differs from the old one, so holding the slider still does
    // not make the callers write to the page again.
    double v = value;
    ImGui::SetNextItemWidth(90);
    if (!ImGui::SliderScalar(id, ImGuiDataType_Double, &v, &min, &max, format) || v == value || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

void opacity_and_blend(WrapRow& row, document::Document& page) {
    const document::Object* primary = primary_object(page);
    row.item(text_width("Opacity") + spacing() + kField);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Opacity");
    hover_text("Selection opacity (a group blends as one flattened sheet)");
    ImGui::SameLine();
    // The object keeps opacity as a fraction while the field works in percent: 0.35 shows as 35
    // and is divided by 100 on the way back. The primary object supplies what is shown, but the
    // edit goes to the whole selection.
    double opacity = primary ? primary->opacity() * 100.0 : 100.0;
    if (number("##sel_opacity", opacity, 0, 100, 1, "%.0f %%")) set_selection_opacity(page, float(opacity / 100.0));
    row.item(86);
    if (auto b = choice("##sel_blend", kBlendNames, primary ? primary->blend() : 0, 86))
        set_selection_blend(page, *b);
}

void geometry(WrapRow& row, document::Document& page, Memory& memory) {
    const std::optional<geom::Rect> box = tools::selection_bbox(page);
    // Without a bounding box there is nothing to place, size or rotate, so the group disappears
    // together with its closing separator.
    if (!box) return;
    double x = box->x0, y = box->y0, w = box->width(), h = box->height();
    label(row, "X", kField);
    bool moved = number("##sel_x", x, -1e9, 1e9, 1, "%.1f");
    label(row, "Y", kField);
    moved |= number("##sel_y", y, -1e9, 1e9, 1, "%.1f");
    // Both coordinates go in one call, the untouched one with the value just read from the box, so
    // editing X leaves Y where it was. Width and height below work the same way.
    if (moved) tools::place_selection(page, x, y);
    label(row, "W", kField);
    // The lower limit of 0.5 keeps the fields from asking for a zero or negative size.
    bool sized = number("##sel_w", w, 0.5, 10000, 1, "%.1f");
    label(row, "H", kField);
    sized |= number("##sel_h", h, 0.5, 10000, 1, "%.1f");
    if (sized) tools::size_selection(page, w, h);
    // The angle is kept between frames in memory, not in the page: the field only prepares it and
    // the button applies it. It survives the click, so pressing "Rotate" twice at 30 degrees turns
    // the selection by 60 in total.
    double angle = memory.get(mem::kRotateAngle, 0.0);
    label(row, "Angle", kField);
    if (number("##sel_angle", angle, -360, 360, 1, "%.1f\xC2\xB0")) memory.set(mem::kRotateAngle, angle);
    row.item(button_width("Rotate"));
    ImGui::BeginDisabled(!rotate_enabled(angle));
    if (ImGui::Button("Rotate")) tools::rotate_selection(page, angle);
    ImGui::EndDisabled();
    // A disabled item normally reports no hover; the flag lets the tooltip appear even while the
    // angle leaves the button greyed out.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        // Built once, at the first hover. The literal is split before the D because D is a
        // hexadecimal digit and would otherwise be read as part of the escape in front of it.
        static const std::string hover = sc("Rotate by the angle (about the selection centre); \xE2\x87\xA7\xE2\x8C\x98" "D repeats");
        ImGui::SetTooltip("%s", hover.c_str());
    }
    separator(row);
}

void shadow(WrapRow& row, document::Document& page) {
    const document::Object* primary = primary_object(page);
    // Taken before the checkbox acts, so the detail fields follow its change one frame later.
    const std::optional<document::Shadow> shown = primary ? shadow_of(*primary) : std::nullopt;
    bool on = shown.has_value();
    row.item(ImGui::GetFrameHeight() + spacing() + text_width("Shadow"));
    if (ImGui::Checkbox("Shadow", &on)) set_selection_shadow(page, on);
    hover_text("Drop shadow behind the object");
    if (shown) {
        document::Shadow s = *shown;
        bool changed = false;
        row.item(kField);
        // The |= matters: every field must be drawn in each frame, and a short-circuiting || would
        // skip those after the first one that changed.
        changed |= number("##shadow_dx", s.dx, -50, 50, 0.5, "x %.1f");
        row.item(kField);
        changed |= number("##shadow_dy", s.dy, -50, 50, 0.5, "y %.1f");
        row.item(kField + 10);
        changed |= number("##shadow_blur", s.blur, 0, 40, 0.5, "blur %.1f", kField + 10);
        row.item(ImGui::GetFrameHeight());
        changed |= color_button("shadow_color", s.color);
        // The fields edit a copy, which is handed over as a complete shadow once, after all of
        // them have run.
        if (changed) spread_shadow(page, s);
    }
    separator(row);
}

void fill(WrapRow& row, document::Document& page, bool has_selection) {
    std::optional<document::FillStyle> shown = page.current_fill;
    // The outer optional says whether the selection has a fill to show, the inner one whether that
    // fill is "None". Both empty cases end up as no fill here.
    if (has_selection) shown = page.representative_fill().value_or(std::nullopt);
    const std::uint8_t kind = fill_kind(shown);
    label(row, "Fill", 72);
    // Picking the current kind again is ignored, so choosing "Linear" on a linear gradient does
    // not rebuild it and lose its settings.
    if (auto picked = choice("##fill_kind", kFillNames, kind, 72); picked && *picked != kind)
        write_fill(page, has_selection, fill_of_kind(shown, *picked));
    // The kind was read before the list was drawn and shown is a copy, so in the frame of a pick
    // these buttons still match the old fill. The new kind's controls come with the next frame.
    if (kind == kFillSolid) {
        color::Hsva c = std::get<document::FillStyle::Solid>(shown->kind).color;
        row.item(ImGui::GetFrameHeight());
        if (color_button("fill_solid", c)) write_fill(page, has_selection, document::FillStyle::solid(c));
    } else if (kind != kFillNone) {
        const document::StopList stops = shown->gradient_stops();
        // Only the first and last stops are offered for editing, so the list must hold at least
        // one. With a single stop both buttons start from the same colour.
        color::Hsva a = stops[0].color, b = stops[stops.size() - 1].color;
        row.item(ImGui::GetFrameHeight() * 2 + spacing());
        bool changed = color_button("fill_a", a);
        ImGui::SameLine();
        changed |= color_button("fill_b", b);
        // The existing fill goes along with the two colours, so that the new one is derived from
        // it rather than built from the colours alone.
        if (changed) write_fill(page, has_selection, with_gradient_colors(*shown, a, b));
    }
    separator(row);
}

void stroke(WrapRow& row, document::Document& page, bool has_selection) {
    row.item(text_width("Stroke") + spacing() + toggle_width("None"));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Stroke");
    ImGui::SameLine();
    // The state before the click is also the value to set: if a stroke is shown, pressing "None"
    // passes true and removes it; if none is shown, it passes false.
    const bool on = stroke_shown_on(page, has_selection);
    if (toggle_button("None", !on, LabelLook::Plain, "No stroke")) set_stroke_none(page, has_selection, on);
    // Asked again instead of reusing on, because the toggle may just have changed the answer; the
    // controls below then appear or vanish in the same frame.
    if (!stroke_shown_on(page, has_selection)) return;
    const document::VectorPath* path = has_selection ? page.representative_path() : nullptr;
    // path is null for the defaults, and also for a selection without a representative path. The
    // page's default colour is then shown, or a dark grey if there is none, though an edit still
    // goes to the selection when there is one.
    color::Hsva colour = path ? path->stroke : page.current_stroke.value_or(document::paint_srgb(30, 30, 30));
    row.item(ImGui::GetFrameHeight());
    if (color_button("stroke_color", colour)) {
        if (has_selection) page.set_selection_stroke_color(colour);
        else page.current_stroke = colour;
    }
    double width = path ? path->stroke_width : page.current_stroke_width;
    row.item(kField);
    if (number("##stroke_width", width, 0.25, 40, 0.1, "%.2f pt")) {
        if (has_selection) page.set_selection_stroke_width(width);
        else page.current_stroke_width = width;
    }
    // Caps, joins and arrowheads are read from an actual path and have no page default in this
    // strip, so they need both a selection and a path.
    if (!has_selection || !path) return;
    struct End {
        const char* id;
        PathEnd field;
        const char* hover;
    };
    row.item(70);
    if (auto v = choice("##stroke_cap", kCapNames, path->cap, 70, "Stroke line cap"))
        set_selected_path_end(page, PathEnd::Cap, *v);
    row.item(70);
    if (auto v = choice("##stroke_join", kJoinNames, path->join, 70, "Stroke corner join"))
        set_selected_path_end(page, PathEnd::Join, *v);
    // Both arrowheads share the same code; the field picks which end is read and written, and the
    // separate ids keep ImGui from treating the two lists as one.
    for (const End& e : {End{"##arrow_start", PathEnd::ArrowStart, "Arrowhead at the path start"},
                         End{"##arrow_end", PathEnd::ArrowEnd, "Arrowhead at the path end"}}) {
        row.item(70);
        const std::uint8_t shown = e.field == PathEnd::ArrowStart ? path->arrow_start : path->arrow_end;
        if (auto v = choice(e.id, kArrowNames, shown, 70, e.hover)) set_selected_path_end(page, e.field, *v);
    }
}

// Items 7 and 8: the corner of a rectangle, the parameters of a live shape. True when either
// was shown (the Shapes tool's own options then stay away).
bool shape_controls(WrapRow& row, document::Document& page) {
    bool shown = false;
    if (std::optional<double> radius = page.selection_rect_radius()) {
        shown = true;
        separator(row);
        label(row, "Corner", kField);
        double r = *radius;
        if (number("##rect_corner", r, 0, 99, 0.5, "%.1f pt")) page.set_selection_corner_radius(r);
        hover_text("Corner radius (0 = sharp)");
    }
    if (std::optional<document::LiveShape> s = page.selection_shape()) {
        shown = true;
        separator(row);
        using K = document::LiveShapeKind;
        // A live rectangle has no count, so it goes straight to the corner slider. The same count
        // is called "Sides" for a polygon and "Points" for a star.
        if (s->kind != K::Rect) {
            label(row, s->kind == K::Polygon ? "Sides" : "Points", 90);
            std::uint32_t count = s->count;
            // Each edit carries a single parameter, so changing the count of several selected
            // shapes does not also send them the ratio or corner of the one displayed.
            if (slider_int("##shape_count", count, 3, 12)) page.apply_to_selected_paths(document::shape_edit::Count{count});
        }
        if (s->kind == K::Star) {
            label(row, "Inner", 90);
            double ratio = s->ratio;
            if (slider("##shape_ratio", ratio, 0.05, 0.95)) page.apply_to_selected_paths(document::shape_edit::Ratio{ratio});
        }
        label(row, "Corner", 90);
        double corner = s->corner;
        if (slider("##shape_corner", corner, 0, 99, "%.1f")) page.apply_to_selected_paths(document::shape_edit::Corner{corner});
        hover_text("0 = sharp");
    }
    return shown;
}

void wrap_and_borders(WrapRow& row, document::Document& page, Memory& memory) {
    const bool wrap = strip_offers_wrap(page);
    if (wrap) {
        separator(row);
        // The strip only flips a remembered flag here and draws none of the wrap settings itself.
        // Until the flag is first set, the starting value applies.
        const bool open = memory.get(mem::kWrapOpen, kWrapOpenAtStart);
        row.item(toggle_width("Wrap"));
        if (toggle_button("Wrap", open, LabelLook::Plain,
                          "Wrap settings \xE2\x80\x94 how body text flows around the selection"))
            memory.set(mem::kWrapOpen, !open);
    }
    if (strip_offers_borders(page)) {
        // The two buttons share one separator: "Wrap" has drawn it if offered, otherwise "Borders"
        // must.
        if (!wrap) separator(row);
        const bool open = memory.get(mem::kBordersOpen, kBordersOpenAtStart);
        row.item(toggle_width("Borders"));
        if (toggle_button("Borders", open, LabelLook::Plain,
                          "Borders \xE2\x80\x94 table lines, text-block and image borders (with rounded corners)"))
            memory.set(mem::kBordersOpen, !open);
    }
}

void tool_options(WrapRow& row, Pass& pass, bool shape_shown) {
    using tools::Tool;
    // These widgets write straight into the tool state held by the pass, not into the page, so
    // they set up what is drawn next and leave existing objects alone.
    switch (pass.tool) {
        case Tool::Pen:
        case Tool::LinePen:
            separator(row);
            row.item(ImGui::GetFrameHeight() + spacing() + text_width("Close path"));
            ImGui::Checkbox("Close path", &pass.pen.close_path);
            hover_text("Connect last point to the first when you finish (Esc / Enter / double-click)");
            break;
        case Tool::Shapes: {
            // A selected rectangle or live shape already has its controls in the strip; leaving
            // here avoids a second, similar set that would affect only new shapes.
            if (shape_shown) break;
            tools::ShapeState& s = pass.shape;
            separator(row);
            static constexpr std::array<const char*, 3> kKinds{"Rectangle", "Polygon", "Star"};
            const char* kind = name_of(kKinds, s.kind);
            row.item(text_width(kind));
            bold_text(kind);
            // Kind 2 is the star, 1 the polygon and 0 the rectangle, which has only the corner
            // slider. Points and sides are separate fields, so a star set to 5 and a polygon set
            // to 8 each keep their number when the kind changes.
            if (s.kind == 2) {
                label(row, "Points", 90);
                slider_int("##tool_points", s.points, 3, 12);
                label(row, "Inner", 90);
                slider("##tool_ratio", s.ratio, 0.05, 0.95);
            } else if (s.kind == 1) {
                label(row, "Sides", 90);
                slider_int("##tool_sides", s.sides, 3, 12);
            }
            label(row, "Corner radius", 90);
            slider("##tool_corner", s.corner, 0, 99, "%.1f");
            hover_text("0 = sharp corners");
            break;
        }
        case Tool::Brush: {
            separator(row);
            label(row, "Fidelity", kField);
            number("##brush_fidelity", pass.brush.tolerance, 0, 20, 0.1, "%.1f");
            // The checkbox needs a bool to point at, so the stored number is converted for display
            // and written back only on a click.
            bool closed = pass.brush.closed != 0;
            row.item(ImGui::GetFrameHeight() + spacing() + text_width("Close"));
            if (ImGui::Checkbox("Close", &closed)) pass.brush.closed = closed;
            hover_text("Connect end to start as a smooth loop");
            break;
        }
        default: break;
    }
}

}  // namespace

void control_strip(Pass& pass) {
    // Makes a click without movement open a drag field for typing. This is a setting of the whole
    // ImGui context, so it has to be in place before the fields below and also holds for drag
    // fields elsewhere.
    ImGui::GetIO().ConfigDragClickToInputText = true;
    document::Document& page = pass.page();
    // Read once and passed down, so that all the groups in this frame agree on whether they edit
    // the selection or the defaults.
    const bool has_selection = !page.selection.empty();
    WrapRow row;
    const char* heading = has_selection ? "Selection" : "Defaults";
    row.item(text_width(heading));
    bold_text(heading);
    separator(row);
    if (has_selection) {
        opacity_and_blend(row, page);
        separator(row);
        geometry(row, page, pass.memory);
        shadow(row, page);
    }
    fill(row, page, has_selection);
    stroke(row, page, has_selection);
    // Without a selection shape_controls is not called at all and the result is false, which lets
    // the Shapes tool show its own options.
    const bool shape_shown = has_selection && shape_controls(row, page);
    wrap_and_borders(row, page, pass.memory);
    tool_options(row, pass, shape_shown);
}

}  // namespace ui
