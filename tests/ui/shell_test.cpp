/*
 * Exercises ui::Shell against real settings files: its starting values, the window title, the
 * recent list and the path comparison. Tests that reach the settings first construct a ConfigHome,
 * through which they write autocorrect.txt or find recent.txt. make_default reads those settings,
 * while a plain ui::Shell serves where the test sets the fields itself. note_recent changes the
 * list in memory and the file together, so a later load has to give the same list.
 */
#include "ui/shell/shell.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ui/config_env.h"
#include "ui/files/recent.h"

namespace {

using test_files::ConfigHome;

// Binary mode keeps the bytes as they are, so newlines can be counted exactly. A file that can't
// be opened gives an empty string, not an error.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(Shell, InitialValues) {
    ConfigHome home;
    const ui::Shell s = ui::Shell::make_default();
    EXPECT_FALSE(s.path);
    EXPECT_TRUE(s.recent.empty());
    EXPECT_TRUE(s.title.empty());
    EXPECT_TRUE(s.find.query.empty());
    EXPECT_TRUE(s.find.replacement.empty());
    EXPECT_FALSE(s.find.open);
    EXPECT_TRUE(s.doc_colors.empty() && s.swatches.empty() && s.gstyles.empty() && s.doc_fonts.empty());
    EXPECT_TRUE(s.bookmarks.empty() && s.masters.empty() && s.notes.empty() && s.comments.empty());
    EXPECT_EQ(s.outlets, notes::default_outlets());
    EXPECT_TRUE(s.comment_draft.empty());
    EXPECT_FALSE(s.comment_edit);
    EXPECT_TRUE(s.note_layout_key.empty());
    EXPECT_FALSE(s.text_import);
    EXPECT_FALSE(s.swatch_edit);
    EXPECT_FALSE(s.gstyle_edit);
    EXPECT_TRUE(s.gstyle_name.empty());
    EXPECT_FALSE(s.editable_font);
    EXPECT_TRUE(s.font_edit_text.empty());
    EXPECT_TRUE(s.char_search.empty());
    EXPECT_TRUE(s.glyph_editor.selection.empty());
    EXPECT_TRUE(std::holds_alternative<font_edit::Drag::None>(s.glyph_editor.drag.state));
    EXPECT_EQ(s.glyph_editor.zoom, 1.0);
    EXPECT_TRUE(s.font_history.undo_steps.empty() && s.font_history.redo_steps.empty());
    EXPECT_EQ(s.sample_text, "Wave To Type AV.");
    EXPECT_FALSE(s.parked_page);
    EXPECT_FALSE(s.copied_para_style);
    EXPECT_FALSE(s.copied_char_style);
    // An assertion that stops the test, because the next line goes through the pointer.
    ASSERT_TRUE(s.update);
    EXPECT_TRUE(std::holds_alternative<ui::UpdateCheck::Idle>(s.update->value.state));
    EXPECT_TRUE(s.font_substitutions.empty());
    EXPECT_FALSE(s.master_edit);
    EXPECT_EQ(s.next_note_id, 1u);
    EXPECT_EQ(s.next_comment_id, 1u);
    // The second member says whether the flag is wrong, not what it holds. The flags that start on
    // (show_start, comments_switch, show_columns) are therefore negated, and one loop can expect
    // false throughout and print the name of the one that fails.
    const std::vector<std::pair<const char*, bool>> flags = {
        {"unsaved", s.unsaved},
        {"spread_view", s.spread_view},
        {"reframe", s.reframe},
        {"show_start", !s.show_start},
        {"show_about", s.show_about},
        {"show_comments", s.show_comments},
        {"comments_switch", !s.comments_switch},
        {"comments_hint", s.comments_hint},
        {"show_bookmarks", s.show_bookmarks},
        {"show_doc_colors", s.show_doc_colors},
        {"show_swatches", s.show_swatches},
        {"show_word_count", s.show_word_count},
        {"show_gstyles", s.show_gstyles},
        {"show_doc_fonts", s.show_doc_fonts},
        {"show_notes", s.show_notes},
        {"show_insert_char", s.show_insert_char},
        {"show_font_editor", s.show_font_editor},
        {"font_edit_switch", s.font_edit_switch},
        {"keep_editing", s.keep_editing},
        {"show_columns", !s.show_columns},
        {"confirm_close", s.confirm_close},
        {"quit_after_save", s.quit_after_save},
        {"quit", s.quit},
    };
    for (const auto& [name, wrong] : flags) EXPECT_FALSE(wrong) << name;
    EXPECT_FALSE(s.font_edit_target);
    EXPECT_FALSE(s.font_edit_request);
    EXPECT_EQ(s.glyph_char, U'A');
    EXPECT_EQ(s.font_edit_number, 0u);
    EXPECT_EQ(s.kern_pair[0], U'A');
    EXPECT_EQ(s.kern_pair[1], U'V');
    EXPECT_FALSE(s.wrap_loose_request);
    EXPECT_FALSE(s.kerning_request);
    EXPECT_EQ(s.autocorrect, 15);
}

TEST(Shell, AutocorrectBitsFromTheFile) {
    struct Case {
        std::optional<std::string> file;  // none: no file at all
        int bits;
    };
    // Surrounding whitespace, a plus sign and leading zeros are accepted: "00012" is decimal 12,
    // not octal 10. 255 is the largest value taken; 256 falls back to 15 and doesn't wrap to 0. An
    // empty file, a lone sign, trailing text as in "1 2" and a number too long for an integer also
    // give 15.
    const Case cases[] = {
        {std::nullopt, 15}, {" 5\n", 5}, {"+3", 3},   {"7\n", 7},  {"0", 0},  {"255", 255},
        {"256", 15},        {"-1", 15},  {"x", 15},   {"", 15},    {"+", 15}, {"1 2", 15},
        {"\xff", 15},       {"00012", 12}, {"99999999999999999999", 15},
    };
    for (const Case& c : cases) {
        ConfigHome home;
        if (c.file) home.write("autocorrect.txt", *c.file);
        EXPECT_EQ(ui::Shell::make_default().autocorrect, c.bits) << (c.file ? *c.file : "(no file)");
    }
}

