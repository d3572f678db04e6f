// The Format and Text menus: dialogs and windows opened by flag or request, copied formats,
// autocorrect, the document-wide wrap mode and kerning, page breaks, fields and notes.
#include "ui/menus/document_menus.h"

#include "editing/para_edit.h"
#include "ui/files/recent.h"
#include "ui/styles/styles_state.h"
#include "ui/text/font_dialog.h"
#include "ui/text/notes_window.h"
#include "ui/text/para_dialog.h"

namespace ui {

namespace {

using document::Document;
using richtext::ParagraphStyle;
using richtext::TextRun;

bool editing(const MenuEnv& e) { return para_edit::is_editing_paragraph(e.page()); }

// Every paragraph the selection [start, end] touches, both ends inclusive, so that a caret
// touches its own paragraph.
template <class Fn>
void touched_paragraphs(Document& page, Fn fn) {
    // With no block to edit there is nothing to visit, and fn is not called.
    richtext::RichText* rt = para_edit::block_mut(page);
    if (!rt) return;
    const auto [start, end] = para_edit::selection(page);
    // Offsets run through the whole block, with one position for the break between paragraphs.
    // Paragraphs of 5 and 3 characters cover 0 to 5 and 6 to 9: a caret at 5 touches just the
    // first, a caret at 6 just the second, and a selection from 5 to 6 touches both.
    std::size_t offset = 0;
    for (richtext::Paragraph& p : rt->paragraphs) {
        const std::size_t p_end = offset + p.char_len();
        if (start <= p_end && end >= offset) fn(p);
        offset = p_end + 1;
        // The next paragraph would start past the selection, and so would those after it.
        if (offset > end) break;
    }
}

// The slot of the font file among the page's embedded fonts, added when missing.
std::optional<std::uint32_t> embedded_slot(Document& page, const document::FontBlob& file) {
    if (!file) return std::nullopt;
    for (std::size_t i = 0; i < page.embedded_fonts.size(); ++i) {
        const document::FontBlob& b = page.embedded_fonts[i];
        // The same shared file is recognised without comparing contents; otherwise equal contents
        // count as the same font, so a second copy is not embedded. A slot may be empty and is
        // tested first, while file was checked above.
        if (b == file || (b && *b == *file)) return std::uint32_t(i);
    }
    // Added at the end, so the slot numbers that existing runs hold stay correct.
    page.embedded_fonts.push_back(file);
    return std::uint32_t(page.embedded_fonts.size() - 1);
}

}  // namespace

void copy_style(const Document& page, Shell& shell, Memory& memory) {
    const richtext::Paragraph* para = para_edit::caret_paragraph(page);
    // Without a caret paragraph the previously copied formats stay as they are.
    if (!para) return;
    shell.copied_para_style = para->style;
    const TextRun* run = para_edit::caret_run(page);
    // Where the caret has no run, the first run of the paragraph supplies the character format.
    if (!run && !para->runs.empty()) run = &para->runs.front();
    // Style and font are cleared before the run is tested. Otherwise copying from a paragraph
    // without runs would leave an older character style beside the new paragraph style.
    shell.copied_char_style.reset();
    memory.set(mem::kCopiedCharFont, document::FontBlob{});
    if (!run) return;
    shell.copied_char_style = *run;
    // A slot number has meaning only on its own page, so the font file itself is kept for
    // paste_style. A slot past the end leaves the stored font empty.
    if (run->embedded && *run->embedded < page.embedded_fonts.size())
        memory.set(mem::kCopiedCharFont, page.embedded_fonts[*run->embedded]);
}

// The two halves are independent: an empty para leaves paragraph formats alone, an empty run
// leaves character formats alone. Paragraph values go to the paragraphs the selection touches, run
// values through para_edit::set_run_attr.
void paste_style(Document& page, const std::optional<ParagraphStyle>& para, const std::optional<TextRun>& run,
                 const document::FontBlob& font_file) {
    if (para) {
        touched_paragraphs(page, [&](richtext::Paragraph& p) {
            ParagraphStyle& s = p.style;
            // Copied field by field so that the rest of the target's style survives, such as
            // page_break_before.
            s.leading = para->leading;
            s.space_before = para->space_before;
            s.space_after = para->space_after;
            s.first_indent = para->first_indent;
            s.left_indent = para->left_indent;
            s.right_indent = para->right_indent;
            s.align = para->align;
        });
    }
    if (!run) return;
    // A copied embedded font is found again by its file, whichever slot it has on this page.
    const std::optional<std::uint32_t> slot = run->embedded ? embedded_slot(page, font_file) : std::nullopt;
    para_edit::set_run_attr(page, [&](TextRun& r) {
        r.font = run->font;
        // The slot on this page, not the one in the copied run. It is empty when the copied run
        // has no embedded font, which also takes an embedded font off the target run.
        r.embedded = slot;
        r.size = run->size;
        r.color = run->color;
        r.bold = run->bold;
        r.italic = run->italic;
        r.underline = run->underline;
        r.strikethrough = run->strikethrough;
        r.dstrike = run->dstrike;
        r.tracking = run->tracking;
        r.baseline_shift = run->baseline_shift;
        r.all_caps = run->all_caps;
        r.small_caps = run->small_caps;
        r.underline_style = run->underline_style;
        r.underline_color = run->underline_color;
        r.scale_x = run->scale_x;
        r.effect = run->effect;
    });
}

// The order matters: the break belongs to the paragraph that insert_newline opens. With the caret
// at its start, the paragraph before ends one position earlier, so touched_paragraphs does not
// reach it and only the new one is marked.
void insert_page_break(Document& page) {
    para_edit::insert_newline(page);
    touched_paragraphs(page, [](richtext::Paragraph& p) { p.style.page_break_before = true; });
}

namespace {

constexpr MenuItem kSeparator{.kind = ItemKind::Separator};

// The flag to set is a template argument, so one function body serves several windows. It is set
// and not toggled: choosing the item again leaves an open window open.
template <bool Shell::*Flag>
void open_window(MenuEnv& e) {
    e.shell.*Flag = true;
}

// Each box stands for one bit of the shell's autocorrect mask, so flipping it leaves the other
// settings alone. The menu stays open to let several boxes be changed in one visit.
template <std::uint8_t Bit>
constexpr MenuItem autocorrect_box(std::string_view label) {
    return {.kind = ItemKind::Checkbox,
            .label = label,
            .on = [](const MenuEnv& e) { return (e.shell.autocorrect & Bit) != 0; },
            .act = [](MenuEnv& e) { flip_autocorrect(e.shell, Bit); },
            .stays_open = true};
}

// The mark reads the page while the click only writes a request to the shell, so the mark does not
// move until that request has been applied to the page.
template <bool Loose>
constexpr MenuItem wrap_mode(std::string_view label, const char* hover) {
    return {.kind = ItemKind::Selectable,
            .label = label,
            .hover = hover,
            .on = [](const MenuEnv& e) { return e.page().wrap_loose == Loose; },
            .act = [](MenuEnv& e) { e.shell.wrap_loose_request = Loose; }};
}

// An empty optional switches off that half of paste_style, which is how the three paste items
// share this function. The font file is passed in either case, but is not used without a run.
void paste(MenuEnv& e, bool para, bool run) {
    static const std::optional<ParagraphStyle> no_para;
    static const std::optional<TextRun> no_run;
    paste_style(e.page(), para ? e.shell.copied_para_style : no_para, run ? e.shell.copied_char_style : no_run,
                e.memory.get(mem::kCopiedCharFont));
}

constexpr MenuItem kFormatMenu[] = {
    {.label = "Font\u2026", .enabled = editing, .act = [](MenuEnv& e) { open_font_dialog(e.memory, e.page()); }},
    {.label = "Paragraph\u2026",
     .enabled = editing,
     .act = [](MenuEnv& e) { open_paragraph_dialog(e.memory, e.page()); }},
    {.label = "Styles\u2026",
     .hover = "The Style browser \u2014 preview, description, New/Modify/Delete",
     .act = [](MenuEnv& e) { open_styles_window(e.memory, e.page()); }},
    kSeparator,
    {.label = "Copy Style", .enabled = editing, .act = [](MenuEnv& e) { copy_style(e.page(), e.shell, e.memory); }},
    {.label = "Paste Style",
     .enabled =
         [](const MenuEnv& e) {
             // Either copied half is enough, since paste_style skips an empty one. The two
             // narrower items below each require their own half.
             return editing(e) && (e.shell.copied_para_style || e.shell.copied_char_style);
         },
     .act = [](MenuEnv& e) { paste(e, true, true); }},
    {.label = "Paste Paragraph Style",
     .enabled = [](const MenuEnv& e) { return editing(e) && e.shell.copied_para_style; },
     .act = [](MenuEnv& e) { paste(e, true, false); }},
    {.label = "Paste Character Style",
     .enabled = [](const MenuEnv& e) { return editing(e) && e.shell.copied_char_style; },
     .act = [](MenuEnv& e) { paste(e, false, true); }},
    kSeparator,
    {.kind = ItemKind::Block, .label = "##character", .enabled = editing, .sub = Submenu::CharacterBlock},
    kSeparator,
    {.label = "Document Fonts\u2026", .act = open_window<&Shell::show_doc_fonts>},
    {.label = "Document Colors\u2026", .act = open_window<&Shell::show_doc_colors>},
    {.kind = ItemKind::Submenu, .label = "AutoCorrect", .sub = Submenu::AutoCorrect},
    {.label = "New Comment\u2026", .act = open_window<&Shell::show_comments>},
    {.label = "Word Count\u2026", .act = open_window<&Shell::show_word_count>},
    kSeparator,
    {.kind = ItemKind::Submenu, .label = "Text Wrap Around Objects", .sub = Submenu::WrapMode},
    {.kind = ItemKind::Selectable,
     .label = "Pair Kerning",
     .hover = "Apply the fonts' kerning pairs in layout \u2014 line breaks may shift",
     .on = [](const MenuEnv& e) { return e.page().kerning; },
     .act = [](MenuEnv& e) { e.shell.kerning_request = !e.page().kerning; }},
    kSeparator,
    {.label = "Edit Font\u2026", .act = open_window<&Shell::show_font_editor>},
};

constexpr MenuItem kAutoCorrectMenu[] = {
    autocorrect_box<kAutocorrectQuotes>("Smart Quotes"),
    autocorrect_box<kAutocorrectDashes>("Dashes (-- becomes \u2013)"),
    autocorrect_box<kAutocorrectLists>("Automatic Lists"),
    autocorrect_box<kAutocorrectCapitals>("Capitalize Sentences"),
};

constexpr MenuItem kWrapModeMenu[] = {
    wrap_mode<false>("Tight (compact)", "Pack text into narrow gaps beside objects \u2014 Pagera's default"),
    wrap_mode<true>("Loose (Word-compatible)", "Leave narrow gaps empty like Word, so DOCX/PDF page counts match"),
};

template <std::uint32_t Outlet>
void insert_note(MenuEnv& e) {
    insert_note_at_caret(e.page(), e.shell, Outlet);
}

// The page number and count go into the text as the literal markers "{#}" and "{##}", not as
// computed numbers. Insert Character and the table of contents items only leave a request. Notes
// toggles its window, unlike the items built on open_window.
constexpr MenuItem kTextMenu[] = {
    {.label = "Insert Page Break",
     .hover = "Start a new paragraph that begins on the next page (Ctrl+Enter)",
     .enabled = editing,
     .act = [](MenuEnv& e) { insert_page_break(e.page()); }},
    {.label = "Insert Page Number",
     .hover = "The {#} field \u2014 resolves per page (most useful in a master's header/footer)",
     .enabled = editing,
     .act = [](MenuEnv& e) { para_edit::insert(e.page(), "{#}"); }},
    {.label = "Insert Page Count",
     .hover = "The {##} field",
     .enabled = editing,
     .act = [](MenuEnv& e) { para_edit::insert(e.page(), "{##}"); }},
    {.label = "Insert Character\u2026",
     .hover = "Pick any character the current font maps",
     .enabled = editing,
     .act = [](MenuEnv& e) { e.memory.set(mem::kInsertCharRequest, true); }},
    kSeparator,
    {.label = "Insert Footnote", .enabled = editing, .act = insert_note<1>},
    {.label = "Insert Endnote", .enabled = editing, .act = insert_note<2>},
    kSeparator,
    {.kind = ItemKind::Selectable,
     .label = "Notes\u2026",
     .on = [](const MenuEnv& e) { return e.shell.show_notes; },
     .act = [](MenuEnv& e) { e.shell.show_notes = !e.shell.show_notes; }},
    kSeparator,
    {.label = "Insert Table of Contents",
     .hover = "From paragraphs styled Heading 1\u20133",
     .act = [](MenuEnv& e) { e.requests.toc = TocRequest::Insert; }},
    {.label = "Update Table of Contents", .act = [](MenuEnv& e) { e.requests.toc = TocRequest::Update; }},
};

}  // namespace

std::span<const MenuItem> format_menu_items() { return kFormatMenu; }
std::span<const MenuItem> autocorrect_menu_items() { return kAutoCorrectMenu; }
std::span<const MenuItem> wrap_mode_menu_items() { return kWrapModeMenu; }
std::span<const MenuItem> text_menu_items() { return kTextMenu; }

}  // namespace ui
