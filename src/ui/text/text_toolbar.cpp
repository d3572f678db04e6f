/*
 * Each frame, text_toolbar_controls picks a target, reads its values into a local copy, lets the
 * controls edit that copy and flag what they changed, then writes the flagged values back to the
 * same target. The target is found by resolving the document's optional object indices, so an
 * index that is empty, past the end or at another kind of object falls through to the next choice.
 * Create Outlines comes last, after the write-back, because it ends typing and acts on the primary
 * object.
 */
#include "ui/text/text_toolbar.h"

#include <imgui.h>

#include "editing/para_edit.h"
#include "model/document.h"
#include "text/text.h"
#include "tools/edit.h"
#include "tools/tool_states.h"
#include "ui/shell/color_button.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"
#include "ui/styles/font_picker.h"
#include "ui/text/ribbon_parts.h"

namespace ui {

namespace {

// Null covers three cases alike: no index, an index past the end of the objects, and an object
// that is not point text. Callers therefore need no bounds check of their own.
const document::TextObject* point_text(const document::Document& doc, const std::optional<std::size_t>& at) {
    if (!at || *at >= doc.objects.size()) return nullptr;
    return doc.objects[*at].get_if<document::TextObject>();
}

document::TextObject* point_text(document::Document& doc, const std::optional<std::size_t>& at) {
    if (!at || *at >= doc.objects.size()) return nullptr;
    return doc.objects[*at].get_if<document::TextObject>();
}

}  // namespace

bool text_toolbar_shown(const document::Document& doc, tools::Tool tool) {
    if (para_edit::is_editing_paragraph(doc)) return false;
    return tool == tools::Tool::Type || point_text(doc, doc.primary);
}

// Typing is tested first, so while a point text is being typed into, a selected one does not take
// the edits.
ToolbarTarget toolbar_target(const document::Document& doc) {
    if (point_text(doc, doc.edit_text)) return ToolbarTarget::Typing;
    if (point_text(doc, doc.primary)) return ToolbarTarget::Object;
    return ToolbarTarget::Defaults;
}

ToolbarValues toolbar_values(const document::Document& doc, ToolbarTarget target) {
    // The page's settings fill the copy first, with bold, italic and underline false; they stay in
    // place for Defaults, and for Typing when there is no caret run.
    ToolbarValues v{doc.current_font, doc.current_text_size, doc.current_text_color};
    switch (target) {
        case ToolbarTarget::Typing:
            if (const richtext::TextRun* r = para_edit::caret_run(doc))
                v = {r->font, r->size, r->color, r->bold, r->italic, r->underline};
            break;
        case ToolbarTarget::Object: {
            // Dereferenced unchecked: the target must come from `toolbar_target` on the same
            // document, with the primary unchanged since.
            const document::TextObject& t = *point_text(doc, doc.primary);
            v = {t.font(), t.size(), t.color()};
            // The object's emphasis is read from its very first run: if that run is bold and the
            // second is not, B shows as on. Without a run all three stay off.
            if (!t.content.paragraphs.empty() && !t.content.paragraphs[0].runs.empty()) {
                const richtext::TextRun& r = t.content.paragraphs[0].runs[0];
                v.bold = r.bold;
                v.italic = r.italic;
                v.underline = r.underline;
            }
            break;
        }
        case ToolbarTarget::Defaults: break;
    }
    return v;
}

// Only flagged fields are written. In a text of mixed sizes, a click on B thus leaves the sizes
// alone, although `v.size` holds just one of them.
void apply_toolbar(document::Document& doc, ToolbarTarget target, const ToolbarValues& v, const ToolbarChanges& c) {
    namespace change = para_edit::change;
    using richtext::TextRun;
    switch (target) {
        case ToolbarTarget::Typing:
            if (c.font) para_edit::set_run_attr(doc, change::Font{v.font});
            if (c.size) para_edit::set_run_attr(doc, change::Set{&TextRun::size, v.size});
            if (c.color) para_edit::set_run_attr(doc, change::Set{&TextRun::color, v.color});
            if (c.bold) para_edit::set_run_attr(doc, change::Set{&TextRun::bold, v.bold});
            if (c.italic) para_edit::set_run_attr(doc, change::Set{&TextRun::italic, v.italic});
            if (c.underline) para_edit::set_run_attr(doc, change::Set{&TextRun::underline, v.underline});
            return;
        case ToolbarTarget::Object: {
            document::TextObject* t = point_text(doc, doc.primary);
            if (!t) return;
            if (c.font) t->set_font(std::size_t(v.font));
            if (c.size) t->set_size(v.size);
            if (c.color) t->set_color(v.color);
            if (c.bold) t->set_bold(v.bold);
            if (c.italic) t->set_italic(v.italic);
            if (c.underline) t->set_underline(v.underline);
            return;
        }
        case ToolbarTarget::Defaults:
            if (c.font) doc.current_font = std::size_t(v.font);
            if (c.size) doc.current_text_size = v.size;
            if (c.color) doc.current_text_color = v.color;
            return;
    }
}

bool can_create_outlines(const document::Document& doc) { return point_text(doc, doc.primary) != nullptr; }

void create_outlines(document::Document& doc, const text::FontLibrary& fonts) {
    edit::create_outlines(doc, fonts);
    // An index left here would be resolved again by `toolbar_target` in the next frame.
    doc.edit_text.reset();
}

namespace {

constexpr float kFontWidth = 150;
constexpr float kFontListHeight = 360;
// A size outside the range shows as it is: only a drag or an entry writes.
constexpr DragLimits kSize{.min = 6, .max = 300, .speed = 0.5f, .format = "%.1f", .width = 60};

void font_control(Memory& memory, const text::FontLibrary& fonts, ToolbarValues& v, ToolbarChanges& c, WrapRow& row) {
    // Leaving early also protects the clamp below: with no faces, `size() - 1` would wrap round to
    // a huge index.
    if (fonts.faces().empty()) {
        row.item(ribbon::pair_width("Font", text_width("(none)")));
        ImGui::TextUnformatted("Font");
        ImGui::SameLine();
        ImGui::TextDisabled("(none)");
        return;
    }
    row.item(ribbon::pair_width("Font", kFontWidth));
    ImGui::TextUnformatted("Font");
    ImGui::SameLine();
    // An index past the end shows the last face.
    std::size_t face = std::min<std::size_t>(std::size_t(v.font), fonts.faces().size() - 1);
    // The clamped index is for display: with 3 faces, a stored 7 shows face 2, and the 7 stays
    // stored until the user picks a face.
    if (font_combo(memory, "##font_sel", fonts, face, kFontWidth, kFontListHeight)) {
        v.font = face;
        c.font = true;
    }
}

// Flips the local copy only; the document changes once `apply_toolbar` sees the flag.
void toggle(WrapRow& row, const char* label, LabelLook look, const char* hover, bool& value, bool& changed) {
    row.item(toggle_width(label, look));
    if (toggle_button(label, value, look, hover)) {
        value = !value;
        changed = true;
    }
}

}  // namespace

void text_toolbar_controls(Memory& memory, document::Document& doc, const text::FontLibrary& fonts) {
    // Chosen once, so that the values are written to the target they were read from.
    const ToolbarTarget target = toolbar_target(doc);
    ToolbarValues v = toolbar_values(doc, target);
    ToolbarChanges c;
    WrapRow row;
    row.item(text_width("Type"));
    bold_text("Type");
    ribbon::separator(row);
    font_control(memory, fonts, v, c, row);
    row.item(ribbon::pair_width("Size", kSize.width));
    ImGui::TextUnformatted("Size");
    ImGui::SameLine();
    c.size = drag_value("##text_size", v.size, kSize);
    row.item(frame_height());
    c.color = color_button("text_color", v.color);
    ribbon::separator(row);
    toggle(row, "B", LabelLook::Strong, "Bold", v.bold, c.bold);
    toggle(row, "I", LabelLook::Italic, "Italic", v.italic, c.italic);
    toggle(row, "U", LabelLook::Underlined, "Underline", v.underline, c.underline);
    ribbon::separator(row);
    row.item(button_width("Create Outlines"));
    ImGui::BeginDisabled(!can_create_outlines(doc));
    const bool outlines = ImGui::Button("Create Outlines");
    ImGui::EndDisabled();
    // Applied before the outlines are made, while the target is still the text that the values
    // came from.
    apply_toolbar(doc, target, v, c);
    if (outlines) create_outlines(doc, fonts);
}

void text_toolbar(Pass& pass) {
    if (!text_toolbar_shown(pass.page(), pass.tool)) return;
    text_toolbar_controls(pass.memory, pass.page(), pass.fonts);
}

}  // namespace ui
