// PDF export: the open project as the bytes of one PDF file. Every page becomes vector content
// (objects, text in subset fonts, images, shadings, transparency) over the content of its master
// page, and the project itself is embedded under the catalog key /GlyphwickSource so that the
// program can open the PDF again as the document it came from.
//
// The export runs on the calling thread, changes nothing of its inputs and sets that thread's
// layout settings (wrap minimum, kerning) while it lays pages out again; they are left as the
// last page set them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace file_io {
struct Project;
}
namespace text {
class FontLibrary;
}

namespace pdf_io {

// The catalog key of the embedded project: a file-format constant, spelled byte for byte.
inline constexpr std::string_view kSourceKey = "GlyphwickSource";

// The project (layout, pages, masters, notes and comments) as a PDF. Pages take their master
// as the screen does (document::master_for_page); master objects are laid out and drawn in the
// master's own fonts and brushes, beneath the page's objects. The embedded project is the
// project saved with its first page current; when saving fails the PDF is written without it.
// An empty page list gives one blank page of the layout's size. Fails only when the PDF writer
// refuses an object (more objects than a PDF can number).
std::expected<std::vector<std::uint8_t>, std::string> export_pdf(const file_io::Project& project,
                                                                 const text::FontLibrary& fonts);

namespace detail {
// When set, saving the embedded project fails on this thread (tests reach that path through it).
inline thread_local bool FAIL_PROJECT_SAVE = false;
// Where an export's time went, in seconds; filled by export_pdf on this thread while set (the
// benchmarks read it). Subsetting includes writing the font objects.
struct Phases {
    double layout = 0;      // masters resolved, pages copied and laid out again
    double subsetting = 0;  // glyphs collected, faces subset, font objects written
    double content = 0;     // resources collected, content streams drawn and compressed
    double project = 0;     // the embedded project saved
};
inline thread_local Phases* PHASES = nullptr;
}  // namespace detail

}  // namespace pdf_io
