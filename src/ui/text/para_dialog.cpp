#include "ui/text/para_dialog.h"

#include <variant>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/memory.h"

namespace ui {

namespace {

std::optional<std::array<std::uint8_t, 4>> shading_of(const std::optional<document::FillStyle>& background) {
    if (!background) return std::nullopt;
    const auto* solid = std::get_if<document::FillStyle::Solid>(&background->kind);
    if (!solid) return std::nullopt;
    std::array<std::uint8_t, 4> c = solid->color.to_srgba_unmultiplied();
    // The toolkit's colours carry their alpha in the channels; rounding halves up.
    for (std::size_t i = 0; i < 3; ++i) c[i] = std::uint8_t((unsigned(c[i]) * c[3] + 127) / 255);
    return c;
}

}  // namespace

ParaDlg ParaDlg::seed(const document::Document& doc) {
    ParaDlg d;
    const richtext::ParagraphStyle* p = para_edit::caret_style(doc);
    if (!p) return d;
    d.language = p->language.value_or(std::string{});
    d.shading = shading_of(p->background);
    d.left_indent = p->left_indent;
    d.right_indent = p->right_indent;
    d.first_indent = p->first_indent;
    d.space_before = p->space_before;
    d.space_after = p->space_after;
    d.leading = p->leading;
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

void open_paragraph_dialog(Memory& memory, const document::Document& doc) {
    memory.set(mem::kParagraphDialog, ParaDlg::seed(doc));
}

}  // namespace ui
