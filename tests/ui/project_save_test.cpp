// Saving the open project, the export name and text, the note areas' upkeep and typing with
// autocorrection.
#include "ui/files/project_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "editing/para_edit.h"
#include "text/text.h"
#include "ui/config_env.h"
#include "ui/files/recent.h"
#include "ui/text/typing.h"

namespace {

using document::Document;
using document::Object;
using document::ParagraphText;
using test_files::ConfigHome;

// One ink for frames, point texts and notes, so colour never makes two fixture texts differ.
const color::Hsva kInk = richtext::default_text_color();

// Opened in binary mode so that files are compared byte for byte. A file that cannot be opened
// reads as an empty string, so a caller that compares two readings should first check that the
// earlier one holds something.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Frames given the same `flow` number form one chain of text, across pages too; without a number
// the frame stands alone.
Object frame(const std::string& text, std::optional<std::uint32_t> flow = std::nullopt) {
    ParagraphText f;
    f.frame.kind.kind = document::FrameKind::Box{200};
    f.frame.height = 200;
    f.content = richtext::RichText::plain(text, 0, 12, kInk);
    f.flow = flow;
    return Object(std::move(f));
}

Object point_text(const std::string& text) {
    document::TextObject t;
    t.content = richtext::RichText::plain(text, 0, 12, kInk);
    return Object(std::move(t));
}

Object square() {
    return Object(document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1));
}

// The object must be a text frame: `get_if` gives null for a shape or a point text, and the result
// is dereferenced at once. The reference points into `pages`, so it must not be kept while pages
// or objects are added or moved.
richtext::RichText& text_of(std::vector<ui::Page>& pages, std::size_t p, std::size_t o) {
    return pages[p].doc.objects[o].get_if<ParagraphText>()->content;
}

// Appends a reference to the note at the end of the frame's first paragraph.
void add_ref(std::vector<ui::Page>& pages, std::size_t p, std::size_t o, std::uint32_t note) {
    // A copy of the paragraph's first run, so the reference takes over its ink and size. The
    // paragraph must therefore have a run already.
    richtext::TextRun r = text_of(pages, p, o).paragraphs[0].runs[0];
    r.text = "*";
    r.note = note;
    text_of(pages, p, o).paragraphs[0].runs.push_back(r);
}

// The outer list is the pages, the inner one each page's objects in drawing order. An empty inner
// list still makes a page, so `{{}}` is a document of one blank page. The objects are moved out of
// the argument.
std::vector<ui::Page> pages_of(std::vector<std::vector<Object>> content) {
    std::vector<ui::Page> pages;
    for (auto& objects : content) {
        Document d;
        for (Object& o : objects) d.push_object(std::move(o));
        pages.emplace_back(std::move(d));
    }
    return pages;
}

// The configuration folder is declared first, so it is set up before the shell and outlives it;
// the recent list that saving updates can then be read back from it. The three pages hold four
// objects, with the only shape on page 0, so a lost page or object shows in the counts.
class SaveTo : public ::testing::Test {
protected:
    ConfigHome home;
    test_files::TempDir dir;
    text::FontLibrary fonts;
    std::vector<ui::Page> pages = pages_of({{frame("one"), square()}, {frame("two")}, {frame("three")}});
    page::PageLayout layout;
    ui::Shell shell;
};

