// The file actions with scripted dialogs and fake exporters and importers: what each sets, when
// it asks "Save it first?", its failure lines, printing and the Unsaved changes window.
#include "ui/files/file_action.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>
#include <fstream>
#include <sstream>

#include "docx/docx_fixture.h"
#include "editing/para_edit.h"
#include "pdf/export_fixture.h"
#include "pdf/pdf_export.h"
#include "exchange/text_encoding.h"
#include "file/svg_io.h"
#include "file/zip_archive.h"
#include "platform/spawn.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/body.h"
#include "ui/config_env.h"
#include "ui/files/file_services.h"
#include "ui/pages/master_edit.h"
#include "ui/shell/pass.h"
#include "ui/files/recent.h"
#include "ui/windows/unsaved.h"

namespace {

using document::Document;
using test_files::ConfigHome;
namespace fa = ui::file_action;

// Reads the bytes unchanged, so exported files can be compared exactly. A file that cannot be
// opened gives an empty string, so a missing export shows up as a content mismatch and not as an
// exception.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Answers from a script; every dialog shown is recorded.
class ScriptedDialogs final : public ui::Dialogs {
public:
    struct Shown {
        std::string kind;    // "open", "save" or "ask"
        std::string detail;  // filter name; with a preset, " → " and the preset; the title of a question
    };
    // Grows with every dialog until a test clears it, so tests that count dialogs or read them by
    // index clear it before the action in question.
    std::vector<Shown> shown;
    // One queue serves both the open and the save chooser, so its order is the order in which the
    // action shows them: {kept, project} answers a save first and then an open. An entry of
    // nullopt is a chooser the user cancelled.
    std::deque<std::optional<std::filesystem::path>> files;
    // Taken from the front, one per question. When an action asks two questions, such as "Save it
    // first?" and then the body question of a PDF import, the answers stand here in that order.
    std::deque<ui::Answer> answers;
    // Set: the choosers cannot be shown, and leave this line as the system's do.
    std::optional<std::string> broken;

    std::optional<std::filesystem::path> open_file(const ui::FileFilter& f) override {
        shown.push_back({"open", f.name});
        return next_file();
    }
    std::optional<std::filesystem::path> save_file(const ui::FileFilter& f, std::string_view preset) override {
        shown.push_back({"save", f.name + " \u2192 " + std::string(preset)});
        return next_file();
    }
    // The level, the message text and the flag are ignored; the title alone identifies the
    // question. With no scripted answer left the reply is Cancel, so a question the test did not
    // expect stops the action and does not replace the document.
    ui::Answer ask(ui::MessageLevel, std::string_view title, std::string_view, bool) override {
        shown.push_back({"ask", std::string(title)});
        if (answers.empty()) return ui::Answer::Cancel;
        const ui::Answer a = answers.front();
        answers.pop_front();
        return a;
    }

private:
    // A broken chooser is checked first and takes nothing from the queue. It returns the same
    // nullopt as a cancelled one; what tells the two apart is the line put in failure. An empty
    // queue also counts as cancelled.
    std::optional<std::filesystem::path> next_file() {
        if (broken) {
            failure = broken;
            return std::nullopt;
        }
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

// One object, so "the open document is still there" can be checked as an object count of 1. The
// square has neither fill nor stroke, which matters to the PDF tests: it is not drawn on the page.
Document with_square() {
    Document d;
    d.push_object(document::Object(document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1)));
    return d;
}

// Holds everything run_file_action works on, as an editor with one open page would, and replaces
// dialogs, program starts and exporters with fakes. A test sets the script, calls run() and then
// looks at pages, shell, layout, tool and the recorded calls.
class FileActions : public ::testing::Test {
protected:
    ConfigHome home;
    test_files::TempDir dir;
    text::FontLibrary fonts;
    std::vector<ui::Page> pages;
    std::size_t current = 0;
    page::PageLayout layout;
    ui::Shell shell;
    // Pen is neither of the tools that New and the templates choose (BodyText and Select), so a
    // change of tool, or its absence after an import, can be seen.
    tools::Tool tool = tools::Tool::Pen;
    ScriptedDialogs dialogs;
    ui::FileServices services;
    std::vector<std::vector<std::string>> started;  // program and arguments of each start
    std::vector<std::string> refuse_start;          // programs that cannot be started or run
    std::map<std::string, int> exit_of;             // the exit status of a program run to its end (else 0)

    // The services keep a pointer to dialogs and lambdas that capture this, so they are tied to
    // this one fixture object. The importers and the body conversion are not set here; tests that
    // need them assign their own or the system's.
    FileActions() {
        pages.emplace_back(with_square());
        services.dialogs = &dialogs;
        // A refused program returns the error before anything is recorded, so started lists the
        // programs that really got through and not the attempts.
        services.start = [this](const std::string& program, const std::vector<std::string>& args)
            -> std::expected<void, std::string> {
            if (std::find(refuse_start.begin(), refuse_start.end(), program) != refuse_start.end())
                return std::unexpected(std::string("No such file or directory"));
            std::vector<std::string> call{program};
            call.insert(call.end(), args.begin(), args.end());
            started.push_back(call);
            return {};
        };
        // Records into the same list as start, so the list shows the order across both kinds of
        // call. With exit_of["lp"] = 1 the call is still recorded, since the program did run, and
        // the caller then has to judge the status.
        services.run = [this](const std::string& program,
                              const std::vector<std::string>& args) -> std::expected<int, std::string> {
            if (std::find(refuse_start.begin(), refuse_start.end(), program) != refuse_start.end())
                return std::unexpected(std::string("No such file or directory"));
            std::vector<std::string> call{program};
            call.insert(call.end(), args.begin(), args.end());
            started.push_back(call);
            return exit_of.contains(program) ? exit_of[program] : 0;
        };
        // Makes an exporter whose output names the format and the number of pages it was given:
        // two pages through the PDF one give "pdf of 2 pages". The tag is captured by value
        // because the returned function outlives the constructor's arguments.
        const auto fake = [](std::string tag) {
            return [tag](const ui::ExportInput& in) -> std::expected<ui::Bytes, std::string> {
                const std::string s = tag + " of " + std::to_string(in.pages.size()) + " pages";
                return ui::Bytes(s.begin(), s.end());
            };
        };
        services.pdf = fake("pdf");
        services.docx = fake("docx");
        services.epub = fake("epub");
        // Writes the index it was given, which counts from zero: "svg of page 1" is the second
        // page. This shows that the SVG export gets the current page, where the others are told
        // apart by their page count.
        services.svg = [](const ui::ExportInput& in) -> std::expected<ui::Bytes, std::string> {
            const std::string s = "svg of page " + std::to_string(in.current);
            return ui::Bytes(s.begin(), s.end());
        };
        services.markdown = [](const richtext::RichText& rt) { return "# " + rt.plain_text(); };
        services.plain_text = [](const richtext::RichText& rt) { return rt.plain_text(); };
    }

    // Runs the action; what it wrote on standard error.
    std::string run(ui::FileAction action) {
        // Capturing covers just this one call, and the captured text must be fetched before
        // another capture starts, as the test library allows one at a time. The action is taken by
        // value, so the const cases of a table can be passed in again and again.
        testing::internal::CaptureStderr();
        ui::run_file_action(std::move(action), pages, current, layout, fonts, shell, tool, services);
        return testing::internal::GetCapturedStderr();
    }

