/*
 * Draws the tool palette: a column of square buttons that change the current tool, two of them
 * standing for a group with a flyout of members. `tool_palette_body` runs the buttons from top to
 * bottom and writes a picked tool straight into its argument. `group_button` does what the two
 * groups share: it reads from ImGui's storage whether the flyout is open, lets `group_press` and
 * the flyout change that, and stores it again. Press start times live in the program's own memory
 * instead. Looks and tooltips go by ImGui's last item, so they are handled right after their
 * button.
 */
#include "ui/canvas/tool_palette.h"

#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

namespace ui {

namespace mem {
// When the pointer went down on a group button, by the button's identifier (input clock).
inline constexpr Slot<std::map<std::uint32_t, double>> kFlyoutPress{61};
}  // namespace mem

namespace {

using tools::Tool;

// The insets go with the button sizes so that an icon keeps its size in the flyout: 40 - 2 * 11
// and 34 - 2 * 8 both leave 18, and for the shapes 40 - 2 * 12 and 34 - 2 * 9 both leave 16.
constexpr float kButton = 40;
constexpr float kMemberButton = 34;
constexpr float kButtonRounding = 5;
constexpr float kMemberRounding = 4;
constexpr float kIconInset = 11;
constexpr float kShapeIconInset = 12;
constexpr float kMemberInset = 8;
constexpr float kShapeMemberInset = 9;
constexpr float kCorner = 14;  // the square at the bottom-right corner that opens the flyout
constexpr float kFlyoutGap = 4;
constexpr float kPaletteTop = 6;
constexpr float kPaletteSpacing = 4;

constexpr ToolMember kPenGroup[] = {{Tool::Pen, "Pen \xE2\x80\x94 bezier (P)"},
                                    {Tool::LinePen, "Line pen \xE2\x80\x94 straight (L)"}};

struct ShapeMember {
    std::uint8_t member;
    const char* hover;
};
// Listed in the order the flyout shows. The numbers are what `paint_member_icon` takes; 0 to 2
// also go into the shape state's `kind`, while 3 stands for the separate Ellipse tool and is not
// stored there.
constexpr ShapeMember kShapeMembers[] = {{3, "Ellipse"},
                                         {0, "Rectangle (adjustable corner radius)"},
                                         {1, "Polygon"},
                                         {2, "Star"}};

ImU32 fill_of(IconLook look) {
    switch (look.fill) {
        case IconFill::Selection: return ImGui::GetColorU32(ImGuiCol_Header);
        case IconFill::Hover: return ImGui::GetColorU32(ImGuiCol_ButtonHovered);
        case IconFill::None: return 0;
    }
    return 0;
}

ImU32 glyph_of(IconLook look) { return look.white_glyph ? IM_COL32_WHITE : ImGui::GetColorU32(ImGuiCol_Text); }

// Draws a square button's background; its look.
IconLook button_face(bool selected, float rounding) {
    // Hover and the rectangle belong to the last submitted item, so this has to run straight after
    // its button.
    const IconLook look = icon_look(selected, ImGui::IsItemHovered());
    if (const ImU32 f = fill_of(look))
        ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), f, rounding);
    return look;
}

ImVec2 inset(ImVec2 p, float d) { return {p.x + d, p.y + d}; }

// The flyout's values in the toolkit's per-widget memory, under the button's identifier.
struct Flyout {
    // Keys of two booleans in ImGui's state storage: the flyout is open, and the present press has
    // become a long one.
    ImGuiID open, long_press;
    ImGuiID area;
};
Flyout flyout_ids(ImGuiID button) {
    // The button's identifier goes on the stack first so that two groups get different keys from
    // the same strings.
    ImGui::PushID(int(button));
    const Flyout f{ImGui::GetID("open"), ImGui::GetID("long"), 0};
    ImGui::PopID();
    return {f.open, f.long_press, ImHashStr("area", 0, f.open)};
}

