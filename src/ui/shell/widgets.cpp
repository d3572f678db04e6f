/*
 * Draws the panels' shared controls with the toolkit's immediate-mode calls: icon and toggle
 * buttons, headings, captions, scrollbars, wrapping rows and number fields. Selection, scroll
 * offset and value belong to the caller, who passes them in and gets back a click, an edit or a
 * new offset. Strong and italic faces come from the theme in the current context's memory, and
 * labels make do with the regular face when none is loaded. The scrollbar's geometry is kept in
 * two functions, one the inverse of the other, which must change together.
 */
#include "ui/shell/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "ui/shell/memory.h"
#include "ui/shell/theme.h"

namespace ui {

// Selection wins over hover, so a selected button looks the same under the pointer.
IconLook icon_look(bool selected, bool hovered) {
    if (selected) return {IconFill::Selection, true};
    return {hovered ? IconFill::Hover : IconFill::None, false};
}

namespace {

using K = GlyphPart::Kind;

// One row per icon kind, the kind being the index. Coordinates are per cent of the button's inner
// box, x before y: the first bar runs down x = 16 from y = 12 to y = 88. Rows with fewer than four
// parts end in default entries.
constexpr std::array<std::array<GlyphPart, 4>, 11> kGlyphs = {{
    {{{K::Bar, 16, 12, 16, 88}, {K::Line, 16, 35, 62, 35}, {K::Line, 16, 65, 84, 65}}},
    {{{K::Bar, 50, 12, 50, 88}, {K::Line, 27, 35, 73, 35}, {K::Line, 16, 65, 84, 65}}},
    {{{K::Bar, 84, 12, 84, 88}, {K::Line, 38, 35, 84, 35}, {K::Line, 16, 65, 84, 65}}},
    {{{K::Line, 16, 24, 84, 24}, {K::Line, 16, 42, 84, 42}, {K::Line, 16, 60, 84, 60}, {K::Line, 16, 78, 62, 78}}},
    {{{K::Bar, 12, 16, 88, 16}, {K::Line, 35, 16, 35, 62}, {K::Line, 65, 16, 65, 84}}},
    {{{K::Bar, 12, 50, 88, 50}, {K::Line, 35, 27, 35, 73}, {K::Line, 65, 16, 65, 84}}},
    {{{K::Bar, 12, 84, 88, 84}, {K::Line, 35, 38, 35, 84}, {K::Line, 65, 16, 65, 84}}},
    {{{K::Triangle, 66, 20, 30, 50, 66, 80}}},
    {{{K::Triangle, 34, 20, 70, 50, 34, 80}}},
    {{{K::Bar, 26, 18, 26, 82}, {K::Triangle, 74, 22, 38, 50, 74, 78}}},
    {{{K::Bar, 74, 18, 74, 82}, {K::Triangle, 26, 22, 62, 50, 26, 78}}},
}};
// The number of real parts in each row above; it must change with the row, or default parts are
// drawn or real ones lost.
constexpr std::array<std::uint8_t, 11> kGlyphParts = {3, 3, 3, 4, 3, 3, 3, 1, 1, 2, 2};

constexpr float kGlyphInset = 5;
constexpr float kBarWidth = 1.7f;
constexpr float kLineWidth = 1.4f;
constexpr float kRounding = 4;

}  // namespace

// A kind past the table gives an empty span, so its button is drawn without a glyph.
std::span<const GlyphPart> icon_glyph(std::uint8_t kind) {
    if (kind >= kGlyphs.size()) return {};
    return std::span<const GlyphPart>(kGlyphs[kind].data(), kGlyphParts[kind]);
}

bool ribbon_icon_button(bool selected, std::uint8_t kind, const char* tooltip) {
    // Each icon button has the same "##icon" label; the tooltip and kind on the id stack tell them
    // apart within a window.
    ImGui::PushID(tooltip);
    ImGui::PushID(kind);
    const bool clicked = ImGui::InvisibleButton("##icon", {kIconButtonWidth, kIconButtonHeight});
    ImGui::PopID();
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const IconLook look = icon_look(selected, hovered);
    // The fill goes into the draw list before the glyph, which would otherwise be covered.
    if (look.fill == IconFill::Selection) dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_Header), kRounding);
    else if (look.fill == IconFill::Hover) dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_ButtonHovered), kRounding);
    const ImU32 glyph = look.white_glyph ? IM_COL32_WHITE : ImGui::GetColorU32(ImGuiCol_Text);
    const float gx = a.x + kGlyphInset, gy = a.y + kGlyphInset;
    const float gw = (b.x - a.x) - 2 * kGlyphInset, gh = (b.y - a.y) - 2 * kGlyphInset;
    // Maps per cent to screen positions: in an inner box 20 wide, x = 50 lies 10 to the right of
    // gx.
    auto at = [&](float px, float py) { return ImVec2(gx + gw * px / 100, gy + gh * py / 100); };
    for (const GlyphPart& g : icon_glyph(kind)) {
        switch (g.kind) {
            case K::Bar: dl->AddLine(at(g.x0, g.y0), at(g.x1, g.y1), glyph, kBarWidth); break;
            case K::Line: dl->AddLine(at(g.x0, g.y0), at(g.x1, g.y1), glyph, kLineWidth); break;
            case K::Triangle: dl->AddTriangleFilled(at(g.x0, g.y0), at(g.x1, g.y1), at(g.x2, g.y2), glyph); break;
        }
    }
    if (hovered) ImGui::SetTooltip("%s", tooltip);
    return clicked;
}