    // Writes a project of two empty pages. It uses a shell and layout of its own, so the fixture's
    // path, unsaved mark and recent list stay as the test set them. The two pages tell it apart
    // from the open document, which has one.
    std::filesystem::path saved_project(const char* name) {
        const auto path = dir.path() / name;
        std::vector<ui::Page> other;
        other.emplace_back(Document{});
        other.emplace_back(Document{});
        ui::Shell s;
        EXPECT_TRUE(ui::save_to(path, other, 0, page::PageLayout{}, fonts, s));
        return path;
    }
};

TEST_F(FileActions, NoActionDoesNothing) {
    shell.unsaved = true;
    EXPECT_EQ(run(fa::Quit{}).size(), 0u);
    // Lowered again after the Quit with unsaved work, so that the check further down speaks for
    // the empty action alone.
    shell.confirm_close = false;
    testing::internal::CaptureStderr();
    ui::run_file_action(std::nullopt, pages, current, layout, fonts, shell, tool, services);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(shell.confirm_close || shell.quit);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Every case starts from an old document with a path, a note, a master, another page size and
// another tool, and checks that nothing of it is left. The recent list belongs to the program and
// not to the document, so it has to survive.
TEST_F(FileActions, NewAndTemplatesStartADocument) {
    struct Case {
        const char* name;
        ui::FileAction action;
        // This is the position of the alternative in the variant, which need not equal the number
        // in the action: Magazine is asked for with 3 and is alternative 5. A number that names no
        // template, here 9, falls back to alternative 0.
        std::size_t template_index;  // of page::PageTemplate::Kind
        tools::Tool tool;
        bool two_sided;
    };
    const Case cases[] = {
        {"New", fa::New{}, 0, tools::Tool::BodyText, false},
        {"Margins", fa::NewFromTemplate{true, 0}, 0, tools::Tool::BodyText, true},
        {"Blank", fa::NewFromTemplate{false, 1}, 1, tools::Tool::Select, false},
        {"Two columns", fa::NewFromTemplate{false, 2}, 2, tools::Tool::BodyText, false},
        {"Magazine", fa::NewFromTemplate{true, 3}, 5, tools::Tool::BodyText, true},
        {"Unknown kind", fa::NewFromTemplate{false, 9}, 0, tools::Tool::BodyText, false},
    };
    for (const Case& c : cases) {
        pages.clear();
        pages.emplace_back(with_square());
        // From here to the tool, values that a new document must not inherit. The next note id is
        // set to 4 so that its return to 1 can be seen, and A4 so that the return to Letter can.
        shell.path = dir.path() / "old.pgr";
        shell.notes[3] = notes::Note{};
        shell.next_note_id = 4;
        shell.masters.push_back({"M", document::Master{}});
        shell.recent = {"/kept.pgr"};
        layout.size = page::PageSize::A4;
        tool = tools::Tool::Pen;
        EXPECT_EQ(run(c.action), "") << c.name;
        EXPECT_TRUE(dialogs.shown.empty()) << c.name;  // nothing unsaved: no question
        ASSERT_EQ(pages.size(), 1u) << c.name;
        const Document& doc = pages[0].doc;
        EXPECT_EQ(doc.body_template.kind.index(), c.template_index) << c.name;
        EXPECT_EQ(doc.current_font, fonts.default_index());
        EXPECT_EQ(tool, c.tool) << c.name;
        EXPECT_EQ(layout.size, page::PageSize::Letter);
        EXPECT_EQ(layout.custom, (std::pair<double, double>{612, 792}));
        EXPECT_EQ(layout.margins, (page::Margins{36, 36, 36, 36}));
        EXPECT_EQ(layout.two_sided, c.two_sided) << c.name;
        EXPECT_EQ(shell.doc_fonts, document::starter_doc_fonts(fonts, doc.named_styles, doc.current_font));
        EXPECT_FALSE(shell.path);
        EXPECT_FALSE(shell.unsaved);
        EXPECT_TRUE(shell.reframe);
        EXPECT_TRUE(shell.notes.empty() && shell.masters.empty() && shell.comments.empty());
        EXPECT_EQ(shell.next_note_id, 1u);
        EXPECT_EQ(shell.outlets, notes::default_outlets());
        EXPECT_EQ(shell.recent, std::vector<std::filesystem::path>{"/kept.pgr"});
        // The new document must also be the baseline of its history. Otherwise Undo could step
        // back into the document that was replaced, or the fresh page would count as an edit.
        EXPECT_FALSE(pages[0].history.can_undo()) << c.name;
        EXPECT_TRUE(history::edited_eq(pages[0].history.baseline(), doc)) << c.name;
        // Templates with body text start ready for typing: the body frame is open for editing,
        // selected, and the caret is before its first character. edit_para is an index into
        // doc.objects, and the selection has to hold that same index.
        if (c.tool == tools::Tool::BodyText) {
            ASSERT_TRUE(doc.edit_para) << c.name;
            EXPECT_TRUE(document::is_body_frame(doc.objects[*doc.edit_para])) << c.name;
            EXPECT_EQ(doc.selection, std::vector<std::size_t>{*doc.edit_para});
            EXPECT_EQ(doc.caret, 0u);
            EXPECT_EQ(current, 0u);
        } else {
            // A blank page has no body frame, so the tool is Select and there is nothing to edit
            // or select.
            EXPECT_TRUE(doc.objects.empty()) << c.name;
        }
    }
}

// Three steps on one document: the first Save has no path and must ask, the second has one and
// must not, and Save As asks although a path is known. Each step relies on the path the step
// before it left in the shell.
TEST_F(FileActions, SaveUsesThePathAndSaveAsAlwaysAsks) {
    const auto first = dir.path() / "first.pgr";
    dialogs.files = {first};
    EXPECT_EQ(run(fa::Save{}), "");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].detail, "Pagera \u2192 document.pgr");
    EXPECT_EQ(shell.path, first);
    EXPECT_FALSE(shell.unsaved);

    pages[0].doc.push_object(pages[0].doc.objects[0]);
    shell.unsaved = true;
    dialogs.shown.clear();
    EXPECT_EQ(run(fa::Save{}), "");
    EXPECT_TRUE(dialogs.shown.empty());  // overwritten without a dialog
    EXPECT_FALSE(shell.unsaved);

    const auto second = dir.path() / "second.pgr";
    dialogs.files = {second};
    EXPECT_EQ(run(fa::SaveAs{}), "");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].detail, "Pagera \u2192 " + first.native());  // in the document's folder
    EXPECT_EQ(shell.path, second);
    EXPECT_EQ(shell.recent.front(), second);

    // The queue of files is empty by now, so the chooser of the next Save As counts as cancelled.
    dialogs.shown.clear();
    shell.unsaved = true;
    EXPECT_EQ(run(fa::SaveAs{}), "");  // cancelled: nothing changes
    EXPECT_TRUE(shell.unsaved);
    EXPECT_EQ(shell.path, second);
}