// The long press, the corner square and the secondary click; the plain click's result. The
// button is the last item.
struct Press {
    bool plain_click = false;
};
Press group_press(ImGuiID id, const Flyout& ids, bool pressed, bool& open, double now) {
    ImGuiStorage* st = ImGui::GetStateStorage();
    Memory& m = memory(ImGui::GetCurrentContext());
    // Creates the map on first use, so the `find` below has something to return.
    if (!m.find(mem::kFlyoutPress)) m.set(mem::kFlyoutPress, {});
    std::map<std::uint32_t, double>& starts = *m.find(mem::kFlyoutPress);
    const bool held = ImGui::IsItemActive();
    if (held) {
        // `try_emplace` keeps the time of the first frame: a press begun at 10.0 still gives 10.0
        // when `now` is 10.3, so the difference grows until it passes `kLongPress`.
        const double start = starts.try_emplace(id, now).first->second;
        if (now - start > kLongPress) {
            st->SetBool(ids.long_press, true);
            open = true;
        }
    } else {
        // Without this the next press would go on from the old start and could count as long at
        // once.
        starts.erase(id);
    }
    if (pressed && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) open = true;
    Press out;
    // Read before the reset below: on the frame of the release the button is no longer held, and
    // this flag keeps the end of a long press from also counting as a plain click.
    const bool long_press = st->GetBool(ids.long_press, false);
    if (pressed && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        const ImVec2 b = ImGui::GetItemRectMax();
        const ImVec2 p = ImGui::GetIO().MousePos;
        // On a button from (0, 0) to (40, 40) the corner runs from 26 to 40 both ways. A click
        // there opens the flyout and leaves the tool alone.
        if (p.x >= b.x - kCorner && p.x <= b.x && p.y >= b.y - kCorner && p.y <= b.y) open = true;
        else if (!long_press) out.plain_click = true;
    }
    if (!held) st->SetBool(ids.long_press, false);
    return out;
}

// Whether a click this frame ends the flyout: a release whose press lay outside the button.
bool clicked_outside(ImVec2 bmin, ImVec2 bmax) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return false;
    // The place of the press, not of the release: letting go after a long press on the button,
    // wherever the pointer is by then, leaves the flyout open.
    const ImVec2 p = io.MouseClickedPos[ImGuiMouseButton_Left];
    return !(p.x >= bmin.x && p.x <= bmax.x && p.y >= bmin.y && p.y <= bmax.y);
}

// Opens the flyout's floating area right of the button, in front of everything.
bool begin_flyout(const Flyout& ids, ImVec2 bmin, ImVec2 bmax) {
    ImGui::SetNextWindowPos({bmax.x + kFlyoutGap, bmin.y});
    char name[32];
    std::snprintf(name, sizeof name, "##flyout%08X", ids.area);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    const bool shown = ImGui::Begin(name, nullptr,
                                    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav);
    // The background is drawn inside `Begin`, so the colour can go back at once and nothing drawn
    // later inherits it.
    ImGui::PopStyleColor();
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    return shown;
}

bool member_button(const char* id, bool selected, float icon_inset, const char* hover, auto&& paint) {
    const bool clicked = ImGui::InvisibleButton(id, {kMemberButton, kMemberButton});
    const IconLook look = button_face(selected, kMemberRounding);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    paint(inset(a, icon_inset), ImVec2{b.x - icon_inset, b.y - icon_inset}, glyph_of(look));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover);
    return clicked;
}

