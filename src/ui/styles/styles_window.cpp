// The Styles window and, drawn right after it in the same frame, the style editor.
#include "ui/styles/styles_window.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <fmt/format.h>

#include "editing/para_edit.h"
#include "model/document.h"
#include "text/text.h"
#include "ui/shell/color_button.h"
#include "ui/shell/slots.h"
#include "ui/shell/theme.h"
#include "ui/shell/widgets.h"
#include "ui/styles/char_styles.h"
#include "ui/styles/font_picker.h"
#include "ui/styles/style_propagation.h"
#include "ui/styles/styles_state.h"
#include "ui/text/paragraph_group.h"
#include "ui/windows/windows.h"

namespace ui {

namespace mem {
// The registry copy the window and its editor read, taken again only when the page's differs.
inline constexpr Slot<StylesCopy> kStylesWindowCopy{290};
// The usage counts of the window's preview, kept while the window is open.
inline constexpr Slot<StyleUsageCache> kStyleUsage{291};
}  // namespace mem

namespace {

// The description last shown and the style it was made for, so that an idle frame makes none.
struct ShownDescription {
    // A whole copy, compared by value, so that a change to any compared attribute remakes the
    // text.
    richtext::NamedStyle style;
    // Serves as a key only: its address is compared with that of the frame's library.
    const text::FontLibrary* fonts = nullptr;
    std::string text;
};

}  // namespace

namespace mem {
inline constexpr Slot<ShownDescription> kStyleDescription{292};
}  // namespace mem

namespace {

// Below the ribbon, so that the window never covers the control that opened it; the editor
// beside it.
constexpr WindowPlace kStylesPlace{"Styles", 240, 160, 0, 0, false, false, true};
// ImGui makes the ID from the part after `###`, so this title and the next name the same window
// and share its remembered state.
constexpr WindowPlace kNewStylePlace{"New Style###style_editor", 780, 160, 0, 0, false, false, true};
constexpr WindowPlace kModifyStylePlace{"Modify Style###style_editor", 780, 160, 0, 0, false, false, true};
constexpr float kStylesWidth = 520;
constexpr float kEditorWidth = 460;
constexpr float kLeftColumn = 170;
// Used only as the wrap width of the description; nothing else in the right column is held to it.
constexpr float kRightColumn = 300;

// Draws what `draw` draws at `size` points, in the strong or italic face when asked.
template <class Draw>
void at_size(float size, bool strong, bool italic, const Theme& theme, Draw&& draw) {
    // Strong wins over italic, so a bold italic style is shown in the strong face. Without a face
    // the current font stays and nothing is pushed or popped.
    ImFont* face = strong ? theme.strong : italic ? theme.italic : nullptr;
    if (face) ImGui::PushFont(face);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float scale = window->FontWindowScale;
    // The current font size already includes the window's scale, so the new scale is taken in
    // proportion. With a base of 16 and a scale of 1.5 the size is 24; asking for 12 gives 1.5 *
    // 12 / 24 = 0.75, and 16 * 0.75 = 12. This has to follow PushFont, since the face may have
    // another base size. The lower bound of 1 keeps the divisor from being zero.
    ImGui::SetWindowFontScale(scale * size / std::max(ImGui::GetFontSize(), 1.0f));
    draw();
    // The scale belongs to the window and is no stack; left as it was, it would resize everything
    // drawn there afterwards.
    ImGui::SetWindowFontScale(scale);
    if (face) ImGui::PopFont();
}

// Passing the text through "%s" prints a percent sign in it instead of reading it as a format.
void dim_text(const char* text) { ImGui::TextDisabled("%s", text); }

// Speaks of the item drawn last, so it has to come straight after its control. ImGui does not
// report a disabled item as hovered unless the flag asks for it.
void hover(const char* text, bool when_disabled = false) {
    if (ImGui::IsItemHovered(when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0)) ImGui::SetTooltip("%s", text);
}

// A label placed by the alignment within the available width.
void aligned_label(const char* text, richtext::Align align, float width) {
    // Measured in the current font, so a label meant for another size has to be drawn inside
    // `at_size`.
    const float w = ImGui::CalcTextSize(text).x;
    // Justify keeps 0 and is drawn like Left. In a width of 300 a label of 100 moves by 100 when
    // centred and by 200 when right-aligned; one of 340 would give -20 and stays at the left edge.
    float x = 0;
    if (align == richtext::Align::Center) x = (width - w) / 2;
    else if (align == richtext::Align::Right) x = width - w;
    if (x > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + x);
    ImGui::TextUnformatted(text);
}

// The result points into the span and is valid only as long as that registry is left alone; null
// when the name is missing.
const richtext::NamedStyle* first_named(std::span<const richtext::NamedStyle> reg, std::string_view name) {
    auto it = std::ranges::find(reg, name, &richtext::NamedStyle::name);
    return it == reg.end() ? nullptr : &*it;
}

// ---- Paragraph styles ----------------------------------------------------------------------

void paragraph_list(StylesDlgState& state, std::span<const richtext::NamedStyle> reg, const Theme& theme) {
    dim_text("Styles:");
    float height = 0;
    for (const richtext::NamedStyle& s : reg) height += style_list_size(s.run.size) + 6;
    // Three rows of size 14 need 3 * (14 + 6) = 60; beyond 160 the list scrolls. The lower bound
    // matters for an empty registry, because ImGui reads a height of 0 as all the space left.
    ImGui::BeginChild("##para_styles", {kLeftColumn, std::clamp(height, 1.0f, 160.0f)});
    for (std::size_t i = 0; i < reg.size(); ++i) {
        const richtext::NamedStyle& s = reg[i];
        // The index keeps rows apart even when their labels are equal.
        ImGui::PushID(int(i));
        at_size(style_list_size(s.run.size), s.run.bold, s.run.italic, theme, [&] {
            // Written into the frame's buffer: a list drawn every frame allocates nothing.
            char label[256];
            *fmt::format_to_n(label, sizeof label - 1, "\u00B6a  {}##p", s.name).out = '\0';
            // The label is cut at 255 bytes, but the comparison and the stored selection use the
            // full name.
            if (ImGui::Selectable(label, state.selected_para == s.name)) state.selected_para = s.name;
        });
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void paragraph_preview(const StylesDlgState& state, std::span<const richtext::NamedStyle> reg, Pass& pass) {
    dim_text("Paragraph preview");
    const richtext::NamedStyle* s = first_named(reg, state.selected_para);
    if (!s) {
        dim_text("(no style selected)");
        return;
    }
    style_sample_preview(s->run.bold, s->run.italic, s->run.underline, s->run.size, s->run.color,
                         s->paragraph.align);
    ImGui::Dummy({0, 4});
    dim_text("Description");
    const Theme theme = ui::theme(pass.memory);
    // Filled on first use with a default entry, whose null `fonts` matches no library, so the test
    // below always makes the first text.
    if (!pass.memory.find(mem::kStyleDescription)) pass.memory.set(mem::kStyleDescription, ShownDescription{});
    ShownDescription& shown = *pass.memory.find(mem::kStyleDescription);
    if (shown.fonts != &pass.fonts || shown.style != *s) {
        shown.style = *s;
        shown.fonts = &pass.fonts;
        shown.text = style_description(*s, pass.fonts);
    }
    const std::string& text = shown.text;
    at_size(11, false, false, theme, [&] {
        // The wrap position is counted from the window's left side, hence the cursor's position is
        // added to the column width.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kRightColumn);
        ImGui::TextUnformatted(text.c_str());
        ImGui::PopTextWrapPos();
    });
    ImGui::Dummy({0, 2});
    if (!pass.memory.find(mem::kStyleUsage)) pass.memory.set(mem::kStyleUsage, StyleUsageCache{});
    // Runs every frame the preview has a style; the cache keeps it from reading the tags of
    // unchanged pages again.
    const std::size_t used = style_usage(pass.pages, s->name, *pass.memory.find(mem::kStyleUsage));
    // Large enough for any count: 20 digits and 28 characters of text make 48, below the 63 that
    // may be written.
    char usage[64];
    *fmt::format_to_n(usage, sizeof usage - 1, "{} paragraph(s) use this style", used).out = '\0';
    at_size(10, false, false, theme, [&] { dim_text(usage); });
}

// ---- Character styles ----------------------------------------------------------------------

void character_section(StylesDlgState& state, Pass& pass) {
    // This section reads the page's own registry, while the paragraph list works from the window's
    // copy.
    document::Document& doc = pass.page();
    const richtext::TextRun* caret = para_edit::caret_run(doc);
    const std::optional<std::string> caret_style = caret ? caret->char_style : std::nullopt;
    // Worked out before the list is drawn, so a click in the list affects the buttons' enabled
    // state from the next frame.
    const bool exists =
        std::ranges::find(doc.char_styles, state.selected_char, &richtext::CharStyle::name) != doc.char_styles.end();
    const bool editing = para_edit::is_editing_paragraph(doc);

    dim_text("Character styles:");
    if (doc.char_styles.empty()) {
        dim_text("(none yet)");
    } else {
        // Three styles at a line height of 17 take 3 * 17 + 8 = 59; five would take 93 and are
        // held to 80, where the list scrolls.
        const float height = std::min(80.0f, float(doc.char_styles.size()) * ImGui::GetTextLineHeightWithSpacing() + 8);
        ImGui::BeginChild("##char_styles", {kLeftColumn, height});
        for (std::size_t i = 0; i < doc.char_styles.size(); ++i) {
            const std::string& name = doc.char_styles[i].name;
            ImGui::PushID(int(i));
            const std::string label = char_style_label(name, caret_style) + "##c";
            if (ImGui::Selectable(label.c_str(), state.selected_char == name)) state.selected_char = name;
            ImGui::PopID();
        }
        ImGui::EndChild();
    }

    ImGui::BeginDisabled(!(exists && editing));
    if (ImGui::Button("Apply##char")) stamp_char_style(doc, state.selected_char);
    hover("Stamp onto the selection (defined attrs only)");
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!editing);
    // `false` marks the form as one for a new style; "Emphasis" is only the text it starts with.
    if (ImGui::Button("New\u2026##char")) state.char_name_form = std::pair{false, std::string("Emphasis")};
    hover("Capture how the selection differs from its paragraph style");
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Opened at the same ID level as the BeginPopup below; ImGui would not match the two under
    // different ID stacks.
    if (ImGui::Button("...##char_menu")) ImGui::OpenPopup("##char_style_menu");
    if (ImGui::BeginPopup("##char_style_menu")) {
        if (ImGui::MenuItem("Redefine from Selection", nullptr, false, exists && editing))
            redefine_char_style(state, pass.pages, pass.current, pass.shell);
        // `true` marks a rename, and the form starts with the present name.
        if (ImGui::MenuItem("Rename\u2026", nullptr, false, exists))
            state.char_name_form = std::pair{true, state.selected_char};
        if (ImGui::MenuItem("Remove from Selection", nullptr, false, editing))
            para_edit::set_run_attr(doc, para_edit::change::Set{&richtext::TextRun::char_style, std::optional<std::string>{}});
        ImGui::Separator();
        if (ImGui::MenuItem("Delete", nullptr, false, exists)) {
            // The name is passed as a view of `selected_char`, so the selection may be cleared
            // only after the call. No other style is selected in its place.
            delete_char_style_everywhere(pass.pages, pass.shell, state.selected_char);
            state.selected_char.clear();
        }
        ImGui::EndPopup();
    }

    // Tested after the buttons and the menu, so a form they open is shown in the same frame.
    if (state.char_name_form) {
        ImGui::TextUnformatted(state.char_name_form->first ? "Rename:" : "Name:");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        input_text("##char_name", state.char_name_form->second);
        ImGui::SameLine();
        // On the frame OK is clicked the x button is not drawn, and the form is not touched again
        // after the call.
        if (ImGui::Button("OK##char_name")) char_name_form_ok(state, pass.pages, pass.current, pass.shell);
        else {
            ImGui::SameLine();
            if (ImGui::Button("x##char_name")) state.char_name_form.reset();
        }
    }
}

// ---- The window ----------------------------------------------------------------------------

// Draws the window's body; true when Apply or Cancel asked it to close.
bool styles_body(StylesDlgState& state, std::span<const richtext::NamedStyle> reg, Pass& pass) {
    const Theme theme = ui::theme(pass.memory);
    bool close = false;
    ImGui::BeginGroup();
    {
        ImGui::BeginGroup();
        paragraph_list(state, reg, theme);
        ImGui::Dummy({0, 6});
        character_section(state, pass);
        ImGui::EndGroup();
        ImGui::SameLine();
        vertical_separator();
        ImGui::SameLine();
        ImGui::BeginGroup();
        // Drawn after the list, so a style clicked there is previewed in the same frame.
        paragraph_preview(state, reg, pass);
        ImGui::EndGroup();
    }
    ImGui::EndGroup();
    ImGui::Dummy({0, 6});
    ImGui::Separator();

    // "Normal" is recognised by its exact name.
    ImGui::BeginDisabled(state.selected_para.empty() || state.selected_para == "Normal");
    if (ImGui::Button("Delete")) {
        // Reads `selected_para` through a view, so clearing comes second. The empty selection
        // disables Modify and Apply for the rest of this frame, and `correct_para_selection` picks
        // the first style on the next.
        delete_style_everywhere(pass.pages, pass.shell, state.selected_para);
        state.selected_para.clear();
    }
    hover("Paragraphs keep their look but stop tracking the style (Normal is protected)");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("New\u2026")) state.editor = StyleEdit::seed_new(pass.page(), reg);
    hover("New style from the caret's current formatting");
    ImGui::SameLine();
    ImGui::BeginDisabled(state.selected_para.empty());
    if (ImGui::Button("Modify\u2026")) {
        // The editor gets a working state seeded from the style; the registries stay as they are
        // until its OK.
        if (const richtext::NamedStyle* s = first_named(reg, state.selected_para)) state.editor = StyleEdit::seed_from(*s);
    }
    ImGui::EndDisabled();

    const ImGuiStyle& style = ImGui::GetStyle();
    // Places the pair against the right edge: with the edge at 512, widths of 60 and 50 and a
    // spacing of 8, they take 118 and start at 394. The max keeps the start from falling left of
    // the cursor in a narrow window.
    const float right = button_width("Cancel") + style.ItemSpacing.x + button_width("Apply");
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - right));
    if (ImGui::Button("Cancel")) close = true;
    ImGui::SameLine();
    const bool can_apply = !state.selected_para.empty() && para_edit::editing_paragraph(pass.page());
    ImGui::BeginDisabled(!can_apply);
    if (ImGui::Button("Apply")) {
        if (const richtext::NamedStyle* s = first_named(reg, state.selected_para)) {
            // A separate copy, so the edit to the page does not read its style out of the registry
            // it was looked up in.
            const richtext::NamedStyle copy = *s;
            para_edit::apply_named_style(pass.page(), copy);
        }
        // Closes the window after a click even when the lookup finds no style.
        close = true;
    }
    // Shown while disabled too, since that is when the user needs to learn why the button is grey.
    hover(can_apply ? "Apply to the selection" : "Click into text first", true);
    ImGui::EndDisabled();
    return close;
}

