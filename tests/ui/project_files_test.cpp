/*
 * Checks what opening a project does to the pages, the layout and the shell, both through
 * ui::load_document and through app::StartOpen at start. Projects are built in memory, written to
 * a temporary directory with file_io::save_file and read back, so the tests also depend on saving.
 * A successful open replaces the state and leaves nothing to undo; a failed one writes a line to
 * stderr and keeps what was there. StartOpen works in two steps: it is constructed with the path
 * and the fonts, then finish installs the outcome in the app. The longest test uses a plain
 * load_document as the reference for what StartOpen must show in the first frame.
 */
#include "ui/files/project_files.h"

#include <gtest/gtest.h>

#include "app.h"
#include "start_open.h"
#include "file/file_io.h"
#include "text/text.h"
#include "ui/config_env.h"
#include "ui/files/recent.h"
#include "flow/document_frame.h"
#include "model/history.h"
#include "ui/fake_window.h"
#include "ui/pass_rig.h"

namespace {

using test_files::ConfigHome;

// A 50 x 50 square with its top at y = 10; only its left edge varies, so squares at 0 and 100 do
// not overlap.
document::Object square(double x) {
    return document::Object(document::VectorPath::rect({x, 10}, {x + 50, 60}, std::nullopt, std::nullopt, 1));
}

// A project of three pages (one square on the first, two on the second) with a master, a
// bookmark and custom lists, the second page stored as current.
file_io::Project sample_project() {
    file_io::Project p;
    p.layout.size = page::PageSize::A4;
    p.layout.two_sided = true;
    p.current = 1;
    p.pages.resize(3);
    p.pages[0].push_object(square(0));
    p.pages[1].push_object(square(0));
    p.pages[1].push_object(square(100));
    p.masters.push_back({"Main", document::Master{}});
    p.bookmarks.push_back({"Intro", 0, 0, {1, 2}, 1.5});
    p.doc_colors = {0xff0000ffu};
    p.doc_fonts = {"DejaVu Sans"};
    // No notes or comments are added here, so the counters 5 and 9 cannot be derived from the
    // content and must come through the file.
    p.next_note_id = 5;
    p.next_comment_id = 9;
    return p;
}

class LoadDocument : public ::testing::Test {
protected:
    ConfigHome home;
    test_files::TempDir dir;
    text::FontLibrary fonts;
    std::vector<ui::Page> pages;
    std::size_t current = 0;
    page::PageLayout layout;
    ui::Shell shell;

    LoadDocument() {
        pages.emplace_back(document::Document{});
        // One square on one page marks the state before opening: a successful load must replace
        // it, and a failed load must leave exactly this.
        pages[0].doc.push_object(square(300));
    }

    std::filesystem::path save(const file_io::Project& p, const char* name) {
        const auto path = dir.path() / name;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // be used in a function that returns one. After a failed save the path is still returned,
        // and the test goes on to fail at the load.
        EXPECT_TRUE(file_io::save_file(path, p, fonts));
        return path;
    }
};

TEST_F(LoadDocument, InstallsTheProjectAtItsFirstPage) {
    const auto path = save(sample_project(), "book.pgr");
    // The flag and the layout key are set to stale values first, so the checks below show that the
    // load resets them and not merely that they began that way.
    shell.unsaved = true;
    shell.note_layout_key = {{1, 0}};
    current = 0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ui::load_document(path, pages, current, layout, fonts, shell));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(current, 0u);  // the stored current page is not used
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].doc.objects.size(), 1u);
    EXPECT_EQ(pages[1].doc.objects.size(), 2u);
    EXPECT_EQ(layout.size, page::PageSize::A4);
    EXPECT_TRUE(layout.two_sided);
    for (const ui::Page& p : pages) {
        EXPECT_FALSE(p.history.can_undo());
        // Each page's baseline must already equal its content; otherwise the next checkpoint would
        // take the opening itself for an edit.
        EXPECT_TRUE(history::edited_eq(p.history.baseline(), p.doc));
    }
    EXPECT_EQ(shell.path, path);
    EXPECT_FALSE(shell.unsaved);
    EXPECT_TRUE(shell.reframe);
    ASSERT_EQ(shell.masters.size(), 1u);
    EXPECT_EQ(shell.masters[0].first, "Main");
    ASSERT_EQ(shell.bookmarks.size(), 1u);
    EXPECT_EQ(shell.bookmarks[0].name, "Intro");
    EXPECT_EQ(shell.doc_colors, std::vector<std::uint32_t>{0xff0000ffu});
    EXPECT_EQ(shell.doc_fonts, std::vector<std::string>{"DejaVu Sans"});
    EXPECT_EQ(shell.next_note_id, 5u);
    EXPECT_EQ(shell.next_comment_id, 9u);
    EXPECT_TRUE(shell.note_layout_key.empty());
    EXPECT_EQ(shell.recent, std::vector<std::filesystem::path>{path});
    // Reads the list again through recent::load, which shows that the open also stored it and did
    // not only update the shell's copy.
    EXPECT_EQ(ui::recent::load(), std::vector<std::filesystem::path>{path});
    EXPECT_EQ(shell.window_title(), "Pagera \u2014 book.pgr");
}