// Fills the shell's document-wide fields, saves, then loads into other pages and another shell, so
// whatever matches at the end can only have come through the file.
TEST_F(SaveTo, RoundTripThroughLoadDocument) {
    layout.two_sided = true;
    // Note 4 gets a reference in the text because `recompose_notes` takes notes without one out of
    // the map.
    add_ref(pages, 1, 0, 4);
    shell.notes[4] = notes::Note{richtext::RichText::plain("a note", 0, 9, kInk), 1};
    shell.next_note_id = 5;
    shell.comments[2] = comments::Comment{"Ann", "2026-01-01", "look", {}, false};
    shell.next_comment_id = 3;
    shell.masters.push_back({"Main", document::Master{}});
    shell.bookmarks.push_back({"Start", 2, 0, {3, 4}, 2});
    shell.doc_colors = {0x336699ffu};
    shell.doc_fonts = {"DejaVu Sans"};
    shell.swatches.push_back({"Sky", document::FillStyle{}});
    // Set beforehand, so that the check after saving shows that `save_to` cleared it.
    shell.unsaved = true;
    const auto path = dir.path() / "round.pgr";
    // A failed save is reported on stderr, so silence there is the sign of success. The check is
    // an ASSERT because the comparisons further down mean nothing without the file.
    testing::internal::CaptureStderr();
    ui::save_to(path, pages, 2, layout, fonts, shell);
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(shell.unsaved);
    EXPECT_EQ(shell.path, path);
    EXPECT_EQ(ui::recent::load().front(), path);

    std::vector<ui::Page> back = pages_of({{}});
    // Out of range for three pages, so the 0 expected below must have been written by
    // `load_document`. The 2 handed to `save_to` does not come back either: a loaded project opens
    // at its first page.
    std::size_t current = 7;
    page::PageLayout back_layout;
    ui::Shell opened;
    // Starts as true so that loading has a mark to clear.
    opened.unsaved = true;
    ASSERT_TRUE(ui::load_document(path, back, current, back_layout, fonts, opened));
    EXPECT_EQ(current, 0u);
    EXPECT_EQ(back_layout, layout);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].doc.objects.size(), 2u);
    EXPECT_EQ(text_of(back, 2, 0).plain_text(), "three");
    // Loading is not an undoable edit: no page may step back to what was there before.
    for (const ui::Page& p : back) EXPECT_FALSE(p.history.can_undo());
    EXPECT_EQ(opened.notes, shell.notes);
    EXPECT_EQ(opened.next_note_id, 5u);
    EXPECT_EQ(opened.comments, shell.comments);
    EXPECT_EQ(opened.next_comment_id, 3u);
    ASSERT_EQ(opened.masters.size(), 1u);
    EXPECT_EQ(opened.masters[0].first, "Main");
    EXPECT_EQ(opened.bookmarks, shell.bookmarks);
    EXPECT_EQ(opened.doc_colors, shell.doc_colors);
    EXPECT_EQ(opened.doc_fonts, shell.doc_fonts);
    EXPECT_EQ(opened.swatches, shell.swatches);
    EXPECT_FALSE(opened.unsaved);
    // Saving and then opening the same path leaves one entry, not two.
    EXPECT_EQ(ui::recent::load(), std::vector<std::filesystem::path>{path});
}