TEST(Shell, AutocorrectBitsWithoutAConfigurationFolder) {
    ConfigHome home;
    const char* old_home = std::getenv("HOME");
    // The value is copied before the environment changes, since the pointer from getenv may no
    // longer be valid after unsetenv. From here on old_home only tells whether HOME was set at
    // all.
    const std::string saved = old_home ? old_home : "";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    // EXPECT and not ASSERT: a failure must not leave the test before HOME is put back, or later
    // tests would run without it.
    EXPECT_EQ(ui::Shell::make_default().autocorrect, 15);
    EXPECT_TRUE(ui::Shell::make_default().recent.empty());
    if (old_home) setenv("HOME", saved.c_str(), 1);
}

TEST(Shell, WindowTitle) {
    struct Case {
        std::optional<std::string> path;
        bool unsaved;
        std::string title;
    };
    // The title shows the last component of the path. "/" and a final ".." offer no name, so the
    // program's name stands alone, while "/home/u/" still gives "u". The byte \xe9 isn't valid
    // UTF-8 on its own and becomes U+FFFD. The bullet depends on unsaved alone, with or without a
    // path.
    const Case cases[] = {
        {std::nullopt, false, "Pagera"},
        {std::nullopt, true, "\u2022 Pagera"},
        {"/home/u/report.pgr", false, "Pagera \u2014 report.pgr"},
        {"/home/u/report.pgr", true, "\u2022 Pagera \u2014 report.pgr"},
        {"report.pgr", false, "Pagera \u2014 report.pgr"},
        {"/", false, "Pagera"},
        {"/", true, "\u2022 Pagera"},
        {"/home/u/", false, "Pagera \u2014 u"},
        {"/home/u/..", false, "Pagera"},
        {"/home/caf\xe9.pgr", false, "Pagera \u2014 caf\uFFFD.pgr"},
    };
    for (const Case& c : cases) {
        ui::Shell s;
        if (c.path) s.path = *c.path;
        s.unsaved = c.unsaved;
        EXPECT_EQ(s.window_title(), c.title) << (c.path ? *c.path : "(none)");
    }
}

TEST(Shell, NoteRecentMovesToFrontAndKeepsTen) {
    ConfigHome home;
    ui::Shell s;
    // Noted in the order c, b, a, so the newest-first list reads a, b, c.
    for (const char* p : {"/d/c.pgr", "/d/b.pgr", "/d/a.pgr"}) s.note_recent(p);
    ASSERT_EQ(s.recent.size(), 3u);
    EXPECT_EQ(s.recent[2], "/d/c.pgr");

    s.note_recent("/d/c.pgr");  // third moves to the front, the length stays
    EXPECT_EQ(s.recent, (std::vector<std::filesystem::path>{"/d/c.pgr", "/d/a.pgr", "/d/b.pgr"}));

    // Seven new paths on top of three make exactly ten, so nothing is dropped yet: /e/6 down to
    // /e/0, then c, a, b. The next new path pushes out b and leaves a last.
    for (int i = 0; i < 7; ++i) s.note_recent("/e/" + std::to_string(i) + ".pgr");
    ASSERT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent.back(), "/d/b.pgr");
    s.note_recent("/e/new.pgr");  // an eleventh path: the oldest falls off
    ASSERT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent.front(), "/e/new.pgr");
    EXPECT_EQ(s.recent.back(), "/d/a.pgr");

    // The list is written at once, newest first, one line each.
    const std::string text = read_all(home.folder() / "recent.txt");
    EXPECT_EQ(text.substr(0, text.find('\n')), "/e/new.pgr");
    // Ten newlines for ten entries: the last line is ended too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
    EXPECT_EQ(ui::recent::load(), s.recent);
}

TEST(Shell, NoteRecentTreatsFormsOfOnePathAsOne) {
    ConfigHome home;
    ui::Shell s;
    s.note_recent("other.pgr");
    // The four spellings count as one place, so the size stays at two beside other.pgr. The front
    // entry must equal the form just noted, which means the newest spelling replaces the one
    // before it.
    for (const char* form : {"a//b", "a/b/", "a/./b", "a/b"}) {
        s.note_recent(form);
        ASSERT_EQ(s.recent.size(), 2u) << form;
        EXPECT_EQ(s.recent.front(), form);
    }
    // Different places stay apart.
    s.note_recent("a/c");
    s.note_recent("/a/b");
    // ".." isn't resolved, because a may be a symbolic link and a/../b then lies elsewhere than b.
    // With other.pgr, a/b, a/c and /a/b this makes five entries.
    s.note_recent("a/../b");
    EXPECT_EQ(s.recent.size(), 5u);
}

TEST(Shell, SamePath) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Doubled slashes, a trailing slash and an inner "." don't matter. A leading "./" and ".." do,
    // and a relative path never equals an absolute one here.
    const Case cases[] = {
        {"a//b", "a/b", true},   {"a/b/", "a/b", true},  {"a/./b", "a/b", true},  {"/x//y/", "/x/y", true},
        {"a/b", "/a/b", false},  {"a/b", "a/c", false},  {"a/../b", "b", false},  {"./a", "a", false},
        {"/", "//", true},       {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