// The group button's common part: the button with its background, icon and triangle; the flyout
// opened and closed. `show` paints the shown member's icon; `row` draws the members and returns
// a chosen one (true when one was chosen).
template <class Paint, class Row>
bool group_button(const char* id_source, bool current, bool& plain_click, double now, Paint&& show, Row&& row) {
    const ImGuiID id = ImGui::GetID(id_source);
    const Flyout ids = flyout_ids(id);
    // Taken while the palette is the current window; inside the flyout the call would return that
    // window's own storage.
    ImGuiStorage* st = ImGui::GetStateStorage();
    bool open = st->GetBool(ids.open, false);
    ImGui::PushID(id_source);
    const bool pressed = ImGui::InvisibleButton(
        "##group", {kButton, kButton}, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    ImGui::PopID();
    const IconLook look = button_face(current, kButtonRounding);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const ImU32 glyph = glyph_of(look);
    show(a, b, glyph);
    ImGui::GetWindowDrawList()->AddTriangleFilled({b.x - 8, b.y - 4}, {b.x - 4, b.y - 4}, {b.x - 4, b.y - 8}, glyph);
    // Works on the last item, so `show` may draw but must not submit a widget of its own.
    plain_click = group_press(id, ids, pressed, open, now).plain_click;
    bool chosen = false;
    // `group_press` may just have set this, so the flyout appears in the same frame.
    if (open) {
        if (begin_flyout(ids, a, b)) chosen = row();
        // ImGui wants an `End` for each `Begin`, also when `Begin` returned false.
        ImGui::End();
        const bool escape = memory(ImGui::GetCurrentContext()).keys.pressed(kKeyEscape);
        // Judged after the row has run: a click on a member also lies outside the button, and this
        // way it is taken before the flyout closes.
        if (chosen || clicked_outside(a, b) || escape) open = false;
    }
    st->SetBool(ids.open, open);
    return chosen;
}

void stroke_poly(ImDrawList* dl, std::span<const ImVec2> pts, ImU32 c, float w, bool closed) {
    dl->AddPolyline(pts.data(), int(pts.size()), c, closed ? ImDrawFlags_Closed : ImDrawFlags_None, w);
}

}  // namespace

bool tool_button(Tool current, Tool code, const char* hover) {
    // The buttons share the string `##tool`, so the tool's number is what keeps their identifiers
    // apart.
    ImGui::PushID(int(code));
    const bool clicked = ImGui::InvisibleButton("##tool", {kButton, kButton});
    ImGui::PopID();
    const IconLook look = button_face(current == code, kButtonRounding);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    paint_icon(ImGui::GetWindowDrawList(), code, inset(a, kIconInset), {b.x - kIconInset, b.y - kIconInset},
               glyph_of(look));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover);
    return clicked;
}

std::optional<Tool> tool_group_button(Tool current, std::span<const ToolMember> members, const char* id_source,
                                      double now) {
    if (members.empty()) return std::nullopt;
    const bool is_member = std::ranges::any_of(members, [&](const ToolMember& m) { return m.tool == current; });
    // The button shows the current tool when it belongs to the group, else the first member. With
    // the line pen current it shows the line pen; after a change to the brush it shows the pen
    // again, and a plain click picks that.
    const Tool shown = is_member ? current : members.front().tool;
    std::optional<Tool> picked;
    bool plain = false;
    group_button(
        id_source, is_member, plain, now,
        [&](ImVec2 a, ImVec2 b, ImU32 c) {
            paint_icon(ImGui::GetWindowDrawList(), shown, inset(a, kIconInset), {b.x - kIconInset, b.y - kIconInset}, c);
        },
        [&] {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (i) ImGui::SameLine();
                ImGui::PushID(int(i));
                const ToolMember& m = members[i];
                if (member_button("##member", m.tool == shown, kMemberInset, m.hover, [&](ImVec2 a, ImVec2 b, ImU32 c) {
                        paint_icon(ImGui::GetWindowDrawList(), m.tool, a, b, c);
                    }))
                    picked = m.tool;
                ImGui::PopID();
            }
            return picked.has_value();
        });
    if (picked) return picked;
    if (plain) return shown;
    return std::nullopt;
}

