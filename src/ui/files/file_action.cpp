/*
 * Carries out one file action: it starts, opens, saves, exports, prints or imports a document on
 * the caller's own pages, layout and shell. `run_file_action` clears the last failure, leaves
 * master editing, bundles the caller's state into a `Ctx` and passes it to the function for the
 * action. Actions that replace the document first go through `keep_unsaved_work`, and the imports
 * change the open pages only once the new content has been read without error. Exports and print
 * work on copies or on converted text. Failures end up in the shell, either through `fail` or from
 * the dialogs' own `failure` line.
 */
#include "ui/files/file_action.h"

#include "base/atomic_file.h"
#include "editing/para_edit.h"
#include "exchange/text_encoding.h"
#include "text/text.h"
#include "tools/body.h"
#include "ui/text/body_commands.h"
#include "ui/files/file_services.h"
#include "ui/pages/master_edit.h"
#include "ui/pages/pages.h"
#include "ui/files/project_files.h"
#include "ui/files/recent.h"
#include "ui/shell/shortcuts.h"
#include "ui/canvas/text_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace ui {

namespace {

// Files read whole for an import; anything larger is refused before reading.
constexpr std::uint64_t kMaxImportBytes = std::uint64_t(1) << 30;

const FileFilter kProjectFilter{"Pagera", {"pgr"}};
constexpr std::string_view kPresetProject = "document.pgr";

// Holds references to the caller's state, so what an action changes here is changed in the caller.
// It lives for one `run_file_action` call and must not be kept beyond it.
struct Ctx {
    std::vector<Page>& pages;
    std::size_t& current;
    page::PageLayout& layout;
    const text::FontLibrary& fonts;
    Shell& shell;
    tools::Tool& tool;
    FileServices& s;
};

// `what` is the start of the line with its colon and space, such as "Print failed: ", and
// `message` is the cause.
void fail(Ctx& c, std::string_view what, std::string_view message) { c.shell.note_failure(what, message); }

// Lets the imports ask before replacing a document that has content but no unsaved changes. Pages
// without objects do not count, however many there are.
bool has_objects(const std::vector<Page>& pages) {
    for (const Page& p : pages)
        if (!p.doc.objects.empty()) return true;
    return false;
}

// A file chooser's preset name, in the folder of the open document when it has one (else the
// chooser starts where it likes).
std::string preset_beside(const Shell& shell, std::string_view name) {
    // With /work/book.pgr open, the name book.pdf becomes /work/book.pdf; with no path the bare
    // name is returned.
    if (!shell.path) return std::string(name);
    return (shell.path->parent_path() / name).native();
}

// False stands for a cancelled chooser as well as for a failed save. `keep_unsaved_work` relies on
// this to stop before the document is replaced.
bool save_as(Ctx& c, std::string_view preset) {
    auto target = c.s.dialogs->save_file(kProjectFilter, preset_beside(c.shell, preset));
    if (!target) return false;
    return save_to(*target, c.pages, c.current, c.layout, c.fonts, c.shell);
}

// Saves where the document lives, or asks where when it has no path yet.
bool save(Ctx& c) {
    if (!c.shell.path) return save_as(c, kPresetProject);
    // Copied because `save_to` is also given the shell that owns this path; a reference would
    // change with it if the shell's path were set during the save.
    const std::filesystem::path target = *c.shell.path;
    return save_to(target, c.pages, c.current, c.layout, c.fonts, c.shell);
}

// The question before the open document is replaced, asked while there is unsaved work or when
// `ask_anyway`. Whether to go on: after no question, after No, or after Yes and a save that
// succeeded (a cancelled or failed save keeps the document and ends the action).
bool keep_unsaved_work(Ctx& c, std::string_view title, std::string_view text, bool ask_anyway = false) {
    // The unsaved flag alone is enough to ask. `ask_anyway` adds the question for a document
    // without changes, as the imports do when a page holds an object.
    if (!c.shell.unsaved && !ask_anyway) return true;
    switch (c.s.dialogs->ask(MessageLevel::Warning, title, text, true)) {
        case Answer::No: return true;
        case Answer::Cancel: return false;
        case Answer::Yes: break;
    }
    // Reached on Yes only. For a document without a path this opens a chooser, and cancelling that
    // ends the action as Cancel would.
    return save(c);
}

// Replaces the open document with one fresh page, resets the shell for it and, when the template
// has a body, makes the body frames and puts the user into the text. It asks nothing itself, so
// callers must have passed `keep_unsaved_work` first.
void new_document(Ctx& c, bool two_sided, std::uint8_t kind) {
    document::Document d;
    // The font index is set first because the named styles are built from it.
    d.current_font = c.fonts.default_index();
    d.named_styles = document::default_named_styles(d.current_font);
    d.body_template = template_of_choice(kind);
    d.body_text = d.body_template.has_body();
    c.pages.clear();
    c.pages.emplace_back(std::move(d));
    c.current = 0;
    c.layout = page::PageLayout{};  // Letter, half-inch margins
    c.layout.two_sided = two_sided;

    Shell& shell = c.shell;
    // The project lists belong to the old document and must not carry over into the new one.
    reset_project_lists(shell);
    const document::Document& first = c.pages[0].doc;
    shell.doc_fonts = document::starter_doc_fonts(c.fonts, first.named_styles, first.current_font);
    // Without a path the next Save asks where to write, so it cannot land on the file of the
    // document just replaced.
    shell.path.reset();
    shell.unsaved = false;
    shell.reframe = true;
    shell.show_start = false;

    // Without a body there are no frames to make and no text to enter, so the object tool is
    // chosen and the rest is skipped.
    if (!first.body_template.has_body()) {
        c.tool = tools::Tool::Select;
        return;
    }
    // From here on pages may be added to `c.pages`, which can move its elements. `first` is
    // therefore read for the last time in the arguments of this call.
    UiPages ui_pages(c.pages, c.current);
    body::ensure_body_through(
        ui_pages, 0, c.layout, [&](std::size_t i) { return body::mirrored_margins(c.layout, i); },
        body_defaults(first));
    c.tool = tools::Tool::BodyText;
    // The pointers are gathered only after the body pages exist; taken earlier, they could dangle
    // once the vector had grown.
    std::vector<const document::Document*> views;
    for (const Page& p : c.pages) views.push_back(&p.doc);
    if (auto flow = body::find_body_flow(views)) {
        const auto frames = body::flow_frames(views, *flow);
        if (!frames.empty()) {
            // The current page moves to the one with the first body frame before editing starts
            // there, so that the text being edited is on the page shown.
            c.current = frames.front().page;
            enter_para_edit(c.pages[c.current].doc, frames.front().object, 0);
        }
    }
    // The body frames belong to the new document: it starts with nothing to undo or save.
    for (Page& p : c.pages) p.history = history::History(p.doc);
}

// `from_recent` says that the path came with the action and not from a chooser. Only then does a
// failed load take it out of the recent list; a file just picked by hand leaves the list alone.
void open_path(Ctx& c, const std::filesystem::path& path, bool from_recent) {
    if (load_document(path, c.pages, c.current, c.layout, c.fonts, c.shell)) {
        c.shell.show_start = false;
        return;
    }
    if (!from_recent) return;
    // Every entry that `same_path` matches goes, and the shortened list is stored at once, so that
    // the dead entry does not come back at the next start.
    std::erase_if(c.shell.recent, [&](const std::filesystem::path& r) { return same_path(r, path); });
    recent::save(c.shell.recent);
}

// Copies of the documents: an export never changes the open pages.
std::vector<document::Document> page_copies(const std::vector<Page>& pages) {
    std::vector<document::Document> docs;
    docs.reserve(pages.size());
    for (const Page& p : pages) docs.push_back(p.doc);
    return docs;
}

// `what` is the failure prefix of the calling export, so that an error in writing reads like one
// in converting.
void write_out(Ctx& c, const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string_view what) {
    if (auto w = atomic_file::write(path, bytes); !w) fail(c, what, w.error());
}

// What sets one byte export apart from another. The pointer to member names the exporter's slot in
// `FileServices`, so the same code serves PDF, DOCX, EPUB and SVG and still finds whatever the
// given services hold there.
struct ExportKind {
    Exporter FileServices::*exporter;
    FileFilter filter;
    const char* ext;
    const char* failure;
    const char* missing;
};

void export_bytes(Ctx& c, const ExportKind& k) {
    const Exporter& exporter = c.s.*k.exporter;
    // Checked before the chooser opens, so that nobody picks a name for a format that cannot be
    // written.
    if (!exporter) return fail(c, k.failure, k.missing);
    auto target = c.s.dialogs->save_file(k.filter, preset_beside(c.shell, export_name(c.shell, k.ext)));
    if (!target) return;
    // `docs` must outlive the exporter call, as `ExportInput` only refers to it.
    const std::vector<document::Document> docs = page_copies(c.pages);
    auto bytes = exporter(ExportInput{c.layout, docs, c.current, c.shell, c.fonts});
    // The bytes are complete before anything is written, so a failed conversion leaves a file
    // already at the target as it was.
    if (!bytes) return fail(c, k.failure, bytes.error());
    write_out(c, *target, *bytes, k.failure);
}

// Markdown and plain text share these steps: `plain` picks the converter, the messages, the filter
// and the extension. Unlike the byte exports it needs no page copies, because `export_body_text`
// hands back a string of its own.
void export_text(Ctx& c, bool plain) {
    const TextConverter& convert = plain ? c.s.plain_text : c.s.markdown;
    const char* failure = plain ? "Export Text failed: " : "Export Markdown failed: ";
    if (!convert) return fail(c, failure, plain ? "no plain-text converter in this build" : "no Markdown converter in this build");
    const FileFilter filter = plain ? FileFilter{"Plain text", {"txt"}} : FileFilter{"Markdown", {"md"}};
    auto target = c.s.dialogs->save_file(filter, preset_beside(c.shell, export_name(c.shell, plain ? "txt" : "md")));
    if (!target) return;
    const std::string text = export_body_text(c.pages, convert);
    // The span borrows the characters of `text`, which stays alive until the write is done.
    write_out(c, *target, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, failure);
}

// The folder the print file goes to: made once per run, private to the user (0700), inside the
// temporary folder; the system's text when it cannot be made.
std::expected<std::filesystem::path, std::string> print_folder() {
    // Static, so later prints in the same run find the folder again. It is empty until the first
    // one is made.
    static std::filesystem::path made;
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return std::unexpected(ec.message());
    // Kept for the run while it is still the user's private folder in the same place.
    struct stat st {};
    // `lstat` does not follow a link, so a link put in the folder's place fails the directory
    // test. The owner and the exact mode must match too: a folder changed to 0755 is not used
    // again, and a new one is made below.
    if (!made.empty() && made.parent_path() == tmp && ::lstat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700)
        return made;
    // `mkdtemp` replaces the six X in place, hence the writable string. It creates the folder with
    // mode 0700 under a name not yet in use, so the check above holds for it at the next print.
    std::string templ = (tmp / "pagera-print-XXXXXX").native();
    if (!::mkdtemp(templ.data())) return std::unexpected(std::string(std::strerror(errno)));
    made = templ;
    return made;
}

// Makes a PDF of the document, puts it in the private folder and hands it to the first program
// that takes it: lp, then the desktop's viewer. The file is not removed afterwards, since a viewer
// started without waiting may still be reading it; a later print into the same folder replaces it.
void print(Ctx& c) {
    constexpr const char* kFailure = "Print failed: ";
    if (!c.s.pdf) return fail(c, kFailure, "no PDF exporter in this build");
    const std::vector<document::Document> docs = page_copies(c.pages);
    auto bytes = c.s.pdf(ExportInput{c.layout, docs, c.current, c.shell, c.fonts});
    if (!bytes) return fail(c, kFailure, bytes.error());
    auto folder = print_folder();
    if (!folder) return fail(c, kFailure, folder.error());
    const std::filesystem::path file = *folder / "pagera-print.pdf";
    if (auto w = atomic_file::write(file, *bytes); !w) return fail(c, kFailure, w.error());
    // lp can be there without a printer: it is judged by its exit status, and the viewer is
    // tried when it did not queue the file.
    if (c.s.run) {
        // Both conditions count: `queued` is empty when lp could not be run, and its value is the
        // exit status when it could. Only status 0 ends the print here.
        if (auto queued = c.s.run("lp", {file.native()}); queued && *queued == 0) return;
    }
    // True means that the viewer was started; nothing here waits for it or learns whether it
    // showed the file.
    if (c.s.start && c.s.start("xdg-open", {file.native()})) return;
    // The PDF was made, so this is not noted as a failure in the shell. The path is printed for
    // the user to open the file by hand.
    std::fprintf(stderr, "Print: no system handler found; PDF at %s\n", file.c_str());
}

// Reads a whole file within the import limit. An error is reported here under the caller's prefix,
// so on an empty result the caller just returns.
std::optional<std::vector<std::uint8_t>> read_import(Ctx& c, const std::filesystem::path& path,
                                                     std::string_view failure) {
    auto bytes = atomic_file::read(path, kMaxImportBytes);
    if (!bytes) {
        fail(c, failure, bytes.error());
        return std::nullopt;
    }
    return std::move(*bytes);
}

// Takes the imported content over as the open document. Callers come here only after the importer
// has succeeded, because the old pages are dropped without a question.
void install_import(Ctx& c, ImportedProject&& in) {
    c.layout = in.layout;
    c.current = 0;
    c.pages.clear();
    for (document::Document& d : in.pages) c.pages.emplace_back(std::move(d));
    // The rest of the program is given at least one page, and `current` 0 must name a real one,
    // even when the import brought none.
    if (c.pages.empty()) c.pages.push_back(new_page());
    Shell& shell = c.shell;
    // Comes before the imported lists are moved in; the other way round, the reset would undo
    // them.
    reset_project_lists(shell);
    shell.masters = std::move(in.masters);
    // An interpreted PDF has no notes; one that carries its project keeps their marks in its text.
    shell.outlets = std::move(in.outlets);
    shell.notes = std::move(in.notes);
    shell.comments = std::move(in.comments);
    // The counters come along with the notes and comments, so that numbers given out later do not
    // repeat those already in use.
    shell.next_note_id = in.next_note_id;
    shell.next_comment_id = in.next_comment_id;
    // The source was a PDF or Word file, not a project. With no path, Save asks for a new name and
    // does not write over the source.
    shell.path.reset();
    shell.unsaved = true;  // never saved
    shell.reframe = true;
    shell.show_start = false;
}

// The order matters: importer present, old work kept, file chosen, text mode asked, file read and
// converted, and only then the document replaced. Stopping at any step before the last leaves the
// open pages in place.
void import_pdf(Ctx& c) {
    constexpr const char* kFailure = "Import PDF failed: ";
    if (!c.s.import_pdf) return fail(c, kFailure, "no PDF importer in this build");
    if (!keep_unsaved_work(c, "Import PDF", "Importing a PDF replaces the current document. Save it first?",
                           has_objects(c.pages)))
        return;
    auto path = c.s.dialogs->open_file({"PDF", {"pdf"}});
    if (!path) return;
    // Only Yes converts. Escape gives No and closing the box gives Cancel, and both keep the
    // positioned boxes. Without a converter the question is skipped and the result is the same.
    const bool to_body =
        c.s.pdf_to_body &&
        c.s.dialogs->ask(MessageLevel::Information, "Import PDF",
                         "Convert the text to a flowing body story?\n\n"
                         "Yes \u2014 text becomes one editable flow (art and tables stay in place).\n"
                         "No \u2014 every text block stays a positioned box (exact layout).",
                         false) == Answer::Yes;
    auto bytes = read_import(c, *path, kFailure);
    if (!bytes) return;
    // The bytes are moved, as they may be close to the limit in size, and must not be used after
    // this.
    auto imported = c.s.import_pdf(std::move(*bytes), c.fonts);
    if (!imported) return fail(c, kFailure, imported.error());
    // Runs on the imported project while it is still apart from the open document, so the pages
    // installed are already converted.
    if (to_body) c.s.pdf_to_body(*imported, c.fonts);
    install_import(c, std::move(*imported));
}

// Follows the steps of the PDF import without the question about the text, and fails under its own
// prefix.
void import_docx(Ctx& c) {
    constexpr const char* kFailure = "Open DOCX failed: ";
    if (!c.s.import_docx) return fail(c, kFailure, "no Word document importer in this build");
    if (!keep_unsaved_work(c, "Open DOCX",
                           "Opening a Word document replaces the current document. Save it first?",
                           has_objects(c.pages)))
        return;
    auto path = c.s.dialogs->open_file({"Word document", {"docx"}});
    if (!path) return;
    auto bytes = read_import(c, *path, kFailure);
    if (!bytes) return;
    auto imported = c.s.import_docx(std::move(*bytes), c.fonts);
    if (!imported) return fail(c, kFailure, imported.error());
    install_import(c, std::move(*imported));
}

// Only reads the file and guesses its encoding. The open document stays until the import window,
// fed through `text_import`, does the rest.
void import_text(Ctx& c) {
    if (!keep_unsaved_work(c, "Import Text", "Importing a text file replaces the current document. Save it first?",
                           has_objects(c.pages)))
        return;
    auto path = c.s.dialogs->open_file({"Text", {"txt", "text"}});
    if (!path) return;
    auto bytes = read_import(c, *path, "Import Text failed: ");
    if (!bytes) return;
    // The Import Text File window shows it in this frame and does the import.
    const auto detected = text_encoding::detect(*bytes);
    c.shell.text_import = TextImport{std::move(*bytes), *path, "auto", std::string(text_encoding::info(detected).label)};
}

constexpr const char* kNewTitle = "New Document";
constexpr const char* kNewText = "Creating a new document replaces the current document. Save it first?";
constexpr const char* kOpenTitle = "Open";
constexpr const char* kOpenText = "Opening a project replaces the current document. Save it first?";

}  // namespace

