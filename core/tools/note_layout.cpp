/*
 * Numbers the note references in a run of pages, writes the labels into the text and sets the
 * notes in areas at the foot of the pages. Old areas are removed first; then the references are
 * gathered in page order, labelled and turned into entries, and the entries are grouped by target
 * page into one area each. One entry point places the areas once. The other also lays out the body
 * again, which can move pages, and so repeats the placement until the section and document notes
 * keep their pages or a limit is reached.
 */
#include "tools/note_layout.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>

#include "flow/document_frame.h"
#include "tools/body.h"

namespace note_layout {

using document::Document;
using document::Object;
using document::ParagraphText;
using richtext::Paragraph;
using richtext::RichText;
using richtext::TextRun;

namespace {

constexpr double kAreaHeight = 14.0;
constexpr double kMinAreaWidth = 36.0;
constexpr double kMinRefSize = 5.0;
constexpr double kMinMarkerSize = 6.0;
// Used where no run offers a size to scale from.
constexpr double kDefaultBaseSize = 11.0;
// Marker size and raise are fractions of the text size: at 12 the defaults give a size of 9 and a
// raise of 3.96.
constexpr double kDefaultMarkerSize = 0.75;
constexpr double kDefaultMarkerRaise = 0.33;

bool is_note_area(const Object& o) {
    const auto* f = o.get_if<ParagraphText>();
    return f && f->frame.note_area;
}

// A page belongs to the section whose number its body frame carries as flow; without a body frame
// or a flow it counts as section 0.
std::uint32_t page_section(const Document& page) {
    const std::optional<std::size_t> o = body::body_frame_index(page);
    if (!o) return 0;
    return page.objects[*o].get_if<ParagraphText>()->flow.value_or(0);
}

// A note as collected for an area: where its outlet sends it and its text with the marker.
struct Entry {
    notes::NoteScope scope = notes::NoteScope::Page;
    std::uint32_t section = 0;
    std::uint32_t note = 0;
    // Starts as the page of the first reference; follow_page_notes updates it when pagination
    // moves the area.
    std::size_t page = 0;  // the reference's page
    std::vector<Paragraph> paragraphs;

