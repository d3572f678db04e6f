// Laying out the text of paragraph frames, and the pass that lays a whole page out again: every
// point text, frame and table, with the body frames flowing around the page's other objects.
// The frame's geometry (widths, height, text offset, corners) belongs to the model
// (model/document_object.h).
//
// The page pass runs every frame. Each frame, cell and point text keeps the memo of its last
// layout, so that only paragraphs whose content, list number, width, obstacles or the thread's
// settings changed are laid out again; the result is the same as laying everything out anew,
// and a layout equal to the cached one leaves the cached one in place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "flow/document_wrap.h"
#include "model/document.h"
#include "text/laid_out.h"

namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace document {

// The frame's text at its text width without obstacles, stored as its layout.
void relayout(ParagraphText& frame, const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

// The outlines as obstacles of the frame's text area (page → frame → less the inset; the text's
// vertical offset is not applied), each with its margins plus `extra`. Outlines with coordinates
// or margins that are not finite give none, and so does every outline when the frame's
// transform has no inverse.
std::vector<text_layout::WrapObstacle> wrap_exclusions(const ParagraphText& frame,
                                                       std::span<const WrapOutline> outlines,
                                                       const text_layout::Margins& extra);

// wrap_exclusions of kept outlines, kept with them: made again only when the outlines, the
// frame's transform or inset, or `extra` changed, so that an idle page maps no outline.
std::shared_ptr<const std::vector<text_layout::WrapObstacle>> kept_exclusions(const ParagraphText& frame,
                                                                              const KeptOutlines& outlines,
                                                                              const text_layout::Margins& extra);

// The frame's text at its text width around the outlines; not stored.
text_layout::LaidOut layout_wrapped(const ParagraphText& frame, const text::FontLibrary& fonts,
                                    std::span<const text::FontData> embedded, std::span<const WrapOutline> outlines,
                                    const text_layout::Margins& extra);

// Lays out every point text, frame and table of the list, into groups: body frames around the
// outlines (6 points to spare), the frames of a text-wrap group around its other members.
void relayout_paragraphs_with(std::span<Object> objects, std::span<const WrapOutline> outlines,
                              const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

// The same around the listed objects (master objects are laid out so).
void relayout_paragraphs(std::span<Object> objects, std::span<const std::uint32_t> seqs,
                         const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

// Sets the thread's wrap minimum and kerning from the page, then lays the page out with its
// body frames around the objects the page lets them flow around.
void relayout_doc_body(Document& page, const text::FontLibrary& fonts, std::span<const text::FontData> embedded);

// Whether a frame, point text or table cell of the list (into groups) has no layout.
bool any_layout_missing(std::span<const Object> objects);

}  // namespace document
