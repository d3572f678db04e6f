// Editing a master page in place of the current page: the variant's document stands in the page
// list while the page itself waits in the shell, so every tool and panel works on masters unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/document.h"
#include "ui/shell/pass.h"
#include "ui/shell/shell.h"

namespace ui {

// Ends every selection and editing state of a document: nothing selected, no editing target,
// the text anchor on the caret. Done at every swap so no index points into the other document.
void clear_run_state(document::Document& doc);

// The variant's document: 0 the default, 1 even pages, 2 the first page; the even and first
// variants are created as copies of the default on first use. Any other value gives the default.
document::Document& master_variant_slot(document::Master& master, std::uint8_t variant);

// A new master made from a page: the same objects, with every body frame emptied to one
// paragraph in the page's current text attributes and taken out of its flow.
document::Document master_snapshot(const document::Document& page);

// Puts the master's variant in place of the current page (leaving a master edited already).
// Nothing happens when the index names no master.
void enter_master_edit(std::vector<Page>& pages, std::size_t current, Shell& shell, std::size_t index,
                       std::uint8_t variant);

// Puts the parked page back and stores the edited variant into its master (dropped when the
// master was deleted meanwhile); all variants then share the default's size and orientation.
// Sets `unsaved`. No effect when no master is edited.
void exit_master_edit(std::vector<Page>& pages, std::size_t current, Shell& shell);

// Carries out one pending master action: edit, change variant or leave.
void apply_master_action(const MasterAction& action, std::vector<Page>& pages, std::size_t current, Shell& shell);

}  // namespace ui
