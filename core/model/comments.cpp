/*
 * Finds comment marks in text: ranges turns the comment ids on one text's runs into stretches of
 * flat positions, and live_ids gathers the ids in use across a tree of objects. Both read only the
 * runs, so neither needs the threads themselves.
 */
#include "model/comments.h"

#include "model/document_object.h"
#include "text/richtext.h"

namespace comments {

std::vector<Range> ranges(const richtext::RichText& rt) {
    std::vector<Range> out;
    std::size_t p = 0;
    for (std::size_t i = 0; i < rt.paragraphs.size(); ++i) {
        // A paragraph break takes one flat position: after a first paragraph of 5 characters, the
        // second starts at 6.
        if (i > 0) ++p;
        for (const richtext::TextRun& run : rt.paragraphs[i].runs) {
            const std::size_t n = run.char_len();
            if (run.comment) {
                // With the last range ending at 3, a run of the same id at 4 extends it, while one
                // at 5 opens a new range.
                if (!out.empty() && out.back().id == *run.comment && p <= out.back().end + 1)
                    out.back().end = p + n;
                else
                    out.push_back({p, *run.comment, p + n});
            }
            p += n;
        }
    }
    return out;
}

namespace {

void add_ids(const richtext::RichText& rt, std::set<std::uint32_t>& ids) {
    for (const richtext::Paragraph& p : rt.paragraphs)
        for (const richtext::TextRun& r : p.runs)
            if (r.comment) ids.insert(*r.comment);
}

}  // namespace

void live_ids(std::span<const document::Object> objects, std::set<std::uint32_t>& ids) {
    for (const document::Object& obj : objects) {
        if (const auto* t = obj.get_if<document::TextObject>()) {
            add_ids(t->content, ids);
        } else if (const auto* f = obj.get_if<document::ParagraphText>()) {
            add_ids(f->content, ids);
        } else if (const auto* tb = obj.get_if<document::TableObject>()) {
            for (const auto& row : tb->cells)
                for (const document::TableCell& c : row) add_ids(c.content, ids);
        } else if (const auto* g = obj.get_if<document::Group>()) {
            live_ids(g->children, ids);
        }
    }
}

}  // namespace comments