std::optional<Tool> shape_tool_button(Tool current, tools::ShapeState& shape, double now) {
    const bool is_current = current == Tool::Ellipse || current == Tool::Shapes;
    // A kind of 7 is shown as 2; held below 3, it cannot pass for the ellipse, which goes by the
    // current tool alone.
    const std::uint8_t shown = current == Tool::Ellipse ? 3 : std::min<std::uint8_t>(shape.kind, 2);
    std::optional<Tool> picked;
    bool plain = false;
    group_button(
        "shape_tool", is_current, plain, now,
        [&](ImVec2 a, ImVec2 b, ImU32 c) {
            paint_member_icon(ImGui::GetWindowDrawList(), shown, inset(a, kShapeIconInset),
                              {b.x - kShapeIconInset, b.y - kShapeIconInset}, c);
        },
        [&] {
            for (std::size_t i = 0; i < std::size(kShapeMembers); ++i) {
                if (i) ImGui::SameLine();
                ImGui::PushID(int(i));
                const ShapeMember& m = kShapeMembers[i];
                if (member_button("##member", m.member == shown, kShapeMemberInset, m.hover,
                                  [&](ImVec2 a, ImVec2 b, ImU32 c) {
                                      paint_member_icon(ImGui::GetWindowDrawList(), m.member, a, b, c);
                                  })) {
                    if (m.member == 3) {
                        // `shape.kind` stays as it was, so leaving the ellipse brings the last
                        // other shape back on the button.
                        picked = Tool::Ellipse;
                    } else {
                        shape.kind = m.member;
                        picked = Tool::Shapes;
                    }
                }
                ImGui::PopID();
            }
            return picked.has_value();
        });
    if (picked) return picked;
    // The kind is not touched: with the polygon shown, the click picks Shapes, which still has
    // kind 1.
    if (plain) return current == Tool::Ellipse ? Tool::Ellipse : Tool::Shapes;
    return std::nullopt;
}

namespace {

struct Plain {
    Tool code;
    const char* hover;
};
constexpr Plain kBefore[] = {{Tool::Select, "Selection (V)"},
                             {Tool::Direct, "Direct selection \xE2\x80\x94 edit / add anchors (A)"}};
constexpr Plain kAfter[] = {
    {Tool::Brush, "Brush \xE2\x80\x94 freehand (B)"},
    {Tool::Type, "Type \xE2\x80\x94 point text (T)"},
    {Tool::Paragraph, "Paragraph text \xE2\x80\x94 drag a box"},
    {Tool::Table, "Table \xE2\x80\x94 drag to place a grid; click a cell to edit"},
    {Tool::Gradient, "Gradient \xE2\x80\x94 drag to set direction (G)"},
    {Tool::Eyedropper, "Eyedropper \xE2\x80\x94 click an object to paint its look onto the selection (I)"},
    {Tool::Hand, "Hand \xE2\x80\x94 pan (H, or hold Space)"},
};

}  // namespace

std::vector<const char*> tool_palette_texts() {
    std::vector<const char*> out;
    for (const Plain& p : kBefore) out.push_back(p.hover);
    for (const ToolMember& m : kPenGroup) out.push_back(m.hover);
    for (const ShapeMember& m : kShapeMembers) out.push_back(m.hover);
    for (const Plain& p : kAfter) out.push_back(p.hover);
    return out;
}

void tool_palette_body(Tool& tool, tools::ShapeState& shape, double now) {
    // Only the vertical spacing changes; the horizontal one is passed through, as `SameLine` in
    // the flyouts uses it. The setting holds until the `PopStyleVar` below.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, kPaletteSpacing});
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kPaletteTop);
    // `tool` changes at once, so buttons drawn after the clicked one already show the new choice
    // in this frame, those before it in the next.
    for (const Plain& p : kBefore)
        if (tool_button(tool, p.code, p.hover)) tool = p.code;
    if (const auto t = tool_group_button(tool, kPenGroup, "pen_group", now)) tool = *t;
    if (const auto t = shape_tool_button(tool, shape, now)) tool = *t;
    for (const Plain& p : kAfter)
        if (tool_button(tool, p.code, p.hover)) tool = p.code;
    ImGui::PopStyleVar();
}

// ---- Icons --------------------------------------------------------------------------------------

