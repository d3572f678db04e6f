/*
 * Lists the current page's objects as rows, topmost first, and turns clicks and drags on them into
 * selection and restacking. Rows leave the page alone while they are drawn: a row records a click
 * or a drop in one event record. The panel applies that record once the list is closed, the click
 * first and the drop second. A click also moves the canvas offset so that the object comes into
 * view.
 */
#include "ui/pages/layers.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/arrange.h"
#include "ui/shell/slots.h"

namespace ui {

namespace {

constexpr double kScrollMargin = 24;

// The offset along one axis that shows [s0, s1] (screen) inside [w0, w1].
double scroll_axis(double offset, double s0, double s1, double w0, double w1) {
    // A box that already fits stays where it is, even when it lies closer to an edge than the
    // margin.
    if (s0 >= w0 && s1 <= w1) return offset;
    const double n0 = w0 + kScrollMargin, n1 = w1 - kScrollMargin;
    // The floor of 1 covers a work area narrower than two margins: at 0 to 40 the inner range
    // would run from 24 to 16, and a box wider than 1 is then placed by its near edge.
    const double room = std::max(n1 - n0, 1.0);
    // With a window of 0 to 500 the inner range is 24 to 476. A box at -50 to 50 adds 74 to the
    // offset here, and one at 600 to 700 falls through to the last line, which takes 224 off.
    if (s1 - s0 > room || s0 < n0) return offset + (n0 - s0);
    return offset + (n1 - s1);
}

}  // namespace

geom::Point scroll_into_view(const view::Viewport& view, const geom::Rect& box) {
    const geom::Point a = view.to_screen(box.origin());
    const geom::Point b = view.to_screen({box.x1, box.y1});
    return {scroll_axis(view.offset.x, a.x, b.x, view.work.x0, view.work.x1),
            scroll_axis(view.offset.y, a.y, b.y, view.work.y0, view.work.y1)};
}

void layers_click(document::Document& page, view::Viewport& view, std::size_t index, bool toggle) {
    if (index >= page.objects.size()) return;
    if (toggle) page.select_toggle(index);
    else page.select_only(index);
    // The scroll follows in both cases, so an object that was just toggled out of the selection is
    // brought into view too.
    view.offset = scroll_into_view(view, page.objects[index].bbox());
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace {

constexpr float kListHeight = 260;
constexpr float kFrameRadius = 2;
// Source and target must name the same type: ImGui hands a payload over only where the names
// match.
constexpr const char* kRowPayload = "LAYER_ROW";

// One record is shared by all rows of a frame, and an empty field means that nothing of that kind
// happened.
struct RowEvents {
    std::optional<std::size_t> clicked;
    std::optional<std::pair<std::size_t, std::size_t>> dropped;  // dragged object, target object
};

void layer_row(const document::Document& page, std::size_t index, bool selected, RowEvents& events) {
    // The id comes from the object's index, which keeps the equally named row buttons apart.
    ImGui::PushID(int(index));
    const float h = ImGui::GetTextLineHeightWithSpacing();
    // ImGui asserts on an invisible button of zero width, so a fully squeezed panel still gets 1.
    const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // A click counts on release: selecting an object opens the windows that follow the
    // selection, and a window that appears takes the pointer's item away, so acting on the press
    // would end every drag as it began.
    const bool clicked = ImGui::InvisibleButton("##row", {w, h});
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float mark = ImGui::CalcTextSize("=").x + style.ItemSpacing.x;
    const std::string label = page.objects[index].label();
    const float text_y = a.y + (h - ImGui::GetTextLineHeight()) / 2;
    if (selected) {
        ImVec4 sel = style.Colors[ImGuiCol_Header];
        sel.w *= 0.5f;
        const float lw = ImGui::CalcTextSize(label.c_str()).x;
        dl->AddRectFilled({a.x + mark - 2, a.y}, {a.x + mark + lw + 2, b.y}, ImGui::GetColorU32(sel), kFrameRadius);
    }
    dl->AddText({a.x, text_y}, ImGui::GetColorU32(ImGuiCol_TextDisabled), "=");
    dl->AddText({a.x + mark, text_y}, ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
    // This still asks about the invisible button, since drawing into the draw list adds no item.
    if (ImGui::IsItemHovered()) dl->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border), kFrameRadius);
    if (clicked) events.clicked = index;
    if (ImGui::BeginDragDropSource()) {
        // ImGui copies the payload's bytes, so the address of a parameter will do. The value is
        // the object's index, not the row number.
        ImGui::SetDragDropPayload(kRowPayload, &index, sizeof index);
        ImGui::TextUnformatted(label.c_str());
        ImGui::EndDragDropSource();
    }
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kRowPayload)) {
            std::size_t from = 0;
            std::memcpy(&from, p->Data, sizeof from);
            events.dropped = {from, index};
        }
        ImGui::EndDragDropTarget();
    }
    ImGui::PopID();
}

}  // namespace

void layers_panel(Pass& pass) {
    document::Document& page = pass.page();
    const std::size_t n = page.objects.size();
    if (n == 0) {
        ImGui::TextDisabled("(empty)");
        return;
    }
    // Which objects are selected, by index: a row asks without scanning the selection. Kept from
    // frame to frame, so that the panel allocates nothing while it only shows.
    thread_local std::vector<std::uint8_t> selected;
    selected.assign(n, 0);
    // A selected index past the last object is skipped, as it would write outside the flags.
    for (std::size_t i : page.selection)
        if (i < n) selected[i] = 1;
    RowEvents events;
    const float row_h = ImGui::GetTextLineHeightWithSpacing();
    // With rows 20 high and a padding of 8, five rows give 116, while twenty would give 416 and
    // are cut to 260, with the rest reached by scrolling.
    const float height = std::min(kListHeight, row_h * float(n) + ImGui::GetStyle().WindowPadding.y * 2);
    if (ImGui::BeginChild("##layers_list", {0, height}, false)) {
        ImGuiListClipper clipper;
        clipper.Begin(int(n), row_h);
        while (clipper.Step())
            for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                // With five objects, row 0 shows object 4 and row 4 shows object 0.
                const std::size_t index = layer_object(n, std::size_t(r));
                layer_row(page, index, selected[index] != 0, events);
            }
    }
    // ImGui wants this call even when BeginChild returned false, hence its place outside the
    // branch.
    ImGui::EndChild();
    if (events.clicked) {
        const ImGuiIO& io = ImGui::GetIO();
        layers_click(page, pass.view, *events.clicked, io.KeyShift || io.KeyCtrl);
    }
    // This comes last because both indices and the clicked one refer to the order as drawn, which
    // a reorder changes.
    if (events.dropped) tools::reorder(page, events.dropped->first, events.dropped->second);
}

}  // namespace ui
