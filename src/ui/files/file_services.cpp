/*
 * Connects the file actions to the real system: zenity and SDL dialogs, external programs, and the
 * exporters and importers of each format. One `FileServices` object is built at the first call and
 * shared by later ones. Its lambdas mostly adapt arguments, spreading an `ExportInput` over what a
 * format's exporter takes or gathering an importer's result into an `ImportedProject`.
 */
#include "ui/files/file_services.h"

#include "docx/docx_export.h"
#include "docx/docx_import.h"
#include "exchange/epub_export.h"
#include "exchange/markdown.h"
#include "exchange/plaintext.h"
#include "exchange/svg_export.h"
#include "pdf/pdf_export.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "platform/spawn.h"

namespace ui {

FileServices& system_file_services() {
    // Declared before `services`, which points to it, so it is also destroyed after it.
    static SystemDialogs dialogs;
    static FileServices services = [] {
        FileServices s;
        s.dialogs = &dialogs;
        s.start = platform::start_detached;
        s.run = [](const std::string& program,
                   const std::vector<std::string>& args) -> std::expected<int, std::string> {
            // lp returns once the job is queued; a stalled one does not hold the editor for long.
            auto done = platform::run_capture(program, args, {.quiet = true, .timeout = std::chrono::seconds(30)});
            // An error means that the program gave no exit status; a program that ran and failed
            // is a value other than 0. `print` tells the two apart.
            if (!done) return std::unexpected(std::move(done.error()));
            return done->exit_code;
        };
        // The PDF exporter gets a whole project built from the input, not separate lists as the
        // others do.
        s.pdf = [](const ExportInput& in) { return pdf_io::export_pdf(
                project_of(in.layout, in.current, {in.pages.begin(), in.pages.end()}, in.shell), in.fonts); };
        // Masters, notes and outlets go along, but not the comments, which the Word export below
        // does pass.
        s.epub = [](const ExportInput& in) {
            return epub_export::export_epub(in.layout, in.pages, in.shell.masters, in.shell.notes, in.shell.outlets,
                                            in.fonts);
        };
        s.plain_text = [](const richtext::RichText& rt) { return plaintext::to_text(rt); };
        s.markdown = [](const richtext::RichText& rt) { return markdown::to_markdown(rt); };
        s.import_pdf = [](Bytes bytes, const text::FontLibrary& fonts) {
            // A PDF this program exported brings its notes and comments back with their marks.
            return pdf_import::import_project(std::move(bytes), fonts);
        };
        s.svg = [](const ExportInput& in) -> std::expected<Bytes, std::string> {
            // A span does not check its index, so an empty document or a stale page number must be
            // stopped here.
            if (in.current >= in.pages.size()) return std::unexpected(std::string("no page to write"));
            const document::Document& page = in.pages[in.current];
            // The size comes from the page and the layout together, so the page is asked for it
            // and the layout's own numbers are not used directly.
            const auto [w, h] = page.page_dims(in.layout);
            const std::string svg = svg_io::export_svg(page, in.fonts, w, h);
            // The exporter gives text while an `Exporter` returns bytes, so the characters are
            // copied one for one.
            return Bytes(svg.begin(), svg.end());
        };
        // Changes the project in place and touches only its layout and pages.
        s.pdf_to_body = [](ImportedProject& p, const text::FontLibrary& fonts) {
            pdf_import::convert_blocks_to_body(p.layout, p.pages, fonts);
        };
        // The Word importer has a result type of its own, so its parts are moved over one by one.
        // A field added to either type has to be added here as well, or it is silently lost.
        s.import_docx = [](Bytes bytes, const text::FontLibrary& fonts) -> std::expected<ImportedProject, std::string> {
            auto imported = docx_import::import_project(bytes, fonts);
            if (!imported) return std::unexpected(std::move(imported.error()));
            ImportedProject p;
            p.pages = std::move(imported->pages);
            p.layout = imported->layout;
            p.masters = std::move(imported->masters);
            // Not taken from the import result: a Word document starts with the standard outlets.
            p.outlets = notes::default_outlets();
            p.notes = std::move(imported->notes);
            p.next_note_id = imported->next_note_id;
            p.comments = std::move(imported->comments);
            p.next_comment_id = imported->next_comment_id;
            return p;
        };
        s.docx = [](const ExportInput& in) {
            return docx_export::export_docx(in.layout, in.pages, in.shell.masters, in.shell.notes, in.shell.outlets,
                                            in.shell.comments, in.fonts);
        };
        return s;
    }();
    return services;
}

}  // namespace ui