// Which actions ask before replacing the document, and what each answer leads to.
TEST_F(FileActions, SaveItFirstBeforeReplacingTheDocument) {
    // Its two pages are what an Open that went through leaves behind, which the check on the page
    // count below relies on.
    const auto project = saved_project("other.pgr");
    // The importers must be set even though the cases that use them end at Cancel: without one the
    // action reports that the build has no importer before it asks anything.
    services.import_pdf = services.import_docx = [](std::span<const std::uint8_t>, const text::FontLibrary&)
        -> std::expected<ui::ImportedProject, std::string> { return ui::ImportedProject{}; };
    struct Case {
        const char* name;
        ui::FileAction action;
        bool unsaved;
        bool objects;
        std::deque<ui::Answer> answers;
        std::deque<std::optional<std::filesystem::path>> files;
        bool asked;
        bool replaced;  // the open document was replaced (or, for text, the window opened)
        bool saved;     // the old document was written to "kept.pgr"
    };
    const auto kept = dir.path() / "kept.pgr";
    const auto text_file = dir.path() / "words.txt";
    std::ofstream(text_file) << "some words\n";
    // The folder does not exist, so writing there fails. It makes the answer Yes lead to a failed
    // save, after which the old document has to stay open.
    const auto locked = dir.path() / "no-such-folder" / "kept.pgr";
    using ui::Answer;
    // The files column follows the order of the choosers. "Open, unsaved, Yes" takes kept for the
    // save and then project for the open. With locked in front the save fails, and the second file
    // must not be reached. Text imports differ from New and Open: they ask about a document with
    // objects even when it is saved.
    const std::vector<Case> cases = {
        {"New, saved work", fa::New{}, false, true, {}, {}, false, true, false},
        {"New, unsaved, No", fa::New{}, true, true, {Answer::No}, {}, true, true, false},
        {"New, unsaved, Cancel", fa::New{}, true, true, {Answer::Cancel}, {}, true, false, false},
        {"New, unsaved, Yes, saved", fa::New{}, true, true, {Answer::Yes}, {kept}, true, true, true},
        {"New, unsaved, Yes, dialog cancelled", fa::New{}, true, true, {Answer::Yes}, {std::nullopt}, true, false,
         false},
        {"New, unsaved, Yes, save failed", fa::New{}, true, true, {Answer::Yes}, {locked}, true, false, false},
        {"Template, unsaved, Cancel", fa::NewFromTemplate{true, 1}, true, true, {Answer::Cancel}, {}, true, false,
         false},
        {"Open, unsaved, Yes", fa::Open{}, true, true, {Answer::Yes}, {kept, project}, true, true, true},
        {"Open, unsaved, Cancel", fa::Open{}, true, true, {Answer::Cancel}, {project}, true, false, false},
        {"Open, saved work", fa::Open{}, false, true, {}, {project}, false, true, false},
        {"Open Recent, unsaved, Cancel", fa::OpenPath{project}, true, true, {Answer::Cancel}, {}, true, false, false},
        {"Import Text, no objects, saved work", fa::ImportText{}, false, false, {}, {text_file}, false, true, false},
        // Unsaved work without objects (masters, swatches, notes, the layout) is asked about too.
        {"Import Text, no objects, unsaved, Cancel", fa::ImportText{}, true, false, {Answer::Cancel}, {text_file}, true,
         false, false},
        {"Import PDF, no objects, unsaved, Cancel", fa::ImportPdf{}, true, false, {Answer::Cancel}, {text_file}, true,
         false, false},
        {"Open DOCX, no objects, unsaved, Cancel", fa::ImportDocx{}, true, false, {Answer::Cancel}, {text_file}, true,
         false, false},
        {"Import Text, objects, No", fa::ImportText{}, false, true, {Answer::No}, {text_file}, true, true, false},
        {"Import Text, Yes, dialog cancelled", fa::ImportText{}, true, true, {Answer::Yes}, {std::nullopt}, true,
         false, false},
        {"Import Text, Yes, save failed", fa::ImportText{}, true, true, {Answer::Yes}, {locked, text_file}, true,
         false, false},
        {"Import Text, Yes, saved", fa::ImportText{}, true, true, {Answer::Yes}, {kept, text_file}, true, true, true},
    };
    for (const Case& c : cases) {
        // A file left by an earlier case would be taken for a save made by this one.
        std::filesystem::remove(kept);
        pages.clear();
        pages.emplace_back(c.objects ? with_square() : Document{});
        pages[0].doc.guides.push_back({true, 123});  // tells the old document apart
        // A fresh shell has no path, so the answer Yes has to go through the save chooser and
        // takes the first entry of files. It also drops the text import window that an earlier
        // case opened.
        shell = ui::Shell{};
        shell.unsaved = c.unsaved;
        dialogs.shown.clear();
        dialogs.answers = c.answers;
        dialogs.files = c.files;
        const std::string err = run(c.action);
        // When a question is due it comes before any chooser, so looking at the first dialog is
        // enough. A chooser shown first means that nothing was asked.
        const bool asked = !dialogs.shown.empty() && dialogs.shown[0].kind == "ask";
        EXPECT_EQ(asked, c.asked) << c.name;
        // Three signs, as the actions leave different traces: a text import opens its window and
        // leaves the page alone, an opened project has two pages, and New leaves one page without
        // the guide added above.
        const bool replaced = shell.text_import.has_value() || pages.size() != 1 || pages[0].doc.guides.empty();
        EXPECT_EQ(replaced, c.replaced) << c.name;
        EXPECT_EQ(std::filesystem::exists(kept), c.saved) << c.name;
        if (!c.replaced && c.unsaved) {
            EXPECT_TRUE(shell.unsaved) << c.name;  // the work is still marked
        }
        // The size is tested first because front() must not be called on an empty deque. The
        // failure line is expected exactly when the first chooser leads to the locked place.
        const bool save_failed = c.files.size() && c.files.front() == locked;
        EXPECT_EQ(err.rfind("Save failed: ", 0) == 0, save_failed) << c.name << ": " << err;
        if (!save_failed) {
            EXPECT_EQ(err, "") << c.name;
        }
    }
}

// The fixture's page has a square, so the import asks even though the work is not marked unsaved.
// The answer Yes then saves as Save does: to the known path without a chooser, or through one when
// there is no path.
TEST_F(FileActions, ImportsAskTheirOwnQuestionAndSaveWhereTheDocumentLives) {
    const auto text_file = dir.path() / "words.txt";
    std::ofstream(text_file) << "some words\n";
    struct Case {
        const char* name;
        bool has_path;
        std::deque<std::optional<std::filesystem::path>> files;
        std::vector<std::string> shown;  // the details of the dialogs, in order
    };
    // With a path, the queue holds just the text file. If the save asked for a place after all, it
    // would use up that entry, and both the list of dialogs and the place of the saved file would
    // be wrong.
    const auto mine = dir.path() / "mine.pgr";
    const auto chosen = dir.path() / "chosen.pgr";
    const Case cases[] = {
        {"with a path", true, {text_file}, {"Import Text", "Text"}},
        {"without one", false, {chosen, text_file}, {"Import Text", "Pagera \u2192 document.pgr", "Text"}},
    };
    for (const Case& c : cases) {
        // Both are removed so that the check for the saved file cannot be met by the case before.
        std::filesystem::remove(mine);
        std::filesystem::remove(chosen);
        shell = ui::Shell{};
        if (c.has_path) shell.path = mine;
        dialogs.shown.clear();
        dialogs.answers = {ui::Answer::Yes};
        dialogs.files = c.files;
        EXPECT_EQ(run(fa::ImportText{}), "") << c.name;
        std::vector<std::string> shown;
        for (const auto& d : dialogs.shown) shown.push_back(d.detail);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_TRUE(std::filesystem::exists(c.has_path ? mine : chosen)) << c.name;
        EXPECT_TRUE(shell.text_import) << c.name;
    }
}

