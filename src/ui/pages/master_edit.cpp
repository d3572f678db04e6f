/*
 * Swaps a master variant's document into the page list and back out again. Entering moves the
 * variant out of its master and parks the real page in the shell; leaving puts the page back and
 * stores the variant. The shell's edit state and its parked page are set together and taken
 * together. Leaving reads the edited document from the `current` position, so the caller must pass
 * the same index as on entry.
 */
#include "ui/pages/master_edit.h"

#include <utility>

#include "text/richtext.h"
#include "ui/shell/slots.h"

namespace ui {

void clear_run_state(document::Document& doc) {
    doc.select_none();
    doc.edit_text.reset();
    doc.edit_para.reset();
    doc.edit_cell.reset();
    doc.edit_path.clear();
    doc.dup_selection.reset();
    // With the anchor on the caret no stretch of text remains selected.
    doc.anchor = doc.caret;
    doc.flow_anchor.reset();
    document::mark_editing(doc.objects, {});
}

document::Document& master_variant_slot(document::Master& master, std::uint8_t variant) {
    switch (variant) {
    case 1:
        // The copy is made once; later calls return the stored variant, which from then on has its
        // own content.
        if (!master.even) master.even = master.page;
        return *master.even;
    case 2:
        if (!master.first) master.first = master.page;
        return *master.first;
    default:
        return master.page;
    }
}

document::Document master_snapshot(const document::Document& page) {
    // Everything below changes this copy, and the source page stays as it was.
    document::Document m = page;
    m.master.reset();
    clear_run_state(m);
    for (document::Object& obj : m.objects) {
        auto* frame = obj.get_if<document::ParagraphText>();
        if (!frame || !frame->frame.kind.is_page()) continue;
        frame->content =
            richtext::RichText::plain("", m.current_font, m.current_text_size, m.current_text_color);
        // The flow links go with the text, so an emptied frame no longer belongs to the source
        // page's chain.
        frame->flow.reset();
        frame->next.reset();
        frame->has_next = false;
        frame->has_prev = false;
        document::mark_changed(*frame);
        frame->layout_memo.reset();
    }
    return m;
}

void enter_master_edit(std::vector<Page>& pages, std::size_t current, Shell& shell, std::size_t index,
                       std::uint8_t variant) {
    // Both indices are checked before anything is left, so a bad request does not end an edit in
    // progress.
    if (index >= shell.masters.size() || current >= pages.size()) return;
    // Leaving first puts the real page back, so a master is not parked in its place. It also
    // refills the old slot, which matters when a missing variant is copied from the default below.
    exit_master_edit(pages, current, shell);
    clear_run_state(pages[current].doc);
    document::Document& slot = master_variant_slot(shell.masters[index].second, variant);
    // The slot holds an empty document from here until exit_master_edit moves the edited one back.
    Page edited(std::exchange(slot, document::Document{}));
    clear_run_state(edited.doc);
    // The history starts anew from the cleared document, so undo cannot go back past the entry.
    edited.history = history::History(edited.doc);
    // After the swap `edited` holds the real page, history included, and that is what gets parked.
    std::swap(pages[current], edited);
    shell.parked_page.emplace(std::move(edited));
    shell.master_edit = {index, variant};
}

void exit_master_edit(std::vector<Page>& pages, std::size_t current, Shell& shell) {
    // The state is cleared as it is read, so a second call returns at the next line.
    const auto state = std::exchange(shell.master_edit, std::nullopt);
    if (!state) return;
    std::optional<Page> parked = std::exchange(shell.parked_page, std::nullopt);
    if (!parked || current >= pages.size()) return;
    document::Document edited = std::move(pages[current].doc);
    pages[current] = std::move(*parked);
    clear_run_state(edited);
    const auto [index, variant] = *state;
    if (index < shell.masters.size()) {
        document::Master& master = shell.masters[index].second;
        master_variant_slot(master, variant) = std::move(edited);
        // The default wins: a page size changed while the even variant was open is overwritten
        // here by the default's.
        for (std::optional<document::Document>* v : {&master.even, &master.first}) {
            if (!*v) continue;
            (*v)->orientation = master.page.orientation;
            (*v)->page_size = master.page.page_size;
            (*v)->page_custom = master.page.page_custom;
        }
    }
    shell.unsaved = true;
}

void apply_master_action(const MasterAction& action, std::vector<Page>& pages, std::size_t current, Shell& shell) {
    if (const auto* e = std::get_if<master_action::Edit>(&action)) {
        enter_master_edit(pages, current, shell, e->index, e->variant);
    } else if (const auto* c = std::get_if<master_action::ChangeVariant>(&action)) {
        if (!shell.master_edit || shell.master_edit->second == c->variant) return;
        // The index is copied out first because leaving clears master_edit.
        const std::size_t index = shell.master_edit->first;
        exit_master_edit(pages, current, shell);
        enter_master_edit(pages, current, shell, index, c->variant);
    } else {
        exit_master_edit(pages, current, shell);
    }
}

}  // namespace ui

namespace ui {

void master_page_action(Pass& pass) {
    // Taking the request out of the pass makes sure it is carried out once.
    if (auto action = std::exchange(pass.requests.master_action, std::nullopt))
        apply_master_action(*action, pass.pages, pass.current, pass.shell);
}

}  // namespace ui