// The form the program uses; it differs from the one below only in supplying the system's
// services.
void run_file_action(std::optional<FileAction> action, std::vector<Page>& pages, std::size_t& current,
                     page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell, tools::Tool& tool) {
    run_file_action(std::move(action), pages, current, layout, fonts, shell, tool, system_file_services());
}

void run_file_action(std::optional<FileAction> action, std::vector<Page>& pages, std::size_t& current,
                     page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell, tools::Tool& tool,
                     FileServices& services) {
    // Returning before the clearing below keeps the last failure on show through the frames in
    // which nothing is asked for.
    if (!action) return;
    // The failure shown is the last action's: a new action starts without one.
    shell.file_failure.clear();
    // The dialogs outlive the action, so a line left from an earlier chooser would otherwise be
    // taken for this action's failure at the end.
    if (services.dialogs) services.dialogs->failure.reset();
    // Every action, even one cancelled later, first puts the page set aside for a master back.
    exit_master_edit(pages, current, shell);
    Ctx c{pages, current, layout, fonts, shell, tool, services};
    namespace fa = file_action;
    // Picks the branch by the action's type at compile time. A `return` inside a branch leaves
    // only this lambda, so the step after the visit, which takes over a chooser's failure, still
    // runs for a cancelled action.
    std::visit(
        [&]<class A>(A& a) {
            if constexpr (std::is_same_v<A, fa::New>) {
                if (keep_unsaved_work(c, kNewTitle, kNewText)) new_document(c, false, 0);
            } else if constexpr (std::is_same_v<A, fa::NewFromTemplate>) {
                if (keep_unsaved_work(c, kNewTitle, kNewText)) new_document(c, a.two_sided, a.kind);
            } else if constexpr (std::is_same_v<A, fa::Open>) {
                if (!keep_unsaved_work(c, kOpenTitle, kOpenText)) return;
                if (auto path = services.dialogs->open_file(kProjectFilter)) open_path(c, *path, false);
            } else if constexpr (std::is_same_v<A, fa::OpenPath>) {
                if (keep_unsaved_work(c, kOpenTitle, kOpenText)) open_path(c, a.path, true);
            } else if constexpr (std::is_same_v<A, fa::Save>) {
                save(c);
            } else if constexpr (std::is_same_v<A, fa::SaveAs>) {
                std::optional<std::string> name;
                // Offers the present file name again, so that Save As starts from it; a document
                // never saved gets the standard name.
                if (shell.path) name = display_file_name(*shell.path);
                save_as(c, name.value_or(std::string(kPresetProject)));
            } else if constexpr (std::is_same_v<A, fa::ExportPdf>) {
                export_bytes(c, {&FileServices::pdf, {"PDF", {"pdf"}}, "pdf", "Export PDF failed: ",
                                 "no PDF exporter in this build"});
            } else if constexpr (std::is_same_v<A, fa::Print>) {
                print(c);
            } else if constexpr (std::is_same_v<A, fa::ExportDocx>) {
                export_bytes(c, {&FileServices::docx, {"Word document", {"docx"}}, "docx", "Export DOCX failed: ",
                                 "no Word document exporter in this build"});
            } else if constexpr (std::is_same_v<A, fa::ExportEpub>) {
                export_bytes(c, {&FileServices::epub, {"EPUB book", {"epub"}}, "epub", "Export EPUB failed: ",
                                 "no EPUB exporter in this build"});
            } else if constexpr (std::is_same_v<A, fa::ExportSvg>) {
                export_bytes(c, {&FileServices::svg, {"SVG", {"svg"}}, "svg", "Export SVG failed: ",
                                 "no SVG exporter in this build"});
            } else if constexpr (std::is_same_v<A, fa::ExportMarkdown>) {
                export_text(c, false);
            } else if constexpr (std::is_same_v<A, fa::ExportText>) {
                export_text(c, true);
            } else if constexpr (std::is_same_v<A, fa::ImportPdf>) {
                import_pdf(c);
            } else if constexpr (std::is_same_v<A, fa::ImportDocx>) {
                import_docx(c);
            } else if constexpr (std::is_same_v<A, fa::ImportText>) {
                import_text(c);
            } else if constexpr (std::is_same_v<A, fa::Quit>) {
                // Asks no question here: with unsaved changes it only raises the flag for the
                // confirmation, and the program is not told to quit yet.
                if (shell.unsaved) shell.confirm_close = true;
                else shell.quit = true;
            }
        },
        *action);
    // A chooser that could not be shown has written its line already; it is kept to be shown.
    if (services.dialogs && services.dialogs->failure) shell.file_failure = *std::exchange(services.dialogs->failure, {});
}

}  // namespace ui