TEST_F(LoadDocument, ProjectWithoutPagesGetsOneEmptyPage) {
    file_io::Project p;
    // Makes the page count zero whatever a new Project starts with.
    p.pages.clear();
    const auto path = save(p, "empty.pgr");
    ASSERT_TRUE(ui::load_document(path, pages, current, layout, fonts, shell));
    ASSERT_EQ(pages.size(), 1u);
    // The page must also be empty: the fixture's own page holds a square, so a count of one alone
    // would not show that it had been replaced.
    EXPECT_TRUE(pages[0].doc.objects.empty());
}

TEST_F(LoadDocument, FailureWritesOneLineAndChangesNothing) {
    const auto not_project = dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o'});
    // Four kinds of failure: a file that is not a project, a file that does not exist, an empty
    // path and a directory.
    const std::filesystem::path cases[] = {not_project, dir.path() / "missing.pgr", "", dir.path()};
    for (const auto& path : cases) {
        // Set again for each path, since the check below needs it to be true before every attempt:
        // a failed open must not mark unsaved work as saved.
        shell.unsaved = true;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ui::load_document(path, pages, current, layout, fonts, shell)) << path;
        const std::string err = testing::internal::GetCapturedStderr();
        // With a start position of 0, rfind can only match at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(err.rfind("Open failed: ", 0), 0u) << err;
        // The prefix and the newline alone take 14 characters; anything longer means that a reason
        // was written between them.
        EXPECT_GT(err.size(), std::string("Open failed: \n").size()) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.back(), '\n');
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].doc.objects.size(), 1u);
        EXPECT_EQ(layout, page::PageLayout{});
        EXPECT_FALSE(shell.path);
        EXPECT_TRUE(shell.unsaved);
        EXPECT_TRUE(shell.recent.empty());
    }
}

TEST(OpenAtStart, EmptyValueFailsAndKeepsTheStartScreen) {
    ConfigHome home;
    app::App a(text::FontLibrary{}, ui::Shell::make_default());
    testing::internal::CaptureStderr();
    app::StartOpen("", a.fonts).finish(a);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Open failed: ", 0), 0u);
    EXPECT_TRUE(a.shell.show_start);
    ASSERT_EQ(a.pages.size(), 1u);
    // The app keeps its one blank page at the default 612 x 792, so a failed open leaves a usable
    // document behind the start screen.
    EXPECT_TRUE(a.pages[0].doc.objects.empty());
    EXPECT_EQ(a.pages[0].doc.page_dims(a.layout), (std::pair<double, double>{612, 792}));
}