namespace {

ImFont* strong_face() { return theme(memory(ImGui::GetCurrentContext())).strong; }

}  // namespace

void section(const char* heading) {
    ImGui::Dummy({0, 8});
    ImFont* strong = strong_face();
    if (strong) ImGui::PushFont(strong);
    // The scale is relative to the current font, so it is worked out after the face is pushed: a
    // face of size 15 gets 0.8 and is drawn at 12.
    ImGui::SetWindowFontScale(12.0f / std::max(ImGui::GetFontSize(), 1.0f));
    ImGui::TextUnformatted(heading);
    ImGui::SetWindowFontScale(1.0f);
    if (strong) ImGui::PopFont();
    ImGui::Dummy({0, 2});
}

// The thumb's share of the track is the visible share of the content. With track 200, content
// 1000, visible 250 and offset 375, the length is 50 (if kMinThumb is no more) and the start is
// 150 × 375 / 750 = 75. There is no thumb when the content fits, give or take one unit, or when
// the thumb would fill the track.
std::optional<Thumb> scroll_thumb(double track, double content, double visible, double offset) {
    if (!(content > visible + 1)) return std::nullopt;
    const double m = std::max(content - visible, 1.0);
    const double t = std::min(std::max(visible * track / content, kMinThumb), track);
    if (!(track - t > 0)) return std::nullopt;
    return Thumb{(track - t) * (offset / m), t};
}

// The inverse of scroll_thumb for a pointer at q along the track, taken as the thumb's centre. In
// the example above, q = 100 gives (100 − 25) / 150 = 0.5 and so the offset 375. The clamp holds
// the offset within 0 and m when the pointer leaves the track.
double scroll_offset_at(double q, double track, double content, double visible) {
    const double m = std::max(content - visible, 1.0);
    const double t = std::min(std::max(visible * track / content, kMinThumb), track);
    if (!(track - t > 0)) return 0;
    return std::clamp((q - t / 2) / (track - t), 0.0, 1.0) * m;
}