void paint_icon(ImDrawList* dl, Tool code, ImVec2 mn, ImVec2 mx, std::uint32_t c) {
    const float w = mx.x - mn.x, h = mx.y - mn.y;
    // Maps fractions of the icon box to screen points: in a box 18 wide starting at x = 100, 0.5
    // gives 109. Points scale with the box; the stroke widths, circle radii and square markers
    // below are in pixels and do not.
    auto P = [&](float a, float b) { return ImVec2(mn.x + a * w, mn.y + b * h); };
    auto rect = [&](ImVec2 a, ImVec2 b, float r) { dl->AddRectFilled(a, b, c, r); };
    auto square = [&](ImVec2 at, float side, float r) {
        rect({at.x - side / 2, at.y - side / 2}, {at.x + side / 2, at.y + side / 2}, r);
    };
    switch (code) {
        case Tool::Select: {
            const ImVec2 pts[] = {P(0.10f, 0.05f), P(0.10f, 0.92f), P(0.33f, 0.68f), P(0.47f, 0.98f),
                                  P(0.62f, 0.92f), P(0.47f, 0.62f), P(0.78f, 0.62f)};
            stroke_poly(dl, pts, c, 1.6f, true);
            break;
        }
        case Tool::Direct: {
            const ImVec2 pts[] = {P(0.12f, 0.05f), P(0.12f, 0.78f), P(0.31f, 0.60f), P(0.43f, 0.86f),
                                  P(0.55f, 0.80f), P(0.43f, 0.55f), P(0.68f, 0.55f)};
            stroke_poly(dl, pts, c, 1.3f, true);
            const ImVec2 k = P(0.82f, 0.84f);
            dl->AddRect({k.x - 2.5f, k.y - 2.5f}, {k.x + 2.5f, k.y + 2.5f}, c, 0, 0, 1.3f);
            break;
        }
        case Tool::Pen: {
            dl->AddBezierCubic(P(0.05f, 0.80f), P(0.25f, 0.05f), P(0.75f, 0.95f), P(0.95f, 0.20f), c, 1.6f);
            // The handles run from the curve's ends to the same control points the curve uses, so
            // a change to one needs the other.
            dl->AddLine(P(0.05f, 0.80f), P(0.25f, 0.05f), c, 1);
            dl->AddLine(P(0.95f, 0.20f), P(0.75f, 0.95f), c, 1);
            dl->AddCircleFilled(P(0.25f, 0.05f), 1.8f, c);
            dl->AddCircleFilled(P(0.75f, 0.95f), 1.8f, c);
            square(P(0.05f, 0.80f), 4, 1);
            square(P(0.95f, 0.20f), 4, 1);
            break;
        }
        case Tool::LinePen: {
            const ImVec2 pts[] = {P(0.10f, 0.85f), P(0.50f, 0.15f), P(0.90f, 0.75f)};
            stroke_poly(dl, pts, c, 1.6f, false);
            for (const ImVec2& p : pts) square(p, 4, 1);
            break;
        }
        case Tool::Brush:
            // The control points at -0.05 and 1.05 lie outside the box, but the curve only bends
            // towards them and stays inside.
            dl->AddBezierCubic(P(0.05f, 0.75f), P(0.35f, -0.05f), P(0.60f, 1.05f), P(0.92f, 0.30f), c, 2.6f);
            dl->AddCircleFilled(P(0.92f, 0.30f), 2.6f, c);
            break;
        case Tool::Hand:
            rect(P(0.18f, 0.50f), P(0.86f, 0.97f), 4);
            // Fingers 0.12 wide at steps of 0.16 leave gaps of 0.04; they reach down to 0.62, past
            // the palm's top at 0.50, so the filled shapes join.
            for (float x : {0.24f, 0.40f, 0.56f, 0.72f}) rect(P(x, 0.18f), P(x + 0.12f, 0.62f), 3);
            rect(P(0.04f, 0.52f), P(0.26f, 0.68f), 3);
            break;
        case Tool::Type:
            dl->AddLine(P(0.12f, 0.12f), P(0.88f, 0.12f), c, 2);
            dl->AddLine(P(0.50f, 0.12f), P(0.50f, 0.90f), c, 2);
            dl->AddLine(P(0.34f, 0.90f), P(0.66f, 0.90f), c, 1.6f);
            break;
        case Tool::Paragraph:
            dl->AddRect(P(0.08f, 0.10f), P(0.92f, 0.90f), c, 1, 0, 1.2f);
            for (float y : {0.28f, 0.45f, 0.62f}) dl->AddLine(P(0.20f, y), P(0.82f, y), c, 1);
            dl->AddLine(P(0.20f, 0.79f), P(0.60f, 0.79f), c, 1);
            break;
        case Tool::Gradient:
            dl->AddRect(P(0.12f, 0.24f), P(0.88f, 0.76f), c, 2, 0, 1.3f);
            dl->AddLine(P(0.22f, 0.50f), P(0.78f, 0.50f), c, 1.3f);
            dl->AddCircleFilled(P(0.22f, 0.50f), 2.2f, c);
            dl->AddCircle(P(0.78f, 0.50f), 2.2f, c, 0, 1.3f);
            break;
        case Tool::Table: {
            const ImVec2 a = P(0.10f, 0.15f), b = P(0.90f, 0.85f);
            dl->AddRect(a, b, c, 0, 0, 1.3f);
            for (int k = 1; k < 3; ++k) {
                const float x = a.x + (b.x - a.x) * float(k) / 3, y = a.y + (b.y - a.y) * float(k) / 3;
                dl->AddLine({x, a.y}, {x, b.y}, c, 1);
                dl->AddLine({a.x, y}, {b.x, y}, c, 1);
            }
            break;
        }
        case Tool::Eyedropper:
            dl->AddLine(P(0.68f, 0.14f), P(0.24f, 0.58f), c, 3);
            dl->AddCircle(P(0.74f, 0.20f), 3, c, 0, 1.6f);
            dl->AddLine(P(0.24f, 0.58f), P(0.16f, 0.72f), c, 1.6f);
            dl->AddCircleFilled(P(0.14f, 0.84f), 1.8f, c);
            break;
        // The shapes' icons come from `paint_member_icon`, and the body text tool is in none of
        // the button lists above.
        case Tool::Ellipse:
        case Tool::Shapes:
        case Tool::BodyText: break;
    }
}

