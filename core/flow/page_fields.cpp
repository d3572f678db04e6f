#include "flow/page_fields.h"

#include "model/document.h"

namespace document {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(s, at, hit - at);
        out.append(to);
    }
    if (at == 0) return;
    out.append(s, at, std::string::npos);
    s = std::move(out);
}

}  // namespace

void sub_rt(std::vector<richtext::Paragraph>& paragraphs, std::string_view number, std::string_view count) {
    for (richtext::Paragraph& p : paragraphs)
        for (richtext::TextRun& r : p.runs) {
            if (r.text.find("{#") == std::string::npos) continue;
            replace_all(r.text, "{##}", count);
            replace_all(r.text, "{#}", number);
        }
}

void substitute_page_fields(Object& obj, std::string_view number, std::string_view count) {
    if (auto* f = obj.get_if<ParagraphText>()) {
        sub_rt(f->content.paragraphs, number, count);
        f->layout.reset();
    } else if (auto* t = obj.get_if<TextObject>()) {
        sub_rt(t->content.paragraphs, number, count);
        t->layout.reset();
    } else if (auto* g = obj.get_if<Group>()) {
        for (Object& child : g->children) substitute_page_fields(child, number, count);
    } else if (auto* tb = obj.get_if<TableObject>()) {
        for (auto& row : tb->cells)
            for (TableCell& c : row) {
                sub_rt(c.content.paragraphs, number, count);
                c.layout.reset();
            }
    }
}

const Document* master_for_page(std::size_t index,
                                const std::function<const std::optional<std::string>&(std::size_t)>& master_name,
                                std::span<const std::pair<std::string, Master>> masters, bool two_sided,
                                bool editing_master) {
    if (editing_master || masters.empty()) return nullptr;
    const Master* m = &masters.front().second;
    std::size_t start = 0;
    for (std::size_t i = index + 1; i-- > 0;) {
        const std::optional<std::string>& name = master_name(i);
        if (!name) continue;
        for (const auto& [n, candidate] : masters)
            if (n == *name) {
                m = &candidate;
                start = i;
                break;
            }
        break;
    }
    if (index == start && m->first) return &*m->first;
    if (two_sided && index % 2 == 1 && m->even) return &*m->even;
    return &m->page;
}

}  // namespace document
