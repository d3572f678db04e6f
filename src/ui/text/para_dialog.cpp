/*
 * Edits a paragraph's block settings through a detached copy and draws a small schematic of the
 * result. The copy is seeded from the style at the caret, changed in place by the window's
 * controls, and written to the document in one go once the end buttons ask for it. Until then the
 * controls touch only the copy, apart from the Tabs button, which flips a flag in memory. The
 * schematic is computed as plain strokes first and painted afterwards, so its geometry needs no
 * drawing context. Absent values such as language, exact pitch and shading become plain field
 * values on seeding and are turned back on writing, so the two directions must stay matched.
 */
#include "ui/text/para_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <variant>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/memory.h"
#include "ui/shell/widgets.h"
#include "ui/text/dialog_parts.h"
#include "ui/text/paragraph_group.h"
#include "ui/windows/windows.h"

namespace ui {

namespace {

// The solid band's colour as straight bytes; none for no background or a gradient.
std::optional<std::array<std::uint8_t, 4>> shading_of(const std::optional<document::FillStyle>& background) {
    if (!background) return std::nullopt;
    const auto* solid = std::get_if<document::FillStyle::Solid>(&background->kind);
    if (!solid) return std::nullopt;
    return solid->color.to_srgba_unmultiplied();
}

// Tells a gradient apart from no background at all, which shading_of reports alike as none; an
// alternative other than Solid counts as a gradient.
bool is_gradient(const std::optional<document::FillStyle>& background) {
    return background && !std::holds_alternative<document::FillStyle::Solid>(background->kind);
}

}  // namespace

ParaDlg ParaDlg::seed(const document::Document& doc) {
    ParaDlg d;
    const richtext::ParagraphStyle* p = para_edit::caret_style(doc);
    if (!p) return d;
    // A missing language becomes the empty string, which write turns back into none.
    d.language = p->language.value_or(std::string{});
    d.shading = shading_of(p->background);
    // Remembered separately because shading is none for a gradient, and write would otherwise take
    // that as a request to remove the background.
    d.keep_background = is_gradient(p->background);
    d.left_indent = p->left_indent;
    d.right_indent = p->right_indent;
    d.first_indent = p->first_indent;
    d.space_before = p->space_before;
    d.space_after = p->space_after;
    d.leading = p->leading;
    // No pitch is held as 0, which exact_pitch maps back to none on writing.
    d.line_exact = p->line_exact.value_or(0);
    d.widow_orphan = p->widow_orphan;
    d.keep_lines = p->keep_lines;
    d.keep_with_next = p->keep_with_next;
    d.page_break_before = p->page_break_before;
    d.auto_hyphenate = p->auto_hyphenate;
    d.align = p->align;
    d.drop_lines = p->drop_lines;
    return d;
}

void ParaDlg::write(richtext::ParagraphStyle& p) const {
    p.align = align;
    p.left_indent = left_indent;
    p.right_indent = right_indent;
    p.first_indent = first_indent;
    p.space_before = space_before;
    p.space_after = space_after;
    p.leading = leading;
    p.widow_orphan = widow_orphan;
    p.keep_lines = keep_lines;
    p.keep_with_next = keep_with_next;
    p.page_break_before = page_break_before;
    p.auto_hyphenate = auto_hyphenate;
    p.drop_lines = drop_lines;
    // Goes through the ribbon's own rule, so a value of 2 is stored as 4, and 0.5 or less clears
    // the pitch.
    p.line_exact = exact_pitch(line_exact);
    if (language.empty()) p.language.reset();
    else p.language = language;
    // The background has to come last: this return skips the rest of the function, so a setting
    // written below it would be lost for paragraphs that keep a gradient.
    if (keep_background) return;
    if (!shading) {
        p.background.reset();
        return;
    }
    // The colour conversion takes only the three colour bytes, so alpha is scaled on its own: 255
    // gives 1.0 and 51 gives 0.2.
    color::Hsva c = color::Hsva::from_srgb((*shading)[0], (*shading)[1], (*shading)[2]);
    c.a = float((*shading)[3]) / 255.0f;
    p.background = document::FillStyle::solid(c);
}

void open_paragraph_dialog(Memory& memory, const document::Document& doc) {
    memory.set(mem::kParagraphDialog, ParaDlg::seed(doc));
}

// ---- Preview ------------------------------------------------------------------------------------

std::vector<PreviewStroke> para_preview(const ParaDlg& d, float left, float top, float right, float bottom) {
    std::vector<PreviewStroke> out;
    const float x0 = left + 10, x1 = right - 10, w = x1 - x0;
    // The inner width stands for 500 points. In a box 420 pixels wide, w is 400 and s is 0.8, so
    // an indent of 50 points moves the edge by 40 pixels.
    const double s = w / 500.0;
    // Each indent is capped at 40 % of the inner width, so at least a fifth of it stays between l
    // and r however large the values are.
    const float li = float(std::min(s * d.left_indent, 0.4 * w));
    const float ri = float(std::min(s * d.right_indent, 0.4 * w));
    const float l = x0 + li, r = x1 - ri;
    out.push_back({x0, x1, top + 10, false});
    out.push_back({x0, x1, top + 17, false});

    const float y1 = top + 24 + float(std::min(0.15 * d.space_before, 10.0));
    // The first line starts at least 8 pixels before the right edge, but the left bound is applied
    // last and wins. With s at 0.8, a left indent of 50 and a first indent of -20 put it at x0 +
    // 24.
    const float fx = std::max(std::min(l + float(s * d.first_indent), r - 8), x0);
    out.push_back({fx, r, y1, true});
    // An exact pitch overrules the multiple at the same 0.5 threshold that exact_pitch uses. A
    // leading of 1.2 adds 1.2 pixels and an exact 20 points adds 2.4; the clamp keeps the step
    // within 5 to 15 pixels, so the lines stay in order.
    const double pitch = d.line_exact > 0.5 ? d.line_exact * 0.12 : (d.leading - 1) * 6;
    const float step = 7 + float(std::clamp(pitch, -2.0, 8.0));
    const float y2 = y1 + step, y3 = y1 + 2 * step;
    switch (d.align) {
        case richtext::Align::Center:
            out.push_back({l + 12, r - 12, y2, true});
            out.push_back({l + 12, r - 12, y3, true});
            break;
        case richtext::Align::Right:
            out.push_back({l + 24, r, y2, true});
            out.push_back({l + 24, r, y3, true});
            break;
        case richtext::Align::Justify:
            out.push_back({l, r, y2, true});
            out.push_back({l, r, y3, true});
            break;
        // Left alignment differs from Justify only in its last line, which ends 40 pixels short.
        default:
            out.push_back({l, r, y2, true});
            out.push_back({l, r - 40, y3, true});
            break;
    }
    // The next paragraph fills what height remains. With default settings in a box 84 high, lines
    // fall at 48.6, 55.6, 62.6 and 69.6 below the top; large spacing can leave room for none.
    for (float y = y3 + step + float(std::min(0.15 * d.space_after, 10.0)); y < bottom - 10; y += 7)
        out.push_back({x0, x1, y, false});
    return out;
}

// ---- Window -------------------------------------------------------------------------------------

namespace {

// Below the ribbon, so that it leaves the ribbon's controls in view.
constexpr WindowPlace kPlace{"Paragraph", 340, 190, 0, 0, false, false, true};
constexpr float kWidth = 430;
constexpr float kGap = 10;
// At this width the inner width is 220, and two indents at their cap leave 44 pixels, just enough
// for the 40 pixel cut of a left-aligned last line.
constexpr float kPreviewMinWidth = 240;

constexpr DragLimits kIndent{.min = 0, .max = 400, .speed = 0.5f, .format = "%.1f pt", .width = 80};
constexpr DragLimits kFirst{.min = -200, .max = 200, .speed = 0.5f, .format = "%.1f pt", .width = 80};
constexpr DragLimits kSpace{.min = 0, .max = 200, .speed = 0.5f, .format = "%.1f pt", .width = 70};
constexpr DragLimits kLeading{.min = 0.8, .max = 4.0, .speed = 0.02f, .format = "%.2f\u00D7", .width = 70};
constexpr DragLimits kExact{.min = 0, .max = 200, .speed = 0.5f, .format = "%.1f pt", .width = 70};

// Indexed by the numeric value of richtext::Align, which alignment casts in both directions, so
// the order must match the enum.
constexpr std::array<const char*, 4> kAlignNames = {"Left", "Center", "Right", "Justify"};

void gap() { ImGui::SameLine(0, kGap); }

// Edits the dialog's copy directly. Clamping on draw pulls a seeded value into the limits even if
// the user never touches it: a left indent of 450 becomes 400.
void field(const char* caption_text, const char* id, double& value, const DragLimits& limits,
           const char* hover = nullptr) {
    labeled(caption_text, [&] {
        drag_value(id, value, limits, DragMode::ClampOnDraw);
        if (hover) hover_text(hover);
    });
}

void alignment(ParaDlg& d) {
    labeled("Alignment", [&] {
        for (std::size_t i = 0; i < kAlignNames.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            if (toggle_button(kAlignNames[i], std::size_t(d.align) == i)) d.align = richtext::Align(i);
        }
    });
}

void shading_row(ParaDlg& d) {
    bool on = d.shading.has_value();
    // A click in either direction gives up a kept gradient. The box starts unticked for one;
    // ticking it replaces the gradient with the default grey on writing, and unticking it again
    // removes the background.
    if (ImGui::Checkbox("##pd_shading", &on)) {
        d.keep_background = false;
        if (on) d.shading = kDefaultShading;
        else d.shading.reset();
    }
    hover_text("Fill a coloured band behind this paragraph");
    if (!d.shading) return;
    ImGui::SameLine();
    float c[4];
    // The floats are rebuilt from the bytes on each draw, so a change lasts only because it is
    // written back below.
    for (std::size_t i = 0; i < 4; ++i) c[i] = float((*d.shading)[i]) / 255.0f;
    // Clamping before the cast keeps the result within a byte, and rounding rather than truncating
    // lets an untouched channel come back unchanged: 0.5 becomes 128.
    if (ImGui::ColorEdit4("##pd_shade_color", c,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_AlphaBar |
                              ImGuiColorEditFlags_AlphaPreviewHalf))
        for (std::size_t i = 0; i < 4; ++i)
            (*d.shading)[i] = std::uint8_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
}

void shading(ParaDlg& d) {
    labeled("Shading", [&] { shading_row(d); });
}

void spacing_row(ParaDlg& d) {
    field("Before", "##pd_before", d.space_before, kSpace);
    gap();
    field("After", "##pd_after", d.space_after, kSpace);
    gap();
    labeled("Line spacing", [&] {
        // Pulled into range even while an exact pitch rules, so OK writes what is shown.
        ImGui::BeginDisabled(d.line_exact > 0.5);
        drag_value("##pd_leading", d.leading, kLeading, DragMode::ClampOnDraw);
        hover_text("Multiple (disabled while an Exactly pitch is set)");
        ImGui::EndDisabled();
    });
    gap();
    field("Exactly", "##pd_exact", d.line_exact, kExact, "Fixed line pitch in points; 0 = use the Multiple");
}

void breaks(ParaDlg& d) {
    // ImGui wants EndTable only when BeginTable returned true, hence its place inside the branch.
    if (ImGui::BeginTable("##pd_breaks", 2)) {
        ImGui::TableNextColumn();
        ImGui::Checkbox("Widow/orphan control", &d.widow_orphan);
        ImGui::TableNextColumn();
        ImGui::Checkbox("Keep lines together", &d.keep_lines);
        ImGui::TableNextColumn();
        ImGui::Checkbox("Keep with next", &d.keep_with_next);
        ImGui::TableNextColumn();
        ImGui::Checkbox("Page break before", &d.page_break_before);
        ImGui::EndTable();
    }
}

void drop_cap(ParaDlg& d) {
    // One line counts as no drop cap: a stored 1 shows unticked and stays 1 unless the box is
    // clicked.
    bool on = d.drop_lines >= 2;
    if (ImGui::Checkbox("Drop cap", &on)) d.drop_lines = on ? 3 : 0;
    hover_text("Enlarge the first character to span several lines");
    if (d.drop_lines < 2) return;
    ImGui::SameLine();
    // DragInt needs an int while the field is a byte. The value is held to 2 to 10 before it is
    // narrowed, so a seeded 14 becomes 10 once drawn.
    int lines = std::min<int>(d.drop_lines, 10);
    ImGui::SetNextItemWidth(80);
    ImGui::DragInt("##pd_drop", &lines, 1, 2, 10, "%d lines", ImGuiSliderFlags_AlwaysClamp);
    d.drop_lines = std::uint8_t(std::clamp(lines, 2, 10));
}

void hyphenation(ParaDlg& d) {
    labeled("Hyphenation", [&] { ImGui::Checkbox("Auto-hyphenate", &d.auto_hyphenate); });
    gap();
    labeled("Language", [&] {
        ImGui::SetNextItemWidth(120);
        // A code missing from kLanguages is shown as it is and kept until another entry is picked.
        if (!ImGui::BeginCombo("##pd_lang", d.language.empty() ? "Auto" : d.language.c_str())) return;
        for (const LanguageChoice& c : kLanguages)
            if (ImGui::Selectable(c.label, d.language == c.code)) d.language = c.code;
        ImGui::EndCombo();
    });
}

// Halves the four packed channels, alpha included, rounding up: 255 gives 128 and 1 gives 1.
// Working byte by byte keeps a carry from spilling into the next channel.
ImU32 halved(ImU32 c) {
    ImU32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((((c >> shift) & 0xFF) + 1) / 2) << shift;
    return out;
}

void preview(const ParaDlg& d) {
    const float w = std::max(ImGui::GetContentRegionAvail().x, kPreviewMinWidth);
    // Reserves the area in the layout first; the rectangle read from this item is where the
    // strokes are then painted.
    ImGui::Dummy({w, kParaPreviewHeight});
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_FrameBg), 3);
    const ImU32 ghost = halved(ImGui::GetColorU32(ImGuiCol_TextDisabled));
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    for (const PreviewStroke& s : para_preview(d, a.x, a.y, b.x, b.y))
        dl->AddLine({s.x0, s.y}, {s.x1, s.y}, s.ink ? ink : ghost, s.ink ? 5.0f : 3.0f);
}