    // These notes wait for the last page of their section or document, so their target can change
    // when pages are added.
    bool deferred() const { return scope == notes::NoteScope::Section || scope == notes::NoteScope::Document; }
};

// Clears the areas, labels the references and makes the texts of the notes to place.
std::vector<Entry> label_and_collect(std::span<Document> pages, std::span<const notes::NoteOutlet> outlets,
                                     const notes::NoteMap& notes) {
    // Has to come before the gathering, which reads the text of every object and would otherwise
    // read the old areas too.
    clear_note_areas(pages);
    const std::vector<NoteRef> refs = gather_note_refs(pages, notes);
    if (refs.empty()) return {};
    const notes::Labels labels = notes::number_notes(refs, outlets);
    const OutletMap omap = outlet_map(outlets);
    for (Document& page : pages)
        for (Object& obj : page.objects)
            obj.for_rich_contents_mut([&](RichText& rt) { return bake_rt(rt, labels, omap, notes); });
    std::vector<Entry> entries;
    for (const NoteRef& ref : refs) {
        const auto outlet = omap.find(ref.outlet);
        const auto note = notes.find(ref.note);
        // A reference whose outlet is unknown makes no entry, so its note appears in no area.
        if (outlet == omap.end() || note == notes.end()) continue;
        // The paragraphs are copied, so the marker goes into the entry and the note in the map
        // stays without one. Otherwise each run would add another marker.
        Entry e{outlet->second->scope, ref.section, ref.note, ref.page, note->second.content.paragraphs};
        const auto label = labels.find(ref.note);
        prepend_marker(e.paragraphs, label == labels.end() ? std::string_view{} : std::string_view(label->second),
                       outlet->second->marker_size, outlet->second->marker_raise);
        entries.push_back(std::move(e));
    }
    return entries;
}

// Column notes are placed like page notes. A section that no page carries as its flow sends its
// notes to the last page.
std::size_t target_page(const Entry& e, const SectionPages& sections, std::size_t last) {
    switch (e.scope) {
        case notes::NoteScope::Column:
        case notes::NoteScope::Page: return e.page;
        case notes::NoteScope::Section: {
            const auto it = sections.find(e.section);
            return it == sections.end() ? last : it->second;
        }
        case notes::NoteScope::Document: break;
    }
    return last;
}

// Gives 0 for no pages, where size() - 1 would wrap round to a huge index.
std::size_t last_index(std::span<const Document> pages) { return pages.empty() ? 0 : pages.size() - 1; }

// The result runs parallel to the entries, and groups_at pairs the two by index.
std::vector<std::size_t> targets_of(std::span<const Entry> entries, std::span<const Document> pages) {
    const SectionPages sections = section_last_pages(pages);
    const std::size_t last = last_index(pages);
    std::vector<std::size_t> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(target_page(e, sections, last));
    return out;
}

// Entries keep their order within a page, so page notes and deferred notes that share a page stand
// in order of reference.
PageGroups groups_at(std::span<const Entry> entries, std::span<const std::size_t> targets) {
    PageGroups groups;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PageGroup& g = groups[targets[i]];
        g.ids.push_back(entries[i].note);
        g.paragraphs.insert(g.paragraphs.end(), entries[i].paragraphs.begin(), entries[i].paragraphs.end());
    }
    return groups;
}

// Page notes stay with the area that shows them when pagination has put pages before it.
void follow_page_notes(std::span<const Document> pages, std::vector<Entry>& entries) {
    // emplace keeps the first page found for a note. If a page is inserted before page 2, an area
    // that was there is found on page 3, and its page notes get 3 as their page.
    std::map<std::uint32_t, std::size_t> shown_on;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (const Object& o : pages[p].objects)
            if (const auto* f = o.get_if<ParagraphText>(); f && f->frame.note_area)
                for (std::uint32_t id : f->note_ids) shown_on.emplace(id, p);
    for (Entry& e : entries)
        if (!e.deferred())
            if (const auto it = shown_on.find(e.note); it != shown_on.end()) e.page = it->second;
}

std::vector<std::size_t> deferred_targets(std::span<const Entry> entries, std::span<const std::size_t> targets) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].deferred()) out.push_back(targets[i]);
    return out;
}

}  // namespace

// The map points into the span, so the outlets must outlive it. With a repeated id the last outlet
// wins.
OutletMap outlet_map(std::span<const notes::NoteOutlet> outlets) {
    OutletMap m;
    for (const notes::NoteOutlet& o : outlets) m[o.id] = &o;
    return m;
}

void clear_note_areas(std::span<Document> pages) {
    for (Document& page : pages) {
        if (std::none_of(page.objects.begin(), page.objects.end(), is_note_area)) continue;
        // wrap_objects names objects by seq, so the numbers of the erased areas are collected to
        // be taken out of that list too.
        std::vector<std::uint32_t> removed;
        std::erase_if(page.objects, [&](const Object& o) {
            if (!is_note_area(o)) return false;
            removed.push_back(o.seq());
            return true;
        });
        std::erase_if(page.wrap_objects, [&](std::uint32_t seq) {
            return std::find(removed.begin(), removed.end(), seq) != removed.end();
        });
    }
}

// The result holds each known note once, at its first reference, in order of page, object,
// paragraph and run. The numbering works from this list.
std::vector<NoteRef> gather_note_refs(std::span<const Document> pages, const notes::NoteMap& notes) {
    std::vector<NoteRef> refs;
    if (notes.empty()) return refs;
    std::unordered_set<std::uint32_t> seen;
    std::vector<const RichText*> texts;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Document& page = pages[p];
        std::optional<std::uint32_t> section;
        texts.clear();
        for (const Object& obj : page.objects) obj.rich_contents(texts);
        for (const RichText* rt : texts)
            for (const Paragraph& para : rt->paragraphs)
                for (const TextRun& run : para.runs) {
                    if (!run.note) continue;
                    const auto note = notes.find(*run.note);
                    // A note is marked as seen only if it exists. Further references to it add no
                    // entry, but bake_rt still labels them.
                    if (note == notes.end() || !seen.insert(*run.note).second) continue;
                    // Looked up at most once a page, and only when the page has a reference to
                    // record.
                    if (!section) section = page_section(page);
                    refs.push_back({p, *run.note, note->second.outlet, *section});
                }
    }
    return refs;
}

