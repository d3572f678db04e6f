/*
 * Carries out what floating windows ask for by changing the pages, the Shell and the remembered
 * tab choice. Comment work goes through one pair of steps: marks are stripped object by object,
 * and a mark is found as plain page, object and character indices that remain usable after master
 * editing ends. The font editor runs on state in Shell: a target source, the font loaded from it,
 * and an undo history whose steps decide whether a switch or close happens at once or waits as a
 * request. Switching only drops the loaded font; load_font_source fills it again from the target.
 */
#include "ui/windows/window_results.h"

#include "model/comments.h"
#include "text/text.h"
#include "text/text_detail.h"
#include "ui/text/find.h"
#include "ui/pages/master_edit.h"

#include <algorithm>
#include <span>

namespace ui {

// ---- Stroke window ------------------------------------------------------------------------------

std::uint8_t follow_stroke_tab(Memory& memory, const document::Document& page) {
    // Compared in place: the pass asks every frame, and only a change of object stores anything.
    std::span<const std::size_t> primary;
    // No selection gives an empty span, which is compared like any other value. Clearing the
    // selection therefore counts as a change once, and later frames match the stored empty list.
    if (page.primary) primary = std::span(&*page.primary, 1);
    const auto* chosen_for = memory.find(mem::kStrokeTabFor);
    if (!chosen_for || !std::ranges::equal(*chosen_for, primary)) {
        const document::Object* obj =
            page.primary && *page.primary < page.objects.size() ? &page.objects[*page.primary] : nullptr;
        // An index past the object list, or an object that is no path, skips this block and leaves
        // the stored tab alone.
        if (const auto* path = obj ? obj->get_if<document::VectorPath>() : nullptr) {
            std::uint8_t tab = kStrokeTabStroke;
            if (path->brush) {
                if (const auto def = page.brush_def(*path->brush))
                    tab = std::holds_alternative<brush::Spray>(def->kind) ? kStrokeTabPattern : kStrokeTabBrush;
            }
            memory.set(mem::kStrokeTab, tab);
        }
        // Stored even when the tab was kept, else the block would run again on every frame and,
        // for a path, override the tab the user picks by hand.
        memory.set(mem::kStrokeTabFor, std::vector<std::size_t>(primary.begin(), primary.end()));
    }
    return memory.get(mem::kStrokeTab, kStrokeTabStroke);
}

// ---- Comments -----------------------------------------------------------------------------------

namespace {

// Clears the mark from each run that carries the id, since one comment may span several runs and
// paragraphs. The result tells the caller whether a kept layout has to be dropped.
bool strip(richtext::RichText& rt, std::uint32_t id) {
    bool changed = false;
    for (richtext::Paragraph& p : rt.paragraphs)
        for (richtext::TextRun& r : p.runs)
            if (r.comment == id) {
                r.comment.reset();
                changed = true;
            }
    return changed;
}

}  // namespace

// The texts comments::live_ids reads, note areas and point texts included (which the object's own
// rich-content visit leaves out); a layout kept for a changed text would still show the mark.
void strip_comment_obj(document::Object& obj, std::uint32_t id) {
    if (auto* t = obj.get_if<document::TextObject>()) {
        if (strip(t->content, id)) document::mark_changed(*t);
    } else if (auto* f = obj.get_if<document::ParagraphText>()) {
        if (strip(f->content, id)) document::mark_changed(*f);
    } else if (auto* tb = obj.get_if<document::TableObject>()) {
        // Each cell is marked by itself, so cells without the comment keep their layout.
        for (auto& row : tb->cells)
            for (document::TableCell& c : row)
                if (strip(c.content, id)) document::mark_changed(c);
    } else if (auto* g = obj.get_if<document::Group>()) {
        for (document::Object& child : g->children) strip_comment_obj(child, id);
    }
}

void delete_comment(std::vector<Page>& pages, std::size_t current, Shell& shell, std::uint32_t id) {
    // The thread stays: ids are never reused and only threads with marks are listed, so the undo
    // that brings the marks back brings the whole comment back, replies and all.
    if (current < pages.size()) pages[current].history.checkpoint(pages[current].doc, false);
    // Runs after the checkpoint above; stripped first, the marks would be missing from the state
    // that undo restores.
    for (Page& p : pages)
        for (document::Object& o : p.doc.objects) strip_comment_obj(o, id);
    // The page set aside while a master is edited holds text too.
    if (shell.parked_page)
        for (document::Object& o : shell.parked_page->doc.objects) strip_comment_obj(o, id);
    shell.unsaved = true;
}

const richtext::RichText* top_level_text(const document::Object& o) {
    if (const auto* t = o.get_if<document::TextObject>()) return &t->content;
    if (const auto* f = o.get_if<document::ParagraphText>()) return &f->content;
    return nullptr;
}

// The pointers borrow from `pages` and from the parked page, so the list must be used before
// either is changed. With three pages, the second current and a master being edited, it holds page
// 0, the parked page and page 2.
std::vector<const document::Document*> page_documents(std::span<const Page> pages, std::size_t current,
                                                      const Shell& shell) {
    std::vector<const document::Document*> docs;
    docs.reserve(pages.size());
    for (const Page& p : pages) docs.push_back(&p.doc);
    if (shell.master_edit && shell.parked_page && current < docs.size()) docs[current] = &shell.parked_page->doc;
    return docs;
}

std::optional<CommentAnchor> comment_anchor(std::span<const document::Document* const> docs, std::uint32_t id) {
    // Pages, then objects, then ranges are walked in order, so a comment marked in several places
    // gives the earliest one. The range ends are passed on as comments::ranges reports them.
    for (std::size_t p = 0; p < docs.size(); ++p)
        for (std::size_t i = 0; i < docs[p]->objects.size(); ++i)
            if (const richtext::RichText* rt = top_level_text(docs[p]->objects[i]))
                for (const comments::Range& r : comments::ranges(*rt))
                    if (r.id == id) return CommentAnchor{p, i, r.start, r.end};
    return std::nullopt;
}

std::optional<CommentAnchor> comment_anchor(std::span<const Page> pages, std::uint32_t id) {
    std::vector<const document::Document*> docs;
    for (const Page& p : pages) docs.push_back(&p.doc);
    return comment_anchor(docs, id);
}

bool go_to_comment(std::vector<Page>& pages, std::size_t& current, Shell& shell, std::uint32_t id) {
    // Looked for in the pages as they are once master editing is left.
    const auto at = comment_anchor(page_documents(pages, current, shell), id);
    // Tested before master editing is left, so an id that is not found leaves the user where they
    // were.
    if (!at) return false;
    // The anchor holds indices and no pointers, so nothing in it refers to documents that this
    // call may move.
    exit_master_edit(pages, current, shell);
    find_goto(pages, current, shell.keep_editing, find::Match{at->page, at->object, at->start, at->end, 0});
    return true;
}

// ---- Font editor ----------------------------------------------------------------------------------

bool font_edits_pending(const Shell& shell) { return !shell.font_history.undo_steps.empty(); }

std::string font_save_name(std::string_view typed, const font_edit::EditableFont& font) {
    std::string name = text::detail::trim_unicode(typed);
    return name.empty() ? font.name : name;
}

std::string font_save_as_new_name(std::string_view typed, const font_edit::EditableFont& font) {
    std::string name = text::detail::trim_unicode(typed);
    return name.empty() ? font.name + " (edited)" : name;
}

namespace {

// Dropping the editable font is what asks for a reload. The glyph selection goes too, because it
// refers to glyphs of the font being left.
void switch_to(Shell& shell, FontSource source) {
    shell.font_edit_target = source;
    shell.editable_font.reset();  // loaded from the new source in the next frame
    shell.glyph_editor.clear_selection();
}

void close_now(Shell& shell) {
    shell.editable_font.reset();
    shell.font_edit_target = FontSource{kFontSourcePage, 0};
    shell.show_font_editor = false;
}

}  // namespace

// With undo steps present only the request is recorded; the target and the font being edited stay
// until confirm_font_switch or discard_font_switch answers it.
void pick_font_source(Shell& shell, FontSource source) {
    if (font_edits_pending(shell)) shell.font_edit_request = source;
    else switch_to(shell, source);
}

void confirm_font_switch(Shell& shell, FontSource source) {
    shell.font_edit_request.reset();
    // Emptied before moving on, so the abandoned edits no longer count as pending and cannot hold
    // up the next switch or close.
    shell.font_history = {};
    // The page source doubles as the mark of a waiting close: close_font_editor files {2, 0} as
    // its request, and confirming that closes the editor instead of loading the page's font.
    if (source.first == kFontSourcePage) close_now(shell);
    else switch_to(shell, source);
}

void discard_font_switch(Shell& shell) { shell.font_edit_request.reset(); }

void close_font_editor(Shell& shell) {
    if (font_edits_pending(shell)) {
        shell.font_edit_request = FontSource{kFontSourcePage, 0};
        // Set again in case the window's close control has already cleared the flag; the editor
        // has to stay up while the question is open.
        shell.show_font_editor = true;
        return;
    }
    close_now(shell);
}

document::FontBlob& font_editor_blob(Memory& memory) {
    constexpr Slot<document::FontBlob> kLoaded{312};
    // The first call finds nothing and stores an empty blob, then looks it up again, so the
    // reference returned is to the value in the memory and not to a temporary.
    if (document::FontBlob* b = memory.find(kLoaded)) return *b;
    memory.set(kLoaded, document::FontBlob{});
    return *memory.find(kLoaded);
}

void load_font_source(Shell& shell, const document::Document& page, const text::FontLibrary& fonts,
                      document::FontBlob* loaded) {
    // With no target set, the editor opens on the page's own font.
    const FontSource source = shell.font_edit_target.value_or(FontSource{kFontSourcePage, 0});
    const std::vector<text::FontData> embedded = page.embedded_font_data();
    std::optional<text::FontData> data;
    document::FontBlob blob;
    if (source.first == kFontSourceLibrary) {
        data = fonts.font_data(static_cast<std::size_t>(source.second));
    } else if (source.first == kFontSourceEmbedded) {
        // An index past the embedded fonts, as after a change to a page with fewer of them, leaves
        // `data` empty and so ends in the closing branch below.
        if (source.second < embedded.size()) {
            data = embedded[static_cast<std::size_t>(source.second)];
            blob = page.embedded_fonts[static_cast<std::size_t>(source.second)];
        }
    } else if (page.current_embedded && *page.current_embedded < embedded.size()) {
        data = embedded[*page.current_embedded];
    } else {
        data = fonts.font_data(page.current_font);
    }
    std::optional<font_edit::EditableFont> font;
    if (data && data->bytes) font = font_edit::EditableFont::from_font(*data);
    if (!font) {
        shell.show_font_editor = false;
        return;
    }
    // Reached only with a readable font, so a failed load leaves `loaded`, the typed text and the
    // history as they were. Clearing the history here makes the new font start with no pending
    // edits.
    shell.editable_font = std::move(*font);
    if (loaded) *loaded = std::move(blob);
    shell.font_edit_text.clear();
    shell.glyph_editor.clear_selection();
    shell.font_history.clear();
}

bool save_font(Shell& shell, document::Document& page, std::size_t index, std::string_view typed,
               document::FontBlob* loaded) {
    if (!shell.editable_font) return false;
    // Built before anything is touched, so each early return leaves page and shell unchanged.
    auto bytes = shell.editable_font->build(font_save_name(typed, *shell.editable_font));
    // Only over the font it was loaded from: after a page change the same position may hold
    // another page's font.
    if (!bytes || index >= page.embedded_fonts.size() || (loaded && page.embedded_fonts[index] != *loaded))
        return false;
    // A fresh blob takes the slot and the old bytes are not rewritten, so whoever still shares the
    // old blob keeps the old font.
    page.embedded_fonts[index] = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    // Without this the next save would compare against the replaced blob and be refused.
    if (loaded) *loaded = page.embedded_fonts[index];
    shell.font_edit_text.clear();
    shell.unsaved = true;
    shell.font_history.clear();
    shell.glyph_editor.clear_selection();
    return true;
}

bool save_font_as_new(Shell& shell, document::Document& page, std::string_view typed) {
    if (!shell.editable_font) return false;
    auto bytes = shell.editable_font->build(font_save_as_new_name(typed, *shell.editable_font));
    if (!bytes) return false;
    page.embedded_fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)));
    // Taken after the push: with two fonts embedded before, the size is now 3 and the new font has
    // index 2.
    const std::size_t added = page.embedded_fonts.size() - 1;
    page.current_embedded = static_cast<std::uint32_t>(added);
    shell.unsaved = true;
    // The editor leaves the font it was editing, whose embedded original stays unchanged, and
    // reads the new one back from the page; that load also clears the undo history.
    switch_to(shell, FontSource{kFontSourceEmbedded, added});
    return true;
}

// ---- Styles -----------------------------------------------------------------------------------------

bool style_name_taken(std::string_view name, const std::optional<std::string>& previous,
                      std::span<const richtext::NamedStyle> styles) {
    const std::string t = text::detail::trim_unicode(name);
    // Keeping the old name is no clash: with previous name "Body", typing " Body " trims to "Body"
    // and is accepted. An empty name is not reported as taken either.
    if (t.empty() || (previous && t == *previous)) return false;
    return std::any_of(styles.begin(), styles.end(), [&](const richtext::NamedStyle& s) { return s.name == t; });
}

}  // namespace ui