void paint_member_icon(ImDrawList* dl, std::uint8_t member, ImVec2 mn, ImVec2 mx, std::uint32_t c) {
    const float w = mx.x - mn.x, h = mx.y - mn.y;
    const ImVec2 centre{mn.x + w / 2, mn.y + h / 2};
    constexpr float kStroke = 1.6f;
    switch (member) {
        case 0: {
            const float r = std::clamp(std::round(0.16f * w), 0.0f, 255.0f);
            dl->AddRect(mn, mx, c, r, 0, kStroke);
            break;
        }
        case 1: {
            const ImVec2 pts[] = {{mn.x + 0.50f * w, mn.y - 0.02f * h}, {mn.x + 0.95f * w, mn.y + 0.24f * h},
                                  {mn.x + 0.95f * w, mn.y + 0.76f * h}, {mn.x + 0.50f * w, mn.y + 1.02f * h},
                                  {mn.x + 0.05f * w, mn.y + 0.76f * h}, {mn.x + 0.05f * w, mn.y + 0.24f * h}};
            stroke_poly(dl, pts, c, kStroke, true);
            break;
        }
        case 2: {
            ImVec2 pts[10];
            for (int i = 0; i < 10; ++i) {
                // Even points lie on the outer circle, odd ones on the inner: radii 8.32 and 3.52
                // for a width of 16. Both use the width alone, so the star stays regular in a box
                // that is not square.
                const float r = (i % 2 == 0 ? 0.52f : 0.22f) * w;
                // Starts at -90 degrees, which is straight up because y grows downward, and goes
                // on in steps of 36 degrees.
                const float a = float(-std::numbers::pi / 2 + i * std::numbers::pi / 5);
                pts[i] = {centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
            }
            stroke_poly(dl, pts, c, kStroke, true);
            break;
        }
        case 3: {
            ImVec2 pts[32];
            for (int i = 0; i < 32; ++i) {
                const float a = float(2 * std::numbers::pi * i / 32);
                // The vertical radius is smaller, 6.72 against 8 in a box of 16, so a square box
                // still gives an ellipse and not a circle.
                pts[i] = {centre.x + 0.5f * w * std::cos(a), centre.y + 0.42f * h * std::sin(a)};
            }
            stroke_poly(dl, pts, c, kStroke, true);
            break;
        }
        default: break;
    }
}

// ---- The pass's panel ----

void tool_palette(Pass& pass) { tool_palette_body(pass.tool, pass.shape, ImGui::GetTime()); }

}  // namespace ui
