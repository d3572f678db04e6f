// The pass's own shortcuts and the exchange with the system clipboard: which press acts once,
// what a copy puts on the system clipboard, and where a paste takes its content from.
#include "ui/shell/shortcuts.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include "model/document.h"
#include "render/image_io.h"
#include "ui/pass_rig.h"

namespace {

using document::Document;
using document::Object;
using document::VectorPath;
using ui::KeyPress;
using ui_test::PassRig;

// The side of 50 matters to callers: the image size expected after a copy and the overlaps in the
// Unite test are worked out from it.
Object square(double x, double y = 10) {
    return Object(VectorPath::rect({x, y}, {x + 50, y + 50}, std::nullopt, std::nullopt, 1));
}

Object point_text(std::string text, double x = 0) {
    document::TextObject t;
    t.content = richtext::RichText::plain(std::move(text), 0, 12, richtext::default_text_color());
    t.xform = geom::Affine::translate(x, 100);
    return Object(std::move(t));
}

// Starts from a rectangle so that the path's other fields are filled in, then swaps its anchors
// for the given points and opens it. The two empty optionals leave each anchor with its point
// alone.
Object open_path(std::vector<geom::Point> pts) {
    VectorPath p = VectorPath::rect({0, 0}, {1, 1}, std::nullopt, std::nullopt, 1);
    p.anchors.clear();
    for (geom::Point q : pts) p.anchors.push_back(document::Anchor{q, std::nullopt, std::nullopt});
    p.closed = false;
    return Object(std::move(p));
}

// An index changes when objects are reordered, but the sequence number goes with the object, so
// comparing it shows where an object ended up.
std::uint32_t seq_at(const Document& d, std::size_t i) { return d.objects[i].seq(); }

// A press with Cmd held. The order of the optional arguments is shift, then alt, so cmd('j',
// false, true) is Alt+Cmd+J.
constexpr KeyPress cmd(std::int32_t key, bool shift = false, bool alt = false) { return {key, true, shift, alt}; }

// ---- Arrangement ---------------------------------------------------------------------------------

TEST(ArrangeKeys, EachPressActsOnceWithTheMostSpecificShortcut) {
    struct Case {
        const char* what;
        KeyPress key;
        std::size_t selected;
        std::size_t lands;  // where the selected object is afterwards
    };
    // Four squares; the selected one moves.
    const Case cases[] = {
        {"Shift+Cmd+] brings to front only", cmd(']', true), 1, 3},
        {"Shift+Cmd+[ sends to back only", cmd('[', true), 2, 0},
        {"Cmd+] one step forward", cmd(']'), 1, 2},
        {"Cmd+[ one step backward", cmd('['), 2, 1},
        {"Alt+Cmd+] is a step forward", cmd(']', false, true), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        for (int i = 0; i < 4; ++i) d.push_object(square(60.0 * i));
        // Taken before the keys run, since the index in c.selected may hold another object
        // afterwards.
        const std::uint32_t moved = seq_at(d, c.selected);
        d.select_only(c.selected);
        ui::FrameKeys keys;
        keys.assign({c.key});
        ui::arrange_keys(keys, d);
        EXPECT_EQ(seq_at(d, c.lands), moved);
        // A press that has acted must be gone from the frame's keys; otherwise a less specific
        // shortcut or later code in the same frame could act on it again.
        EXPECT_FALSE(keys.pressed(c.key.key)) << "the press is taken";
    }
}

TEST(ArrangeKeys, AltCmdJAveragesWithoutJoining) {
    for (const bool alt : {true, false}) {
        SCOPED_TRACE(alt ? "Alt+Cmd+J" : "Cmd+J");
        Document d;
        d.push_object(open_path({{0, 0}, {10, 0}}));
        d.push_object(open_path({{20, 0}, {30, 10}}));
        d.selection = {0, 1};
        // The selected anchors are those of the primary object, here the second path, which is why
        // the averaged points are looked for in objects[1].
        d.primary = 1;
        d.selected_anchors = {0, 1};
        ui::FrameKeys keys;
        keys.assign({cmd('j', false, alt)});
        ui::arrange_keys(keys, d);
        if (alt) {
            ASSERT_EQ(d.objects.size(), 2u) << "not joined";
            const auto& p = *d.objects[1].get_if<VectorPath>();
            // Both anchors move to the mean of (20, 0) and (30, 10): (20 + 30) / 2 = 25 and (0 +
            // 10) / 2 = 5.
            EXPECT_EQ(p.anchors[0].point, (geom::Point{25, 5}));
            EXPECT_EQ(p.anchors[1].point, (geom::Point{25, 5}));
        } else {
            EXPECT_EQ(d.objects.size(), 1u) << "joined";
        }
    }
}

// The same press is sent three times and only the document's state differs, so the last pass
// proves that the first two were held back by that state and not by the key.
TEST(ArrangeKeys, RunOnlyWithASelectionAndNoTextEdited) {
    PassRig rig;
    rig.doc().push_object(square(0));
    rig.doc().push_object(square(60));
    const std::uint32_t bottom = seq_at(rig.doc(), 0);
    rig.pass({cmd(']', true)});
    EXPECT_EQ(seq_at(rig.doc(), 0), bottom) << "nothing selected";
    rig.doc().select_only(0);
    // An index in edit_text is enough to hold the shortcuts back, although object 0 stays selected
    // and object 1 is a square.
    rig.doc().edit_text = 1;
    rig.pass({cmd(']', true)});
    EXPECT_EQ(seq_at(rig.doc(), 0), bottom) << "text being edited";
    rig.doc().edit_text.reset();
    rig.pass({cmd(']', true)});
    EXPECT_EQ(seq_at(rig.doc(), 1), bottom);
}

// ---- Edit keys and the keyboard's focus ----------------------------------------------------------

TEST(EditKeys, AFocusedFieldKeepsObjectShortcutsButNotFind) {
    PassRig rig;
    rig.doc().push_object(square(0));
    rig.doc().push_object(square(60));
    rig.doc().selection = {0, 1};
    rig.doc().primary = 1;
    // A panel's text field has the keyboard (the toolkit's flag, as a focused field leaves it).
    rig.at_step(2, [](ui::Pass&) { ImGui::GetIO().WantTextInput = true; });
    // All four presses arrive in one pass, so the field's claim on the keyboard has to be judged
    // per shortcut: duplicate, group and copy are held back while find goes through.
    rig.pass({cmd('d'), cmd('g'), cmd('c'), cmd('f')});
    EXPECT_EQ(rig.doc().objects.size(), 2u) << "neither duplicated nor grouped";
    EXPECT_TRUE(rig.app.clipboard.empty()) << "nothing copied";
    EXPECT_FALSE(rig.clipboard.held_text || rig.clipboard.held_image);
    EXPECT_TRUE(rig.app.shell.find.open) << "Cmd+F is not a key the field wants";

    // Cmd+F again with Shift turns replace mode on; a plain one never turns it off.
    rig.app.shell.find.open = false;
    rig.pass({cmd('f')});
    EXPECT_TRUE(rig.app.shell.find.open);
    EXPECT_FALSE(rig.app.shell.find.replace_mode);
    // The third argument is alt, so this press is Alt+Cmd+F, and it switches replace_mode on. The
    // plain Cmd+F after it must leave that mode as it is.
    rig.pass({cmd('f', false, true)});
    EXPECT_TRUE(rig.app.shell.find.replace_mode);
    rig.pass({cmd('f')});
    EXPECT_TRUE(rig.app.shell.find.replace_mode);
}

TEST(EditKeys, ActOnTheSelectionWithoutFocus) {
    struct Case {
        const char* what;
        KeyPress key;
        std::size_t objects;
    };
    // Two selected squares make the outcomes tell apart by count: duplicating gives 4, grouping or
    // clipping 1, cutting 0, and copying leaves 2. The Cut key works without Cmd.
    const Case cases[] = {
        {"Cmd+D duplicates", cmd('d'), 4},
        {"Cmd+G groups", cmd('g'), 1},
        {"Cmd+7 clips", cmd('7'), 1},
        {"Cmd+X cuts", cmd('x'), 0},
        {"the Cut key cuts", {ui::kKeyCut, false, false, false}, 0},
        {"Cmd+C copies only", cmd('c'), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassRig rig;
        rig.doc().push_object(square(0));
        rig.doc().push_object(square(60));
        rig.doc().selection = {0, 1};
        rig.doc().primary = 1;
        rig.pass({c.key});
        EXPECT_EQ(rig.doc().objects.size(), c.objects);
    }
}

// ---- Copy to the system clipboard -----------------------------------------------------------------

TEST(CopyExport, TextOfTheObjectsElseAnImageElseTheReplacementCharacter) {
    struct Case {
        const char* what;
        std::vector<Object> objects;
        bool images;  // whether the clipboard takes an image
        std::optional<std::string> text;
        bool image;
    };
    // Each text gives its content and a newline. Text of blanks alone counts as no text, so that
    // selection goes out as an image. If the clipboard takes no image either, the single character
    // U+FFFC, EF BF BC in UTF-8, is put there instead.
    const Case cases[] = {
        {"two point texts", {point_text("a"), point_text("b", 40)}, true, "a\nb\n", false},
        {"a square and a text", {square(0), point_text("a")}, true, "a\n", false},
        {"a square alone", {square(0)}, true, std::nullopt, true},
        {"blank text and a square", {point_text("   "), square(0)}, true, std::nullopt, true},
        {"no image to be had", {square(0)}, false, "\xEF\xBF\xBC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassRig rig;
        rig.clipboard.images = c.images;
        for (const Object& o : c.objects) rig.doc().push_object(o);
        for (std::size_t i = 0; i < c.objects.size(); ++i) rig.doc().selection.push_back(i);
        rig.doc().primary = 0;
        rig.pass({cmd('c')});
        EXPECT_EQ(rig.clipboard.held_text, c.text);
        EXPECT_EQ(rig.clipboard.held_image.has_value(), c.image);
        // The fingerprint kept in the interface's memory must match one computed from the
        // clipboard now; this match is how a later paste knows the content as our own. The 0 is
        // what get returns when none was stored.
        EXPECT_EQ(rig.ui.memory().get(ui::mem::kClipFingerprint, std::uint64_t{0}), ui::os_clip_fingerprint())
            << "the fingerprint of what was put there";
        if (c.image) {
            EXPECT_EQ(rig.clipboard.held_image->width, 100u) << "a 50-point square at scale 2";
            // The picture's own PNG goes along, holding the pixels the fingerprint was taken of.
            const std::optional<vg::Image> png = image_io::decode(rig.clipboard.held_image->png);
            // Both levels are checked before use: the PNG must decode, and the decoded image must
            // carry RGBA pixels.
            ASSERT_TRUE(png && png->rgba);
            EXPECT_EQ(*png->rgba, rig.clipboard.held_image->rgba);
        }
    }
}

TEST(CopyExport, NothingSelectedLeavesBothClipboards) {
    // Cmd+C and Cmd+X as well as the dedicated Copy and Cut keys, which come without a modifier.
    for (const KeyPress key : {cmd('c'), cmd('x'), KeyPress{ui::kKeyCopy, false, false, false},
                               KeyPress{ui::kKeyCut, false, false, false}}) {
        SCOPED_TRACE(key.key);
        PassRig rig;
        rig.doc().push_object(square(0));
        rig.app.clipboard = {square(60)};  // an earlier copy
        rig.clipboard.other_program_copies("word");
        rig.pass({key});
        EXPECT_EQ(rig.clipboard.held_text, "word");
        ASSERT_EQ(rig.app.clipboard.size(), 1u);
        // The left edge at 60 identifies the earlier copy; the square in the document starts at 0.
        EXPECT_EQ(rig.app.clipboard[0].bbox().x0, 60);
        EXPECT_EQ(rig.doc().objects.size(), 1u);
        // No entry at all, as opposed to a stored zero: a copy that did nothing must not mark the
        // other program's text as ours.
        EXPECT_EQ(rig.ui.memory().find(ui::mem::kClipFingerprint), nullptr);
    }
}

TEST(CopyExport, AFingerprintOnlyForWhatTheClipboardTook) {
    struct Case {
        const char* what;
        Object object;
        // What the clipboard of the rig agrees to: being reached at all, taking text, taking an
        // image.
        bool reachable, texts, images;
    };
    // A fingerprint stored after a refusal would describe content that never got there. In the
    // last case two attempts fail in turn, first the image and then the replacement character.
    const Case cases[] = {
        {"text refused", point_text("a"), true, false, true},
        {"clipboard unreachable", point_text("a"), false, true, true},
        {"neither image nor replacement character taken", square(0), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassRig rig;
        rig.clipboard.reachable = c.reachable;
        rig.clipboard.texts = c.texts;
        rig.clipboard.images = c.images;
        rig.doc().push_object(c.object);
        rig.doc().select_only(0);
        rig.pass({cmd('c')});
        EXPECT_EQ(rig.app.clipboard.size(), 1u) << "the object clipboard has the copy all the same";
        EXPECT_EQ(rig.ui.memory().find(ui::mem::kClipFingerprint), nullptr);
    }
}

TEST(CopyPaste, OwnCopyPastesObjectsAndAnotherProgramsTextWins) {
    PassRig rig;
    rig.doc().push_object(square(0));
    rig.doc().select_only(0);
    rig.pass({cmd('c')});
    ASSERT_TRUE(rig.clipboard.held_image);
    rig.pass({cmd('v')});
    ASSERT_EQ(rig.doc().objects.size(), 2u);
    const geom::Rect a = rig.doc().objects[0].bbox(), b = rig.doc().objects[1].bbox();
    // A pasted object is shifted by 14 points on both axes, so it doesn't cover the original.
    EXPECT_DOUBLE_EQ(b.x0 - a.x0, 14);
    EXPECT_DOUBLE_EQ(b.y0 - a.y0, 14);
    EXPECT_TRUE(rig.doc().objects[1].get_if<VectorPath>()) << "the object itself, not a picture";

    // The clipboard's content no longer matches the stored fingerprint, so the paste takes the
    // text from there, although the object clipboard still holds the square.
    rig.clipboard.other_program_copies("word");
    rig.pass({{ui::kKeyPaste, false, false, false}});
    ASSERT_EQ(rig.doc().objects.size(), 3u);
    const auto* t = rig.doc().objects[2].get_if<document::TextObject>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text(), "word");
}

TEST(CopyPaste, PasteKeyAndPasteEventPasteOnce) {
    PassRig rig;
    rig.clipboard.other_program_copies("word");
    // One user action can arrive in both forms within a frame. Had each been acted on, there would
    // be two text objects.
    rig.pass({cmd('v'), {ui::kKeyPaste, false, false, false}});
    EXPECT_EQ(rig.doc().objects.size(), 1u);
}

TEST(CopyPaste, APasteReadsTheClipboardsImageAtMostOnce) {
    struct Case {
        const char* what;
        bool other_image;  // another program's image on the clipboard, else our own text copy
        int image_reads;
        std::size_t objects;
    };
    const Case cases[] = {
        {"another program's image: read for the comparison and pasted", true, 1, 3},
        {"our own text: the objects, no image asked for", false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassRig rig;
        rig.doc().push_object(point_text("a"));
        rig.doc().push_object(square(40));
        rig.doc().select_only(0);
        rig.pass({cmd('c')});
        ASSERT_EQ(rig.clipboard.held_text, "a\n");
        if (c.other_image) {
            // The text goes and an image takes its place, as if another program had copied after
            // us. The pixel buffer is 4 × 4 × 4 bytes of RGBA = 64, and the PNG is left empty.
            rig.clipboard.held_text.reset();
            rig.clipboard.held_image = ui::ClipImage{4, 4, std::vector<std::uint8_t>(64, 255), {}};
        }
        // Reset after the copy, so that the count covers the paste alone.
        rig.clipboard.image_reads = 0;
        rig.pass({cmd('v')});
        // One read has to serve both the comparison with the fingerprint and the paste itself. For
        // our own text the text settles the matter, so the image isn't asked for.
        EXPECT_EQ(rig.clipboard.image_reads, c.image_reads);
        ASSERT_EQ(rig.doc().objects.size(), c.objects);
        if (c.other_image) {
            EXPECT_TRUE(rig.doc().objects.back().get_if<document::ImageObject>());
        } else {
            EXPECT_TRUE(rig.doc().objects.back().get_if<document::TextObject>()) << "a copy of the point text";
        }
    }
}

}  // namespace

// ---- Keys that the menus' labels show ------------------------------------------------------------

namespace {

// A page editing a frame of one paragraph, "Some words" at 12 points, centred, with "Some"
// selected.
Document edited_frame() {
    Document d;
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{300};
    f.content = richtext::RichText::plain("Some words", 0, 12, richtext::default_text_color());
    // Centred, so that a change to left or to right shows up in the alignment.
    f.content.paragraphs[0].style.align = richtext::Align::Center;
    d.push_object(f);
    d.edit_para = 0;
    // Anchor 0 and caret 4 enclose the four letters of "Some"; the space after it is outside the
    // selection.
    d.anchor = 0;
    d.caret = 4;
    return d;
}

// Object 0 must be a paragraph frame with at least one paragraph, since neither is checked. The
// reference points into d and lasts only as long as that paragraph does.
const richtext::Paragraph& para(const Document& d) {
    return d.objects[0].get_if<document::ParagraphText>()->content.paragraphs[0];
}

}  // namespace

TEST(MenuKeys, FormatKeysActAsTheirItemsWhileAFrameIsEdited) {
    struct Case {
        const char* what;
        std::vector<KeyPress> keys;
        bool bold, italic, underline;
        double size;
        richtext::Align align;
    };
    using richtext::Align;
    // While a frame is edited, Shift+Cmd+[ and ] align the paragraph, the same presses that
    // reorder objects otherwise. Two Cmd+B in one frame both count, on and off again. The frame
    // starts centred, so Cmd+| is tried after Cmd+}, where its effect can be seen.
    const Case cases[] = {
        {"Cmd+B", {cmd('b')}, true, false, false, 12, Align::Center},
        {"Cmd+B twice in one frame", {cmd('b'), cmd('b')}, false, false, false, 12, Align::Center},
        {"Cmd+I", {cmd('i')}, false, true, false, 12, Align::Center},
        {"Cmd+U", {cmd('u')}, false, false, true, 12, Align::Center},
        {"Shift+Cmd+U is not Underline", {cmd('u', true)}, false, false, false, 12, Align::Center},
        {"Shift+Cmd+.", {cmd('.', true)}, false, false, false, 13, Align::Center},
        {"Shift+Cmd+,", {cmd(',', true)}, false, false, false, 11, Align::Center},
        {"Cmd+. without Shift", {cmd('.')}, false, false, false, 12, Align::Center},
        {"Cmd+{", {cmd('[', true)}, false, false, false, 12, Align::Left},
        {"Cmd+}", {cmd(']', true)}, false, false, false, 12, Align::Right},
        {"Cmd+} then Cmd+|", {cmd(']', true), cmd('\\', true)}, false, false, false, 12, Align::Center},
        {"Alt held too", {cmd('b', false, true)}, false, false, false, 12, Align::Center},
    };
    for (const Case& c : cases) {
        PassRig rig;
        rig.doc() = edited_frame();
        rig.pass(c.keys);
        const richtext::Paragraph& p = para(rig.doc());
        ASSERT_FALSE(p.runs.empty()) << c.what;
        const richtext::TextRun& first = p.runs[0];
        // Changing the look of the selection splits the paragraph into "Some" and the rest. With
        // no such change, or with alignment alone, there may be just one run holding all the
        // words, so its text isn't compared.
        if (c.bold || c.italic || c.underline || c.size != 12)
            EXPECT_EQ(first.text, "Some") << c.what << ": the key acts on the selection only";
        EXPECT_EQ(first.bold, c.bold) << c.what;
        EXPECT_EQ(first.italic, c.italic) << c.what;
        EXPECT_EQ(first.underline, c.underline) << c.what;
        EXPECT_EQ(first.size, c.size) << c.what;
        EXPECT_EQ(p.style.align, c.align) << c.what;
        // If the paragraph was never split this is the first run again, and the check still holds
        // because its look didn't change.
        const richtext::TextRun& last = p.runs.back();
        EXPECT_TRUE(last.size == 12 && !last.bold && !last.italic && !last.underline)
            << c.what << ": the unselected words keep their look";
    }
}

TEST(MenuKeys, FormatKeysWaitForAFrameAndForTheKeyboard) {
    {
        PassRig rig;
        rig.doc() = edited_frame();
        rig.doc().edit_para.reset();
        // A full copy, so the comparison covers the paragraph's runs and style together and not
        // merely the attributes these keys would set.
        const Document before = rig.doc();
        rig.pass({cmd('b'), cmd('.', true), cmd(']', true)});
        EXPECT_EQ(para(rig.doc()), para(before)) << "no frame is edited";
    }
    {
        PassRig rig;
        rig.doc() = edited_frame();
        const Document before = rig.doc();
        // Here the frame is still being edited; the focused field alone has to keep Cmd+B from the
        // text.
        rig.at_step(2, [](ui::Pass&) { ImGui::GetIO().WantTextInput = true; });
        rig.pass({cmd('b')});
        EXPECT_EQ(para(rig.doc()), para(before)) << "a panel's field has the keyboard";
    }
}

TEST(MenuKeys, SelectAllAndUniteOutsideText) {
    PassRig rig;
    rig.doc().push_object(square(0));
    // Spans 30 to 80 and so overlaps the first square, 0 to 50, while the third at 200 touches
    // neither. Uniting the first two leaves 3 - 2 + 1 = 2 objects.
    rig.doc().push_object(square(30));
    rig.doc().push_object(square(200));
    rig.pass({cmd('u', true)});
    EXPECT_EQ(rig.doc().objects.size(), 3u) << "Unite waits for a selection";

    rig.pass({cmd('a')});
    EXPECT_EQ(rig.doc().selection.size(), 3u);
    rig.doc().selection = {0, 1};
    rig.doc().primary = 1;
    rig.pass({cmd('u', true)});
    ASSERT_EQ(rig.doc().objects.size(), 2u) << "the two overlapping squares become one shape";

    rig.doc().push_object(point_text("Words"));
    // Cleared first, so that the empty selection at the end shows that Cmd+A selected no objects
    // while the text just added was being edited.
    rig.doc().select_none();
    rig.doc().edit_text = rig.doc().objects.size() - 1;
    rig.pass({cmd('a')});
    EXPECT_TRUE(rig.doc().selection.empty()) << "Cmd+A in text selects the text, not the objects";
}
