// The project's graphic styles: named path looks kept in the shell, live on every path tagged
// with them on every page (the page set aside while a master is edited included) and every
// master-page variant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace document {
struct Document;
struct GraphicStyle;
}  // namespace document

namespace ui {

struct Page;
struct Shell;

// The name for a new style: the field, or "Style" when it is empty, made unique in the list.
std::string new_gstyle_name(std::string_view field, const std::vector<document::GraphicStyle>& styles);
// The tag of the page's primary selection when that is a tagged path; else empty.
std::string current_gstyle_tag(const document::Document& doc);
// Whether the page's primary selection is a path.
bool primary_is_path(const document::Document& doc);

// Applies style i to every selected object that is a path, in selection order; groups and the
// paths inside them are left alone.
void apply_gstyle(Shell& shell, document::Document& doc, std::size_t i);
// Style i takes the look of the primary selection's path under its own name and every path
// tagged with it follows. Nothing without a path as primary selection.
void redefine_gstyle(std::vector<Page>& pages, std::size_t current, Shell& shell, std::size_t i);
// Removes style i; its paths lose the tag and keep their look.
void delete_gstyle(std::vector<Page>& pages, Shell& shell, std::size_t i);
// Ends the rename in progress: the typed name, made unique against the other styles, replaces
// the style's name and its paths are retagged.
void commit_gstyle_rename(std::vector<Page>& pages, Shell& shell);
// "+ New from Selection": a style from the primary selection's path under a new name, applied to
// the selected paths and appended; the name field is emptied.
void new_gstyle_from_selection(std::vector<Page>& pages, std::size_t current, Shell& shell);

}  // namespace ui