TEST(OpenAtStart, UnsetDoesNothing) {
    ConfigHome home;
    app::App a(text::FontLibrary{}, ui::Shell::make_default());
    testing::internal::CaptureStderr();
    // A null path means that no file was asked for and stays silent, while the empty string in the
    // test above is a request that fails with a message.
    app::StartOpen(nullptr, a.fonts).finish(a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(a.shell.show_start);
}

TEST(OpenAtStart, ProjectLeavesTheStartScreen) {
    ConfigHome home;
    test_files::TempDir dir;
    const auto path = dir.path() / "x.pgr";
    ASSERT_TRUE(file_io::save_file(path, sample_project(), text::FontLibrary{}));
    app::App a(text::FontLibrary{}, ui::Shell::make_default());
    app::StartOpen(path.c_str(), a.fonts).finish(a);
    EXPECT_FALSE(a.shell.show_start);
    EXPECT_EQ(a.pages.size(), 3u);
    // sample_project stores page 1 as current, so 0 shows that opening at start also begins at the
    // first page.
    EXPECT_EQ(a.current, 0u);
}

// A project of `n` pages, each with a frame of text in face 0 naming its page, and a footnote
// referred to from every tenth page.
file_io::Project long_project(std::size_t n) {
    file_io::Project p;
    p.pages.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        document::ParagraphText f;
        f.frame.kind = document::FrameKind::Box{400};
        f.xform = geom::Affine::translate(72, 72);
        f.content = richtext::RichText::plain("Page " + std::to_string(i + 1) + " of the long project", 0, 12, {});
        if (i % 10 == 0) {
            // The id is taken before the insertion below makes the map grow, so ids run 1, 2, 3
            // without gaps. With 300 pages, the pages at index 0, 10, ... 290 give notes 1 to 30.
            const auto id = std::uint32_t(p.notes.size() + 1);
            p.notes[id] = notes::Note{richtext::RichText::plain("A note", 0, 9, {}), 1};
            // The reference is a copy of the text's own run, which keeps its face and size; only
            // the text and the note id are changed.
            richtext::TextRun ref = f.content.paragraphs[0].runs[0];
            ref.text = "*";
            ref.note = id;
            f.content.paragraphs[0].runs.push_back(std::move(ref));
        }
        p.pages[i].push_object(document::Object(std::move(f)));
    }
    // A note no text refers to any more: opening sets it aside.
    p.notes[std::uint32_t(p.notes.size() + 1)].content = richtext::RichText::plain("Unreferenced", 0, 9, {});
    // Counted after the unreferenced note is added: with 300 pages that note is 31 and the next
    // free id is 32.
    p.next_note_id = std::uint32_t(p.notes.size() + 1);
    return p;
}

// The project is read on a worker while the window is made and installed before the first
// frame: that frame shows it as a plain open installs it, with the substitutions its reading
// logged on the worker, its note areas in the pages' undo baselines (opening is no step to undo),
// and its first page laid out. Installed once only.
TEST(StartOpen, FirstFrameShowsTheProjectAsAPlainOpenInstallsIt) {
    test_files::TempDir dir;
    const auto path = dir.path() / "long.pgr";
    // Saved with a font that the opening app's library lacks, so that reading the text in face 0
    // has to log a substitution.
    const text::FontLibrary written({{"Quillwort Missing Sans", "/nonexistent/quillwort.ttf", 0}});
    ASSERT_TRUE(file_io::save_file(path, long_project(300), written));
    ui_test::PassRig rig(1, ui::Shell::make_default());
    rig.app.fonts = text::FontLibrary({{"Other Sans", "/nonexistent/other.ttf", 0}});
    const text::FontLibrary& here = rig.app.fonts;
    std::vector<ui::Page> want;
    std::size_t want_current = 9;
    page::PageLayout want_layout;
    ui::Shell plain;
    // The reference result: the same file opened directly, with the same fonts, into separate
    // pages and a separate shell.
    ASSERT_TRUE(ui::load_document(path, want, want_current, want_layout, here, plain));
    // Taken before StartOpen begins, so this entry belongs to the plain open and can be compared
    // with the one that the worker's reading hands to the shell.
    const auto logged = text::take_font_substitutions();
    ASSERT_EQ(logged.size(), 1u);
    std::size_t areas = 0;
    for (const ui::Page& p : want)
        for (const document::Object& o : p.doc.objects)
            if (const auto* f = o.get_if<document::ParagraphText>(); f && f->frame.note_area) ++areas;
    // Without at least one note area, the page comparisons below would pass without showing
    // anything about note areas.
    ASSERT_GT(areas, 0u);

    const app_test::FakeWindow window = app_test::attach_fake_window(rig.app);
    // Starts as true so that the test also fails if no pass ever runs. The callback records the
    // flag before the pass, which shows that the start screen was already gone when the first
    // frame began.
    bool start_in_pass = true;
    window.toolkit->on_pass = [&](app::App& a) {
        start_in_pass = a.shell.show_start;
        rig.ui.pass(a);
    };
    app::StartOpen opening(path.c_str(), rig.app.fonts);
    // The first finish installs the project and must come before render; the second finds nothing
    // pending and returns false, so it cannot install the project over later work.
    EXPECT_TRUE(opening.finish(rig.app));
    rig.app.render();
    EXPECT_FALSE(opening.finish(rig.app));
    EXPECT_EQ(window.presenter->presented, 1);
    EXPECT_FALSE(start_in_pass);
    EXPECT_FALSE(rig.app.shell.show_start);
    EXPECT_EQ(rig.app.current, 0u);
    EXPECT_EQ(rig.app.layout, want_layout);
    ASSERT_EQ(rig.app.pages.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(history::same(rig.app.pages[i].doc.objects, want[i].doc.objects)) << "page " << i;
        // The baseline is compared with the finished objects, note areas included; a baseline
        // taken before those were added would turn them into an undoable edit.
        ASSERT_TRUE(history::same(rig.app.pages[i].history.baseline().objects, want[i].doc.objects)) << "page " << i;
    }
    EXPECT_EQ(rig.app.shell.notes.size(), plain.notes.size());
    // This is the unreferenced note of long_project, the only one that opening sets aside.
    ASSERT_EQ(plain.purged_notes.size(), 1u);
    EXPECT_EQ(rig.app.shell.purged_notes.size(), 1u);
    EXPECT_EQ(rig.app.shell.note_layout_key, plain.note_layout_key);
    EXPECT_EQ(rig.app.shell.font_substitutions, logged);
    ASSERT_TRUE(rig.app.shell.path);
    EXPECT_EQ(*rig.app.shell.path, path);
    EXPECT_FALSE(rig.app.shell.unsaved);
    EXPECT_FALSE(document::any_layout_missing(rig.app.pages[0].doc.objects));
}

