/*
 * Chooses which paragraph style the Styles window has selected and counts the paragraphs that use
 * it. The plain count reads every page; the cached one compares each page's text revisions with
 * those kept at its last count and reads the tags again only where they differ. Both give one
 * result only while `each_revision` reaches every text that the tag count reads.
 */
#include "ui/styles/styles_state.h"

#include <algorithm>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/memory.h"
#include "ui/shell/shell.h"

namespace ui {

void open_styles_window(Memory& memory, const document::Document& doc) {
    StylesDlgState s;
    // The caret's name is taken without looking it up in the registry; `correct_para_selection`
    // replaces it if it is not there.
    if (std::optional<std::string> name = para_edit::caret_style_name(doc)) s.selected_para = std::move(*name);
    else if (!doc.named_styles.empty()) s.selected_para = doc.named_styles.front().name;
    memory.set(mem::kStylesDialog, std::move(s));
}

void correct_para_selection(StylesDlgState& state, std::span<const richtext::NamedStyle> registry) {
    if (registry.empty()) state.selected_para.clear();
    else if (std::ranges::find(registry, state.selected_para, &richtext::NamedStyle::name) == registry.end())
        state.selected_para = registry.front().name;
}

std::size_t style_usage(const std::vector<Page>& pages, std::string_view name) {
    std::size_t n = 0;
    for (const Page& p : pages) n += document::count_style_tags(p.doc.objects, name);
    return n;
}

namespace {

// Visits the revision of every text of the objects, in the order the tag count walks them.
template <class Visit>
void each_revision(const std::vector<document::Object>& objects, const Visit& visit) {
    // Groups are walked recursively and tables row by row. A new kind of object holding text needs
    // a branch here, or changes to it would leave an old count standing.
    for (const document::Object& o : objects) {
        if (const auto* t = o.get_if<document::TextObject>()) {
            visit(t->revision);
        } else if (const auto* f = o.get_if<document::ParagraphText>()) {
            visit(f->revision);
        } else if (const auto* tb = o.get_if<document::TableObject>()) {
            for (const auto& row : tb->cells)
                for (const document::TableCell& cell : row) visit(cell.revision);
        } else if (const auto* g = o.get_if<document::Group>()) {
            each_revision(g->children, visit);
        }
    }
}

bool unchanged(const document::Document& doc, const StyleUsageCache::PageCount& seen) {
    if (!seen.valid) return false;
    std::size_t k = 0;
    bool same = true;
    each_revision(doc.objects, [&](std::uint64_t revision) {
        // The bound on `k` covers texts added since the count.
        same = same && k < seen.revisions.size() && seen.revisions[k] == revision;
        ++k;
    });
    // Catches removed texts: with 4, 7, 9 recorded and 4, 7 on the page, all comparisons match but
    // `k` is 2, not 3.
    return same && k == seen.revisions.size();
}

void recount(const document::Document& doc, std::string_view name, StyleUsageCache::PageCount& seen) {
    seen.revisions.clear();
    each_revision(doc.objects, [&](std::uint64_t revision) { seen.revisions.push_back(revision); });
    seen.count = document::count_style_tags(doc.objects, name);
    seen.valid = true;
}

}  // namespace

std::size_t style_usage(const std::vector<Page>& pages, std::string_view name, StyleUsageCache& cache) {
    if (cache.name != name) {
        cache.name = name;
        // The counts belong to the former name, so unchanged revisions must not vouch for them.
        for (StyleUsageCache::PageCount& seen : cache.pages) seen.valid = false;
    }
    // Entries go by page position; those added here start invalid and are counted below.
    if (cache.pages.size() != pages.size()) cache.pages.resize(pages.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        StyleUsageCache::PageCount& seen = cache.pages[i];
        if (!unchanged(pages[i].doc, seen)) recount(pages[i].doc, name, seen);
        n += seen.count;
    }
    return n;
}

}  // namespace ui
