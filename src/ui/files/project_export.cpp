// The default name of an export and the text of the document for the text exports.
#include "ui/files/project_files.h"

#include "flow/story.h"
#include "text/text_detail.h"

#include <fmt/format.h>

#include <unordered_map>

namespace ui {

std::string export_name(const Shell& shell, std::string_view ext) {
    std::string stem;
    // Only the path's own last part: a folder ("/a/", "/a/.", "/a/..") gives the default name.
    if (shell.path)
        if (auto name = display_file_name(shell.path->filename())) stem = std::filesystem::path(*name).stem().native();
    if (stem.empty()) stem = "document";
    return fmt::format("{}.{}", stem, ext);
}

std::string export_body_text(std::span<const Page> pages, const TextConverter& convert) {
    // One walk finds, in reading order, each flow where its first frame is met and every text on
    // its own; a flow's frames are gathered on the way, so no page is read twice.
    struct Item {
        const richtext::RichText* text = nullptr;  // null: the flow
        std::uint32_t flow = 0;
    };
    std::vector<Item> items;
    std::unordered_map<std::uint32_t, std::vector<const richtext::RichText*>> flows;
    for (const Page& page : pages) {
        for (const document::Object& obj : page.doc.objects) {
            if (const auto* f = obj.get_if<document::ParagraphText>()) {
                if (f->frame.note_area) continue;  // notes are not part of the text
                if (!f->flow) {
                    items.push_back({&f->content, 0});
                    continue;
                }
                auto [it, first] = flows.try_emplace(*f->flow);
                if (first) items.push_back({nullptr, *f->flow});
                it->second.push_back(&f->content);
            } else if (const auto* t = obj.get_if<document::TextObject>()) {
                items.push_back({&t->content, 0});
            }
        }
    }
    std::string out;
    for (const Item& item : items) {
        std::string converted;
        if (item.text) {
            converted = convert(*item.text);
        } else if (const auto& chunks = flows[item.flow]; chunks.size() == 1) {
            converted = convert(*chunks.front());
        } else {
            std::vector<richtext::RichText> parts;
            parts.reserve(chunks.size());
            for (const richtext::RichText* c : chunks) parts.push_back(*c);
            converted = convert(story::concat(std::move(parts)));
        }
        if (text::detail::trim_unicode(converted).empty()) continue;
        if (!out.empty()) out += '\n';
        out += converted;
    }
    out += '\n';
    return out;
}

}  // namespace ui
