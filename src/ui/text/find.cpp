/*
 * Carries out the steps asked for in the find bar. The text of the pages is searched first, then
 * master editing is left, and only then does a step move or change anything. Moving means making a
 * match the selected text of its page, so replacing is just deleting that selection and inserting
 * in its place. The caret and anchor are therefore the only memory of where the search stands, and
 * the matches are found anew for each step.
 */
#include "ui/text/find.h"

#include <algorithm>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/text/body_commands.h"
#include "ui/shell/slots.h"

namespace ui {

namespace {

// Entry i is page i, so a match's page number can index the pages directly. The pointers hold only
// while the page vector is not resized.
std::vector<const document::Document*> views(const std::vector<Page>& pages) {
    std::vector<const document::Document*> out;
    out.reserve(pages.size());
    for (const Page& p : pages) out.push_back(&p.doc);
    return out;
}

std::vector<find::Match> matches(const std::vector<Page>& pages, const FindState& find) {
    if (find.query.empty()) return {};
    return find::all_matches(views(pages), find.query, find.match_case);
}

// The matches in the pages as they are once master editing is left: the parked page in the
// current page's place.
std::vector<find::Match> page_matches(const std::vector<Page>& pages, std::size_t current, const Shell& shell) {
    if (!shell.master_edit || !shell.parked_page || current >= pages.size()) return matches(pages, shell.find);
    std::vector<const document::Document*> docs = views(pages);
    docs[current] = &shell.parked_page->doc;
    return find::all_matches(docs, shell.find.query, shell.find.match_case);
}

// When both are set, the paragraph frame goes before the point text.
std::optional<std::size_t> edited_text(const document::Document& d) {
    if (d.edit_para) return d.edit_para;
    return d.edit_text;
}

// Needs a non-empty list in ascending order. With matches at 5, 12 and 30, a cursor at 14 gives
// 30, and one at 31 wraps round to 5.
void go_next(std::vector<Page>& pages, std::size_t& current, Shell& shell, const std::vector<find::Match>& found) {
    const std::size_t g = find_cursor_global(pages, current, true);
    auto it = std::find_if(found.begin(), found.end(), [&](const find::Match& m) { return m.global >= g; });
    find_goto(pages, current, shell.keep_editing, it != found.end() ? *it : found.front());
}

// The edited text's selection, deleted and replaced by the replacement.
void replace_selection(document::Document& d, const std::string& replacement) {
    para_edit::delete_selection(d);
    if (!replacement.empty()) para_edit::insert(d, replacement);
}

}  // namespace

// The 0 given without edited text makes Next take the first match, while Previous finds nothing
// below 0 and wraps to the last.
std::size_t find_cursor_global(const std::vector<Page>& pages, std::size_t current, bool forward) {
    if (current >= pages.size()) return 0;
    const document::Document& d = pages[current].doc;
    const std::optional<std::size_t> object = edited_text(d);
    if (!object) return 0;
    const std::size_t pos = forward ? std::max(d.caret, d.anchor) : std::min(d.caret, d.anchor);
    return find::cursor_global(views(pages), current, *object, pos);
}

void find_goto(std::vector<Page>& pages, std::size_t& current, bool& keep_editing, const find::Match& m) {
    if (m.page >= pages.size()) return;
    keep_editing = true;
    current = m.page;
    document::Document& d = pages[m.page].doc;
    if (m.object >= d.objects.size()) return;
    d.select_only(m.object);
    d.edit_cell.reset();
    d.edit_path.clear();
    if (d.objects[m.object].get_if<document::ParagraphText>()) {
        d.edit_para = m.object;
        d.edit_text.reset();
    } else {
        d.edit_text = m.object;
        d.edit_para.reset();
    }
    // Forward searches go on from the match's end and backward ones from its start, so neither
    // finds the selected match again.
    d.anchor = m.start;
    d.caret = m.end;
}

void run_find_step(FindStep step, std::vector<Page>& pages, std::size_t& current, Shell& shell) {
    const FindState& find = shell.find;
    if (find.query.empty()) return;
    // A search that finds nothing leaves master editing as it was (and nothing unsaved); a match
    // is always in a page, never in the master being edited.
    std::vector<find::Match> found = page_matches(pages, current, shell);
    // The steps below take front() and back() without asking, so an empty list must stop here.
    if (found.empty()) return;
    leave_master_for_pages(pages, current, shell);
    switch (step) {
        case FindStep::Next: go_next(pages, current, shell, found); break;
        case FindStep::Previous: {
            const std::size_t g = find_cursor_global(pages, current, false);
            // Strictly below the cursor: with matches at 5, 12 and 30 and the one at 12 selected,
            // this gives 5, and from 5 it wraps to 30.
            auto it = std::find_if(found.rbegin(), found.rend(), [&](const find::Match& m) { return m.global < g; });
            find_goto(pages, current, shell.keep_editing, it != found.rend() ? *it : found.back());
            break;
        }
        case FindStep::Replace: {
            const document::Document& d = pages[current].doc;
            const std::optional<std::size_t> object = edited_text(d);
            const std::size_t lo = std::min(d.caret, d.anchor), hi = std::max(d.caret, d.anchor);
            // Only a selection covering exactly one match counts; the direction in which it was
            // made does not matter.
            const bool selected = object && std::any_of(found.begin(), found.end(), [&](const find::Match& m) {
                                      return m.page == current && m.object == *object && m.start == lo && m.end == hi;
                                  });
            if (!selected) find_goto(pages, current, shell.keep_editing, found.front());
            replace_selection(pages[current].doc, find.replacement);
            // The replacement may differ in length or hold the query itself, so the old positions
            // are no longer usable.
            found = matches(pages, find);
            if (!found.empty()) go_next(pages, current, shell, found);
            break;
        }
        case FindStep::ReplaceAll: {
            // From the last match to the first, so no replacement moves a match still to come
            // and none is searched again.
            for (auto it = found.rbegin(); it != found.rend(); ++it) {
                find_goto(pages, current, shell.keep_editing, *it);
                replace_selection(pages[current].doc, find.replacement);
            }
            // The frame's checkpoint sees only the current page: the others changed as well.
            if (std::any_of(found.begin(), found.end(), [&](const find::Match& m) { return m.page != current; }))
                shell.unsaved = true;
            break;
        }
    }
}

void find_step(Pass& pass) {
    if (pass.requests.find_step) run_find_step(*pass.requests.find_step, pass.pages, pass.current, pass.shell);
}

}  // namespace ui