void body(Memory& memory, document::Document& doc, ParaDlg& d, bool& done) {
    alignment(d);
    shading(d);
    ImGui::Dummy({0, 4});
    ImGui::Separator();
    section("Indentation");
    field("Left", "##pd_left", d.left_indent, kIndent);
    gap();
    field("Right", "##pd_right", d.right_indent, kIndent);
    gap();
    field("First line", "##pd_first", d.first_indent, kFirst, "Negative = hanging indent");
    ImGui::Dummy({0, 4});
    ImGui::Separator();
    section("Spacing");
    spacing_row(d);
    ImGui::Dummy({0, 4});
    ImGui::Separator();
    section("Line and Page Breaks");
    breaks(d);
    drop_cap(d);
    ImGui::Dummy({0, 4});
    hyphenation(d);
    ImGui::Dummy({0, 8});
    ImGui::Separator();
    preview(d);
    ImGui::Separator();
    // Takes effect outside the working copy, so Cancel does not undo it. The ribbon draws the tab
    // stops window before this dialog, so it reacts on the next pass.
    if (ImGui::Button("Tabs\u2026")) memory.set(mem::kTabStopsOpen, !memory.get(mem::kTabStopsOpen, false));
    ImGui::SameLine();
    // False means nothing is to be written; closing is signalled separately through done, which
    // goes back to working_copy_window.
    if (!dialog_end_buttons(done)) return;
    // The callback holds this copy by reference, so it may run only within this function. The
    // paragraphs it reaches all get the same values, except a background left alone by
    // keep_background.
    const ParaDlg snapshot = d;
    auto write = [&snapshot](richtext::ParagraphStyle& p) { snapshot.write(p); };
    para_edit::set_para_attr(doc, write);
}

}  // namespace

// The ribbon calls this after drawing its groups, so a copy stored by the group's button is found
// in the same pass.
void paragraph_dialog(Memory& memory, document::Document& doc) {
    working_copy_window(memory, mem::kParagraphDialog, doc, kPlace, kWidth,
                        [&](ParaDlg& d, bool& done) { body(memory, doc, d, done); });
}

}  // namespace ui
