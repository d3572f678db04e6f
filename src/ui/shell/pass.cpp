/*
 * Decides from the tool, the page and the shell what a pass shows and changes; results go back as
 * return values or into the Memory, Shell, FindState and pages handed in. The ribbon takes two
 * steps, wanted_ribbon_tab for the context and follow_ribbon for what was shown so far. The match
 * count keeps its state in PassCaches::Matches, whose seen, page_first and count must agree:
 * recount_pages mends them for the pages the watch names, and otherwise match_count builds them
 * anew, reusing counts by revision.
 */
#include "ui/shell/pass.h"

#include "base/page_stretches.h"

#include "editing/para_edit.h"
#include "ui/pages/pages_panel.h"
#include "ui/shell/revision_lookup.h"

#include <algorithm>

namespace ui {

EditorPanels editor_panels(bool full_text, tools::Tool tool, const document::Document& page, bool master_edit) {
    EditorPanels p;
    const bool body_tool = tool == tools::Tool::BodyText;
    p.pages = !master_edit;
    p.full_text_bar = full_text;
    // Exactly one of full_text_bar, body_toolbars and ribbon is true: full text wins over the
    // tool. The palette, object ribbon and tool windows hang on ribbon and go out with it.
    p.body_toolbars = !full_text && body_tool;
    p.ribbon = !full_text && !body_tool;
    p.tool_palette = p.ribbon;
    p.object_ribbon = p.tool_palette && (tool == tools::Tool::Gradient || page.selection.size() >= 2);
    p.tool_windows = p.ribbon;
    p.master_bar = master_edit;
    return p;
}

namespace {

// Null for an index past the page's objects, so a stale selection entry is passed over rather than
// read out of range.
const document::Object* object_at(const document::Document& page, std::size_t i) {
    return i < page.objects.size() ? &page.objects[i] : nullptr;
}

const document::Object* primary_object(const document::Document& page) {
    return page.primary ? object_at(page, *page.primary) : nullptr;
}

bool is_text_block(const document::Object* o) {
    return o && o->get_if<document::ParagraphText>() && !document::is_body_frame(*o);
}

}  // namespace

bool has_wrap_target(const document::Document& page) {
    for (std::size_t i : page.selection)
        if (const document::Object* o = object_at(page, i); o && !document::is_body_frame(*o)) return true;
    return page.wrap_margins().has_value();
}

bool has_border_target(const document::Document& page) {
    if (page.edit_cell || page.cell_range) return true;
    if (is_text_block(para_edit::editing_paragraph(page))) return true;
    for (std::size_t i : page.selection) {
        const document::Object* o = object_at(page, i);
        if (!o) continue;
        if (o->get_if<document::TableObject>() || o->get_if<document::ImageObject>() || is_text_block(o)) return true;
    }
    return false;
}

RibbonTab wanted_ribbon_tab(tools::Tool tool, const document::Document& page) {
    const document::Object* primary = primary_object(page);
    // Tested before the text cases, so the Type tool with a cell being edited still gives Table.
    if (tool == tools::Tool::Table || page.edit_cell || (primary && primary->get_if<document::TableObject>()))
        return RibbonTab::Table;
    if (tool == tools::Tool::Type || tool == tools::Tool::Paragraph || page.edit_para || page.edit_text ||
        (primary && primary->get_if<document::TextObject>()))
        return RibbonTab::Text;
    return RibbonTab::Object;
}

RibbonTab follow_ribbon(Memory& memory, RibbonTab wanted) {
    const RibbonTab* last = memory.find(mem::kRibbonAutoTab);
    // The last wanted tab is kept apart from the shown one. Say Text is wanted and shown, then
    // kRibbonTab is set to View: the next pass wants Text again, equal to the last, and View
    // stays; once Table is wanted, both slots become Table.
    if (!last || *last != wanted) {
        memory.set(mem::kRibbonTab, wanted);
        memory.set(mem::kRibbonAutoTab, wanted);
    }
    return memory.get(mem::kRibbonTab, RibbonTab::Object);
}

void answer_delete_page(DeleteAnswer answer, std::vector<Page>& pages, std::size_t& current, Shell& shell,
                        Memory& memory) {
    // The page being edited as a master is set aside: the list must not change under it.
    if (shell.master_edit || answer == DeleteAnswer::None) return;
    // No page's checkpoint sees a removed page: the deletion marks the project unsaved.
    if (answer == DeleteAnswer::Delete) delete_current_page(pages, current, shell.unsaved);
    // None returns above and leaves the flag set, so the question keeps waiting; Cancel comes here
    // without touching the pages.
    memory.remove(mem::kDeletePage);
}

bool carry_page_view(std::vector<Page>& pages, std::size_t entry, std::size_t current) {
    if (entry == current || entry >= pages.size() || current >= pages.size()) return false;
    const document::Document& from = pages[entry].doc;
    document::Document& to = pages[current].doc;
    to.full_text = from.full_text;
    to.full_text_theme = from.full_text_theme;
    to.full_text_inset = from.full_text_inset;
    return from.full_text;
}

void apply_page_change(std::optional<std::size_t> target, std::size_t count, const Shell& shell,
                       std::size_t& current) {
    if (target && !shell.master_edit && *target < count) current = *target;
}

void toggle_view_flags(std::span<Page> pages, std::size_t current, bool invisibles, bool margins) {
    if (current >= pages.size()) return;
    // Both values are fixed before the loop because it writes the current page too. With two pages
    // off and page 0 current, both turn on; read inside the loop, page 1 would find page 0 already
    // on and stay off.
    const bool show_invisibles = !pages[current].doc.show_invisibles;
    const bool show_margins = !pages[current].doc.margins_visible;
    for (Page& p : pages) {
        if (invisibles) p.doc.show_invisibles = show_invisibles;
        if (margins) p.doc.margins_visible = show_margins;
    }
}

void find_keys(FrameKeys& keys, FindState& find) {
    while (const KeyPress* k = keys.take_command('f')) {
        find.open = true;
        find.focus_request = true;
        if (k->shift || k->alt) find.replace_mode = true;
    }
}

std::optional<MasterAction> master_escape(bool escape, const Shell& shell, const document::Document& page) {
    if (!escape || !shell.master_edit) return std::nullopt;
    if (page.edit_text || page.edit_para || page.edit_cell) return std::nullopt;
    return master_action::Leave{};
}

void finish_save_and_quit(Shell& shell) {
    if (!shell.quit_after_save) return;
    // Dropped whatever the save did, so that after a failed one a later ordinary save does not end
    // the program.
    shell.quit_after_save = false;
    if (!shell.unsaved) shell.quit = true;
}

}  // namespace ui