// Returns whether any run really changed. With no labels at all, the text of every reference is
// cleared.
bool bake_rt(RichText& text, const notes::Labels& labels, const OutletMap& outlets, const notes::NoteMap& notes) {
    bool changed = false;
    for (Paragraph& para : text.paragraphs) {
        if (labels.empty()) {
            for (TextRun& run : para.runs)
                if (run.note && !run.text.empty()) {
                    run.text.clear();
                    changed = true;
                }
            continue;
        }
        // The size is taken from the first run that is not a reference. A reference has already
        // been scaled, and starting from it would shrink it on every pass, from 12 to 9 to 6.75
        // with a factor of 0.75.
        const auto plain = std::find_if(para.runs.begin(), para.runs.end(), [](const TextRun& r) { return !r.note; });
        const double m = plain == para.runs.end() ? kDefaultBaseSize : plain->size;
        for (TextRun& run : para.runs) {
            if (!run.note) continue;
            const TextRun before = run;
            if (const auto label = labels.find(*run.note); label != labels.end()) {
                double s = kDefaultMarkerSize, r = kDefaultMarkerRaise;
                if (const auto note = notes.find(*run.note); note != notes.end())
                    if (const auto o = outlets.find(note->second.outlet); o != outlets.end()) {
                        s = o->second->marker_size;
                        r = o->second->marker_raise;
                    }
                run.text = label->second;
                // The floor first: a size that is not a number from a file gives the floor.
                run.size = std::max(kMinRefSize, s * m);
                run.baseline_shift = r * m;
                run.no_line_height = true;
            } else {
                // Only the text goes; the run keeps its note, so a later pass can label it again.
                run.text.clear();
            }
            changed = changed || !(run == before);
        }
    }
    return changed;
}

// Changes the first paragraph only and does nothing when there is none. The marker and a space
// take the font and colour of the first run, or the plain defaults if the paragraph has no runs.
void prepend_marker(std::vector<Paragraph>& paragraphs, std::string_view label, double s, double r) {
    if (paragraphs.empty()) return;
    Paragraph& first = paragraphs.front();
    TextRun base;
    base.font = 0;
    base.size = kDefaultBaseSize;
    base.color = color::Hsva{0, 0, 0, 1};
    if (!first.runs.empty()) base = first.runs.front();
    // Filled field by field instead of copied from base, so that other things base carries, such
    // as a note of its own, don't pass to the marker.
    TextRun marker;
    marker.text = std::string(label);
    marker.font = base.font;
    marker.embedded = base.embedded;
    marker.color = base.color;
    // The floor applies to the size alone: base size 10 and factor 0.5 give 6, not 5, while the
    // raise is still a share of 10.
    marker.size = std::max(kMinMarkerSize, s * base.size);
    marker.baseline_shift = r * base.size;
    marker.scale_x = 1;
    TextRun space;
    space.text = " ";
    space.font = base.font;
    space.embedded = base.embedded;
    space.size = base.size;
    space.color = base.color;
    first.runs.insert(first.runs.begin(), {std::move(marker), std::move(space)});
}

// Later pages overwrite earlier ones: if pages 0 to 2 carry flow 1 and pages 3 and 4 flow 2, the
// result is 1 to 2 and 2 to 4. Pages without a body frame or a flow are passed over.
SectionPages section_last_pages(std::span<const Document> pages) {
    SectionPages out;
    for (std::size_t p = 0; p < pages.size(); ++p)
        if (const std::optional<std::size_t> o = body::body_frame_index(pages[p]))
            if (const auto flow = pages[p].objects[*o].get_if<ParagraphText>()->flow) out[*flow] = p;
    return out;
}

