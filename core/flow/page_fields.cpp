/*
 * Prepares what a master page puts behind the pages it serves. master_for_page picks the master
 * variant for a page index; resolve_master_objects copies that variant's objects, fills their page
 * fields and lays the text out. MasterObjectCache::get wraps the latter, returning a kept result
 * while every input matches and otherwise preparing a new one. Results are shared and const, so
 * callers can hold them after the cache has let them go.
 */
#include "flow/page_fields.h"

#include <algorithm>
#include <string>

#include "flow/document_frame.h"
#include "model/document.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace document {
namespace {

// Goes over s once, so inserted text isn't searched again. `from` must not be empty, or `at` would
// never advance; as it isn't, `at` is still 0 only when nothing was found, and s is then left as
// it is.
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

// Texts are marked changed even when no field was found in them.
void substitute_page_fields(Object& obj, std::string_view number, std::string_view count) {
    if (auto* f = obj.get_if<ParagraphText>()) {
        sub_rt(f->content.paragraphs, number, count);
        document::mark_changed(*f);
    } else if (auto* t = obj.get_if<TextObject>()) {
        sub_rt(t->content.paragraphs, number, count);
        document::mark_changed(*t);
    } else if (auto* g = obj.get_if<Group>()) {
        for (Object& child : g->children) substitute_page_fields(child, number, count);
    } else if (auto* tb = obj.get_if<TableObject>()) {
        for (auto& row : tb->cells)
            for (TableCell& c : row) {
                sub_rt(c.content.paragraphs, number, count);
                document::mark_changed(c);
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
    // Walks back from the page itself to page 0 and stops at the nearest named page, even if its
    // name is unknown. With names on pages 0 and 3, index 5 gets the master of page 3 and start is
    // 3.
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
    // Tested before the even variant, so a range starting on an odd index still opens with
    // `first`. The pointer returned points into `masters`.
    if (index == start && m->first) return &*m->first;
    if (two_sided && index % 2 == 1 && m->even) return &*m->even;
    return &m->page;
}

std::vector<Object> resolve_master_objects(const Document& master, unsigned number, unsigned count,
                                           const text::FontLibrary& fonts) {
    std::vector<Object> objects = master.objects;
    const std::string n = std::to_string(number);
    const std::string c = std::to_string(count);
    // Fields are filled before the layout, since the numbers change the width of the text.
    for (Object& o : objects) substitute_page_fields(o, n, c);
    relayout_paragraphs(objects, {}, fonts, master.embedded_font_data());
    return objects;
}

struct MasterObjectCache::Entry {
    std::shared_ptr<const std::vector<Object>> source;  // the master's objects as prepared
    std::vector<FontBlob> embedded;
    unsigned number = 0;
    unsigned count = 0;
    std::uint64_t fonts = 0;
    double wrap_min = 0;
    bool kerning = false;
    std::shared_ptr<const std::vector<Object>> prepared;
    // clock_ at the last use; the smallest marks the entry to replace.
    std::uint64_t used = 0;
};

MasterObjectCache::MasterObjectCache() = default;
MasterObjectCache::~MasterObjectCache() = default;

void MasterObjectCache::clear() { entries_.clear(); }
std::size_t MasterObjectCache::size() const { return entries_.size(); }

std::shared_ptr<const std::vector<Object>> MasterObjectCache::get(const Document& master, unsigned number,
                                                                  unsigned count, const text::FontLibrary& fonts) {
    const double wrap_min = text_layout::WRAP_MIN_EM;
    const bool kerning = text::KERNING;
    // A master serves many pages: its objects are compared against each distinct snapshot at
    // most once per call.
    std::shared_ptr<const std::vector<Object>> same_source;
    const std::vector<Object>* differs = nullptr;
    // Entries prepared from the same objects share one snapshot, so a pointer comparison settles
    // most of them without a deep one.
    auto source_matches = [&](const Entry& e) {
        if (e.source == same_source) return true;
        if (e.source.get() == differs) return false;
        if (*e.source == master.objects) {
            same_source = e.source;
            return true;
        }
        differs = e.source.get();
        return false;
    };
    for (Entry& e : entries_) {
        // The snapshot is compared last, only for entries that agree in everything else.
        if (e.number != number || e.count != count || e.fonts != fonts.id() || e.kerning != kerning ||
            !(e.wrap_min == wrap_min) || e.embedded != master.embedded_fonts || !source_matches(e))
            continue;
        e.used = ++clock_;
        return e.prepared;
    }
    // The loop above may have compared no snapshot, as when page 6 is asked for and only page 5 is
    // kept. Searching again lets the new entry share page 5's snapshot instead of copying the
    // master's objects.
    if (!same_source) {
        for (const Entry& e : entries_)
            if (source_matches(e)) break;
        if (!same_source) same_source = std::make_shared<const std::vector<Object>>(master.objects);
    }
    auto prepared = std::make_shared<const std::vector<Object>>(resolve_master_objects(master, number, count, fonts));
    Entry fresh{same_source, master.embedded_fonts, number, count, fonts.id(), wrap_min, kerning, prepared, ++clock_};
    if (entries_.size() < kCapacity) {
        entries_.push_back(std::move(fresh));
    } else {
        *std::ranges::min_element(entries_, {}, &Entry::used) = std::move(fresh);
    }
    return prepared;
}

}  // namespace document
