// Note areas: the frames at the foot of pages that show the texts of footnotes and endnotes.
// Composing them removes the old areas, finds the references in reading order, numbers them per
// outlet, writes each label into its references and gives every page that receives notes one
// area holding those notes, each led by its marker. Areas are derived: every composition makes
// them anew, and their seqs are in the page's `wrap_objects` exactly while they exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "flow/notes.h"
#include "model/document.h"
#include "model/page.h"

namespace text {
class FontLibrary;
}  // namespace text

namespace note_layout {

// Outlet id → outlet; for equal ids the later outlet wins.
using OutletMap = std::map<std::uint32_t, const notes::NoteOutlet*>;
OutletMap outlet_map(std::span<const notes::NoteOutlet> outlets);

// What one page's area is to show: note ids and their paragraphs, markers in front.
struct PageGroup {
    std::vector<std::uint32_t> ids;
    std::vector<richtext::Paragraph> paragraphs;
};
using PageGroups = std::map<std::size_t, PageGroup>;

// Flow id → the last page whose first body frame belongs to that flow.
using SectionPages = std::map<std::uint32_t, std::size_t>;

// The editor's composition: the areas are placed once; the body follows at its next layout.
void place_note_areas(std::span<document::Document> pages, std::span<const notes::NoteOutlet> outlets,
                      const notes::NoteMap& notes, const page::PageLayout& layout);

// The importer's composition: the body is laid out and paginated around the areas, and the
// areas are placed again while the pages of section and document notes keep moving, at most
// kMaxPlacements times in all. A page gets one area with all the notes it receives. The number
// of placements made.
int compose_notes(std::vector<document::Document>& pages, std::span<const notes::NoteOutlet> outlets,
                   const notes::NoteMap& notes, const page::PageLayout& layout, const text::FontLibrary& fonts);
inline constexpr int kMaxPlacements = 8;

// Places while the pages the notes would go to keep changing, at most kMaxPlacements times:
// `where` gives those pages as things stand, `place` puts the notes there. The placements made.
int place_until_settled(const std::function<std::vector<std::size_t>()>& where, const std::function<void()>& place);

// Removes every note area and its seq from `wrap_objects`.
void clear_note_areas(std::span<document::Document> pages);

// The references in reading order (objects, their texts, paragraphs, runs; note areas are not
// read), each note once; ids missing from the map are skipped.
std::vector<NoteRef> gather_note_refs(std::span<const document::Document> pages, const notes::NoteMap& notes);

// Writes the labels into the reference runs of the text, sized and raised against the text
// beside them; references without a label lose their text. Whether a run changed.
bool bake_rt(richtext::RichText& text, const notes::Labels& labels, const OutletMap& outlets,
             const notes::NoteMap& notes);

// Puts the marker (sized s and raised r against the note's first run) and a space in front of
// the note's first paragraph.
void prepend_marker(std::vector<richtext::Paragraph>& paragraphs, std::string_view label, double s, double r);

SectionPages section_last_pages(std::span<const document::Document> pages);

// One area per group at the foot of its page, inside the layout's margins; groups without
// paragraphs or beyond the last page are dropped. The seqs of the areas made.
std::vector<std::uint32_t> create_areas(std::span<document::Document> pages, const PageGroups& groups,
                                        const page::PageLayout& layout);

// Lays every page out again and paginates the paged flows around what the pages now hold.
void settle_body(std::vector<document::Document>& pages, const page::PageLayout& layout,
                 const text::FontLibrary& fonts);

}  // namespace note_layout
