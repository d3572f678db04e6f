// The find bar in the running pass: the keys that open it, its field's keyboard focus, Enter
// stepping through the matches, Escape closing it with the query kept, and the count label.
#include "ui/text/find_bar.h"

#include <gtest/gtest.h>

#include "ui/drawn_at.h"
#include "ui/pass_rig.h"
#include "ui/shell/input.h"

namespace {

using ui::KeyPress;

document::Object frame(std::string text) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain(std::move(text), 0, 12, richtext::default_text_color());
    return document::Object(std::move(f));
}

// Two pages, each with one frame holding the word.
struct FindRig : ui_test::PassRig {
    FindRig() : PassRig(2) {
        app.pages[0].doc.push_object(frame("a cat sat"));
        app.pages[1].doc.push_object(frame("one cat"));
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = ui::kKeyEnter;
        io.KeyMap[ImGuiKey_Escape] = ui::kKeyEscape;
        // The windows that take the focus when they first appear have appeared.
        pass();
        pass();
    }
    // A key the toolkit's fields and the pass both see, for one pass.
    void press(std::int32_t key) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        pass({KeyPress{key}});
        io.KeysDown[key] = false;
    }
    void type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        pass();
    }
    ImGuiID field_id() {
        ImGuiWindow* w = ui.shown("##find_bar");
        return w ? w->GetID("##find_query") : 0;
    }
    bool field_has_keyboard() { return field_id() != 0 && ImGui::GetActiveID() == field_id(); }
    std::u32string bar_text() {
        const ImGuiWindow* w = ui.shown("##find_bar");
        return w ? ui_test::drawn_text(w) : std::u32string();
    }
    std::tuple<std::size_t, std::size_t, std::size_t> selected() {
        const document::Document& d = app.pages[app.current].doc;
        return {app.current, d.anchor, d.caret};
    }
};

TEST(FindBar, CommandFOpensTheBarAndSetsTheReplaceRowOnlyWithShiftOrAlt) {
    struct Case {
        const char* what;
        KeyPress key;
        bool replace_before;
        bool replace_after;
    };
    const Case cases[] = {
        {"Ctrl+F", {'f', true}, false, false},
        {"Ctrl+F keeps the row shown", {'f', true}, true, true},
        {"Ctrl+Shift+F", {'f', true, true}, false, true},
        {"Ctrl+Alt+F", {'f', true, false, true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FindRig rig;
        rig.app.shell.find.replace_mode = c.replace_before;
        rig.pass({c.key});
        EXPECT_TRUE(rig.app.shell.find.open);
        EXPECT_EQ(rig.app.shell.find.replace_mode, c.replace_after);
        rig.pass();
        EXPECT_TRUE(rig.field_has_keyboard()) << "the search field takes the keyboard";
    }
}

TEST(FindBar, TypingCountsEnterStepsAndEscapeClosesKeepingTheQuery) {
    FindRig rig;
    rig.pass({KeyPress{'f', true}});
    rig.pass();
    rig.type("cat");
    EXPECT_EQ(rig.app.shell.find.query, "cat");
    rig.pass();
    EXPECT_NE(rig.bar_text().find(U"2matches"), std::u32string::npos) << "the label of the count";

    rig.press(ui::kKeyEnter);
    EXPECT_EQ(rig.selected(), (std::tuple<std::size_t, std::size_t, std::size_t>{0, 2, 5}));
    rig.press(ui::kKeyEscape);
    EXPECT_FALSE(rig.app.shell.find.open);
    EXPECT_EQ(rig.app.shell.find.query, "cat");
    rig.pass();
    EXPECT_EQ(rig.ui.shown("##find_bar"), nullptr);
}

// Enter, Enter, Enter walks the matches across pages, the keyboard staying in the field all along
// and no Enter reaching the selected word.
TEST(FindBar, RepeatedEnterStepsOnWithTheKeyboardKeptInTheField) {
    FindRig rig;
    rig.pass({KeyPress{'f', true}});
    rig.pass();
    rig.type("cat");
    using Place = std::tuple<std::size_t, std::size_t, std::size_t>;
    const Place walk[] = {{0, 2, 5}, {1, 4, 7}, {0, 2, 5}};
    for (const Place& want : walk) {
        rig.press(ui::kKeyEnter);
        EXPECT_EQ(rig.selected(), want);
        // The field asks for the keyboard again; a few passes at most until it has it.
        for (int i = 0; i < 4 && !rig.field_has_keyboard(); ++i) rig.pass();
        EXPECT_TRUE(rig.field_has_keyboard()) << "after stepping to page " << std::get<0>(want);
    }
    EXPECT_EQ(rig.app.pages[0].doc.objects[0].get_if<document::ParagraphText>()->content.plain_text(), "a cat sat");
    EXPECT_EQ(rig.app.pages[1].doc.objects[0].get_if<document::ParagraphText>()->content.plain_text(), "one cat");
}

// While the search field asks for the keyboard again, a click into the replace field takes it
// for good: what is typed next goes there.
TEST(FindBar, AClickElsewhereEndsTheFieldsAskingForTheKeyboard) {
    FindRig rig;
    rig.pass({KeyPress{'f', true, true}});
    rig.pass();
    rig.type("cat");
    const auto hint = ui_test::find_drawn(rig.ui.ctx(), "Replace with");
    ASSERT_FALSE(hint.empty());
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = hint.front().centre();
    io.MouseDown[0] = true;
    rig.pass();
    io.MouseDown[0] = false;
    for (int i = 0; i < 5; ++i) rig.pass();
    rig.type("dog");
    EXPECT_EQ(rig.app.shell.find.query, "cat");
    EXPECT_EQ(rig.app.shell.find.replacement, "dog");
}

TEST(FindBar, EscapeClosesTheBarWithoutTheKeyboardInIt) {
    FindRig rig;
    rig.app.shell.find.open = true;
    rig.app.shell.find.query = "cat";
    rig.pass();
    ASSERT_FALSE(rig.field_has_keyboard());
    rig.press(ui::kKeyEscape);
    EXPECT_FALSE(rig.app.shell.find.open);
    EXPECT_EQ(rig.app.shell.find.query, "cat");
}

TEST(FindBar, MatchLabel) {
    struct Case {
        std::string query;
        std::size_t count;
        std::string label;
    };
    const Case cases[] = {
        {"cat", 1, "1 match"}, {"cat", 0, "0 matches"}, {"cat", 7, "7 matches"}, {"", 3, ""},
    };
    for (const Case& c : cases) {
        ui::FindState f;
        f.query = c.query;
        EXPECT_EQ(ui::match_label(f, c.count), c.label) << c.query << " " << c.count;
    }
}

TEST(FindBar, AClosedBarCountsNothing) {
    FindRig rig;
    rig.app.shell.find.query = "cat";
    std::size_t seen = 99;
    rig.at_step(15, [&](ui::Pass& p) { seen = p.match_count; });
    rig.pass();
    EXPECT_EQ(seen, 0u);
    rig.app.shell.find.open = true;
    rig.pass();
    EXPECT_EQ(seen, 2u);
}

}  // namespace
