// The File menu: the action each item stores, Open Recent's labels, its clearing and a recent
// file that is gone (its failure shown in the status bar, and on the start screen, which stays),
// a picture that cannot be placed, and the Page Layout window.
#include "ui/menus/menus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ui/files/dialogs.h"
#include "ui/files/recent.h"
#include "ui/menu_rig.h"

namespace {

using ui_test::EnvRig;
using ui_test::MenuRig;

// Binary mode keeps line endings as stored, so callers can compare exact bytes. A file that can't
// be opened gives the same empty string as an empty file, so a test that cares about the
// difference must check existence itself.
std::string file_text(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(FileMenu, EachItemStoresItsActionInPlaceOfThePendingOne) {
    struct Case {
        std::span<const ui::MenuItem> menu;
        const char* label;
        // Position of the expected alternative in the file action variant. The numbers depend on
        // declaration order, so adding or moving an alternative there means updating this table.
        std::size_t variant;
    } cases[] = {
        {ui::file_menu_items(), "New Document", 0},
        {ui::file_menu_items(), "Open\u2026", 2},
        {ui::file_menu_items(), "Save", 4},
        {ui::file_menu_items(), "Save As\u2026", 5},
        {ui::export_menu_items(), "PDF\u2026", 6},
        {ui::file_menu_items(), "Print\u2026", 7},
        {ui::export_menu_items(), "Word (.docx)\u2026", 8},
        {ui::export_menu_items(), "EPUB (.epub)\u2026", 9},
        {ui::export_menu_items(), "SVG (current page)\u2026", 10},
        {ui::export_menu_items(), "Markdown\u2026", 11},
        {ui::export_menu_items(), "Plain Text\u2026", 12},
        {ui::file_menu_items(), "Exit", 16},
    };
    for (const Case& c : cases) {
        EnvRig r;
        // With a request already pending, the has-value check alone would pass even if the item
        // did nothing; the index check is what shows the item replaced it.
        r.requests.file_action = ui::file_action::OpenPath{"/somewhere/else.pgr"};
        r.act(c.menu, c.label);
        ASSERT_TRUE(r.requests.file_action) << c.label;
        EXPECT_EQ(r.requests.file_action->index(), c.variant) << c.label;
    }
}

TEST(FileMenu, OpenRecentIsGreyedWithAnEmptyList) {
    EnvRig r;
    EXPECT_FALSE(r.enabled(ui::file_menu_items(), "Open Recent"));
    r.app.shell.recent = {"/a/report.pgr"};
    EXPECT_TRUE(r.enabled(ui::file_menu_items(), "Open Recent"));
}

TEST(FileMenu, ARecentEntryShowsItsFileNameAndOpensItsExactPath) {
    // The label is made for display and the path is kept for opening. The lone byte E9 is not
    // valid UTF-8, so the label shows U+FFFD in its place. "/" has no file name and "/home/u/.."
    // ends in a dot-dot, so both are labelled with the whole path.
    struct Case {
        std::string path;
        std::string label;
    } cases[] = {
        {"/home/u/report.pgr", "report.pgr"},
        {"/home/u/caf\xE9 menu.pgr", "caf\uFFFD menu.pgr"},  // Latin-1 bytes
        {"/", "/"},
        {"/home/u/..", "/home/u/.."},
    };
    for (const Case& c : cases) {
        EnvRig r;
        // The entry under test sits at index 1, so code that ignored the index would open
        // /first.pgr and fail.
        r.app.shell.recent = {"/first.pgr", c.path};
        EXPECT_EQ(ui::recent_menu_label(c.path), c.label) << c.path;
        ui::MenuEnv env = r.env();
        ui::open_recent(env, 1);
        ASSERT_TRUE(r.requests.file_action);
        const auto* open = std::get_if<ui::file_action::OpenPath>(&*r.requests.file_action);
        ASSERT_TRUE(open);
        // Compares the native string, so the E9 byte has to reach the request unchanged; a path
        // rebuilt from the label would carry U+FFFD instead.
        EXPECT_EQ(open->path.native(), c.path);
    }
}

TEST(FileMenu, RecentLabelsAreMadeAgainOnlyWhenTheListChanges) {
    ui::RecentLabels labels;
    std::vector<std::filesystem::path> list = {"/a/one.pgr", "/b/two\xFF.pgr"};
    labels.follow(list);
    EXPECT_EQ(labels.labels, (std::vector<std::string>{"one.pgr", "two\uFFFD.pgr"}));
    EXPECT_EQ(labels.hovers, (std::vector<std::string>{"/a/one.pgr", "/b/two\uFFFD.pgr"}));
    // A rebuilt label would have equal text, so the address of its characters is compared instead.
    // The pointer is only good until the list changes and the labels are made again.
    const char* kept = labels.labels[0].c_str();
    labels.follow(list);
    EXPECT_EQ(labels.labels[0].c_str(), kept);
    // The same vector object is changed in place, so follow has to notice different contents, not
    // a different list.
    list.erase(list.begin());
    labels.follow(list);
    EXPECT_EQ(labels.labels, (std::vector<std::string>{"two\uFFFD.pgr"}));
}

TEST(FileMenu, ClearMenuEmptiesTheListAndTheFileAtOnce) {
    EnvRig r;
    r.app.shell.recent = {"/a/one.pgr", "/b/two.pgr"};
    ui::recent::save(r.app.shell.recent);
    // Makes sure there is something on disk to clear; otherwise the empty text checked below would
    // prove nothing.
    ASSERT_NE(file_text(r.home.folder() / "recent.txt"), "");
    ui::MenuEnv env = r.env();
    ui::clear_recent(env);
    EXPECT_TRUE(r.app.shell.recent.empty());
    // file_text also returns an empty string for a missing file, so existence is checked apart:
    // clearing leaves an empty file rather than removing it.
    EXPECT_TRUE(std::filesystem::exists(r.home.folder() / "recent.txt"));
    EXPECT_EQ(file_text(r.home.folder() / "recent.txt"), "");
    // Clearing takes effect inside the call and leaves no file action for later.
    EXPECT_FALSE(r.requests.file_action);
}

// ---- Through the pass -----------------------------------------------------------------------------

TEST(FileMenuPass, ClearMenuClosesTheMenuAndGreysOpenRecent) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.app.shell.recent = {"/a/one.pgr"};
    r.pass();
    ASSERT_TRUE(r.open_menu("File"));
    ASSERT_TRUE(r.open_submenu("Open Recent"));
    ASSERT_TRUE(r.click_text("Clear Menu"));
    EXPECT_TRUE(r.app.shell.recent.empty());
    EXPECT_FALSE(r.popup_open());
    ASSERT_TRUE(r.open_menu("File"));
    const auto recent = r.at("Open Recent");
    const auto save = r.at("Save As\u2026");
    ASSERT_TRUE(recent && save);
    // Greying is judged against an enabled item of the same menu, so the test depends on no
    // particular alpha value.
    EXPECT_LT(recent->alpha, save->alpha);
    r.hover(recent->centre());
    // One open popup is the File menu itself. A second would mean that hovering the greyed item
    // still opened its submenu.
    EXPECT_EQ(r.ui.ctx()->OpenPopupStack.Size, 1);
}

TEST(FileMenuPass, AGoneRecentFileIsReportedOnceAndDropsEveryFormOfItsPath) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    const std::filesystem::path gone = r.home.folder().parent_path() / "gone" / "lost.pgr";
    // Another spelling of the same file, with a doubled separator. Joined as text so the "//"
    // stays in the entry; the failed open must drop both this and the plain form.
    const std::filesystem::path doubled = r.home.folder().parent_path().native() + "/gone//lost.pgr";
    r.app.shell.recent = {gone, "/elsewhere/kept.pgr", doubled};
    // Gives the open document some content, so a failed open that replaced or emptied it would
    // change the object count checked below.
    r.doc().push_object(document::Object(document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1)));
    r.pass();
    ASSERT_TRUE(r.open_menu("File"));
    ASSERT_TRUE(r.open_submenu("Open Recent"));
    testing::internal::CaptureStderr();
    const bool clicked = r.click_text("lost.pgr");
    // The capture ends before any assertion can return from the test, as GoogleTest allows only
    // one stderr capture at a time.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(err.starts_with("Open failed: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(r.app.shell.recent, (std::vector<std::filesystem::path>{"/elsewhere/kept.pgr"}));
    // The shortened list is also written to disk, one path to a line.
    EXPECT_EQ(file_text(r.home.folder() / "recent.txt"), "/elsewhere/kept.pgr\n");
    EXPECT_EQ(r.doc().objects.size(), 1u);
    EXPECT_FALSE(r.app.shell.path);
    // The same line shows in the status bar, where a user without a terminal sees it.
    ASSERT_EQ(r.app.shell.file_failure + "\n", err);
    const auto shown = r.drawn(r.app.shell.file_failure);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::string_view(shown[0].window->Name), "##status_bar");
}