// Ways a write fails: a folder without write permission (not binding for root) and a disk that
// fills up halfway (a file-size limit, which binds everyone).
TEST_F(SaveTo, FailureKeepsTheEarlierFileAndTheUnsavedMark) {
    // `block` makes writing fail and `unblock` restores the earlier state. Both are plain function
    // pointers, so their lambdas can capture nothing. `root_ok` tells whether the block also holds
    // for root.
    struct Case {
        const char* name;
        void (*block)(const std::filesystem::path& folder);
        void (*unblock)(const std::filesystem::path& folder);
        bool root_ok;
    };
    // Static, because a lambda without captures can use a static local but not an automatic one.
    // `block` stores the limit here for `unblock` to put back.
    static rlimit old_limit;
    const Case cases[] = {
        {"read-only folder", [](const auto& f) { ::chmod(f.c_str(), 0555); },
         [](const auto& f) { ::chmod(f.c_str(), 0755); }, false},
        {"disk full",
         [](const auto&) {
             ::signal(SIGXFSZ, SIG_IGN);
             ::getrlimit(RLIMIT_FSIZE, &old_limit);
             // Only the soft limit is lowered: a process without privileges may raise that again
             // up to the hard limit, but could not undo a lowered hard limit. SIGXFSZ is ignored
             // first, since by default it would end the process at the limit instead of letting
             // the write fail.
             rlimit small = old_limit;
             small.rlim_cur = 64;
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         [](const auto&) { ::setrlimit(RLIMIT_FSIZE, &old_limit); }, true},
    };
    for (const Case& c : cases) {
        // Root may write to a folder whatever its permission bits say, so this save would succeed
        // and the case would prove nothing.
        if (!c.root_ok && geteuid() == 0) continue;
        const auto folder = dir.path() / c.name;
        std::filesystem::create_directories(folder);
        const auto path = folder / "kept.pgr";
        // A save that succeeds, to have an earlier file that the failing one could damage.
        ui::save_to(path, pages, 0, layout, fonts, shell);
        const std::string before = read_all(path);
        // The file must be longer than the 64-byte limit, or the save under the limit might fit
        // and not fail at all.
        ASSERT_GT(before.size(), 64u);
        // Changes the document, so that a second save that got through would show as different
        // bytes in the file.
        pages[0].doc.push_object(square());
        shell.unsaved = true;
        // The good save has set both the recent list and the path, so they are emptied here; any
        // value found later would come from the failed save.
        shell.recent.clear();
        shell.path.reset();
        c.block(folder);
        testing::internal::CaptureStderr();
        ui::save_to(path, pages, 0, layout, fonts, shell);
        const std::string err = testing::internal::GetCapturedStderr();
        // Lifted before the checks, since the size limit holds for every file this process writes,
        // and the folder must be writable again to be cleaned up.
        c.unblock(folder);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(err.rfind("Save failed: ", 0), 0u) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        // Longer than the bare prefix and its line feed, so some reason must stand between them.
        EXPECT_GT(err.size(), std::string("Save failed: \n").size()) << c.name;
        EXPECT_TRUE(shell.unsaved) << c.name;
        EXPECT_FALSE(shell.path) << c.name;
        EXPECT_TRUE(shell.recent.empty()) << c.name;
        EXPECT_EQ(read_all(path), before) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.name;  // no temporary left
    }
}

// Only the last extension is replaced, so chapter.one.pgr becomes chapter.one.md. Without a path,
// or with one that ends in a slash, the name falls back to "document". So do "." and "..", which
// the standard library returns as their own stems. The leading dot of .hidden starts no extension,
// so the whole name stays, and a byte that is not UTF-8 becomes U+FFFD.
TEST(ExportName, StemOfTheCurrentFileOrDocument) {
    struct Case {
        std::optional<std::filesystem::path> path;
        const char* ext;
        const char* name;
    };
    const Case cases[] = {
        {std::nullopt, "pdf", "document.pdf"},
        {"/home/u/report.pgr", "pdf", "report.pdf"},
        {"/home/u/chapter.one.pgr", "md", "chapter.one.md"},
        {"/home/u/plain", "txt", "plain.txt"},
        {"/home/u/", "docx", "document.docx"},
        {"/home/u/caf\xe9.pgr", "svg", "caf\xef\xbf\xbd.svg"},
        {"/home/u/..", "pdf", "document.pdf"},
        {"/home/u/.", "pdf", "document.pdf"},
        {"/home/u/.hidden", "epub", ".hidden.epub"},
    };
    for (const Case& c : cases) {
        ui::Shell shell;
        shell.path = c.path;
        EXPECT_EQ(ui::export_name(shell, c.ext), c.name) << (c.path ? c.path->native() : "(none)");
    }
}

// A chain is converted as one text and stands where its first frame is, so "Once ", "upon " and "a
// time" from three pages share one pair of brackets, ahead of the unchained frame on page 2. Each
// text ends in a line feed, and a document without any text still gives a single one.
TEST(ExportBodyText, ReadingOrderWithFlowsOnce) {
    // Each text converts to its characters in brackets, so joins and order show.
    const ui::TextConverter brackets = [](const richtext::RichText& rt) { return "[" + rt.plain_text() + "]"; };
    // Adds nothing around the text, so a blank text is still blank once converted, which the case
    // on blank texts needs.
    const ui::TextConverter bare = [](const richtext::RichText& rt) { return rt.plain_text(); };
    struct Case {
        const char* name;
        std::vector<std::vector<Object>> pages;
        std::string expected;
        // Null stands for the bracketing converter. A set pointer refers to a local declared
        // before the cases, so it stays valid throughout.
        const ui::TextConverter* convert = nullptr;
    };
    auto note_area = [] {
        Object o = frame("note text");
        o.get_if<ParagraphText>()->frame.note_area = true;
        return o;
    };
    std::vector<Case> cases;
    cases.push_back({"a chain over pages 1-3, then a frame of page 2",
                     {{frame("Once ", 7)}, {frame("upon ", 7), frame("aside")}, {frame("a time", 7)}},
                     "[Once upon a time]\n[aside]\n"});
    cases.push_back({"point text and frames in drawing order, shapes skipped",
                     {{point_text("title"), square(), frame("body")}},
                     "[title]\n[body]\n"});
    cases.push_back({"two chains interleaved", {{frame("a", 1), frame("x", 2)}, {frame("b", 1), frame("y", 2)}},
                     "[ab]\n[xy]\n"});
    // A kept text is not trimmed: only the test for blankness trims.
    cases.push_back({"blank texts add nothing", {{frame(" \n "), frame(" word"), frame("")}}, " word\n", &bare});
    cases.push_back({"note areas are not text", {{frame("body"), note_area()}}, "[body]\n"});
    cases.push_back({"an empty document", {{}}, "\n"});
    cases.push_back({"nothing but shapes", {{square()}, {square()}}, "\n"});
    for (Case& c : cases) {
        // Moves the pages out of the case, which is why the loop variable is not const and each
        // case can run only once.
        std::vector<ui::Page> pages = pages_of(std::move(c.pages));
        const ui::TextConverter& convert = c.convert ? *c.convert : brackets;
        EXPECT_EQ(ui::export_body_text(pages, convert), c.expected) << c.name;
    }
}

// Footnote references in the text and the notes map, through the edits of a session.
class NoteUpkeep : public ::testing::Test {
protected:
    std::vector<ui::Page> pages = pages_of({{frame("first")}, {frame("second")}});
    ui::Shell shell;
    page::PageLayout layout;
    // Note 1 is referred to from page 0 and note 2 from page 1, once each, so removing one run is
    // enough to orphan a note. After composing, `note_layout_key` pairs each note's id with the
    // index of its page: {1, 0}, {2, 1}.
    NoteUpkeep() {
        add_ref(pages, 0, 0, 1);
        add_ref(pages, 1, 0, 2);
        shell.notes[1] = notes::Note{richtext::RichText::plain("note one", 0, 9, kInk), 1};
        shell.notes[2] = notes::Note{richtext::RichText::plain("note two", 0, 9, kInk), 1};
        shell.next_note_id = 3;
        ui::recompose_notes(pages, shell, layout);
    }
};

TEST_F(NoteUpkeep, DeletedReferenceRemovesTheNoteAndUndoBringsItBack) {
    ui::Page& page = pages[1];
    // `add_ref` changed the document without a checkpoint. The history starts anew from the text
    // with the reference, so that undo leads back to it and not to a state before it.
    page.history = history::History(page.doc);
    text_of(pages, 1, 0).paragraphs[0].runs.pop_back();  // the only reference of note 2
    ASSERT_TRUE(page.history.checkpoint(page.doc, false));
    ui::recompose_notes(pages, shell, layout);
    EXPECT_FALSE(shell.notes.contains(2));
    EXPECT_TRUE(shell.notes.contains(1));
    EXPECT_EQ(shell.note_layout_key, (std::vector<std::pair<std::uint32_t, std::size_t>>{{1, 0}}));

    // Undo is handed the page's document only and cannot touch the shell's notes. The note's text
    // returns when `recompose_notes` finds the reference again, and `purged_notes` ends up empty.
    ASSERT_TRUE(page.history.undo(page.doc));
    ui::recompose_notes(pages, shell, layout);
    ASSERT_TRUE(shell.notes.contains(2));
    EXPECT_EQ(shell.notes.at(2).content.plain_text(), "note two");
    EXPECT_TRUE(shell.purged_notes.empty());
    EXPECT_EQ(shell.note_layout_key, (std::vector<std::pair<std::uint32_t, std::size_t>>{{1, 0}, {2, 1}}));
}

TEST_F(NoteUpkeep, ParkedPageKeepsItsNotesWhileAMasterIsEdited) {
    // Entering master editing sets the page aside; its notes must outlive that.
    shell.parked_page.emplace(std::move(pages[1]));
    // While the master is edited the page's slot holds a blank document, so note 2's only
    // reference is in `parked_page`.
    pages[1] = ui::Page(Document{});
    shell.master_edit = std::pair<std::size_t, std::uint8_t>{1, 0};
    // The same watch goes through both later calls, so the last one must notice that the page is
    // back, whatever the watch kept from the call before.
    ui::NoteRefsWatch watch;
    ui::recompose_notes(pages, shell, layout);
    ui::recompose_notes(pages, shell, layout, watch);
    EXPECT_TRUE(shell.notes.contains(2));
    pages[1] = std::move(*shell.parked_page);
    shell.master_edit.reset();
    ui::recompose_notes(pages, shell, layout, watch);
    EXPECT_EQ(shell.notes.size(), 2u);
    EXPECT_EQ(shell.note_layout_key, (std::vector<std::pair<std::uint32_t, std::size_t>>{{1, 0}, {2, 1}}));
}

TEST_F(NoteUpkeep, PurgedNotesAreNotSaved) {
    // This fixture has no configuration folder of its own, and a save also writes the recent list.
    ConfigHome home;
    test_files::TempDir dir;
    text::FontLibrary fonts;
    // Drops the only reference to note 2, so the shell still holds the note for undo while the
    // saved file must contain note 1 alone.
    text_of(pages, 1, 0).paragraphs[0].runs.pop_back();
    ui::recompose_notes(pages, shell, layout);
    const auto path = dir.path() / "notes.pgr";
    ui::save_to(path, pages, 0, layout, fonts, shell);
    ui::Shell opened;
    std::size_t current = 0;
    ASSERT_TRUE(ui::load_document(path, pages, current, layout, fonts, opened));
    EXPECT_EQ(opened.notes.size(), 1u);
    EXPECT_TRUE(opened.purged_notes.empty());
}

Document editing(const std::string& text) {
    Document doc;
    doc.push_object(frame(text));
    doc.edit_para = 0;
    // `edit_para` is set first, as `block_ref` has nothing but the document to find the edited
    // text by. Caret and anchor are equal, so nothing is selected and typing goes in at the end.
    doc.caret = doc.anchor = richtext::text_len(*para_edit::block_ref(doc));
    return doc;
}

TEST(SplitAutocorrect, CorrectionIsAnUndoStepOfItsOwn) {
    struct Case {
        const char* typed;
        // A bit mask of the autocorrect switches. The flips tested further down show 1 for quotes,
        // 2 for dashes and 8 for capitals, so 15 has them on and 14 is the same without quotes.
        std::uint8_t bits;
        const char* shown;
        int steps;  // undo steps the typing made (the frame's checkpoint after it included)
    };
    const Case cases[] = {
        {"\"", 15, "\u201C", 2},
        {"\"", 14, "\"", 1},
        {"\"", 0, "\"", 1},
        {"a", 15, "A", 2},  // a capital at the paragraph start
        {"a", 0, "a", 1},
    };
    for (const Case& c : cases) {
        Document doc = editing("");
        history::History h(doc);
        // When a correction applies, the typed text gets a checkpoint before it is replaced. The
        // frame's own checkpoint then records the correction, which makes two steps; without a
        // correction it records the typing, which makes one.
        ui::insert_with_split_autocorrect(doc, h, c.typed, autocorrect::Options::from_bits(c.bits));
        (void)h.checkpoint(doc, false);  // the frame's own
        EXPECT_EQ(para_edit::block_ref(doc)->plain_text(), c.shown) << c.typed << " " << int(c.bits);
        int steps = 0;
        while (h.undo(doc)) ++steps;
        EXPECT_EQ(steps, c.steps) << c.typed << " " << int(c.bits);
        EXPECT_EQ(para_edit::block_ref(doc)->plain_text(), "");
    }
    // One undo after the correction shows exactly what was typed.
    Document doc = editing("");
    history::History h(doc);
    // The default options must correct quotes for this to hold: with no correction, the one undo
    // would leave the frame empty.
    ui::insert_with_split_autocorrect(doc, h, "\"", {});
    (void)h.checkpoint(doc, false);
    ASSERT_TRUE(h.undo(doc));
    EXPECT_EQ(para_edit::block_ref(doc)->plain_text(), "\"");
}

// Loading trims each line, drops blank ones and keeps the first ten, and text that is not UTF-8
// yields no entry. The last part loads twelve lines and saves the result, so the file itself
// shrinks to ten.
TEST(PerUserFiles, RecentListLoadsCleanAndCapped) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::filesystem::path> loaded;
    };
    std::string twelve;
    std::vector<std::filesystem::path> first_ten;
    for (int i = 0; i < 12; ++i) {
        twelve += "/p/" + std::to_string(i) + ".pgr\n";
        if (i < 10) first_ten.emplace_back("/p/" + std::to_string(i) + ".pgr");
    }
    const std::vector<Case> cases = {
        {"twelve lines", twelve, first_ten},
        {"spaces, blank lines, CR", "  /a.pgr  \r\n\n\t\r\n/b c.pgr\r\n", {"/a.pgr", "/b c.pgr"}},
        {"no line feed at the end", "/a.pgr", {"/a.pgr"}},
        {"not UTF-8", "/a\xff.pgr\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so no list is left over from the case before.
        ConfigHome home;
        home.write("recent.txt", c.file);
        EXPECT_EQ(ui::recent::load(), c.loaded) << c.name;
    }
    ConfigHome home;
    home.write("recent.txt", twelve);
    ui::recent::save(ui::recent::load());
    const std::string saved = read_all(home.folder() / "recent.txt");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 10);
}

