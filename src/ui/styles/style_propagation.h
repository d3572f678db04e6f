// One set of styles for the whole document, although every page keeps its own registries: each
// operation here changes the registry of every page and the tagged text of every page and of
// every master-page variant. Master Documents' registries are never changed, only their text.
// While a master page is edited, the page set aside for it is visited like every other page and
// the master Document being edited, which stands in the page list, is treated as a page.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/richtext.h"

namespace document {
struct Document;
}

namespace ui {

// A style name as typed, without the white space around it.
std::string trim_name(std::string_view typed);

struct Page;
struct Shell;

// Every page Document in list order, then the page set aside while a master is edited.
void for_each_page_doc(std::vector<Page>& pages, Shell& shell, const std::function<void(document::Document&)>& fn);
void for_each_page_doc(const std::vector<Page>& pages, const Shell& shell,
                       const std::function<void(const document::Document&)>& fn);
// Each master's default, even and first Documents, masters in list order.
void for_each_master_doc(Shell& shell, const std::function<void(document::Document&)>& fn);

// The paragraph style replaces the first entry of its name on each page, or joins the end of a
// page's registry that lacks it; tagged paragraphs everywhere take it. Marks the project unsaved.
void define_style_everywhere(std::vector<Page>& pages, Shell& shell, richtext::NamedStyle style);
// Renames every entry and every based-on and following-style reference, and retags paragraphs.
// An empty new name or one equal to the old changes nothing, the unsaved flag included.
void rename_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view old_name,
                             std::string_view new_name);
// Removes every entry of the name and unsets references to it; tagged paragraphs keep their look.
void delete_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view name);

// The character-style counterparts; they leave the unsaved flag to the frame's checkpoint.
void upsert_char_style_everywhere(std::vector<Page>& pages, Shell& shell, richtext::CharStyle style);
// Renames the first entry of the old name on each page only.
void rename_char_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view old_name,
                                  std::string_view new_name);
void delete_char_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view name);

// Whether the registry of any page (the page set aside included) holds a paragraph or a
// character style of exactly this name: a name taken anywhere cannot be given to another style
// without two styles of one name on some page.
bool para_style_name_taken(const std::vector<Page>& pages, const Shell& shell, std::string_view name);
bool char_style_name_taken(const std::vector<Page>& pages, const Shell& shell, std::string_view name);

}  // namespace ui