// A recent file that fails to open from the start screen keeps the start screen up, with the
// failure on it (the status bar is not drawn there); the list no longer holds the file.
TEST(FileMenuPass, AFailedOpenFromTheStartScreenStaysOnIt) {
    ui::Shell start;
    MenuRig r(1, std::move(start));
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    const std::filesystem::path gone = r.home.folder().parent_path() / "gone" / "lost.pgr";
    r.app.shell.recent = {gone};
    r.pass();
    ASSERT_TRUE(r.app.shell.show_start);
    testing::internal::CaptureStderr();
    const bool clicked = r.click_text("lost.pgr");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(err.starts_with("Open failed: ")) << err;
    EXPECT_TRUE(r.app.shell.show_start);
    EXPECT_TRUE(r.app.shell.recent.empty());
    EXPECT_EQ(r.app.shell.file_failure + "\n", err);
    // Draws the start screen again with the failure already set, before looking for its text.
    r.pass();
    const auto shown = r.drawn(r.app.shell.file_failure);
    ASSERT_EQ(shown.size(), 1u);
    // Only the start of the name is compared, because ImGui builds a child window's name from its
    // parent's, and the text may be drawn in a child.
    EXPECT_TRUE(std::string_view(shown[0].window->Name).starts_with("##start")) << shown[0].window->Name;
    EXPECT_FALSE(r.ui.shown("##menu_bar"));
}

