#include "ui/shell/status.h"

#include "render/immersive.h"
#include "ui/canvas/fulltext.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <fmt/format.h>
#include <imgui.h>

#include <cmath>
#include <iterator>

namespace ui {

WordCount count_words(std::span<const Page> pages) {
    WordCount c;
    for (const Page& p : pages) autocorrect::count_objects(p.doc.objects, c.stats);
    c.pages = pages.size();
    return c;
}

const WordCount& word_count_at(Memory& memory, std::span<const Page> pages, double now) {
    WordCountCache* cache = memory.find(mem::kWordCount);
    if (cache && now - cache->at < 1.0) return cache->count;
    memory.set(mem::kWordCount, WordCountCache{count_words(pages), now});
    return memory.find(mem::kWordCount)->count;
}

std::array<std::pair<const char*, std::uint64_t>, 5> word_count_rows(const WordCount& c) {
    return {{{"Words", c.stats.words},
             {"Characters", c.stats.chars},
             {"Characters (no spaces)", c.stats.chars_no_spaces},
             {"Paragraphs", c.stats.text_paragraphs},
             {"Pages", c.pages}}};
}

void write_pointer_text(std::string& out, std::optional<geom::Point> pointer, const view::Viewport& view) {
    out.clear();
    if (!pointer) {
        out += "X:       \u2014   Y:       \u2014";
        return;
    }
    const geom::Point p = view.to_page(pointer->x, pointer->y);
    fmt::format_to(std::back_inserter(out), "X: {:>7.1f}   Y: {:>7.1f}", p.x, p.y);
}

std::string pointer_text(std::optional<geom::Point> pointer, const view::Viewport& view) {
    std::string out;
    write_pointer_text(out, pointer, view);
    return out;
}

std::string zoom_text(double scale) { return fmt::format("Zoom: {:.0f}%", scale * 100); }

double full_text_zoom(double W, double column_width) {
    // What the column is really drawn at, so the figure matches what the user sees.
    return FullTextColumn::scale(W, column_width);
}

namespace {

void monospace(const std::string& s) { ImGui::TextUnformatted(s.c_str()); }

void separator() {
    ImGui::SameLine();
    ImGui::TextDisabled("|");
    ImGui::SameLine();
}

}  // namespace

void word_count_window(Pass& pass) {
    const WordCount& c = word_count_at(pass.memory, pass.pages, ImGui::GetTime());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(24, 4));
    if (ImGui::BeginTable("##word_count", 2, ImGuiTableFlags_SizingFixedFit)) {
        for (const auto& [label, n] : word_count_rows(c)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(label);
            ImGui::TableNextColumn();
            bold_text(std::to_string(n).c_str());
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void status_bar(Pass& pass) {
    const document::Document& doc = pass.page();
    if (!pass.full_text) {
        std::optional<geom::Point> pointer;
        if (ImGui::IsMousePosValid()) pointer = geom::Point{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
        // The text is longer than a short string holds: one kept string is written again, so
        // that a frame allocates nothing for it.
        std::string* text = pass.memory.find(mem::kStatusPointerText);
        if (!text) {
            pass.memory.set(mem::kStatusPointerText, std::string{});
            text = pass.memory.find(mem::kStatusPointerText);
        }
        write_pointer_text(*text, pointer, pass.view);
        monospace(*text);
        separator();
        ImGui::TextUnformatted(zoom_text(pass.view.zoom).c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton("Fit Width")) pass.view.fit_page_width();
        return;
    }
    const auto status = immersive::status(doc);
    const auto [position, page] = immersive::status_texts(status, pass.current);
    monospace(position);
    if (status) {
        separator();
        ImGui::TextUnformatted(page.c_str());
    }
    separator();
    const double column = immersive::page_column_width(doc, pass.layout, pass.current);
    ImGui::TextUnformatted(zoom_text(full_text_zoom(ImGui::GetIO().DisplaySize.x, column)).c_str());
}

void ribbon_tabs(Pass&, RibbonTab& tab) {
    static constexpr std::pair<const char*, RibbonTab> kTabs[] = {
        {"Object", RibbonTab::Object}, {"Text", RibbonTab::Text}, {"Table", RibbonTab::Table}, {"View", RibbonTab::View}};
    for (std::size_t i = 0; i < std::size(kTabs); ++i) {
        if (i) ImGui::SameLine();
        const auto& [label, value] = kTabs[i];
        if (ImGui::Selectable(label, tab == value, 0, ImGui::CalcTextSize(label))) tab = value;
    }
}

}  // namespace ui