TEST_F(FileActions, OpenFailuresAndTheRecentList) {
    const auto not_project = dir.path() / "notes.txt";
    std::ofstream(not_project) << "hello";
    const auto gone = dir.path() / "gone.pgr";
    // The last two entries are the same file in two spellings. When opening it fails both must go,
    // which leaves a.pgr alone. A plain comparison of path strings would leave the second one
    // behind.
    shell.recent = {dir.path() / "a.pgr", gone, dir.path() / "." / "gone.pgr"};
    // Stored as well, so that the load further down shows that the stored list was corrected and
    // not just the one in memory.
    ui::recent::save(shell.recent);

    dialogs.files = {not_project};
    std::string err = run(fa::Open{});
    EXPECT_EQ(err.rfind("Open failed: ", 0), 0u) << err;
    // A failure is one line however the cause is worded, so exactly one line break is allowed. The
    // same check is repeated for the other failures.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);
    EXPECT_EQ(shell.recent.size(), 3u);  // a chosen file stays out of it

    err = run(fa::OpenPath{gone});
    EXPECT_EQ(err.rfind("Open failed: ", 0), 0u) << err;
    // The line has to carry the system's own reason. Its text is taken from strerror because the
    // wording depends on the platform.
    EXPECT_NE(err.find(std::strerror(ENOENT)), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(shell.recent, std::vector<std::filesystem::path>{dir.path() / "a.pgr"});
    EXPECT_EQ(ui::recent::load(), shell.recent);
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);

    const auto project = saved_project("good.pgr");
    EXPECT_EQ(run(fa::OpenPath{project}), "");
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(shell.recent.front(), project);
    EXPECT_FALSE(shell.show_start);
}

// The first Quit has nothing to save and ends the program at once. The second is asked for in the
// middle of a master edit, where the pages hold the master and the real page is parked, so the
// edit has to be left before anything is decided.
TEST_F(FileActions, QuitAsksOnlyForUnsavedWorkAndLeavesAMasterFirst) {
    EXPECT_EQ(run(fa::Quit{}), "");
    EXPECT_TRUE(shell.quit);
    EXPECT_FALSE(shell.confirm_close);

    shell.quit = false;
    shell.masters.push_back({"A", document::Master{}});
    ui::enter_master_edit(pages, current, shell, 0, 0);
    ASSERT_TRUE(shell.master_edit);
    // Lowered after entering the master, so the question expected below cannot come from a mark
    // that was already there; leaving the master has to lead to it.
    shell.unsaved = false;
    EXPECT_EQ(run(fa::Quit{}), "");
    EXPECT_FALSE(shell.master_edit);
    EXPECT_FALSE(shell.parked_page);
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);  // the page is back
    EXPECT_TRUE(shell.confirm_close);
    EXPECT_FALSE(shell.quit);
}

// Checks both halves of an export: the name offered, which is the document's path with its
// extension exchanged (report.pgr gives report.pdf), and the file written, which must hold the
// converter's output.
TEST_F(FileActions, ExportsWriteWhatTheExporterGives) {
    shell.path = dir.path() / "report.pgr";
    pages.emplace_back(Document{});
    document::TextObject words;
    words.content = richtext::RichText::plain("Some words", 0, 12, richtext::default_text_color());
    pages[1].doc.push_object(document::Object(std::move(words)));
    // The second page is current because it is the one with text. The Markdown and text exports
    // read their words from it, and the SVG exporter must be given index 1.
    current = 1;
    struct Case {
        ui::FileAction action;
        std::string dialog;  // the filter and the preset, which lies in the document's folder
        const char* content;
    };
    const std::string folder = dir.path().native() + "/";
    const Case cases[] = {
        {fa::ExportPdf{}, "PDF \u2192 " + folder + "report.pdf", "pdf of 2 pages"},
        {fa::ExportDocx{}, "Word document \u2192 " + folder + "report.docx", "docx of 2 pages"},
        {fa::ExportEpub{}, "EPUB book \u2192 " + folder + "report.epub", "epub of 2 pages"},
        {fa::ExportSvg{}, "SVG \u2192 " + folder + "report.svg", "svg of page 1"},
        {fa::ExportMarkdown{}, "Markdown \u2192 " + folder + "report.md", "# Some words\n"},
        {fa::ExportText{}, "Plain text \u2192 " + folder + "report.txt", "Some words\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The chosen name differs from the preset, so finding the content here proves that the
        // chooser's answer was used and not the suggestion.
        const auto target = dir.path() / ("out" + std::to_string(n++));
        dialogs.shown.clear();
        dialogs.files = {target};
        EXPECT_EQ(run(c.action), "") << c.dialog;
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].detail, c.dialog);
        EXPECT_EQ(read_all(target), c.content) << c.dialog;
    }
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(current, 1u);

    // Without a path the chooser gets the bare name.
    shell.path.reset();
    dialogs.shown.clear();
    dialogs.files = {std::nullopt};
    EXPECT_EQ(run(fa::ExportPdf{}), "");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].detail, "PDF \u2192 document.pdf");
}