// ---- The style editor ----------------------------------------------------------------------

void style_combo(const char* caption, const char* id, std::string& value, const char* none,
                 std::span<const richtext::NamedStyle> reg, const std::optional<std::string>& left_out) {
    labeled(caption, [&] {
        ImGui::SetNextItemWidth(180);
        // ImGui allows EndCombo only after a BeginCombo that returned true, so a closed combo
        // leaves the lambda here.
        if (!ImGui::BeginCombo(id, value.empty() ? none : value.c_str())) return;
        // An empty string stands for no reference, and the combo then shows the `none` text.
        if (ImGui::Selectable(none, value.empty())) value.clear();
        for (std::size_t i = 0; i < reg.size(); ++i) {
            // Used for the based-on list, so that a style being modified is not offered as its own
            // base.
            if (left_out && reg[i].name == *left_out) continue;
            ImGui::PushID(int(i));
            if (ImGui::Selectable((reg[i].name + "##s").c_str(), value == reg[i].name)) value = reg[i].name;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    });
}

// An optional colour: the button shows `stand_in` while there is none; "✖" removes it.
void optional_colour(const char* caption, const char* salt, std::optional<color::Hsva>& value,
                     const color::Hsva& stand_in, const char* remove_hover, bool* touched = nullptr) {
    labeled(caption, [&] {
        color::Hsva c = value.value_or(stand_in);
        if (color_button(salt, c)) {
            value = c;
            // Set on choosing and on removing alike, so the caller can tell a colour the user
            // removed from one never touched.
            if (touched) *touched = true;
        }
        if (value) {
            // The remove buttons all carry the same label; the salt gives each its own ID.
            ImGui::PushID(salt);
            if (ImGui::SmallButton("\u2716")) {
                value.reset();
                if (touched) *touched = true;
            }
            hover(remove_hover);
            ImGui::PopID();
        }
    });
}

constexpr DragLimits kSizeLimits{4, 400, 0.5f, "%.1f pt", 70};
constexpr DragLimits kSpaceLimits{0, 200, 0.5f, "%.1f pt", 60};
constexpr DragLimits kIndentLimits{0, 400, 0.5f, "%.1f pt", 60};

// Draws the editor over the working copy; true when it is to close. OK applies it.
bool editor_body(StylesDlgState& state, StyleEdit& e, std::span<const richtext::NamedStyle> reg, bool clash,
                 Pass& pass) {
    // Comes before any control reads or draws the working copy.
    e.hold_to_controls();
    bool close = false;
    section("Properties");
    labeled("Name", [&] {
        ImGui::SetNextItemWidth(180);
        input_text("##se_name", e.name);
    });
    ImGui::SameLine(0, 12);
    labeled("Style type", [] { dim_text("Linked (paragraph and character)"); });
    // Taken after the name field, so it holds what was typed in this frame; an empty result greys
    // out OK below.
    const std::string t = e.trimmed_name();
    if (clash)
        ImGui::TextColored(ImVec4(220 / 255.f, 80 / 255.f, 80 / 255.f, 1),
                           "A style named \u201C%s\u201D already exists.", t.c_str());
    ImGui::Dummy({0, 4});
    // The old name is left out of the choices; without one, as for a new style, the whole registry
    // is offered.
    style_combo("Style based on", "##se_based", e.based_on, "(no style)", reg, e.old_name);
    ImGui::SameLine(0, 12);
    // Nothing is left out here: a style may name itself as the one that follows.
    style_combo("Style for following paragraph", "##se_next", e.next_style, "(same style)", reg, std::nullopt);
    ImGui::Dummy({0, 4});
    ImGui::Separator();

    section("Formatting");
    labeled("Font", [&] { dialog_font_combo(pass.memory, "se_font", pass.fonts, e.font); });
    ImGui::SameLine(0, 10);
    labeled("Size", [&] { drag_value("##se_size", e.size, kSizeLimits, DragMode::ClampOnDraw); });
    ImGui::SameLine(0, 10);
    labeled("Style", [&] {
        if (toggle_button("B", e.bold, LabelLook::Strong)) e.bold = !e.bold;
        ImGui::SameLine();
        if (toggle_button("I", e.italic, LabelLook::Italic)) e.italic = !e.italic;
        ImGui::SameLine();
        if (toggle_button("U", e.underline, LabelLook::Underlined)) e.underline = !e.underline;
    });
    ImGui::SameLine(0, 10);
    labeled("Color", [&] {
        color::Hsva c = e.color;
        if (color_button("se_color", c)) e.color = c;
    });
    ImGui::SameLine();
    optional_colour("Highlight", "se_highlight", e.highlight, document::paint_srgb(255, 245, 120), "No highlight");
    ImGui::SameLine();
    // Only shading passes a touched flag; the highlight above is told by its value alone.
    optional_colour("Shading", "se_shading", e.shading, document::paint_srgb(230, 230, 230), "No shading",
                    &e.shading_touched);

    ImGui::Dummy({0, 6});
    labeled("Alignment", [&] {
        // A label's position is the number kept in `e.align` and cast to `richtext::Align` for the
        // preview, so the order has to match that enum.
        static constexpr const char* kLabels[] = {"L", "C", "R", "\u2630"};
        static constexpr const char* kHovers[] = {"Left", "Center", "Right", "Justify"};
        for (std::uint8_t i = 0; i < 4; ++i) {
            if (i) ImGui::SameLine();
            if (toggle_button(kLabels[i], e.align == i, LabelLook::Plain, kHovers[i])) e.align = i;
        }
    });
    ImGui::SameLine(0, 10);
    labeled("Line spacing", [&] {
        static constexpr double kValues[] = {1.0, 1.5, 2.0};
        for (std::size_t i = 0; i < 3; ++i) {
            if (i) ImGui::SameLine();
            const std::string label = fmt::format("{:.1f}\u00D7", kValues[i]);
            // The tolerance lights 1.5 for a leading of 1.46 and none for 1.15. The values lie 0.5
            // apart, so no two buttons light at once, and a click stores the exact value.
            if (toggle_button(label.c_str(), std::abs(e.leading - kValues[i]) <= 0.05)) e.leading = kValues[i];
        }
    });
    ImGui::SameLine(0, 10);
    labeled("Before", [&] { drag_value("##se_before", e.space_before, kSpaceLimits, DragMode::ClampOnDraw); });
    ImGui::SameLine();
    labeled("After", [&] { drag_value("##se_after", e.space_after, kSpaceLimits, DragMode::ClampOnDraw); });
    ImGui::SameLine();
    labeled("Indent", [&] { drag_value("##se_indent", e.left_indent, kIndentLimits, DragMode::ClampOnDraw); });
    ImGui::Dummy({0, 6});
    ImGui::Checkbox("Keep with next", &e.keep_with_next);
    ImGui::SameLine(0, 8);
    ImGui::Checkbox("Keep lines together", &e.keep_lines);
    ImGui::Dummy({0, 8});
    // Holds the number to the four alignments before the cast; a stored 7 would be shown as 3,
    // Justify.
    style_sample_preview(e.bold, e.italic, e.underline, e.size, e.color, richtext::Align(std::min<std::uint8_t>(e.align, 3)));
    ImGui::Dummy({0, 4});
    ImGui::BeginDisabled(t.empty() || clash);
    if (ImGui::Button("OK")) {
        // The commit returns the name to select, so the list highlights the style just made or
        // changed.
        state.selected_para = commit_style_edit(e, pass.pages, pass.current, pass.shell);
        close = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // Nothing is undone here: the edits live in the working copy, which the caller drops when this
    // returns true.
    if (ImGui::Button("Cancel##se")) close = true;
    return close;
}

}  // namespace

void style_sample_preview(bool bold, bool italic, bool underline, double size, const color::Hsva& colour,
                          richtext::Align align) {
    const ImGuiStyle& st = ImGui::GetStyle();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 240.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The box belongs under the text, but its height is known only once the text is laid out. Text
    // therefore goes to channel 1, the box later to channel 0, and the merge puts channel 0
    // underneath.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    ImGui::Dummy({width, 6});
    ImGui::Indent(6);
    // Takes off the indent of 6 on the left and the same margin on the right: a width of 240
    // leaves 228 to align within.
    const float inner = width - 12;
    // No Pass reaches this function, so the theme comes from the memory of the current ImGui
    // context.
    const Theme theme = ui::theme(memory(ImGui::GetCurrentContext()));
    const ImVec4 dim = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
    at_size(8, false, false, theme, [&] {
        ImGui::PushStyleColor(ImGuiCol_Text, dim);
        aligned_label("Previous Paragraph Previous Paragraph Previous Paragraph", align, inner);
        ImGui::PopStyleColor();
    });
    const auto c = colour.to_srgba_unmultiplied();
    at_size(style_preview_size(size), bold, italic, theme, [&] {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c[0], c[1], c[2], c[3]));
        aligned_label("Sample Text Sample Text Sample Text Sample Text Sample Text", align, inner);
        ImGui::PopStyleColor();
        if (underline) {
            // The line is drawn by hand along the bottom of the last item, so it has to follow the
            // sample label before anything else is drawn.
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            dl->AddLine({a.x, b.y - 1}, {b.x, b.y - 1}, IM_COL32(c[0], c[1], c[2], c[3]));
        }
    });
    at_size(8, false, false, theme, [&] {
        ImGui::PushStyleColor(ImGuiCol_Text, dim);
        aligned_label("Following Paragraph Following Paragraph Following Paragraph", align, inner);
        ImGui::PopStyleColor();
    });
    ImGui::Unindent(6);
    ImGui::Dummy({width, 6});
    ImGui::EndGroup();
    dl->ChannelsSetCurrent(0);
    // After EndGroup the last item is the whole group, which gives the bottom edge. The right edge
    // comes from `width`, because a label too long for it would stretch the group.
    const ImVec2 end{start.x + width, ImGui::GetItemRectMax().y};
    dl->AddRectFilled(start, end, ImGui::GetColorU32(ImGuiCol_FrameBg), st.FrameRounding);
    dl->AddRect(start, end, ImGui::GetColorU32(ImGuiCol_Border), st.FrameRounding);
    dl->ChannelsMerge();
}