// Gives the new offset while the bar is held and none otherwise, so the caller keeps its own. The
// bar is a window of its own named after `name`, so bars shown together need different names.
// `ctx` stays the current context afterwards.
std::optional<double> scrollbar(ImGuiContext* ctx, const char* name, const Rect& r, bool vertical, double content,
                                double visible, double offset) {
    ImGui::SetCurrentContext(ctx);
    const double track = vertical ? r.height() : r.width();
    const std::optional<Thumb> thumb = scroll_thumb(track, content, visible, offset);
    if (!thumb) return std::nullopt;

    ImGui::SetNextWindowPos({r.x0, r.y0});
    ImGui::SetNextWindowSize({r.width(), r.height()});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    // Without this the toolkit's minimum window size would widen a narrow bar. Begin reads the
    // three style values, so they are popped right after it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
    char layer[96];
    std::snprintf(layer, sizeof layer, "##layer_%s", name);
    ImGui::Begin(layer, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(3);
    // The button covers the whole track, not just the thumb: a press anywhere brings the thumb's
    // centre to the pointer, and the button stays active while the drag leaves the bar.
    ImGui::InvisibleButton(name, {r.width(), r.height()});
    const bool active = ImGui::IsItemActive(), hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The light track and thumb are drawn over the panels' opaque ground: the bar lies over the
    // page as often as beside it, and on a white page a bare light bar did not show at all.
    ImVec4 ground = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    ground.w = 1;
    dl->AddRectFilled({r.x0, r.y0}, {r.x1, r.y1}, ImGui::ColorConvertFloat4ToU32(ground), kRounding);
    dl->AddRectFilled({r.x0, r.y0}, {r.x1, r.y1}, ImGui::GetColorU32(ImGuiCol_Text, 0.10f), kRounding);
    const float s = float(thumb->start), t = float(thumb->length);
    const ImU32 fill = ImGui::GetColorU32(ImGuiCol_Text, hovered || active ? 0.70f : 0.42f);
    if (vertical) dl->AddRectFilled({r.x0 + 1, r.y0 + s}, {r.x1 - 1, r.y0 + s + t}, fill, kRounding);
    else dl->AddRectFilled({r.x0 + s, r.y0 + 1}, {r.x0 + s + t, r.y1 - 1}, fill, kRounding);
    ImGui::End();

    if (!(active || clicked)) return std::nullopt;
    const ImVec2 p = ImGui::GetIO().MousePos;
    if (!ImGui::IsMousePosValid(&p)) return std::nullopt;
    const double q = vertical ? p.y - r.y0 : p.x - r.x0;
    return scroll_offset_at(q, track, content, visible);
}

void failure_line(const std::string& line) {
    // The text is drawn unformatted, so a per cent sign in a message or file name shows as it is.
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 80, 70, 255));
    ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
    ImGui::PopStyleColor();
}

void bold_text(const char* text) {
    if (ImFont* strong = strong_face()) {
        ImGui::PushFont(strong);
        ImGui::TextUnformatted(text);
        ImGui::PopFont();
        return;
    }
    // Without a bold face the text is drawn twice, the second time one unit to the right. The
    // position is taken first because drawing the text moves the cursor.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::TextUnformatted(text);
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + 1, at.y), ImGui::GetColorU32(ImGuiCol_Text), text);
}

bool input_text(const char* id, std::string& text) { return ImGui::InputText(id, &text); }

// ---- Labelled dialog rows ---------------------------------------------------------------------