// Gives one path to every file chooser.
class OneFileDialogs final : public ui::Dialogs {
public:
    explicit OneFileDialogs(std::filesystem::path p) : path_(std::move(p)) {}
    std::optional<std::filesystem::path> open_file(const ui::FileFilter&) override { return path_; }
    std::optional<std::filesystem::path> save_file(const ui::FileFilter&, std::string_view) override { return path_; }
    // Answers every question with Cancel, so no prompt can be accepted by accident during a test.
    ui::Answer ask(ui::MessageLevel, std::string_view, std::string_view, bool) override { return ui::Answer::Cancel; }

private:
    std::filesystem::path path_;
};

// A picture that cannot be read or decoded is placed silently: no line, and the failure shown
// from the last file action stays as it was (placing is no file action).
TEST(FileMenuPass, APictureThatCannotBePlacedShowsNothing) {
    test_files::TempDir dir;
    const auto garbage = dir.path() / "photo.png";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the import reads them.
    std::ofstream(garbage) << "not a picture at all";
    // Two ways to fail: a file that exists but doesn't decode, and one that isn't there.
    for (const std::filesystem::path& p : {garbage, dir.path() / "missing.png"}) {
        MenuRig r;
        if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
        OneFileDialogs dialogs(p);
        r.fake.services.dialogs = &dialogs;
        // An earlier failure is planted so that both clearing it and overwriting it would be
        // noticed.
        r.app.shell.file_failure = "Export PDF failed: earlier";
        r.pass();
        ASSERT_TRUE(r.open_menu("File"));
        ASSERT_TRUE(r.open_submenu("Import"));
        testing::internal::CaptureStderr();
        const bool clicked = r.click_text("Image\u2026");
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(clicked) << p;
        EXPECT_EQ(err, "") << p;
        EXPECT_TRUE(r.doc().objects.empty()) << p;
        EXPECT_EQ(r.app.shell.file_failure, "Export PDF failed: earlier") << p;
    }
}

TEST(FileMenuPass, PageLayoutOpensItsWindow) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    // The window must start closed, or finding it after the click would prove nothing.
    EXPECT_FALSE(r.ui.shown("Page Layout"));
    ASSERT_TRUE(r.open_menu("File"));
    ASSERT_TRUE(r.click_text("Page Layout\u2026"));
    EXPECT_TRUE(r.ui.shown("Page Layout"));
    EXPECT_FALSE(r.popup_open());
}

TEST(FileMenuPass, HoverTextsShowOnlyOverTheirItems) {
    MenuRig r;
    if (!r.font_ok) GTEST_SKIP() << "the interface font is not installed";
    r.pass();
    ASSERT_TRUE(r.open_menu("File"));
    const auto print = r.at("Print\u2026");
    ASSERT_TRUE(print);
    r.hover(print->centre());
    EXPECT_EQ(r.drawn("Renders the document to PDF and opens the system print path").size(), 1u);
    // The text of another item in the same open menu must be absent while Print is hovered.
    EXPECT_TRUE(r.drawn("Quit Pagera (prompts if there are unsaved changes)").empty());
}

}  // namespace