TEST(PerUserFiles, AnEmptiedRecentListStaysEmptyAndSwitchesAreWrittenAtOnce) {
    ConfigHome home;
    home.write("recent.txt", "/a.pgr\n/b.pgr\n");
    // `make_default` reads the per-user files, so calling it again later acts as a new start of
    // the program.
    ui::Shell shell = ui::Shell::make_default();
    ASSERT_EQ(shell.recent.size(), 2u);
    // An emptied list is written as an empty file, not left behind with the old entries.
    ui::recent::save({});
    ASSERT_TRUE(std::filesystem::exists(home.folder() / "recent.txt"));
    EXPECT_EQ(std::filesystem::file_size(home.folder() / "recent.txt"), 0u);
    EXPECT_TRUE(ui::Shell::make_default().recent.empty());

    // Clears bit 1 of 15, leaving 14; the capitals flip then takes 8 away, leaving 6. The file is
    // read after each flip with no save in between.
    ui::flip_autocorrect(shell, ui::kAutocorrectQuotes);
    EXPECT_EQ(shell.autocorrect, 14);
    EXPECT_EQ(read_all(home.folder() / "autocorrect.txt"), "14");
    ui::flip_autocorrect(shell, ui::kAutocorrectCapitals);
    EXPECT_EQ(read_all(home.folder() / "autocorrect.txt"), "6");
    EXPECT_EQ(ui::Shell::make_default().autocorrect, 6);
}

TEST(PerUserFiles, NothingWrittenWithoutAConfigurationFolder) {
    ConfigHome home;
    const char* old_home = std::getenv("HOME");
    // Copied before the environment changes, since the pointer from `getenv` may not survive that.
    const std::string saved = old_home ? old_home : "";
    // With both variables gone there is nothing to derive a configuration folder from.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    ui::Shell shell;
    ui::flip_autocorrect(shell, ui::kAutocorrectDashes);
    ui::recent::save({"/a.pgr"});
    if (old_home) setenv("HOME", saved.c_str(), 1);
    // The switch still flips in memory, from 15 to 13, although it cannot be stored.
    EXPECT_EQ(shell.autocorrect, 13);
    EXPECT_FALSE(std::filesystem::exists(home.folder()));
}

}  // namespace
