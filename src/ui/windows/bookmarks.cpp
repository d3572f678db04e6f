/*
 * Draws the list of saved views and carries out what the user asked of it. The drawing loop writes
 * requests into a BookmarkAnswers, and they are acted on after the loop, so the list keeps its
 * length while rows refer into it. Names are the exception: the text field edits them in the list
 * itself and just a flag is passed on. The list lives in the shell, and going to a bookmark writes
 * the current page, the viewport and that page's selection.
 */
#include "ui/windows/bookmarks.h"

#include "ui/pages/master_edit.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace ui {

void add_bookmark(std::vector<file_io::Bookmark>& list, const document::Document& page, std::size_t current,
                  const view::Viewport& view) {
    file_io::Bookmark b;
    b.name = "Bookmark " + std::to_string(list.size() + 1);
    b.page = current;
    b.pan = {view.offset.x, view.offset.y};
    b.zoom = view.zoom;
    if (page.primary && *page.primary < page.objects.size()) b.seq = page.objects[*page.primary].seq();
    list.push_back(std::move(b));
}

std::string bookmark_page_label(const file_io::Bookmark& b) { return "p" + std::to_string(b.page + 1); }

void go_to_bookmark(const file_io::Bookmark& b, std::vector<Page>& pages, std::size_t& current, view::Viewport& view,
                    Shell& shell) {
    exit_master_edit(pages, current, shell);
    // An index past the end leaves the current page as it is; the view is still applied.
    if (b.page < pages.size()) current = std::size_t(b.page);
    if (std::isfinite(b.pan.first)) view.offset.x = b.pan.first;
    if (std::isfinite(b.pan.second)) view.offset.y = b.pan.second;
    // std::clamp would hand a NaN straight back, so finiteness is tested first.
    if (std::isfinite(b.zoom)) view.zoom = std::clamp(b.zoom, view::kMinZoom, view::kMaxZoom);
    // A seq of 0 stands for no object and leaves the selection alone.
    if (b.seq == 0 || current >= pages.size()) return;
    document::Document& doc = pages[current].doc;
    for (std::size_t i = 0; i < doc.objects.size(); ++i)
        if (doc.objects[i].seq() == b.seq) {
            doc.select_only(i);
            return;
        }
}

void answer_bookmarks(const BookmarkAnswers& a, std::vector<Page>& pages, std::size_t& current, view::Viewport& view,
                      Shell& shell) {
    if (a.renamed) shell.unsaved = true;
    if (a.add && current < pages.size()) {
        add_bookmark(shell.bookmarks, pages[current].doc, current, view);
        shell.unsaved = true;
    }
    // Both indices were taken from the list as drawn. An add appends and shifts nothing, but
    // deleting row 0 first would make a go-to of 2 land on the former row 3.
    if (a.go && *a.go < shell.bookmarks.size()) go_to_bookmark(shell.bookmarks[*a.go], pages, current, view, shell);
    if (a.remove && *a.remove < shell.bookmarks.size()) {
        shell.bookmarks.erase(shell.bookmarks.begin() + std::ptrdiff_t(*a.remove));
        shell.unsaved = true;
    }
}

void bookmarks_window(Pass& pass) {
    Shell& shell = pass.shell;
    BookmarkAnswers answers;
    if (ImGui::Button("+ Add bookmark (this view)")) answers.add = true;
    ImGui::Separator();
    if (shell.bookmarks.empty()) ImGui::TextDisabled("No bookmarks yet.");
    // With rows 25 high, three bookmarks give 79, and twelve or more are held at 300 and scroll.
    // The 4 also keeps an empty list from asking for height 0, which ImGui takes as all the
    // remaining space.
    ImGui::BeginChild("##bookmarks", ImVec2(0, std::min(300.0f, ImGui::GetFrameHeightWithSpacing() *
                                                                 float(shell.bookmarks.size()) + 4)));
    for (std::size_t i = 0; i < shell.bookmarks.size(); ++i) {
        file_io::Bookmark& b = shell.bookmarks[i];
        ImGui::PushID(int(i));
        if (ImGui::Button("Go")) answers.go = i;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Go to");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(120);
        if (input_text("##name", b.name)) answers.renamed = true;
        ImGui::SameLine();
        ImGui::TextDisabled("%s", bookmark_page_label(b).c_str());
        ImGui::SameLine();
        if (ImGui::Button("Del")) answers.remove = i;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Delete");
        ImGui::PopID();
    }
    ImGui::EndChild();
    answer_bookmarks(answers, pass.pages, pass.current, pass.view, shell);
}

}  // namespace ui