namespace ui {

namespace {

struct Searched {
    const richtext::RichText& text;
    std::uint64_t revision;
};

// The texts the search reads: every top-level paragraph frame and point text.
std::optional<Searched> searched(const document::Object& o) {
    if (const auto* f = o.get_if<document::ParagraphText>()) return Searched{f->content, f->revision};
    if (const auto* t = o.get_if<document::TextObject>()) return Searched{t->content, t->revision};
    return std::nullopt;
}

}  // namespace

namespace {

// The matches in a text: what the count that saw its revision found (`was`), or searched again.
std::size_t count_of(const Searched& text, const PassCaches::Matches::Seen* was, PassCaches::Matches& m) {
    if (was) return was->count;
    m.starts.clear();
    m.matcher->scan(text.text, m.starts);
    ++m.recounted;
    return m.starts.size();
}

// Counts the pages the watch named again: a text whose revision the page's last count saw keeps
// its count; the page's stretch of the list is replaced, and the total moves by the difference.
void recount_pages(std::span<const Page> pages, std::span<const std::size_t> changed, PassCaches::Matches& m) {
    for (const std::size_t p : changed) {
        // Page p's texts run from seen[a] up to but not including seen[b]. Read anew for each
        // page, since replacing an earlier page's stretch can shift the later ones.
        const std::size_t a = m.page_first[p], b = m.page_first[p + 1];
        m.next.clear();
        std::size_t before = 0, after = 0;
        for (std::size_t k = a; k < b; ++k) before += m.seen[k].count;
        for (const document::Object& o : pages[p].doc.objects) {
            const std::optional<Searched> now = searched(o);
            if (!now) continue;
            const auto first = m.seen.begin() + std::ptrdiff_t(a), last = m.seen.begin() + std::ptrdiff_t(b);
            const auto was = std::find_if(
                first, last, [&](const PassCaches::Matches::Seen& s) { return s.revision == now->revision; });
            // The found entry points into m.seen, which stays untouched until the page is done
            // because new entries gather in m.next.
            const std::size_t count = count_of(*now, was == last ? nullptr : &*was, m);
            m.next.push_back({now->revision, count});
            m.newest = std::max(m.newest, now->revision);
            after += count;
        }
        // The old share comes off first, so the unsigned total does not wrap: 10 in all, 3 before
        // and 5 now give 12.
        m.count = m.count - before + after;
        page_stretches::replace(m.seen, m.page_first, p, std::span<const PassCaches::Matches::Seen>(m.next));
    }
}

}  // namespace

std::size_t match_count(std::span<const Page> pages, std::size_t current, const FindState& find, PassCaches& caches) {
    PassCaches::Matches& m = caches.matches;
    if (!find.open || find.query.empty()) {
        // Nothing is held for a closed bar.
        if (m.valid) m = PassCaches::Matches{};
        return 0;
    }
    const bool same_query = m.valid && m.query == find.query && m.match_case == find.match_case;
    if (!same_query) {
        // Counts made for another query must not be found again by revision, since a new query
        // leaves the texts' revisions as they were.
        m.seen.clear();
        m.query = find.query;
        m.match_case = find.match_case;
        m.matcher.emplace(find.query, find.match_case);
        m.valid = true;
    }
    m.recounted = 0;
    const std::optional<std::span<const std::size_t>> changed =
        m.watch.look(pages.size(), current, [&](std::size_t i) -> const document::Document& { return pages[i].doc; });
    // The short way needs seen and page_first in step with the pages: a new query has just emptied
    // seen, and page_first must hold one entry per page plus the closing one.
    if (changed && same_query && m.page_first.size() == pages.size() + 1) {
        recount_pages(pages, *changed, m);
        return m.count;
    }
    m.next.clear();
    m.page_first.clear();
    RevisionLookup<PassCaches::Matches::Seen> counted(m.seen, m.newest, m.by_revision);
    std::uint64_t newest = 0;
    std::size_t total = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        m.page_first.push_back(m.next.size());
        const auto& objects = pages[p].doc.objects;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const std::optional<Searched> now = searched(objects[i]);
            if (!now) continue;
            const std::size_t count = count_of(*now, counted.find(m.next.size(), now->revision), m);
            m.next.push_back({now->revision, count});
            newest = std::max(newest, now->revision);
            total += count;
        }
    }
    // The closing entry gives the last page an end: pages with 2, 0 and 3 texts make 0, 2, 2, 5.
    m.page_first.push_back(m.next.size());
    // The old list had to stay whole while counts were looked up in it; swapping also keeps both
    // buffers for the next count.
    std::swap(m.seen, m.next);
    m.newest = newest;
    m.count = total;
    return total;
}

}  // namespace ui