void styles_dialog_window(Pass& pass) {
    Memory& memory = pass.memory;
    if (!memory.find(mem::kStylesDialog)) return;
    if (!memory.find(mem::kStylesWindowCopy)) memory.set(mem::kStylesWindowCopy, StylesCopy{});
    // `reg` refers to the window's copy, so a delete or commit later in this frame changes the
    // pages' registries without disturbing the list being drawn.
    const std::vector<richtext::NamedStyle>& reg = memory.find(mem::kStylesWindowCopy)->follow(pass.page().named_styles);
    // Refers into the memory slot and is used until the slot is removed below, while other slots
    // are set in between; storing those must not move this one.
    StylesDlgState& state = *memory.find(mem::kStylesDialog);
    correct_para_selection(state, reg);

    bool open = true;
    bool close = false;
    // Equal minimum and maximum fix the width; the height stays free.
    ImGui::SetNextWindowSizeConstraints({kStylesWidth, 0}, {kStylesWidth, FLT_MAX});
    {
        // The braces end this window before the editor's begins, so the two stand side by side
        // instead of nested.
        Window w(kStylesPlace, &open);
        if (w.body()) close = styles_body(state, reg, pass);
    }
    // Tested after the body, so an editor opened by New or Modify appears in the same frame; none
    // is drawn on the frame the Styles window closes.
    if (state.editor && !close && open) {
        const bool clash = style_name_clash(*state.editor, reg, pass.pages, pass.shell);
        // The controls change this copy, and `state.editor` keeps the former values until the
        // outcome is known below.
        StyleEdit working = *state.editor;
        bool editor_open = true;
        bool done = false;
        ImGui::SetNextWindowSizeConstraints({kEditorWidth, 0}, {kEditorWidth, FLT_MAX});
        {
            // An old name means an existing style is being modified.
            Window w(working.old_name ? kModifyStylePlace : kNewStylePlace, &editor_open);
            if (w.body()) done = editor_body(state, working, reg, clash, pass);
        }
        // OK, Cancel and the title bar's close button all end here; otherwise the edits are kept
        // for the next frame.
        if (done || !editor_open) state.editor.reset();
        else state.editor = std::move(working);
    }
    if (close || !open) {
        // Ends the life of what `state` refers to, so this must stay after its last use. An editor
        // still open goes with it.
        memory.remove(mem::kStylesDialog);
        // The counts hold the layouts they were made over; a closed window keeps none alive.
        memory.remove(mem::kStyleUsage);
        memory.remove(mem::kStyleDescription);
    }
}

}  // namespace ui
