// The text ribbon's Paragraph and Styles groups: block settings of the paragraphs the selection
// meets, set at once, and the page's named styles applied with a click.
#include "ui/text/paragraph_group.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/memory.h"
#include "ui/shell/theme.h"
#include "ui/shell/widgets.h"
#include "ui/styles/styles_state.h"
#include "ui/text/para_dialog.h"
#include "ui/text/ribbon.h"
#include "ui/text/ribbon_parts.h"

namespace ui {

namespace mem {
// The Styles group's copy of the page's named styles.
inline constexpr Slot<StylesCopy> kStylesCopy{152};
}  // namespace mem

using richtext::Align;
using richtext::ListKind;
using richtext::ParagraphStyle;

// The result points into the argument's own string unless it is the Auto label, so it must not
// outlive the optional passed in. A present but empty code also counts as Auto.
const char* language_face(const std::optional<std::string>& language) noexcept {
    return language && !language->empty() ? language->c_str() : kLanguages[0].label;
}

// The negated comparison sends NaN to none as well. Examples: 0.5 gives none, 0.6 gives 4, 12
// stays 12 and 250 gives 200.
std::optional<double> exact_pitch(double shown) noexcept {
    if (!(shown > 0.5)) return std::nullopt;
    return std::clamp(shown, 4.0, 200.0);
}

// A direction of 0 counts as an increase. Outdenting 36 gives 12 and outdenting 10 gives 0.
double indent_step(double left_indent, int direction) noexcept {
    return direction < 0 ? std::max(left_indent - kIndentStep, 0.0) : left_indent + kIndentStep;
}

// NaN is replaced first because std::clamp would let it through, and it would then end up in the
// window's font scale. A run of 8 is drawn at 11, 14 at 14 and 72 at 20.
float style_button_size(double run_size) noexcept {
    return float(std::clamp(std::isnan(run_size) ? 11.0 : run_size, 11.0, 20.0));
}

void set_alignment(document::Document& doc, Align align) {
    para_edit::set_para_attr(doc, [align](ParagraphStyle& p) { p.align = align; });
}

// Returns the copy rather than the registry, so a pointer into the result stays valid while the
// document's own list changes. It holds until a later call finds a difference and assigns again.
const std::vector<richtext::NamedStyle>& StylesCopy::follow(const std::vector<richtext::NamedStyle>& registry) {
    if (styles != registry) styles = registry;
    return styles;
}

namespace {

using ribbon::label;
using ribbon::pair_width;
using ribbon::separator;

// These ranges equal those of the Paragraph dialog, only with narrower fields. Keep the two sets
// in step, or a value entered here could be pulled to another one when the dialog draws it.
constexpr DragLimits kLeading{.min = 0.8, .max = 4.0, .speed = 0.02f, .format = "%.2f", .width = 52};
constexpr DragLimits kSpace{.min = 0, .max = 200, .speed = 0.5f, .format = "%.1f pt", .width = 60};
constexpr DragLimits kExact{.min = 0, .max = 200, .speed = 0.5f, .format = "%.1f pt", .width = 60};
constexpr DragLimits kFirst{.min = -200, .max = 200, .speed = 0.5f, .format = "%.1f pt", .width = 60};
constexpr DragLimits kRight{.min = 0, .max = 400, .speed = 0.5f, .format = "%.1f pt", .width = 60};
constexpr float kLanguageWidth = 70;

// The index serves as the Align value, the icon number and the position of the hover text, so the
// order must follow the enum.
constexpr std::array<const char*, 4> kAlignHover = {"Align left", "Centre", "Align right", "Justify"};

// The type is deduced from both the member and the value, so they must agree exactly: line_exact
// takes the optional from exact_pitch, not a bare double. The lambda holds its arguments by
// reference and has to run before this returns.
template <class T>
void set_field(document::Document& doc, T ParagraphStyle::*field, const T& value) {
    para_edit::set_para_attr(doc, [&](ParagraphStyle& p) { p.*field = value; });
}

// A number field with its label before it; the label carries the hover text when there is one.
bool labelled_field(WrapRow& row, const char* text, const char* hover, const char* id, double& value,
                    const DragLimits& limits) {
    // Label and field are announced to the row as one width before either is drawn, so they are
    // placed as a unit.
    row.item(pair_width(text, limits.width));
    if (hover) label(text, hover);
    else ImGui::TextUnformatted(text);
    ImGui::SameLine();
    // Callers write to the document only when this returns true, so merely drawing the field
    // changes nothing there.
    return drag_value(id, value, limits);
}

// An on/off button: shows the caret paragraph's value, and writes its negation to everything it
// changes, so that a mixed selection ends uniform.
void on_off(document::Document& doc, WrapRow& row, const char* text, const char* hover, bool on,
            bool ParagraphStyle::*field) {
    row.item(toggle_width(text));
    if (toggle_button(text, on, LabelLook::Plain, hover)) set_field(doc, field, !on);
}

// Clicking the kind already shown turns the list off; clicking the other kind switches directly,
// so a numbered paragraph becomes a bullet one in a single click.
void list_button(document::Document& doc, WrapRow& row, const char* text, const char* hover, ListKind shown,
                 ListKind kind) {
    row.item(toggle_width(text));
    if (toggle_button(text, shown == kind, LabelLook::Plain, hover))
        para_edit::set_list(doc, shown == kind ? ListKind::None : kind);
}

// Steps each paragraph from its own indent instead of imposing the caret's value: with 0 and 48
// selected, one increase gives 24 and 72, so their difference is kept.
void indent_button(document::Document& doc, WrapRow& row, const char* text, const char* hover, int direction) {
    row.item(button_width(text));
    if (ImGui::Button(text))
        para_edit::set_para_attr(doc, [direction](ParagraphStyle& p) { p.left_indent = indent_step(p.left_indent, direction); });
    hover_text(hover);
}

void language_combo(document::Document& doc, WrapRow& row, const std::optional<std::string>& language) {
    row.item(kLanguageWidth);
    ImGui::SetNextItemWidth(kLanguageWidth);
    if (!ImGui::BeginCombo("##pt_hyph_lang", language_face(language))) return;
    for (const LanguageChoice& l : kLanguages) {
        // Without a language the entry with the empty code, Auto, is marked; a stored empty string
        // matches that entry too.
        const bool selected = language ? *language == l.code : *l.code == '\0';
        if (ImGui::Selectable(l.label, selected)) para_edit::set_para_attr(doc, para_edit::change::Language{l.code});
    }
    ImGui::EndCombo();
}

// Lives as long as the program, so caret_now can return a reference to it when there is no caret
// paragraph.
const ParagraphStyle kNoParagraph{};

// The caret paragraph's style as it stands now: earlier controls of the frame may have changed it.
const ParagraphStyle& caret_now(const document::Document& doc) {
    const ParagraphStyle* p = para_edit::caret_style(doc);
    return p ? *p : kNoParagraph;
}

}  // namespace

void paragraph_group(Memory& memory, document::Document& doc, const ParaSnapshot& para) {
    // The number fields need something to edit, and the caller's snapshot is const. This copy is
    // dropped at the end; the next pass starts from a new snapshot of the document.
    ParaSnapshot s = para;
    WrapRow row;
    for (std::uint8_t k = 0; k < kAlignHover.size(); ++k) {
        row.item(kIconButtonWidth);
        if (ribbon_icon_button(s.align == Align(k), k, kAlignHover[k])) set_alignment(doc, Align(k));
    }
    separator(row);
    if (labelled_field(row, "Leading", nullptr, "##pt_leading", s.leading, kLeading))
        set_field(doc, &ParagraphStyle::leading, s.leading);
    separator(row);
    list_button(doc, row, "\u2022", "Bullet list", s.list, ListKind::Bullet);
    list_button(doc, row, "1.", "Numbered list", s.list, ListKind::Numbered);
    separator(row);
    indent_button(doc, row, "<<", "Outdent (decrease left indent)", -1);
    indent_button(doc, row, ">>", "Indent (increase left indent)", +1);
    separator(row);
    row.item(text_width("Space"));
    label("Space", "Extra space above / below the paragraph (points)");
    if (labelled_field(row, "^", nullptr, "##pt_space_before", s.space_before, kSpace))
        set_field(doc, &ParagraphStyle::space_before, s.space_before);
    if (labelled_field(row, "v", nullptr, "##pt_space_after", s.space_after, kSpace))
        set_field(doc, &ParagraphStyle::space_after, s.space_after);
    separator(row);
    {
        // The three flags are not filled in by para_snapshot, so they are read from the document.
        // They are copied into locals before the first button, because a click may change the
        // style that now refers to.
        const ParagraphStyle& now = caret_now(doc);
        const bool widow = now.widow_orphan, keep = now.keep_lines, next = now.keep_with_next;
        double exact = now.line_exact.value_or(0);
        on_off(doc, row, "W/O", "Widow/orphan control \u2014 never a lone line at a page split", widow,
               &ParagraphStyle::widow_orphan);
        on_off(doc, row, "Keep", "Keep lines together \u2014 never split this paragraph", keep,
               &ParagraphStyle::keep_lines);
        on_off(doc, row, "Next", "Keep with next paragraph", next, &ParagraphStyle::keep_with_next);
        // A typed value passes through exact_pitch before it is stored: 2 is written as 4, and 0
        // clears the pitch so that the leading multiple applies again.
        if (labelled_field(row, "Exact", "Exact line pitch in points (0 = use the Leading multiple)", "##pt_exact",
                           exact, kExact))
            set_field(doc, &ParagraphStyle::line_exact, exact_pitch(exact));
    }
    separator(row);
    if (labelled_field(row, "First", "First-line indent (negative = hanging indent)", "##pt_first", s.first_indent,
                       kFirst))
        set_field(doc, &ParagraphStyle::first_indent, s.first_indent);
    if (labelled_field(row, "Right", "Right indent (points)", "##pt_right", s.right_indent, kRight))
        set_field(doc, &ParagraphStyle::right_indent, s.right_indent);
    separator(row);
    row.item(button_width("\u03A9"));
    // Only raises a request in memory; the document is not touched here.
    if (ImGui::Button("\u03A9")) memory.set(mem::kInsertCharRequest, true);
    hover_text("Insert Character\u2026");
    {
        // Both flags are copied out before a button can edit the paragraph, so PgBrk still negates
        // the value from before a Hyph click.
        const ParagraphStyle& now = caret_now(doc);
        const bool hyph = now.auto_hyphenate, page_break = now.page_break_before;
        on_off(doc, row, "Hyph", "Auto-hyphenate this paragraph (Knuth\u2013Liang)", hyph,
               &ParagraphStyle::auto_hyphenate);
        // Looked up again instead of going through now, since the Hyph button just before it may
        // have edited the document.
        language_combo(doc, row, caret_now(doc).language);
        on_off(doc, row, "PgBrk", "Page break before this paragraph", page_break, &ParagraphStyle::page_break_before);
    }
    separator(row);
    const bool tabs = memory.get(mem::kTabStopsOpen, false);
    row.item(toggle_width("Tabs\u2026"));
    // The tab stops window is drawn after the groups, so this click shows or hides it in the same
    // pass.
    if (toggle_button("Tabs\u2026", tabs, LabelLook::Plain, "Tab stops: position, alignment, leader"))
        memory.set(mem::kTabStopsOpen, !tabs);
    row.item(button_width("\u00B6\u2026"));
    if (ImGui::Button("\u00B6\u2026")) open_paragraph_dialog(memory, doc);
    hover_text("Paragraph dialog (all block formatting, applied on OK)");
}

// ---- Styles group -------------------------------------------------------------------------------

namespace {

constexpr const char* kNoStyles = "(no named styles)";

// Draws one style's button at its size and face; true when clicked.
bool style_button(const richtext::NamedStyle& style, bool selected, const Theme& theme, WrapRow& row) {
    // Bold wins over italic: a style with both is drawn in the strong face only. With neither, the
    // current font stays and nothing is pushed, so the pop below depends on the same test.
    ImFont* face = style.run.bold ? theme.strong : style.run.italic ? theme.italic : nullptr;
    if (face) ImGui::PushFont(face);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float scale = window->FontWindowScale;
    // GetFontSize already includes the current scale and the face just pushed, so this ratio lands
    // on the wanted size: from 13 at scale 1, a run of 18 gives about 1.38. The lower bound of 1
    // keeps the divisor away from zero.
    ImGui::SetWindowFontScale(scale * style_button_size(style.run.size) / std::max(ImGui::GetFontSize(), 1.0f));
    const char* name = style.name.c_str();
    // Measured after the face and scale are set, since both change the width. The explicit end
    // includes a "##" and what follows it.
    const float width = ImGui::CalcTextSize(name, name + style.name.size()).x;
    row.item(width);
    // The name as its own text: a "##" in a name is shown, not taken as an id.
    const bool clicked = ImGui::Selectable("##style", selected, 0, ImVec2(width, 0));
    ImGui::GetWindowDrawList()->AddText(ImGui::GetItemRectMin(), ImGui::GetColorU32(ImGuiCol_Text), name,
                                        name + style.name.size());
    ImGui::SetWindowFontScale(scale);
    if (face) ImGui::PopFont();
    return clicked;
}

}  // namespace

void styles_group(Memory& memory, document::Document& doc) {
    // Created on the first pass, so the lookup on the next line finds a copy.
    if (!memory.find(mem::kStylesCopy)) memory.set(mem::kStylesCopy, StylesCopy{});
    const std::vector<richtext::NamedStyle>& styles = memory.find(mem::kStylesCopy)->follow(doc.named_styles);
    const richtext::Paragraph* caret = para_edit::caret_paragraph(doc);
    const std::optional<std::string> none;
    // Refers to the paragraph's own name or to the local none, without copying. That local has to
    // be a named variable for the reference to stay valid through the loop.
    const std::optional<std::string>& caret_name = caret ? caret->style_name : none;
    const Theme look = theme(memory);
    WrapRow row;
    if (styles.empty()) {
        row.item(text_width(kNoStyles));
        ImGui::TextDisabled("%s", kNoStyles);
    }
    // The click is only noted here and applied after the loop, because caret_name may refer into
    // the document and the remaining buttons still compare against it.
    const richtext::NamedStyle* chosen = nullptr;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        // The buttons share the id "##style", so the index is what keeps them apart, even for
        // styles of equal name.
        ImGui::PushID(int(i));
        if (style_button(styles[i], caret_name == styles[i].name, look, row)) chosen = &styles[i];
        ImGui::PopID();
    }
    if (chosen) para_edit::apply_named_style(doc, *chosen);
    separator(row);
    row.item(button_width("Styles\u2026"));
    if (ImGui::Button("Styles\u2026")) open_styles_window(memory, doc);
    hover_text("The Style browser \u2014 preview, description, New/Modify/Delete");
}

}  // namespace ui
