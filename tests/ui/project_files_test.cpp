#include "ui/files/project_files.h"

#include <gtest/gtest.h>

#include "app.h"
#include "file/file_io.h"
#include "text/text.h"
#include "ui/config_env.h"
#include "ui/files/recent.h"

namespace {

using test_files::ConfigHome;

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
        pages[0].doc.push_object(square(300));
    }

    std::filesystem::path save(const file_io::Project& p, const char* name) {
        const auto path = dir.path() / name;
        EXPECT_TRUE(file_io::save_file(path, p, fonts));
        return path;
    }
};

TEST_F(LoadDocument, InstallsTheProjectAtItsFirstPage) {
    const auto path = save(sample_project(), "book.pgr");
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
    EXPECT_EQ(ui::recent::load(), std::vector<std::filesystem::path>{path});
    EXPECT_EQ(shell.window_title(), "Pagera \u2014 book.pgr");
}

TEST_F(LoadDocument, ProjectWithoutPagesGetsOneEmptyPage) {
    file_io::Project p;
    p.pages.clear();
    const auto path = save(p, "empty.pgr");
    ASSERT_TRUE(ui::load_document(path, pages, current, layout, fonts, shell));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].doc.objects.empty());
}

TEST_F(LoadDocument, FailureWritesOneLineAndChangesNothing) {
    const auto not_project = dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o'});
    const std::filesystem::path cases[] = {not_project, dir.path() / "missing.pgr", "", dir.path()};
    for (const auto& path : cases) {
        shell.unsaved = true;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ui::load_document(path, pages, current, layout, fonts, shell)) << path;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Open failed: ", 0), 0u) << err;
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
    a.open_at_start("");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Open failed: ", 0), 0u);
    EXPECT_TRUE(a.shell.show_start);
    ASSERT_EQ(a.pages.size(), 1u);
    EXPECT_TRUE(a.pages[0].doc.objects.empty());
    EXPECT_EQ(a.pages[0].doc.page_dims(a.layout), (std::pair<double, double>{612, 792}));
}

TEST(OpenAtStart, UnsetDoesNothing) {
    ConfigHome home;
    app::App a(text::FontLibrary{}, ui::Shell::make_default());
    testing::internal::CaptureStderr();
    a.open_at_start(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(a.shell.show_start);
}

TEST(OpenAtStart, ProjectLeavesTheStartScreen) {
    ConfigHome home;
    test_files::TempDir dir;
    const auto path = dir.path() / "x.pgr";
    ASSERT_TRUE(file_io::save_file(path, sample_project(), text::FontLibrary{}));
    app::App a(text::FontLibrary{}, ui::Shell::make_default());
    a.open_at_start(path.c_str());
    EXPECT_FALSE(a.shell.show_start);
    EXPECT_EQ(a.pages.size(), 3u);
    EXPECT_EQ(a.current, 0u);
}

TEST(AppStart, FirstPageBaselineKeepsTheDefaultFont) {
    ConfigHome home;
    app::App a(text::FontLibrary{}, ui::Shell::make_default());
    ASSERT_EQ(a.pages.size(), 1u);
    EXPECT_EQ(a.pages[0].doc.current_font, a.fonts.default_index());
    EXPECT_EQ(a.pages[0].history.baseline().current_font, document::Document{}.current_font);
    EXPECT_EQ(a.tool, tools::Tool::Select);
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