// Without a path nothing is pending; an empty one fails as any other path that cannot be opened, on the
// start screen.
TEST(StartOpen, NoPathOrAFailureKeepsTheStartScreen) {
    struct Case {
        const char* path;
        // What finish returns is whether there was a path to deal with, not whether the open
        // succeeded: the empty path gives true although it fails.
        bool pending;
        bool failure_line;
    };
    for (const Case c : {Case{nullptr, false, false}, Case{"", true, true}}) {
        ConfigHome home;
        app::App a(text::FontLibrary{}, ui::Shell::make_default());
        // Capturing starts before StartOpen is constructed, so a message is caught whether it is
        // written during the reading or in finish.
        testing::internal::CaptureStderr();
        app::StartOpen opening(c.path, a.fonts);
        EXPECT_EQ(opening.finish(a), c.pending) << (c.path ? "empty" : "none");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Open failed: ", 0) == 0, c.failure_line) << err;
        EXPECT_TRUE(a.shell.show_start);
        EXPECT_EQ(a.pages.size(), 1u);
    }
}

TEST(AppStart, FirstPageBaselineKeepsTheDefaultFont) {
    ConfigHome home;
    app::App a(text::FontLibrary{}, ui::Shell::make_default());
    ASSERT_EQ(a.pages.size(), 1u);
    EXPECT_EQ(a.pages[0].doc.current_font, a.fonts.default_index());
    // The page's current font comes from the app's library, while the baseline keeps that of a
    // plain Document, so the two are checked against different sources.
    EXPECT_EQ(a.pages[0].history.baseline().current_font, document::Document{}.current_font);
    EXPECT_EQ(a.tool, tools::Tool::Select);
    // With this offset and zoom 1, the view centre (640, 400) lies over the page point (420, 310).
    EXPECT_EQ(a.view.offset, (geom::Point{220, 90}));
    EXPECT_EQ(a.view.zoom, 1.0);
    EXPECT_EQ(a.view.view_centre, (geom::Point{640, 400}));
    EXPECT_EQ(a.layout.margins, (page::Margins{36, 36, 36, 36}));
    EXPECT_EQ(a.shape.sides, 8u);
    EXPECT_EQ(a.table_tool.rows, 2u);
    EXPECT_EQ(a.brush.tolerance, 2.5);
    EXPECT_FALSE(a.active);
}

}  // namespace
