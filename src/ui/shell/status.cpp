#include "ui/shell/status.h"

#include "render/immersive.h"
#include "ui/canvas/fulltext.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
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

// The last file action's failure closes the bar until the next file action.
void file_failure(const Shell& shell) {
    if (shell.file_failure.empty()) return;
    separator();
    failure_line(shell.file_failure);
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

namespace {

// The status bar's texts in full-text mode and what they were made from: the characters of the
// edited frame (a frame being read in full text has no layout to tell a change by), its path and
// number, the caret and the page.
struct StatusTexts {
    bool valid = false;
    std::vector<std::string> runs;  // the frame's runs, a paragraph break as an empty entry between
    std::vector<std::size_t> path;
    std::size_t caret = 0;
    std::size_t page = 0;
    std::uint64_t seq = 0;
    bool shown = false;  // a status was made
    std::string position, label;
};

// Whether the text holds the kept runs, read as the status reads it: characters and paragraph
// breaks alone.
bool same_runs(const richtext::RichText& text, const std::vector<std::string>& runs) {
    std::size_t k = 0;
    for (std::size_t p = 0; p < text.paragraphs.size(); ++p) {
        if (p > 0 && (k == runs.size() || !runs[k++].empty())) return false;
        for (const richtext::TextRun& r : text.paragraphs[p].runs) {
            if (r.text.empty()) continue;
            if (k == runs.size() || runs[k++] != r.text) return false;
        }
    }
    return k == runs.size();
}

// The texts of the status in full-text mode, made again only when what they show may have
// changed: reading the frame's whole text and formatting every frame allocates while idle.
const StatusTexts& full_text_status(const document::Document& doc, std::size_t current) {
    // One entry, for the thread that draws; its key names everything the texts are made from.
    thread_local StatusTexts kept;
    std::size_t lone = 0;
    const std::span<const std::size_t> path = immersive::editing_path_view(doc, lone);
    const document::Object* at = path.empty() ? nullptr : immersive::object_at(doc, path);
    const auto* frame = at ? at->get_if<document::ParagraphText>() : nullptr;
    if (kept.valid && frame && doc.caret == kept.caret && current == kept.page && frame->seq == kept.seq &&
        std::ranges::equal(path, kept.path) && same_runs(frame->content, kept.runs))
        return kept;
    const auto status = immersive::status(doc);
    auto [position, label] = immersive::status_texts(status, current);
    kept.valid = true;
    kept.runs.clear();
    if (frame)
        for (std::size_t p = 0; p < frame->content.paragraphs.size(); ++p) {
            if (p > 0) kept.runs.emplace_back();
            for (const richtext::TextRun& r : frame->content.paragraphs[p].runs)
                if (!r.text.empty()) kept.runs.push_back(r.text);
        }
    kept.path.assign(path.begin(), path.end());
    kept.caret = doc.caret;
    kept.page = current;
    kept.seq = frame ? frame->seq : 0;
    kept.shown = status.has_value();
    kept.position = std::move(position);
    kept.label = std::move(label);
    return kept;
}

}  // namespace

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
        file_failure(pass.shell);
        return;
    }
    const StatusTexts& texts = full_text_status(doc, pass.current);
    monospace(texts.position);
    if (texts.shown) {
        separator();
        ImGui::TextUnformatted(texts.label.c_str());
    }
    separator();
    const double column = immersive::page_column_width(doc, pass.layout, pass.current);
    ImGui::TextUnformatted(zoom_text(full_text_zoom(ImGui::GetIO().DisplaySize.x, column)).c_str());
    file_failure(pass.shell);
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
