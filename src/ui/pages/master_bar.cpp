/*
 * Draws the bar for a master page being edited and holds the decisions behind its buttons. Which
 * master and variant are open is read from the shell, and without them nothing is drawn. Choosing
 * a variant or Done merely leaves a request in the pass, so the documents are not swapped in the
 * middle of drawing. The header and footer toggles act at once on the pass's page, which holds the
 * variant's document during the edit.
 */
#include "ui/pages/master_bar.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

#include "text/richtext.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"
#include "ui/text/ribbon_parts.h"

namespace ui {

namespace {

constexpr std::array<const char*, 3> kVariantNames = {"Default", "Even pages", "First page"};
constexpr double kAreaEdge = 36;
constexpr double kMinAreaWidth = 50;

// Objects that are not paragraph text give a null frame and so have no role.
bool has_role(const document::Object& obj, document::FrameRole role) {
    const auto* frame = obj.get_if<document::ParagraphText>();
    return frame && frame->frame.role == role;
}

}  // namespace

std::string variant_label(const document::Master* master, std::uint8_t variant) {
    // A value above 2 is shown as the default, just as master_variant_slot falls back to the
    // default document, and it keeps the array index in range.
    if (variant == 0 || variant > 2) return kVariantNames[0];
    const bool exists = master && (variant == 1 ? master->even : master->first).has_value();
    if (exists) return kVariantNames[variant];
    return std::string(kVariantNames[variant]) + " +";
}

bool has_area(const document::Document& doc, document::FrameRole role) {
    return std::ranges::any_of(doc.objects, [&](const document::Object& o) { return has_role(o, role); });
}

document::Object area_frame(const document::Document& doc, const page::PageLayout& layout,
                            document::FrameRole role) {
    const auto [width, height] = doc.page_dims(layout);
    document::ParagraphText t;
    // A page 612 wide with side margins of 72 gives 468. Margins of 300 would leave 12, which is
    // raised to 50.
    t.frame.kind = document::FrameKind::Box{
        std::max(width - layout.margins.left - layout.margins.right, kMinAreaWidth)};
    t.frame.role = role;
    t.frame.columns = 1;
    t.frame.inset = 0;
    // The text is empty but still carries the document's current font, size and colour.
    t.content = richtext::RichText::plain("", doc.current_font, doc.current_text_size, doc.current_text_color);
    t.opacity = 1.0f;
    t.blend = 0;
    t.shadow.reset();
    // The footer's line is reckoned as 1.2 times the text size: on a page 792 high with 12 point
    // text the frame starts at 792 - 36 - 14.4 = 741.6, while a header starts at 36.
    const double y = role == document::FrameRole::Footer ? height - kAreaEdge - 1.2 * doc.current_text_size : kAreaEdge;
    t.xform = geom::Affine::translate(layout.margins.left, y);
    return document::Object(std::move(t));
}

void toggle_area(document::Document& doc, const page::PageLayout& layout, document::FrameRole role) {
    if (has_area(doc, role)) {
        // All frames of the role go, so one press also clears several headers at once.
        std::erase_if(doc.objects, [&](const document::Object& o) { return has_role(o, role); });
        // Indices past the removed frames no longer hold.
        doc.select_none();
        doc.edit_text.reset();
        doc.edit_para.reset();
        doc.edit_path.clear();
        return;
    }
    doc.push_object(area_frame(doc, layout, role));
}

// ---- Drawing ------------------------------------------------------------------------------------

void master_bar(Pass& pass) {
    Shell& shell = pass.shell;
    if (!shell.master_edit) return;
    const auto [index, variant] = *shell.master_edit;
    // If the index no longer names a master, the bar is still drawn, with an empty name and both
    // optional variants marked " +", and Done stays within reach.
    const document::Master* master = index < shell.masters.size() ? &shell.masters[index].second : nullptr;
    const std::string name = master ? shell.masters[index].first : std::string();
    const std::string title = "Editing master \u201C" + name + "\u201D";

    WrapRow row;
    row.item(text_width(title.c_str()));
    ImGui::TextColored(ImVec4(180 / 255.f, 120 / 255.f, 20 / 255.f, 1), "%s", title.c_str());
    ribbon::separator(row);

    for (std::uint8_t v = 0; v < 3; ++v) {
        // ImGui does not show what follows "##" in a label but counts it in the id, so the variant
        // number keeps the three buttons apart.
        const std::string label = variant_label(master, v) + "##variant" + std::to_string(v);
        const char* tip = v == 0 ? "The master's main layout"
                                 : "Switch to this variant (created as a copy of Default on first use)";
        row.item(toggle_width(label.c_str()));
        // Pressing the variant already open asks for nothing, which avoids a needless leave and
        // re-entry.
        if (toggle_button(label.c_str(), v == variant, LabelLook::Plain, tip) && v != variant)
            pass.requests.master_action = master_action::ChangeVariant{v};
    }
    ribbon::separator(row);

    document::Document& doc = pass.page();
    for (const auto& [label, role] : {std::pair{"Header", document::FrameRole::Header},
                                      std::pair{"Footer", document::FrameRole::Footer}}) {
        row.item(toggle_width(label));
        // The pressed look is worked out from the page's objects on each draw, so it also follows
        // a frame that was added or deleted by other means.
        if (toggle_button(label, has_area(doc, role), LabelLook::Plain,
                          "Add/remove the area (a movable text frame; type {#} for the page number)"))
            toggle_area(doc, pass.layout, role);
    }
    ribbon::separator(row);
    row.item(text_width("{#} = page number \u00B7 {##} = page count"));
    ImGui::TextDisabled("%s", "{#} = page number \u00B7 {##} = page count");
    row.item(button_width("Done"));
    if (ImGui::Button("Done")) pass.requests.master_action = master_action::Leave{};
    hover_text("Save the master and return to the page (Esc)");
}

}  // namespace ui
