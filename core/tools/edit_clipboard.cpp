// The object clipboard: cut, copy, paste and duplicate of whole objects.
#include <algorithm>

#include "model/document.h"
#include "tools/edit.h"

namespace edit {

using document::Document;
using document::Object;
using document::ParagraphText;

namespace {

constexpr double kPasteOffset = 14.0;

// Frames at any depth: a pasted frame must not stay in the story of the frame it was copied
// from, nor share its id.
void detach_frames(Object& obj, std::uint32_t& next_id) {
    if (auto* f = obj.get_if<ParagraphText>()) {
        f->flow.reset();
        f->has_next = false;
        f->has_prev = false;
        f->id = next_id++;
    } else if (auto* g = obj.get_if<document::Group>()) {
        for (Object& c : g->children) detach_frames(c, next_id);
    }
}

std::uint32_t next_frame_id(const Document& page) {
    std::uint32_t top = 0;
    for (const Object& o : page.objects)
        if (const auto* f = o.get_if<ParagraphText>()) top = std::max(top, f->id);
    return top + 1;
}

// Appends a moved copy of source(k) for every k below count. The page's list is grown first, so
// a source may be one of the page's own objects: nothing moves while the copies are appended.
template <class Source>
void paste_each(Document& page, std::size_t count, Source&& source, double d) {
    if (count == 0) return;
    std::uint32_t next_id = next_frame_id(page);
    const geom::Affine shift = geom::Affine::translate(d, d);
    const std::size_t first = page.objects.size();
    page.objects.reserve(first + count);
    for (std::size_t k = 0; k < count; ++k) {
        Object c = source(k).transformed(shift);
        page.assign_fresh_seqs(c);
        detach_frames(c, next_id);
        page.objects.push_back(std::move(c));
    }
    page.select_only(page.objects.size() - 1);
    page.selection.clear();
    for (std::size_t i = first; i < page.objects.size(); ++i) page.selection.push_back(i);
}

// Copies of the selection pasted from the page itself, without a list of copies in between.
void paste_selection(Document& page, double d) {
    const std::vector<std::size_t> from = selection_indices(page);
    paste_each(page, from.size(), [&](std::size_t k) -> const Object& { return page.objects[from[k]]; }, d);
}

}  // namespace

std::vector<std::size_t> selection_indices(const Document& page) {
    std::vector<std::size_t> out;
    if (!page.selection.empty()) {
        out = page.selection;
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    } else if (page.primary) {
        out.push_back(*page.primary);
    }
    std::erase_if(out, [&](std::size_t i) { return i >= page.objects.size(); });
    return out;
}

std::vector<Object> copy(const Document& page) {
    std::vector<Object> out;
    for (std::size_t i : selection_indices(page)) out.push_back(page.objects[i]);
    return out;
}

std::vector<Object> cut(Document& page) {
    const std::vector<std::size_t> take = selection_indices(page);
    std::vector<Object> out;
    if (take.empty()) return out;
    out.reserve(take.size());
    // One pass: moving the kept objects down once, not once per removed object.
    std::size_t next = 0, write = 0;
    for (std::size_t read = 0; read < page.objects.size(); ++read) {
        if (next < take.size() && take[next] == read) {
            out.push_back(std::move(page.objects[read]));
            ++next;
        } else {
            if (write != read) page.objects[write] = std::move(page.objects[read]);
            ++write;
        }
    }
    page.objects.resize(write);
    page.select_none();
    return out;
}

void paste_with_offset(Document& page, std::span<const Object> objects, double d) {
    paste_each(page, objects.size(), [&](std::size_t k) -> const Object& { return objects[k]; }, d);
}

void paste(Document& page, std::span<const Object> clipboard) { paste_with_offset(page, clipboard, kPasteOffset); }

void duplicate(Document& page) {
    paste_selection(page, kPasteOffset);
    page.last_xform = document::LastXform{geom::Affine::translate(kPasteOffset, kPasteOffset), true};
    page.dup_selection = page.selection;
}

void duplicate_in_place(Document& page) { paste_selection(page, 0); }

}  // namespace edit