// Groups for a page that doesn't exist, or without paragraphs, make no area. Returns the seq of
// each area made.
std::vector<std::uint32_t> create_areas(std::span<Document> pages, const PageGroups& groups,
                                        const page::PageLayout& layout) {
    std::vector<std::uint32_t> made;
    for (const auto& [p, group] : groups) {
        if (p >= pages.size() || group.paragraphs.empty()) continue;
        Document& page = pages[p];
        const auto [w, h] = page.page_dims(layout);
        const page::Margins& m = layout.margins;
        ParagraphText area;
        area.frame.kind = document::FrameKind::Box{std::max(w - m.left - m.right, kMinAreaWidth)};
        area.frame.height = kAreaHeight;
        // The area starts one line high on the bottom margin and grows upwards when it is laid
        // out, so its lower edge stays in place.
        area.frame.auto_grow_top = true;
        area.frame.auto_grow_bottom = false;
        area.frame.inset = 0;
        area.frame.columns = 1;
        area.frame.column_gap = 12;
        area.frame.valign = richtext::VAlign::Top;
        area.frame.note_area = true;
        area.content.paragraphs = group.paragraphs;
        // With a page 800 high and a bottom margin of 60, the top starts at 800 - 60 - 14 = 726.
        area.xform = geom::Affine::translate(m.left, h - m.bottom - kAreaHeight);
        area.seq = page.next_seq++;
        area.note_ids = group.ids;
        // Listed here so that the body text flows around the area. The seq is used before the area
        // is moved into the page below.
        page.wrap_objects.push_back(area.seq);
        made.push_back(area.seq);
        page.objects.emplace_back(std::move(area));
    }
    return made;
}

// Pagination may change the number of pages, so page indices worked out before this call can't be
// used after it.
void settle_body(std::vector<Document>& pages, const page::PageLayout& layout, const text::FontLibrary& fonts) {
    for (Document& page : pages) {
        // The areas first: the body frames flow around their grown outlines, not a one-line
        // estimate.
        for (Object& o : page.objects)
            if (auto* f = o.get_if<ParagraphText>(); f && f->frame.note_area) document::relayout(*f, fonts, {});
        document::relayout_doc_body(page, fonts, {});
    }
    // From here until the last line the pages belong to the list, and the vector must not be read.
    body::PageList list(std::move(pages));
    body::reflow(list, fonts, {});
    body::paginate(list, layout, std::nullopt, fonts, {});
    pages = std::move(list.pages());
}

// Places the areas a single time and doesn't lay out the body again; working on a span, it can't
// add pages either.
void place_note_areas(std::span<Document> pages, std::span<const notes::NoteOutlet> outlets,
                      const notes::NoteMap& notes, const page::PageLayout& layout) {
    const std::vector<Entry> entries = label_and_collect(pages, outlets, notes);
    if (entries.empty()) return;
    create_areas(pages, groups_at(entries, targets_of(entries, pages)), layout);
}

// Returns how often place ran. If where gives {4}, {5} and {5}, it ran twice. The limit is needed
// because an area can push text on to another page, which moves the targets again, and this need
// not come to rest.
int place_until_settled(const std::function<std::vector<std::size_t>()>& where, const std::function<void()>& place) {
    std::optional<std::vector<std::size_t>> previous;
    int placements = 0;
    while (placements < kMaxPlacements) {
        std::vector<std::size_t> now = where();
        // The optional tells a first round from an empty result, so place runs once even when
        // there are no deferred notes, and the second round then stops.
        if (previous && *previous == now) break;
        previous = std::move(now);
        place();
        ++placements;
    }
    return placements;
}

// Returns the number of placements. On 0 the old areas have been removed, but settle_body has not
// run.
int compose_notes(std::vector<Document>& pages, std::span<const notes::NoteOutlet> outlets,
                  const notes::NoteMap& notes, const page::PageLayout& layout, const text::FontLibrary& fonts) {
    std::vector<Entry> entries = label_and_collect(pages, outlets, notes);
    if (entries.empty()) return 0;
    // Every placement gives each page one area with the page notes and the section and document
    // notes it receives together; it is repeated while the pages of the latter keep moving.
    const auto where = [&] {
        // Reads the areas of the last placement, so it must run before place clears them.
        follow_page_notes(pages, entries);
        return deferred_targets(entries, targets_of(entries, pages));
    };
    const auto place = [&] {
        // Worked out again for all entries, since where returns only the deferred ones.
        const std::vector<std::size_t> targets = targets_of(entries, pages);
        clear_note_areas(pages);
        create_areas(pages, groups_at(entries, targets), layout);
        settle_body(pages, layout, fonts);
    };
    return place_until_settled(where, place);
}

}  // namespace note_layout