void begin_labeled(const char* caption) {
    // The group stays open for the control that goes under the caption, so each call needs its
    // end_labeled.
    ImGui::BeginGroup();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Beside a group of framed controls the toolkit would lower the caption to their text;
    // captions keep to the row's top edge.
    window->DC.CurrLineTextBaseOffset = 0;
    const float scale = window->FontWindowScale;
    // The current font size already includes the window's scale, so multiplying by it cancels out:
    // at scale 1.2 a base size of 15 reads as 18, and 1.2 × kCaptionSize / 18 draws the caption at
    // kCaptionSize.
    ImGui::SetWindowFontScale(scale * kCaptionSize / std::max(ImGui::GetFontSize(), 1.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(caption);
    ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(scale);
}

// Caption and control now count as one item, so a following SameLine starts beside both.
void end_labeled() { ImGui::EndGroup(); }

// ---- Rows that wrap ---------------------------------------------------------------------------

WrapRow::WrapRow() : right_(ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) {}

// Called just before each item with the item's width, since it measures from the last item drawn.
// If that one ends at 300 with spacing 8, an item 100 wide needs 408: it stays on the line when
// right_ is 410 and wraps when it is 400.
void WrapRow::item(float width) {
    if (first_) {
        first_ = false;
        return;
    }
    if (ImGui::GetItemRectMax().x + spacing() + width <= right_) ImGui::SameLine();
}

// Leaves out what follows "##", which the toolkit uses as an id and does not show.
float text_width(const char* text) { return ImGui::CalcTextSize(text, nullptr, true).x; }
float button_width(const char* label) { return text_width(label) + 2 * ImGui::GetStyle().FramePadding.x; }
float frame_height() { return ImGui::GetFrameHeight(); }
float spacing() { return ImGui::GetStyle().ItemSpacing.x; }

void vertical_separator() {
    const float h = ImGui::GetFrameHeight();
    ImGui::Dummy({kSeparatorWidth, h});
    const ImVec2 a = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddLine({a.x, a.y + 2}, {a.x, a.y + h - 2}, ImGui::GetColorU32(ImGuiCol_Separator));
}

// ---- Number fields ----------------------------------------------------------------------------

bool drag_value(const char* id, double& value, const DragLimits& limits, DragMode mode) {
    // This writes to the caller's value without an edit and does not make the result true. NaN is
    // handled apart because std::clamp would let it through. In other modes a value out of range
    // stays until the user edits it.
    if (mode == DragMode::ClampOnDraw) value = std::isnan(value) ? limits.min : std::clamp(value, limits.min, limits.max);
    double v = value;
    ImGui::SetNextItemWidth(limits.width);
    const bool edited = ImGui::DragScalar(id, ImGuiDataType_Double, &v, limits.speed, &limits.min, &limits.max,
                                          limits.format, ImGuiSliderFlags_AlwaysClamp);
    // An edit that ends on the same number, for example at a limit, is not reported as a change.
    if (!edited || v == value) return false;
    value = v;
    return true;
}

// ---- Toggle buttons ---------------------------------------------------------------------------

namespace {

// Null stands for the current face: for looks that need no other, and for those whose face was not
// loaded.
ImFont* face_of(LabelLook look) {
    const Theme t = theme(memory(ImGui::GetCurrentContext()));
    switch (look) {
        case LabelLook::Strong:
        case LabelLook::StrongStruck: return t.strong;
        case LabelLook::Italic: return t.italic;
        default: return nullptr;
    }
}

ImVec2 label_size(const char* label, ImFont* face) {
    const char* end = ImGui::FindRenderedTextEnd(label);
    if (!face) return ImGui::CalcTextSize(label, end);
    // Measures with the face without pushing it, at the current font size.
    return face->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0, label, end);
}

}  // namespace

float toggle_width(const char* label, LabelLook look) {
    return label_size(label, face_of(look)).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// Only reports the click; the caller flips `selected`.
bool toggle_button(const char* label, bool selected, LabelLook look, const char* hover) {
    ImFont* face = face_of(look);
    // The pressed colour is opaque where the idle one is translucent: a toggle that is on stands out.
    if (selected) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    }
    if (face) ImGui::PushFont(face);
    const bool clicked = ImGui::Button(label);
    if (face) ImGui::PopFont();
    if (selected) ImGui::PopStyleColor(2);

    if (look == LabelLook::Underlined || look == LabelLook::Struck || look == LabelLook::StrongStruck) {
        const ImVec2 size = label_size(label, face);
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // The button centres its label, so the line is centred too: a label 40 wide on a button
        // from 100 to 160 gets a line from 110 to 150.
        const float x0 = (min.x + max.x - size.x) / 2, x1 = x0 + size.x;
        const float top = (min.y + max.y - size.y) / 2;
        const float y = look == LabelLook::Underlined ? top + size.y * 0.92f : top + size.y * 0.55f;
        const float thick = look == LabelLook::StrongStruck ? 2.0f : 1.0f;
        ImGui::GetWindowDrawList()->AddLine({x0, y}, {x1, y}, ImGui::GetColorU32(ImGuiCol_Text), thick);
    }
    // The line went straight to the draw list and is no item, so the hover test still refers to
    // the button.
    if (hover) hover_text(hover);
    return clicked;
}

void hover_text(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

}  // namespace ui