// Covers the three ways an export can fail: the exporter returns an error, there is no exporter at
// all, or the file cannot be written.
TEST_F(FileActions, ExportFailuresWriteOneLineAndNoFile) {
    services.pdf = [](const ui::ExportInput&) -> std::expected<ui::Bytes, std::string> {
        return std::unexpected(std::string("too many objects"));
    };
    services.svg = nullptr;
    services.markdown = nullptr;
    struct Case {
        ui::FileAction action;
        std::filesystem::path target;
        // Null where the text after the colon comes from the system and is not fixed; then the
        // start of the line is checked instead.
        const char* line;
    };
    const auto target = dir.path() / "out";
    const Case cases[] = {
        {fa::ExportPdf{}, target, "Export PDF failed: too many objects\n"},
        {fa::ExportSvg{}, target, "Export SVG failed: no SVG exporter in this build\n"},
        {fa::ExportMarkdown{}, target, "Export Markdown failed: no Markdown converter in this build\n"},
        {fa::ExportEpub{}, dir.path() / "missing" / "out.epub", nullptr},
    };
    for (const Case& c : cases) {
        // Assigned and not appended, so an entry that an action did not use cannot reach the next
        // case.
        dialogs.files = {c.target};
        const std::string err = run(c.action);
        if (c.line) EXPECT_EQ(err, c.line);
        else EXPECT_EQ(err.rfind("Export EPUB failed: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

// A failed action's line is kept in the shell to be shown, the very line written to standard
// error; the next file action starts without it, and only its own failure is shown after it.
TEST_F(FileActions, AFailureIsShownUntilTheNextFileAction) {
    const auto not_project = dir.path() / "notes.txt";
    std::ofstream(not_project) << "hello";
    const auto empty = dir.path() / "empty.pgr";
    // Braces are needed: with parentheses this would declare a stream called empty and not create
    // the file.
    std::ofstream{empty};
    services.pdf = [](const ui::ExportInput&) -> std::expected<ui::Bytes, std::string> {
        return std::unexpected(std::string("too many objects"));
    };
    struct Case {
        const char* name;
        ui::FileAction action;
        std::optional<std::filesystem::path> chosen;
        const char* starts;  // the line's start
        bool chooser_broken = false;
    };
    const Case cases[] = {
        {"open a text file", fa::Open{}, not_project, "Open failed: "},
        {"open an empty file", fa::Open{}, empty, "Open failed: "},
        {"open a folder", fa::Open{}, dir.path(), "Open failed: "},
        {"open a recent file that is gone", fa::OpenPath{dir.path() / "gone.pgr"}, std::nullopt, "Open failed: "},
        {"save into a missing folder", fa::SaveAs{}, dir.path() / "missing" / "a.pgr", "Save failed: "},
        {"export", fa::ExportPdf{}, dir.path() / "out.pdf", "Export PDF failed: too many objects"},
        {"export into a missing folder", fa::ExportEpub{}, dir.path() / "missing" / "out.epub", "Export EPUB failed: "},
        {"a chooser that cannot show", fa::ExportDocx{}, std::nullopt, "File dialog failed: zenity: gone", true},
    };
    for (const Case& c : cases) {
        // An older failure is put in place first, so the check proves that the action replaced the
        // line and did not merely leave one standing.
        shell.file_failure = "Save failed: an earlier one";
        dialogs.files = {c.chosen};
        if (c.chooser_broken) dialogs.broken = "File dialog failed: zenity: gone";
        const std::string err = run(c.action);
        dialogs.broken.reset();
        EXPECT_TRUE(shell.file_failure.starts_with(c.starts)) << c.name << ": " << shell.file_failure;
        // The line of a broken chooser is left out because the scripted chooser sets it without
        // writing to standard error.
        if (!c.chooser_broken) EXPECT_EQ(err, shell.file_failure + "\n") << c.name;
        ASSERT_EQ(pages.size(), 1u) << c.name;
        EXPECT_EQ(pages[0].doc.objects.size(), 1u) << c.name;

        // The next action clears it, whether it succeeds, is cancelled or does nothing.
        dialogs.files = {dir.path() / "fine.docx"};
        EXPECT_EQ(run(fa::ExportDocx{}), "") << c.name;
        EXPECT_EQ(shell.file_failure, "") << c.name;
        // Set again because the export just cleared it; now the cancelled Open has to clear it
        // too.
        shell.file_failure = "Open failed: again";
        dialogs.files = {};
        EXPECT_EQ(run(fa::Open{}), "") << c.name;  // the chooser cancelled
        EXPECT_EQ(shell.file_failure, "") << c.name;
    }
    // No action leaves the line shown.
    shell.file_failure = "Open failed: kept";
    // Called directly because run() takes an action and cannot pass an empty one. This is what
    // happens in a frame without a file action, and clearing the line there would take it away
    // before it could be read.
    ui::run_file_action(std::nullopt, pages, current, layout, fonts, shell, tool, services);
    EXPECT_EQ(shell.file_failure, "Open failed: kept");
}

// Points the temporary folder elsewhere for the length of a test.
class TempFolder {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // Keeping it as an optional tells a variable that was not set from one that was empty.
    explicit TempFolder(const std::filesystem::path& p) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", p.c_str(), 1);
    }
    // Puts the variable back even when a failed ASSERT leaves the test early. If it was not set
    // before, it is removed and not left empty.
    ~TempFolder() {
        if (old_) setenv("TMPDIR", old_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

TEST_F(FileActions, PrintGoesToAPrivateFolderAndTheFirstHandlerThatWorks) {
    TempFolder tmp(dir.path());
    // A link planted where a shared print file would go must not be written through.
    const auto victim = dir.path() / "victim.txt";
    std::ofstream(victim) << "keep me";
    std::filesystem::create_symlink(victim, dir.path() / "pagera-print.pdf");

    // The first print fixes the path that the cases below compare with: a file of a known name in
    // a folder of its own directly under the temporary folder.
    EXPECT_EQ(run(fa::Print{}), "");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].size(), 2u);
    EXPECT_EQ(started[0][0], "lp");
    const std::filesystem::path printed = started[0][1];
    EXPECT_EQ(printed.filename(), "pagera-print.pdf");
    EXPECT_EQ(printed.parent_path().parent_path(), dir.path());
    EXPECT_EQ(read_all(printed), "pdf of 1 pages");
    struct stat st {};
    // lstat looks at the folder entry itself and would not follow a link. Mode 0700 means that the
    // owner alone can enter, list or change the folder, so other users cannot read the printed
    // document or place files there.
    ASSERT_EQ(::lstat(printed.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read_all(victim), "keep me");

    struct Case {
        const char* name;
        std::vector<std::string> refused;
        int lp_exit;
        std::vector<std::string> programs;  // started or run, in order
        bool reported;                      // the no-handler line
    };
    // lp is run to its end and its exit status counts, because it can start and still have no
    // printer. With status 1 the viewer is tried next: {"lp", "xdg-open"}. In the last case lp ran
    // and is listed, xdg-open was refused and is not, and the user is told where the PDF is.
    const Case cases[] = {
        {"lp queued it", {}, 0, {"lp"}, false},
        {"lp without a printer", {}, 1, {"lp", "xdg-open"}, false},
        {"no lp", {"lp"}, 0, {"xdg-open"}, false},
        {"neither", {"lp", "xdg-open"}, 0, {}, true},
        {"lp failed, no viewer", {"xdg-open"}, 1, {"lp"}, true},
    };
    for (const Case& c : cases) {
        refuse_start = c.refused;
        exit_of["lp"] = c.lp_exit;
        started.clear();
        const std::string err = run(fa::Print{});
        EXPECT_EQ(err, c.reported ? "Print: no system handler found; PDF at " + printed.native() + "\n" : "")
            << c.name;
        std::vector<std::string> programs;
        for (const auto& call : started) {
            programs.push_back(call[0]);
            EXPECT_EQ(call[1], printed.native()) << c.name;  // the same folder for the run
        }
        EXPECT_EQ(programs, c.programs) << c.name;
    }
    EXPECT_EQ(read_all(victim), "keep me");

    // When the PDF cannot be made there is nothing to hand over, so the line says that printing
    // failed and names no file.
    services.pdf = [](const ui::ExportInput&) -> std::expected<ui::Bytes, std::string> {
        return std::unexpected(std::string("bad page"));
    };
    EXPECT_EQ(run(fa::Print{}), "Print failed: bad page\n");
}

// Uses the real functions for starting programs, with a PATH that leads to an empty folder. This
// checks that a program that cannot be found is reported back as an error, which the fakes take
// for granted.
TEST_F(FileActions, PrintWithoutHandlersOnThePath) {
    TempFolder tmp(dir.path());
    const auto empty = dir.path() / "bin";
    std::filesystem::create_directories(empty);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", empty.c_str(), 1);
    services.start = platform::start_detached;
    services.run = ui::system_file_services().run;
    const std::string err = run(fa::Print{});
    // Restored before the first ASSERT, which would leave the function on failure and keep the
    // empty PATH for the tests that follow.
    setenv("PATH", old_path.c_str(), 1);
    const std::string head = "Print: no system handler found; PDF at ";
    ASSERT_EQ(err.rfind(head, 0), 0u) << err;
    // Cuts the path out of the message: the text after the fixed head, less one character for the
    // line break at the end.
    const std::filesystem::path pdf = err.substr(head.size(), err.size() - head.size() - 1);
    EXPECT_EQ(read_all(pdf), "pdf of 1 pages");
}

TEST_F(FileActions, ImportsInstallTheDocumentUnsaved) {
    const auto source = dir.path() / "in.bin";
    // Five bytes. The fake importer makes one page for each, so five pages below prove that the
    // whole file was read and handed over.
    std::ofstream(source) << "bytes";
    bool converted = false;
    services.import_docx = [](std::span<const std::uint8_t> b, const text::FontLibrary&)
        -> std::expected<ui::ImportedProject, std::string> {
        ui::ImportedProject p;
        p.pages.resize(b.size());  // one page per byte read
        p.layout.size = page::PageSize::A5;
        p.notes[7] = notes::Note{};
        p.next_note_id = 8;
        p.next_comment_id = 4;
        p.masters.push_back({"Imported", document::Master{}});
        return p;
    };
    services.import_pdf = [](std::span<const std::uint8_t>, const text::FontLibrary&)
        -> std::expected<ui::ImportedProject, std::string> {
        ui::ImportedProject p;
        p.notes[7] = notes::Note{};
        return p;
    };
    services.pdf_to_body = [&](ui::ImportedProject&, const text::FontLibrary&) { converted = true; };

    shell.path = dir.path() / "old.pgr";
    // A bookmark of the old document. The fake project brings none, so the list has to end up
    // empty and not keep an entry that points into pages that are gone.
    shell.bookmarks.push_back({"b", 0, 0, {0, 0}, 1});
    dialogs.answers = {ui::Answer::No};
    dialogs.files = {source};
    EXPECT_EQ(run(fa::ImportDocx{}), "");
    EXPECT_EQ(pages.size(), 5u);
    EXPECT_EQ(layout.size, page::PageSize::A5);
    EXPECT_TRUE(shell.notes.contains(7));
    EXPECT_EQ(shell.next_note_id, 8u);
    EXPECT_EQ(shell.next_comment_id, 4u);
    ASSERT_EQ(shell.masters.size(), 1u);
    EXPECT_TRUE(shell.bookmarks.empty() && shell.doc_fonts.empty());
    // An import is new work: it has no project path, so that Save cannot overwrite the old
    // document, and it is marked unsaved at once.
    EXPECT_FALSE(shell.path);
    EXPECT_TRUE(shell.unsaved);
    EXPECT_EQ(tool, tools::Tool::Pen);

    // PDF: the body question decides the conversion; the importer's notes (a restored project's)
    // are taken.
    for (ui::Answer body : {ui::Answer::No, ui::Answer::Yes}) {
        converted = false;
        pages[0].doc = with_square();  // asks "Save it first?" before the body question
        dialogs.answers = {ui::Answer::No, body};
        dialogs.files = {source};
        EXPECT_EQ(run(fa::ImportPdf{}), "");
        EXPECT_EQ(pages.size(), 1u);  // no pages: one new page
        EXPECT_TRUE(shell.notes.contains(7));
        // The master of the Word import before must be gone, although this project brings none of
        // its own to replace it.
        EXPECT_TRUE(shell.masters.empty());
        EXPECT_EQ(converted, body == ui::Answer::Yes);
    }
    // Without a conversion there is no question to ask.
    services.pdf_to_body = nullptr;
    pages[0].doc = with_square();
    dialogs.shown.clear();
    dialogs.answers = {ui::Answer::No};
    dialogs.files = {source};
    EXPECT_EQ(run(fa::ImportPdf{}), "");
    EXPECT_EQ(dialogs.shown.size(), 2u);  // "Save it first?" and the file

    services.import_docx = [](std::span<const std::uint8_t>, const text::FontLibrary&)
        -> std::expected<ui::ImportedProject, std::string> { return std::unexpected(std::string("not a zip")); };
    pages[0].doc = with_square();
    dialogs.answers = {ui::Answer::No};
    dialogs.files = {source};
    EXPECT_EQ(run(fa::ImportDocx{}), "Open DOCX failed: not a zip\n");
    // The converter failed after the user had already given up the old document by answering No.
    // It still has to stay, because it is replaced after a successful conversion and not before.
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);

    // A format without an importer is reported before any dialog, so the user is not asked to save
    // or to choose a file for nothing.
    services.import_pdf = nullptr;
    dialogs.shown.clear();
    EXPECT_EQ(run(fa::ImportPdf{}), "Import PDF failed: no PDF importer in this build\n");
    EXPECT_TRUE(dialogs.shown.empty());
}

// Exports two pages with the real exporter and reads the file back. The squares have no paint and
// are not drawn, so the object found on the second page must come from the project stored inside
// the PDF and not from the page's drawing.
TEST_F(FileActions, ExportedPdfImportsBackThroughTheSystemFormats) {
    const ui::FileServices& system = ui::system_file_services();
    services.pdf = system.pdf;
    services.import_pdf = system.import_pdf;
    pages.emplace_back(with_square());
    const auto pdf = dir.path() / "out.pdf";
    dialogs.files = {pdf};
    EXPECT_EQ(run(fa::ExportPdf{}), "");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Back to one page, so the two pages counted after the import can only have come from the
    // file.
    pages.pop_back();
    dialogs.answers = {ui::Answer::No};
    dialogs.files = {pdf};
    EXPECT_EQ(run(fa::ImportPdf{}), "");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].doc.objects.size(), 1u);
    EXPECT_TRUE(shell.unsaved);
    EXPECT_FALSE(shell.path);
}

TEST_F(FileActions, WordDocumentOpensThroughTheSystemFormats) {
    services.import_docx = ui::system_file_services().import_docx;
    ASSERT_TRUE(services.import_docx);
    // The smallest body that tests both parts: one run of text, and one run that refers to
    // footnote 1, whose text lies in word/footnotes.xml.
    const std::string body =
        "<w:body><w:p><w:r><w:t>Opened text</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p></w:body>";
    const auto source = dir.path() / "in.docx";
    {
        const auto bytes = docx_fixture::pack(
            {{"word/document.xml", docx_fixture::part("document", body)},
             {"word/footnotes.xml",
              docx_fixture::part("footnotes", "<w:footnote w:id=\"1\"><w:p><w:r><w:t>A note</w:t></w:r></w:p></w:footnote>")}});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the import reads it.
        std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Emptied so that finding the default outlets afterwards shows that the import set them.
    shell.outlets.clear();
    dialogs.answers = {ui::Answer::No};
    dialogs.files = {source};
    EXPECT_EQ(run(fa::ImportDocx{}), "");
    ASSERT_EQ(pages.size(), 1u);
    std::string text;
    for (const auto& o : pages[0].doc.objects)
        if (const auto* pt = o.get_if<document::ParagraphText>()) text += pt->content.plain_text();
    EXPECT_NE(text.find("Opened text"), std::string::npos);
    EXPECT_EQ(layout.size, page::PageSize::Custom);
    EXPECT_EQ(shell.outlets, notes::default_outlets());
    ASSERT_EQ(shell.notes.size(), 1u);
    EXPECT_EQ(shell.notes.begin()->second.content.plain_text(), "A note");
    EXPECT_TRUE(shell.unsaved);
    EXPECT_FALSE(shell.path);

    // Bytes that are no archive keep the open document and say why.
    std::ofstream(source, std::ios::binary | std::ios::trunc) << "not a zip";
    pages[0].doc = with_square();
    dialogs.answers = {ui::Answer::No};
    dialogs.files = {source};
    EXPECT_EQ(run(fa::ImportDocx{}), "Open DOCX failed: not a .docx (zip): Not a zip archive\n");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);
    // This value lives outside the fixture, and a new fixture does not reset it. It is set here so
    // that later tests in the same process do not depend on what the import left in it.
    text_layout::WRAP_MIN_EM = 2.0;
}

TEST_F(FileActions, ExportedSvgHoldsTheCurrentPageAtItsSize) {
    services.svg = ui::system_file_services().svg;
    ASSERT_TRUE(services.svg);
    pages.emplace_back(with_square());
    // Gives the second page two squares against one on the first, so the number of shapes decoded
    // from the file tells which page was written.
    pages[1].doc.push_object(document::Object(document::VectorPath::rect({20, 20}, {30, 30}, std::nullopt, std::nullopt, 1)));
    current = 1;
    layout.size = page::PageSize::A4;
    const auto target = dir.path() / "page.svg";
    dialogs.files = {target};
    EXPECT_EQ(run(fa::ExportSvg{}), "");
    const std::string svg = read_all(target);
    // A4 is 210 mm wide, which is 210 / 25.4 * 72 = 595.2756 points. The view box must keep the
    // fraction; a width rounded to 595 would not match.
    EXPECT_NE(svg.find("viewBox=\"0 0 595.275590551181"), std::string::npos) << svg.substr(0, 300);
    const auto paths = svg_io::decode(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->size(), 2u);  // the second page's two squares
}

// "Export DOCX" writes the Word package of every page, with the project's masters, notes and
// comments, through the atomic writer.
TEST_F(FileActions, ExportedDocxIsAWordPackageOfThePages) {
    services.docx = ui::system_file_services().docx;
    ASSERT_TRUE(services.docx);
    document::ParagraphText body;
    body.frame.kind = document::FrameKind::Page{400};
    body.xform = geom::Affine::translate(72, 72);
    body.content = richtext::RichText::plain("Body words", 0, 12, richtext::default_text_color());
    // Ties the run to the comment stored under the same id in the shell below. The remark's text
    // is in the shell and not in the page, so the exporter needs both to write it.
    body.content.paragraphs[0].runs[0].comment = 3;
    pages.emplace_back(Document{});
    pages[1].doc.push_object(document::Object(std::move(body)));
    shell.comments[3] = {"Ann", "2024-01-01T00:00:00Z", "a remark", {}, false};
    const auto target = dir.path() / "out.docx";
    dialogs.files = {target};
    EXPECT_EQ(run(fa::ExportDocx{}), "");
    const std::string bytes = read_all(target);
    auto archive = zip_archive::Archive::open(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(archive);
    std::map<std::string, std::string> parts;
    for (std::size_t i = 0; i < archive->size(); ++i) {
        auto entry = archive->open_entry(i);
        ASSERT_TRUE(entry);
        auto read = zip_archive::read_entry(std::move(*entry), 1 << 24, true);
        ASSERT_TRUE(read);
        parts[std::string(archive->name(i))] = std::string(read->bytes.begin(), read->bytes.end());
    }
    ASSERT_TRUE(parts.contains("word/document.xml"));
    EXPECT_NE(parts["word/document.xml"].find("Body words"), std::string::npos);
    // The first and the last place found are the same, so the words occur exactly once and were
    // not written a second time.
    EXPECT_EQ(parts["word/document.xml"].find("Body words"), parts["word/document.xml"].rfind("Body words"));
    EXPECT_NE(parts["word/comments.xml"].find("a remark"), std::string::npos);
    EXPECT_TRUE(parts.contains("word/media/image1.png"));  // the first page's square
}

// The application's own converters are the ones the exports use.
TEST_F(FileActions, TextExportsWriteThroughTheSystemConverters) {
    const ui::FileServices& system = ui::system_file_services();
    services.markdown = system.markdown;
    services.plain_text = system.plain_text;
    document::TextObject words;
    // The underscore is a mark in Markdown and has to come out as a\_b there, while the plain text
    // keeps it as typed.
    words.content = richtext::RichText::plain("see a_b", 0, 12, richtext::default_text_color());
    words.content.paragraphs[0].runs[0].bold = true;
    // The Title style is what becomes the leading "# ". The run is bold as well, but the expected
    // heading has no extra marks for that.
    words.content.paragraphs[0].style_name = "Title";
    pages[0].doc.push_object(document::Object(std::move(words)));
    struct Case {
        ui::FileAction action;
        const char* content;
    } cases[] = {{fa::ExportMarkdown{}, "# see a\\_b\n"}, {fa::ExportText{}, "see a_b\n"}};
    int n = 0;
    for (const Case& c : cases) {
        const auto target = dir.path() / ("text" + std::to_string(n++));
        dialogs.files = {target};
        EXPECT_EQ(run(c.action), "");
        EXPECT_EQ(read_all(target), c.content);
    }
}

// A PDF another program wrote (here ours without its embedded project): the answer to the body
// question decides between positioned text boxes and one body story over the imported pages.
TEST_F(FileActions, ImportedPdfTextBecomesABodyStoryOnlyWhenAsked) {
    if (!export_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts missing";
    // Replaces the fixture's library, so the export and the import of the text work with the same
    // known faces.
    fonts = export_fixture::two_faces();
    const ui::FileServices& system = ui::system_file_services();
    ASSERT_TRUE(system.pdf_to_body);
    services.pdf = system.pdf;
    services.import_pdf = system.import_pdf;
    services.pdf_to_body = system.pdf_to_body;

    document::ParagraphText text;
    text.frame.kind = document::FrameKind::Box{300};
    text.xform = geom::Affine::translate(72, 120);
    text.content = richtext::RichText::plain("Words that travel", 0, 12, export_fixture::black());
    pages[0].doc.push_object(document::Object(text));
    pages[0].doc.push_object(document::Object(document::VectorPath::rect(
        {300, 400}, {350, 450}, document::FillStyle::solid(export_fixture::black()), std::nullopt, 0)));
    const auto pdf = dir.path() / "out.pdf";
    dialogs.files = {pdf};
    ASSERT_EQ(run(fa::ExportPdf{}), "");
    std::string bytes = read_all(pdf);
    const std::string key = "/" + std::string(pdf_io::kSourceKey);
    const auto at = bytes.find(key);
    ASSERT_NE(at, std::string::npos);
    // Overwrites the last letter of the key, so the importer no longer finds the stored project
    // and has to rebuild the text from the drawn page. A PDF refers to its objects by byte offset,
    // which is why no byte may be added or removed.
    bytes[at + key.size() - 1] = 'X';  // the same length: every offset stays right
    std::ofstream(pdf, std::ios::binary | std::ios::trunc) << bytes;

    // Collects the text of each paragraph from one kind of frame: page frames, which hold a body
    // story, when body is true, and the other text boxes when it is false. Asking for both kinds
    // shows that the text is in one and not also in the other.
    const auto frames = [&](bool body) {
        std::vector<std::string> out;
        for (const auto& o : pages[0].doc.objects)
            if (const auto* f = o.get_if<document::ParagraphText>();
                f && f->frame.kind.is_page() == body)
                for (const auto& p : f->content.paragraphs) {
                    std::string line;
                    for (const auto& r : p.runs) line += r.text;
                    out.push_back(line);
                }
        return out;
    };
    for (ui::Answer body : {ui::Answer::No, ui::Answer::Yes}) {
        dialogs.shown.clear();
        dialogs.answers = {ui::Answer::No, body};  // not saved first; then the body question
        dialogs.files = {pdf};
        ASSERT_EQ(run(fa::ImportPdf{}), "");
        // In order: "Save it first?", the file chooser, and the body question at index 2, which
        // comes once the file has been chosen.
        ASSERT_EQ(dialogs.shown.size(), 3u);
        EXPECT_EQ(dialogs.shown[2].kind + " " + dialogs.shown[2].detail, "ask Import PDF");
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<std::string> want{"Words that travel"};
        EXPECT_EQ(frames(body == ui::Answer::Yes), want);
        EXPECT_TRUE(frames(body != ui::Answer::Yes).empty());
        // The filled square stays either way (the first one has no paint and is not drawn).
        EXPECT_EQ(std::count_if(pages[0].doc.objects.begin(), pages[0].doc.objects.end(),
                                [](const document::Object& o) { return o.get_if<document::VectorPath>(); }),
                  1);
    }
}

TEST_F(FileActions, ImportTextHandsTheFileToItsWindow) {
    // An empty page with no unsaved mark, so the import goes straight to the chooser without a
    // question.
    pages[0].doc.objects.clear();
    const auto file = dir.path() / "cyr.txt";
    // A UTF-8 byte order mark of three bytes and five letters. All eight are handed to the window,
    // mark included, since the bytes must stay as read in case the user picks another encoding.
    std::ofstream(file) << "\xef\xbb\xbfplain";
    dialogs.files = {file};
    EXPECT_EQ(run(fa::ImportText{}), "");
    ASSERT_TRUE(shell.text_import);
    EXPECT_EQ(shell.text_import->path, file);
    // The choice stays on "auto", and what was recognised is kept beside it as a label.
    EXPECT_EQ(shell.text_import->encoding, "auto");
    EXPECT_EQ(shell.text_import->detected, std::string(text_encoding::info(text_encoding::TextEncoding::Utf8).label));
    EXPECT_EQ(shell.text_import->bytes.size(), 8u);

    shell.text_import.reset();
    dialogs.files = {dir.path() / "nothing.txt"};
    const std::string err = run(fa::ImportText{});
    EXPECT_EQ(err.rfind("Import Text failed: ", 0), 0u) << err;
    EXPECT_FALSE(shell.text_import);
}

// ---- The Unsaved changes window ----------------------------------------------------------------

TEST(UnsavedChanges, NameOfTheDocument) {
    ui::Shell shell;
    EXPECT_EQ(ui::unsaved_document_name(shell), "Untitled");
    shell.path = "/home/u/letter.pgr";
    EXPECT_EQ(ui::unsaved_document_name(shell), "letter.pgr");
    // A path without a file name gives the same result as no path.
    shell.path = "/";
    EXPECT_EQ(ui::unsaved_document_name(shell), "Untitled");
}

// Adds the answers of the Unsaved changes window to the fixture. Its tests start where a close
// request has left off: unsaved work, and the window showing.
class UnsavedWindow : public FileActions {
protected:
    // One frame: the answer, the file action at its fixed point, then the end of a save-and-quit.
    std::string frame(std::optional<ui::UnsavedAnswer> answer, std::optional<ui::FileAction> pending = std::nullopt) {
        // The order matters. The answer may put a Save in place of the pending action, so it comes
        // before the action runs; the end of the save-and-quit comes last, when it is known
        // whether the save worked.
        ui::answer_unsaved(answer, shell, pending);
        testing::internal::CaptureStderr();
        ui::run_file_action(std::move(pending), pages, current, layout, fonts, shell, tool, services);
        ui::finish_save_and_quit(shell);
        return testing::internal::GetCapturedStderr();
    }
    UnsavedWindow() {
        shell.unsaved = true;
        shell.confirm_close = true;
    }
};

TEST_F(UnsavedWindow, SaveAndCloseWithAPathQuitsInTheSameFrame) {
    shell.path = dir.path() / "doc.pgr";
    EXPECT_EQ(frame(ui::UnsavedAnswer::SaveAndClose), "");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(*shell.path));
    EXPECT_TRUE(shell.quit);
    EXPECT_FALSE(shell.confirm_close || shell.quit_after_save || shell.unsaved);
}

TEST_F(UnsavedWindow, SaveAndCloseWithACancelledDialogRunsOn) {
    dialogs.files = {std::nullopt};
    EXPECT_EQ(frame(ui::UnsavedAnswer::SaveAndClose), "");
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_FALSE(shell.quit);
    EXPECT_TRUE(shell.unsaved);
    EXPECT_FALSE(shell.confirm_close);  // not back until the next close request
    EXPECT_FALSE(shell.quit_after_save);
    // A further frame without an answer: the cancelled save must not bring the window back or end
    // the program late.
    frame(std::nullopt);
    EXPECT_FALSE(shell.confirm_close || shell.quit);
}

TEST_F(UnsavedWindow, SaveAndCloseWithAFailedSaveRunsOn) {
    shell.path = dir.path() / "missing" / "doc.pgr";
    const std::string err = frame(ui::UnsavedAnswer::SaveAndClose);
    // The folder does not exist, so the save fails. Quitting must depend on a save that succeeded
    // and not on the answer alone, or the work would be lost.
    EXPECT_EQ(err.rfind("Save failed: ", 0), 0u) << err;
    EXPECT_FALSE(shell.quit);
    EXPECT_TRUE(shell.unsaved);
}

TEST_F(UnsavedWindow, DontSaveQuitsWritingNothingAndCancelChangesNothing) {
    EXPECT_EQ(frame(ui::UnsavedAnswer::DontSave), "");
    EXPECT_TRUE(shell.quit);
    EXPECT_TRUE(shell.unsaved);
    EXPECT_TRUE(dialogs.shown.empty());
    // Counts the entries of the folder: Don't Save may not leave even a partly written file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);

    shell.quit = false;
    shell.confirm_close = true;
    EXPECT_EQ(frame(ui::UnsavedAnswer::Cancel), "");
    EXPECT_FALSE(shell.quit || shell.confirm_close || shell.quit_after_save);
    EXPECT_TRUE(shell.unsaved);
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);

    shell.confirm_close = true;
    frame(std::nullopt);
    EXPECT_TRUE(shell.confirm_close);  // no answer: shown again
}

TEST_F(UnsavedWindow, SaveAndCloseReplacesAnotherPendingAction) {
    // A New pending in the same frame would replace the document unsaved, then the quit would lose it.
    shell.path = dir.path() / "doc.pgr";
    // Scripted in case New were to run: it would take this answer, show up among the dialogs and
    // replace the page. The empty list of dialogs below shows that it did not run.
    dialogs.answers = {ui::Answer::No};
    EXPECT_EQ(frame(ui::UnsavedAnswer::SaveAndClose, ui::FileAction(fa::New{})), "");
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "doc.pgr"));
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);  // the document saved is the one that was open
    EXPECT_TRUE(shell.quit);
    EXPECT_FALSE(shell.unsaved);
}

}  // namespace
