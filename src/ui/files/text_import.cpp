/*
 * Turns the pending text import held by the shell into a window and, once confirmed, into new
 * pages. The window writes the user's choice into the pending import as an encoding key; preview
 * and import resolve that key through the same helper, so both decode the bytes alike. The pending
 * import's presence is what keeps the window alive: importing or cancelling resets it, and the
 * window and the import both return at once without it.
 */
#include "ui/files/text_import.h"

#include "base/utf8.h"
#include "exchange/plaintext.h"
#include "exchange/text_encoding.h"
#include "model/document.h"
#include "text/text.h"
#include "ui/pages/master_edit.h"
#include "ui/files/project_files.h"
#include "ui/shell/slots.h"

#include <imgui.h>

namespace ui {

namespace {

// The chosen encoding, Auto resolved to the one the file action detected: detection gives the
// same answer for the same bytes, and the label the window shows names it, so the whole file is
// not read again, neither for the preview nor for the import.
text_encoding::TextEncoding chosen(const TextImport& import) {
    // A key that names no encoding counts as Auto and goes through the label search below.
    const auto e = text_encoding::from_key(import.encoding).value_or(text_encoding::TextEncoding::Auto);
    if (e != text_encoding::TextEncoding::Auto) return e;
    // When no label equals the detected one, Auto itself is returned and the decoder is given
    // that.
    for (const auto& info : text_encoding::encodings())
        if (info.value != text_encoding::TextEncoding::Auto && info.label == import.detected) return info.value;
    return e;
}

}  // namespace

std::string encoding_combo_text(std::string_view key, std::string_view detected) {
    if (key == "auto") return "Auto-detect \u2014 " + std::string(detected);
    const auto e = text_encoding::from_key(key);
    return e ? std::string(text_encoding::info(*e).label) : std::string();
}

const std::string& import_preview(TextImport& import) {
    // An empty preview_key means no preview was made yet. Going from "auto" to another key makes
    // the two differ once; later frames reuse the text. Bytes are not compared, so replacing them
    // under the same key needs preview_key emptied.
    if (import.preview_key.empty() || import.preview_key != import.encoding) {
        import.preview = text_encoding::preview(import.bytes, chosen(import), kPreviewLines);
        import.preview_key = import.encoding;
    }
    return import.preview;
}

void import_text(std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout,
                 const text::FontLibrary& fonts, Shell& shell) {
    if (!shell.text_import) return;
    // Moving out of an optional leaves it engaged, so the reset is what ends the pending import;
    // the bytes live on in the local.
    TextImport pending = std::move(*shell.text_import);
    shell.text_import.reset();
    exit_master_edit(pages, current, shell);

    const std::string text = text_encoding::decode(pending.bytes, chosen(pending));
    plaintext::Imported im = plaintext::import(text, fonts);
    layout = im.layout;
    current = 0;
    pages.clear();
    for (document::Document& d : im.pages) pages.emplace_back(std::move(d));
    // Text that yields no pages still gives one page, since current is 0 and pages.front() is read
    // below.
    if (pages.empty()) {
        document::Document d;
        d.current_font = fonts.default_index();
        pages.emplace_back(std::move(d));
    }
    const document::Document& first = pages.front().doc;
    shell.path.reset();
    shell.unsaved = true;
    shell.reframe = true;
    reset_project_lists(shell);
    // Assigned after the reset of the lists, so the starter fonts are what remains whatever the
    // reset does.
    shell.doc_fonts = document::starter_doc_fonts(fonts, first.named_styles, first.current_font);
}

namespace text_import_window_detail {

// Stores the clicked key in the import. A heading is drawn when the group differs from the entry
// before, so entries of one group must be adjacent in the table, or its heading appears twice.
void encoding_list(TextImport& import) {
    const std::string auto_label = encoding_combo_text("auto", import.detected);
    if (ImGui::Selectable(auto_label.c_str(), import.encoding == "auto")) import.encoding = "auto";
    std::string_view group;
    for (const auto& e : text_encoding::encodings()) {
        if (e.value == text_encoding::TextEncoding::Auto) continue;
        if (e.group != group) {
            group = e.group;
            ImGui::Separator();
            // A string_view need not end in a null, hence the explicit length here and the copied
            // label below.
            ImGui::TextDisabled("%.*s", int(group.size()), group.data());
        }
        const std::string label(e.label);
        if (ImGui::Selectable(label.c_str(), import.encoding == e.key)) import.encoding = std::string(e.key);
    }
}

}  // namespace text_import_window_detail

void text_import_window(Pass& pass) {
    if (!pass.shell.text_import) return;
    TextImport& import = *pass.shell.text_import;
    bool do_import = false, cancel = false;

    if (import.path.has_filename()) {
        // File names may hold bytes that are not UTF-8. The name is drawn through "%s" so that a
        // percent sign in it is not read as a format.
        const std::string name = utf8::repair(import.path.filename().native());
        ImGui::TextDisabled("%s", name.c_str());
    }
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Encoding:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(300);
    const std::string closed = encoding_combo_text(import.encoding, import.detected);
    if (ImGui::BeginCombo("##text_enc_combo", closed.c_str())) {
        text_import_window_detail::encoding_list(import);
        ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::TextDisabled("Preview");
    // Made after the combo box, so a new choice shows in the same frame.
    const std::string& preview = import_preview(import);
    ImGui::BeginChild("##text_preview", ImVec2(0, 150), true, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::TextUnformatted(preview.data(), preview.data() + preview.size());
    ImGui::EndChild();
    ImGui::Dummy(ImVec2(0, 8));
    const ImGuiStyle& style = ImGui::GetStyle();
    const float import_w = ImGui::CalcTextSize("Import").x + style.FramePadding.x * 2;
    const float cancel_w = ImGui::CalcTextSize("Cancel").x + style.FramePadding.x * 2;
    // Right-aligns the two buttons: with the content edge at 400, widths of 60 each and a gap of
    // 8, Cancel starts at 272. The max keeps a narrow window from moving the cursor left.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - import_w -
                                                              cancel_w - style.ItemSpacing.x));
    if (ImGui::Button("Cancel")) cancel = true;
    ImGui::SameLine();
    if (ImGui::Button("Import")) do_import = true;

    // Comes last because both branches destroy the TextImport that `import` and `preview` refer
    // to.
    if (do_import) import_text(pass.pages, pass.current, pass.layout, pass.fonts, pass.shell);
    else if (cancel) pass.shell.text_import.reset();
}

}  // namespace ui
