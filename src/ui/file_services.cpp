/*
 * Connects the user interface's file operations to the exporters, the PDF importer and the process
 * launcher. One shared table of callbacks is built on first use and handed out by reference. PDF
 * export first gathers the open document into a project, EPUB export passes the pieces straight
 * on, and PDF import repacks the importer's result for the interface.
 */
#include "ui/file_services.h"

#include "exchange/epub_export.h"
#include "exchange/plaintext.h"
#include "pdf/pdf_export.h"
#include "pdf/pdf_import_project.h"
#include "platform/spawn.h"

namespace ui {

// Copies the document state into a separate project, so the exporter works on its own data and the
// input keeps its pages, notes and comments.
file_io::Project export_project(const ExportInput& in) {
    file_io::Project p;
    p.layout = in.layout;
    p.current = in.current;
    p.pages.assign(in.pages.begin(), in.pages.end());
    p.masters = in.shell.masters;
    p.bookmarks = in.shell.bookmarks;
    p.doc_fonts = in.shell.doc_fonts;
    p.doc_colors = in.shell.doc_colors;
    p.swatches = in.shell.swatches;
    p.gstyles = in.shell.gstyles;
    p.outlets = in.shell.outlets;
    p.notes = in.shell.notes;
    // The counter travels with the notes, as the one for comments does below, so each list and its
    // next id come from the same state.
    p.next_note_id = in.shell.next_note_id;
    p.comments = in.shell.comments;
    p.next_comment_id = in.shell.next_comment_id;
    return p;
}

FileServices& system_file_services() {
    // Static because the table keeps a pointer to it, which must stay valid after this function
    // returns.
    static SystemDialogs dialogs;
    // The initialiser runs once, on the first call; later calls return the same object, so a
    // change made through the reference is seen by every holder.
    static FileServices services = [] {
        FileServices s;
        s.dialogs = &dialogs;
        s.start = platform::start_detached;
        s.pdf = [](const ExportInput& in) { return pdf_io::export_pdf(export_project(in), in.fonts); };
        s.epub = [](const ExportInput& in) {
            return epub_export::export_epub(in.layout, in.pages, in.shell.masters, in.shell.notes, in.shell.outlets,
                                            in.fonts);
        };
        s.plain_text = [](const richtext::RichText& rt) { return plaintext::to_text(rt); };
        s.import_pdf = [](std::span<const std::uint8_t> bytes,
                          const text::FontLibrary& fonts) -> std::expected<ImportedProject, std::string> {
            auto r = pdf_import::import_project(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), fonts);
            // The importer's error text is passed on unchanged, and the result is unpacked only
            // past this check.
            if (!r) return std::unexpected(r.error());
            ImportedProject p;
            p.layout = r->layout;
            p.pages = std::move(r->pages);
            p.masters = std::move(r->masters);
            // A PDF this program exported brings its notes and comments back with their marks.
            p.outlets = std::move(r->outlets);
            p.notes = std::move(r->notes);
            p.next_note_id = r->next_note_id;
            p.comments = std::move(r->comments);
            p.next_comment_id = r->next_comment_id;
            return p;
        };
        // DOCX and SVG export, Markdown, the body-story conversion of an imported PDF and DOCX
        // import are not in this build yet.
        return s;
    }();
    return services;
}

}  // namespace ui
