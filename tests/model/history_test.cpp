/*
 * Checks undo and redo built on whole-page snapshots, where a checkpoint taken once per frame
 * compares the page with a baseline and records a step when they differ. The first tests drive the
 * snapshot machine with a tiny page, so stack contents and limits can be read as plain numbers.
 * The next ones test the comparison that decides what counts as a change, including a walk over
 * the saved field lists of the record types. The last ones join both on real documents, with a
 * helper that imitates the layout work done between checkpoints. Those document tests share one
 * sample page and reach into it by fixed object positions.
 */
#include "model/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>

#include "model/brush.h"
#include "model/comments.h"
#include "model/document_style.h"
#include "base/color.h"
#include "model/document.h"
#include "base/document_fill.h"
#include "model/document_path.h"
#include "model/page.h"
#include "text/richtext.h"
#include "test_layout.h"
#include "text/text.h"

namespace {

// A NaN is unequal to itself under the built-in ==. A page holding one would look changed on every
// frame if the checkpoint compared that way, which is why NaN turns up in so many tests here.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// ---- The snapshot machine over a small page ----------------------------------------------------

struct ToyPage {
    double value = 0;
    int selection = 0;  // run-time, not compared
};

// Decides what counts as an edit for the toy machine. It goes through history::same rather than
// ==, so a NaN value equals itself, and it leaves selection out, so a change there records no
// step.
struct ToyEq {
    bool operator()(const ToyPage& a, const ToyPage& b) const {
        return history::same(a.value, b.value);
    }
};

using ToyHistory = history::Snapshots<ToyPage, ToyEq>;

// The constructor takes the page as the baseline, so a first checkpoint on an untouched page
// already has something equal to compare with and returns false.
TEST(HistoryMachine, UnchangedPageRecordsNothing) {
    ToyPage page{1.0};
    ToyHistory h(page);
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(h.checkpoint(page, false));
    page.selection = 3;  // not part of the edited state
    EXPECT_FALSE(h.checkpoint(page, false));
    EXPECT_TRUE(h.undo_stack().empty());
    EXPECT_TRUE(h.redo_stack().empty());
    EXPECT_EQ(h.changes(), 0u);
}

// While the second argument is true no step is recorded and the baseline stays at 0. The first
// checkpoint after release compares 10 with 0 and pushes the old baseline, so ten drag frames
// become one step that undoes to 0 and not to 9.
TEST(HistoryMachine, SuppressedWhileButtonDownThenOneStep) {
    ToyPage page{0.0};
    ToyHistory h(page);
    for (int frame = 1; frame <= 10; ++frame) {
        page.value = frame;  // a drag in progress
        EXPECT_FALSE(h.checkpoint(page, true));
    }
    EXPECT_TRUE(h.checkpoint(page, false));
    // The release moved the baseline to 10, so the next idle frame finds no difference.
    EXPECT_FALSE(h.checkpoint(page, false));
    ASSERT_EQ(h.undo_stack().size(), 1u);
    EXPECT_EQ(h.undo_stack().back().value, 0.0);
    EXPECT_EQ(h.baseline().value, 10.0);
}

// The states run 0, 1, 2, 3. Two undos lead back to 1, and one redo leads to 2 with the state 3
// still waiting on the redo stack. An edit made at that point starts a new branch, so the waiting
// state is discarded.
TEST(HistoryMachine, UndoRedoRoundTripAndNewEditClearsRedo) {
    ToyPage page{0.0};
    ToyHistory h(page);
    for (double v : {1.0, 2.0, 3.0}) {
        page.value = v;
        ASSERT_TRUE(h.checkpoint(page, false));
    }
    EXPECT_EQ(h.changes(), 3u);

    EXPECT_TRUE(h.undo(page));
    EXPECT_EQ(page.value, 2.0);
    EXPECT_TRUE(h.undo(page));
    EXPECT_EQ(page.value, 1.0);
    // Undo must move the baseline along with the page. If it stayed at 3, the next checkpoint
    // would take the undo itself for an edit and clear the redo stack.
    EXPECT_EQ(h.baseline().value, 1.0);
    EXPECT_FALSE(h.checkpoint(page, false)) << "a restored page equals its baseline";
    EXPECT_TRUE(h.redo(page));
    EXPECT_EQ(page.value, 2.0);
    EXPECT_EQ(h.redo_stack().size(), 1u);
    // The counter grows for undo and redo as well as for recorded steps: 3 checkpoints, 2 undos
    // and 1 redo make 6. The checkpoint that returned false adds nothing.
    EXPECT_EQ(h.changes(), 6u);

    page.value = 7.0;  // a new edit
    EXPECT_TRUE(h.checkpoint(page, false));
    EXPECT_TRUE(h.redo_stack().empty());
    EXPECT_FALSE(h.redo(page));
    EXPECT_EQ(page.value, 7.0);
}

// With nothing to restore, both calls return false and leave the whole page alone, selection
// included, and the change counter stays at 0.
TEST(HistoryMachine, EmptyStacksChangeNothing) {
    ToyPage page{5.0, 2};
    ToyHistory h(page);
    EXPECT_FALSE(h.undo(page));
    EXPECT_FALSE(h.redo(page));
    EXPECT_EQ(page.value, 5.0);
    EXPECT_EQ(page.selection, 2);
    EXPECT_EQ(h.changes(), 0u);
}

// Undo puts the live page on the redo stack, not the baseline. Here the baseline is 1 and the page
// is 99, so redo brings back 99; saving the baseline instead would lose the change that had not
// been recorded yet.
TEST(HistoryMachine, UndoDuringUnrecordedChangeKeepsItForRedo) {
    ToyPage page{0.0};
    ToyHistory h(page);
    page.value = 1.0;
    ASSERT_TRUE(h.checkpoint(page, false));
    page.value = 99.0;  // pointer still down: not recorded
    ASSERT_TRUE(h.undo(page));
    EXPECT_EQ(page.value, 0.0);
    ASSERT_TRUE(h.redo(page));
    EXPECT_EQ(page.value, 99.0);
    EXPECT_EQ(h.baseline().value, 99.0);
}

// Recording 1 to 201 pushes the previous states 0 to 200, which is 201 entries for 200 places, so
// the oldest one, 0, falls out. Undoing everything therefore takes 200 steps, from 201 down to 1.
TEST(HistoryMachine, OldestStepDroppedPastTheLimit) {
    ToyPage page{0.0};
    ToyHistory h(page);
    for (int i = 1; i <= 201; ++i) {
        page.value = i;
        ASSERT_TRUE(h.checkpoint(page, false));
    }
    ASSERT_EQ(h.undo_stack().size(), history::kMaxUndo);
    EXPECT_EQ(h.undo_stack().front().value, 1.0) << "the page's first state (0) is gone";
    int undone = 0;
    while (h.undo(page)) ++undone;
    EXPECT_EQ(undone, 200);
    EXPECT_EQ(page.value, 1.0);
    // Redo gives everything back without the cap biting.
    while (h.redo(page)) {
    }
    EXPECT_EQ(page.value, 201.0);
    EXPECT_EQ(h.undo_stack().size(), history::kMaxUndo);
}

// Going from 0 to NaN is one real change. After that both page and baseline hold NaN and must
// compare equal, or each of the 50 frames would add a step and push real ones out of the limited
// stack.
TEST(HistoryMachine, NaNPageRecordsAtMostOneStep) {
    ToyPage page{0.0};
    ToyHistory h(page);
    page.value = kNaN;
    int recorded = 0;
    // The bool result adds 1 for each frame that recorded a step.
    for (int frame = 0; frame < 50; ++frame) recorded += h.checkpoint(page, false);
    EXPECT_EQ(recorded, 1);
}

// ---- Record comparison -------------------------------------------------------------------------

TEST(HistorySame, NumbersNaNEqualsNaNAndSignedZeros) {
    EXPECT_TRUE(history::same(kNaN, kNaN));
    EXPECT_TRUE(history::same(kNaNf, kNaNf));
    // Zeros of either sign are equal, so an edit that only turns 0.0 into -0.0 records no step.
    EXPECT_TRUE(history::same(0.0, -0.0));
    EXPECT_FALSE(history::same(kNaN, 0.0));
    EXPECT_FALSE(history::same(0.0, kNaN));
    // The second number is the next double after 1.0, so this shows that the comparison has no
    // tolerance and even the smallest edit is seen.
    EXPECT_FALSE(history::same(1.0, 1.0000000000000002));
    // Equal infinities need their own check because a comparison by subtraction would fail on
    // them: infinity minus infinity is NaN.
    EXPECT_TRUE(history::same(std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity()));
}

// Builds a path whose optional parts are filled in: shadow, dash, graphic style, a middle gradient
// stop, gradient geometry and a subpath. The edits in the test below dereference or reset these
// without checking, so removing one here breaks them.
document::VectorPath sample_path() {
    document::VectorPath p = document::VectorPath::rect(
        {0, 0}, {10, 20}, document::FillStyle::solid(color::Hsva::from_srgb(200, 0, 0)),
        color::Hsva::from_srgb(0, 0, 0), 2.0);
    document::FillStyle::Linear lin;
    lin.a = color::Hsva::from_srgb(1, 2, 3);
    lin.b = color::Hsva::from_srgb(4, 5, 6);
    lin.mid.insert({0.5, color::Hsva::from_srgb(7, 8, 9)});
    lin.geom = document::LinearGeom{{0, 0}, {10, 0}};
    // Replaces the solid fill given to rect, since the fill edits need a linear gradient with a
    // stop at index 0.
    p.fill = document::FillStyle(lin);
    p.dash = std::vector<double>{3.0, 2.0};
    p.subpaths.push_back(p.anchors);
    p.shadow = document::Shadow{};
    p.gstyle = "Blue";
    return p;
}

// Every field of a path, changed one at a time, makes the paths differ; a NaN written into the
// same field of both copies does not.
TEST(HistorySame, PathFieldsAndNaN) {
    using P = document::VectorPath;
    // Each edit must leave a value different from the one in sample_path or from the field's
    // default. For example, the dash edit turns 3, 2 into 3, 2.5. An edit that writes the value
    // already there would make the test fail although the comparison is right.
    const std::vector<std::pair<const char*, std::function<void(P&)>>> edits = {
        {"opacity", [](P& p) { p.opacity = 0.5f; }},
        {"blend", [](P& p) { p.blend = 2; }},
        {"shadow.blur", [](P& p) { p.shadow->blur = 9; }},
        {"cap", [](P& p) { p.cap = 2; }},
        {"join", [](P& p) { p.join = 1; }},
        {"even_odd", [](P& p) { p.even_odd = true; }},
        {"arrow_start", [](P& p) { p.arrow_start = 1; }},
        {"arrow_end", [](P& p) { p.arrow_end = 3; }},
        {"gstyle", [](P& p) { p.gstyle.reset(); }},
        {"anchor", [](P& p) { p.anchors[2].point.x += 1; }},
        {"handle",
         [](P& p) {
             p.anchors[0].handle_out = geom::Point{1, 1};
         }},
        {"closed", [](P& p) { p.closed = !p.closed; }},
        {"fill stop", [](P& p) { p.fill->mid_stops()->set_offset(0, 0.25); }},
        {"fill geom",
         [](P& p) { std::get<document::FillStyle::Linear>(p.fill->kind).geom.reset(); }},
        {"stroke", [](P& p) { p.stroke.h = 0.3f; }},
        {"stroke_on", [](P& p) { p.stroke_on = !p.stroke_on; }},
        {"stroke_width", [](P& p) { p.stroke_width = 3; }},
        {"dash", [](P& p) { (*p.dash)[1] = 2.5; }},
        {"brush", [](P& p) { p.brush = 4; }},
        {"scale_stroke", [](P& p) { p.scale_stroke = true; }},
        {"scale_gradient", [](P& p) { p.scale_gradient = false; }},
        {"subpath", [](P& p) { p.subpaths[0].pop_back(); }},
        {"name", [](P& p) { p.name = "x"; }},
        {"shape", [](P& p) { p.shape = document::LiveShape{}; }},
        {"orig_anchors", [](P& p) { p.orig_anchors = p.anchors; }},
        {"simplify", [](P& p) { p.simplify = 0.5; }},
        {"seq", [](P& p) { p.seq = 8; }},
    };
    const P base = sample_path();
    EXPECT_TRUE(history::same(base, base));
    // Every edit starts from a fresh copy, so one difference cannot hide that another is missed.
    // Both argument orders are tried because the comparison must be symmetric.
    for (const auto& [name, edit] : edits) {
        P b = base;
        edit(b);
        EXPECT_FALSE(history::same(base, b)) << name;
        EXPECT_FALSE(history::same(b, base)) << name;
    }

    // The NaNs sit at different depths: in a plain member, a list element, a colour, an optional
    // record and an optional list. The NaN rule thus has to hold all the way down, not just for
    // top-level numbers.
    P nan = base;
    nan.anchors[1].point.y = kNaN;
    nan.stroke_width = kNaN;
    nan.opacity = kNaNf;
    nan.stroke.s = kNaNf;
    nan.shadow->dx = kNaN;
    (*nan.dash)[0] = kNaN;
    P nan_copy = nan;
    EXPECT_FALSE(nan == nan_copy) << "the record's own equality: a NaN equals nothing";
    EXPECT_TRUE(history::same(nan, nan_copy));
    // Treating NaN as equal to NaN must not make it equal to an ordinary number, or an edit that
    // introduces or removes a NaN would go unrecorded.
    EXPECT_FALSE(history::same(nan, base));
}

// The same scheme for text: one edit at a time at run, paragraph and whole-text level, then NaNs
// in nested numbers. The tab stop, background and highlight are set up first because the edits
// change or remove them.
TEST(HistorySame, RichTextFieldsAndNaN) {
    richtext::RichText a =
        richtext::RichText::plain("Hello", 0, 12, richtext::default_text_color());
    a.paragraphs[0].style.tab_stops.push_back(
        {72.0, richtext::TabAlign::Decimal, richtext::TabLeader::Dots});
    a.paragraphs[0].style.background = document::FillStyle::solid(color::Hsva::from_srgb(9, 9, 9));
    a.paragraphs[0].style_name = "Normal";
    a.paragraphs[0].runs[0].highlight = color::Hsva::from_srgb(255, 255, 0);
    EXPECT_TRUE(history::same(a, a));

    using R = richtext::RichText;
    const std::vector<std::pair<const char*, std::function<void(R&)>>> edits = {
        {"text", [](R& r) { r.paragraphs[0].runs[0].text = "Hellp"; }},
        {"size", [](R& r) { r.paragraphs[0].runs[0].size = 13; }},
        {"color", [](R& r) { r.paragraphs[0].runs[0].color.v = 0.5f; }},
        {"highlight", [](R& r) { r.paragraphs[0].runs[0].highlight.reset(); }},
        {"char_style", [](R& r) { r.paragraphs[0].runs[0].char_style = "Em"; }},
        {"comment", [](R& r) { r.paragraphs[0].runs[0].comment = 3; }},
        {"scale_x", [](R& r) { r.paragraphs[0].runs[0].scale_x = 0.9; }},
        {"extra run", [](R& r) { r.paragraphs[0].runs.emplace_back(); }},
        {"tab stop", [](R& r) { r.paragraphs[0].style.tab_stops[0].pos = 73; }},
        {"background", [](R& r) { r.paragraphs[0].style.background.reset(); }},
        {"line_exact", [](R& r) { r.paragraphs[0].style.line_exact = 14.0; }},
        {"language", [](R& r) { r.paragraphs[0].style.language = "de"; }},
        {"style_name", [](R& r) { r.paragraphs[0].style_name = "Title"; }},
        {"paragraph", [](R& r) { r.paragraphs.emplace_back(); }},
    };
    for (const auto& [name, edit] : edits) {
        R b = a;
        edit(b);
        EXPECT_FALSE(history::same(a, b)) << name;
    }

    R nan = a;
    nan.paragraphs[0].runs[0].size = kNaN;
    nan.paragraphs[0].style.leading = kNaN;
    nan.paragraphs[0].style.tab_stops[0].pos = kNaN;
    const R copy = nan;
    EXPECT_TRUE(history::same(nan, copy));
    EXPECT_FALSE(history::same(nan, a));
}

// ---- Every saved field is compared -------------------------------------------------------------

// Makes a value differ from what it was, whatever its type.
template <class T>
void perturb(T& v);

// The overloads for built-in types must stay above the templates that call perturb. Such types get
// no argument-dependent lookup, so a later overload would not be found from inside a template. A
// bool would then reach the generic version, where true plus 1 converts back to true and nothing
// changes.
void perturb(bool& v) { v = !v; }
// A NaN plus 1 is still NaN, which the comparison treats as unchanged, so a NaN is replaced by 0
// instead.
void perturb(float& v) { v = v == v ? v + 1 : 0; }
void perturb(double& v) { v = v == v ? v + 1 : 0; }
void perturb(std::string& v) { v += "x"; }
void perturb(geom::Affine& v) { v.e += 1; }
// Points to a new block one byte longer than the old one, or to a single byte if there was none.
// The contents then differ in length, so the change shows whether a field is compared by pointer
// or by bytes.
void perturb(std::shared_ptr<const std::vector<std::uint8_t>>& v) {
    v = std::make_shared<const std::vector<std::uint8_t>>(v ? v->size() + 1 : 1, 7);
}
void perturb(document::MidStops& v) { v.insert({0.5, {}}); }
void perturb(document::LinearGeom& v) { v.start.x += 1; }
void perturb(document::RadialGeom& v) { v.radius += 1; }
// For types that hold one of several kinds, switching the kind is enough to make a difference.
// This and the similar overloads below test the present kind first, so that the new one is
// different.
void perturb(document::FillStyle& v) {
    v = v.is_solid() ? document::FillStyle(document::FillStyle::Radial{}) : document::FillStyle::solid({});
}
void perturb(brush::BrushKind& v) {
    v = std::holds_alternative<brush::Spray>(v) ? brush::BrushKind(brush::Calligraphic{}) : brush::Spray{};
}
void perturb(document::FrameKind& v) {
    v = v.is_page() ? document::FrameKind(document::FrameKind::Box{}) : document::FrameKind::Page{};
}
void perturb(page::PageTemplate& v) {
    v = v.has_body() ? page::PageTemplate(page::PageTemplate::Blank{}) : page::PageTemplate();
}
void perturb(document::Object& v) {
    v = v.get_if<document::VectorPath>() ? document::Object(document::Group{}) : document::Object(document::VectorPath{});
}

// Flips between empty and a default value. The held value's own fields are not varied here, so a
// record type stored in an optional needs its own entry in the test that walks the saved lists.
template <class T>
void perturb(std::optional<T>& v) {
    if (v)
        v.reset();
    else
        v.emplace();
}
// Changes only the length. As with optionals, the fields of a record element are covered by that
// type's own entry and not through the list.
template <class T>
void perturb(std::vector<T>& v) {
    v.emplace_back();
}
// Changes the first element only, so N must be at least 1. For an array of records the call
// resolves to the generic template, which works because that template is declared ahead of this
// one.
template <class T, std::size_t N>
void perturb(std::array<T, N>& v) {
    perturb(v[0]);
}
template <class A, class B>
void perturb(std::pair<A, B>& v) {
    perturb(v.first);
}

// The fallback for enums, integers and records. The more specific overloads above win where they
// match, so what arrives here without being a number or enum must have a saved field list;
// otherwise the assertion stops the build.
template <class T>
void perturb(T& v) {
    if constexpr (std::is_enum_v<T>) {
        // The result may have no named enumerator. That does not matter, as the value is only
        // compared.
        v = static_cast<T>(static_cast<std::underlying_type_t<T>>(v) + 1);
    } else if constexpr (std::is_integral_v<T>) {
        v = static_cast<T>(v + 1);
    } else {
        // A record: its first field that the comparison takes.
        static_assert(saved::Listed<T>);
        // The fold below runs through the fields from left to right. This flag stops it after the
        // first field that is not derived; changing a derived one would leave the record equal to
        // the original in the comparison.
        bool done = false;
        std::apply(
            [&](const auto&... key) {
                ((done || key.derived() ? void() : (perturb(v.*(std::remove_cvref_t<decltype(key)>::member)), done = true, void())), ...);
            },
            saved::Fields<T>::list);
    }
}

// Each field of the record's saved list, changed alone, makes two records differ, unless it is
// one the reflow derives; so what is saved is what undo sees.
template <class T>
void expect_every_saved_field_compared(const char* what) {
    // Works on default-constructed records, so lists and optionals are varied from their default
    // state. That is why perturb has to cope with empty ones.
    const T base{};
    EXPECT_TRUE(history::same(base, base)) << what;
    std::apply(
        [&](const auto&... key) {
            (
                [&] {
                    // A new record for each field, so that exactly one field differs from base in
                    // each comparison.
                    T changed{};
                    perturb(changed.*(std::remove_cvref_t<decltype(key)>::member));
                    // Equality is expected exactly when the field is marked derived. This catches
                    // both mistakes: a saved field that the comparison skips, and a derived field
                    // that it looks at. The field name in the message tells which one.
                    EXPECT_EQ(history::same(base, changed), key.derived()) << what << "." << key.name;
                    EXPECT_EQ(history::same(changed, base), key.derived()) << what << "." << key.name;
                }(),
                ...);
        },
        saved::Fields<T>::list);
}

// A new record type with a saved list needs a line here. Being contained in a listed type is not
// enough, because perturb changes only the length of a list or the presence of an optional.
TEST(HistorySame, EverySavedFieldIsCompared) {
    using namespace document;
    expect_every_saved_field_compared<color::Hsva>("Hsva");
    expect_every_saved_field_compared<geom::Point>("Point");
    expect_every_saved_field_compared<GradStop>("GradStop");
    expect_every_saved_field_compared<FillStyle::Linear>("Linear");
    expect_every_saved_field_compared<FillStyle::Radial>("Radial");
    expect_every_saved_field_compared<Shadow>("Shadow");
    expect_every_saved_field_compared<FrameBorder>("FrameBorder");
    expect_every_saved_field_compared<Anchor>("Anchor");
    expect_every_saved_field_compared<LiveShape>("LiveShape");
    expect_every_saved_field_compared<VectorPath>("VectorPath");
    expect_every_saved_field_compared<brush::Spray>("Spray");
    expect_every_saved_field_compared<brush::BrushDef>("BrushDef");
    expect_every_saved_field_compared<TextObject>("TextObject");
    expect_every_saved_field_compared<ImageObject>("ImageObject");
    expect_every_saved_field_compared<FrameKind::Box>("Box");
    expect_every_saved_field_compared<FrameKind::Shape>("Shape");
    expect_every_saved_field_compared<TextFrame>("TextFrame");
    expect_every_saved_field_compared<TocLevel>("TocLevel");
    expect_every_saved_field_compared<TocConfig>("TocConfig");
    expect_every_saved_field_compared<ParagraphText>("ParagraphText");
    expect_every_saved_field_compared<Group>("Group");
    expect_every_saved_field_compared<TableCell>("TableCell");
    expect_every_saved_field_compared<TableObject>("TableObject");
    expect_every_saved_field_compared<Guide>("Guide");
    expect_every_saved_field_compared<Swatch>("Swatch");
    expect_every_saved_field_compared<GraphicStyle>("GraphicStyle");
    expect_every_saved_field_compared<page::Margins>("Margins");
    expect_every_saved_field_compared<page::PageLayout>("PageLayout");
    expect_every_saved_field_compared<page::RelRect>("RelRect");
    expect_every_saved_field_compared<page::PageTemplate::Blocks>("Blocks");
    expect_every_saved_field_compared<comments::Comment>("Comment");
    expect_every_saved_field_compared<comments::Reply>("Reply");
    expect_every_saved_field_compared<richtext::TextRun>("TextRun");
    expect_every_saved_field_compared<richtext::TabStop>("TabStop");
    expect_every_saved_field_compared<richtext::ParagraphStyle>("ParagraphStyle");
    expect_every_saved_field_compared<richtext::Paragraph>("Paragraph");
    expect_every_saved_field_compared<richtext::RichText>("RichText");
    expect_every_saved_field_compared<richtext::CharStyle>("CharStyle");
    expect_every_saved_field_compared<richtext::NamedStyle>("NamedStyle");

    // The one derived field: row heights, which the layout of the cells recomputes.
    TableObject t;
    // Two heights against none: even a different number of rows in this field must not count as an
    // edit.
    t.row_heights = {1, 2};
    EXPECT_TRUE(history::same(t, TableObject{}));
}

TEST(HistorySame, TemplatesBrushesAndNamedStyles) {
    page::PageTemplate::Blocks blocks;
    blocks.n = 1;
    // The NaN is copied into the other template below, so the equality check also covers NaN
    // inside a kind's own data.
    blocks.rects[0] = {0.1f, 0.2f, 0.5f, kNaNf};
    blocks.rects[5] = {9, 9, 9, 9};  // not in use, but saved with the others
    page::PageTemplate::Blocks other = blocks;
    EXPECT_TRUE(history::same(page::PageTemplate(blocks), page::PageTemplate(other)));
    // With n at 1 the rectangle at index 5 is unused, yet clearing it must count as a change,
    // because the comparison takes all saved rectangles and not just the first n.
    other.rects[5] = {};
    EXPECT_FALSE(history::same(page::PageTemplate(blocks), page::PageTemplate(other)));
    other = blocks;
    other.rects[0].x = 0.2f;
    EXPECT_FALSE(history::same(page::PageTemplate(blocks), page::PageTemplate(other)));
    // The same kind with different contents must differ, and so must two different kinds in the
    // check after it.
    EXPECT_FALSE(history::same(page::PageTemplate(page::PageTemplate::Columns{2}),
                               page::PageTemplate(page::PageTemplate::Columns{3})));
    EXPECT_FALSE(
        history::same(page::PageTemplate(), page::PageTemplate(page::PageTemplate::Blank{})));

    brush::BrushDef b;
    b.name = "Mist";
    b.kind = brush::Spray{};
    brush::BrushDef c = b;
    // Both brushes get their NaN separately after the copy, so equality rests on the values and
    // not on a shared origin.
    c.profile[2] = kNaN;
    b.profile[2] = kNaN;
    EXPECT_TRUE(history::same(b, c));
    c.kind = brush::Spray{2.0, 1.2, 0.5};
    EXPECT_FALSE(history::same(b, c));
    c.kind = brush::Calligraphic{};
    EXPECT_FALSE(history::same(b, c));

    richtext::NamedStyle s;
    s.name = "Normal";
    richtext::NamedStyle t = s;
    t.next_style = "Title";
    EXPECT_FALSE(history::same(s, t));
    // Copying again takes back the next_style change, so the NaN size is the only thing left under
    // test.
    t = s;
    t.run.size = kNaN;
    s.run.size = kNaN;
    EXPECT_TRUE(history::same(s, t));
}

// ---- The page ----------------------------------------------------------------------------------

using document::Document;
using document::Object;

// Two rows of two cells. The cell grid, col_widths and row_heights must agree in size, so change
// them together.
document::TableObject small_table() {
    document::TableObject t;
    t.col_widths = {60, 60};
    t.row_heights = {22, 22};
    for (int r = 0; r < 2; ++r) {
        t.cells.emplace_back();
        for (int c = 0; c < 2; ++c) t.cells.back().push_back(t.fresh_cell());
    }
    return t;
}

// A page with one object of every kind, as a user might have it.
Document busy_page() {
    Document d;
    d.push_object(sample_path());
    document::TextObject t;
    t.content = richtext::RichText::plain("Point", 0, 20, richtext::default_text_color());
    t.xform = geom::Affine::translate(10, 10);
    d.push_object(std::move(t));
    document::ImageObject img;
    img.data = std::make_shared<const std::vector<std::uint8_t>>(1000, 0x42);
    img.ext = "png";
    img.image.width = 10;
    img.image.height = 10;
    d.push_object(std::move(img));
    document::ParagraphText f;
    f.frame.kind.kind = document::FrameKind::Box{200};
    f.content = richtext::RichText::plain("Frame text", 0, 12, richtext::default_text_color());
    document::Group g;
    g.children = {Object(std::move(f)), Object(small_table())};
    d.push_object(std::move(g));
    d.embedded_fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(100, 1));
    return d;
}

// What the frame loop's reflow does after the checkpoint: lay out every text, measure point
// text, recompute table rows, mark the edited frame, refresh image ids.
void reflow(Document& d) {
    const test_layout::FixedLayout fixed;
    const text::FontLibrary fonts;
    // The lambda receives itself as its first argument so that it can recurse into groups; without
    // that the frame and table inside the group would not be laid out.
    const auto visit = [&](auto& self, std::vector<Object>& objects) -> void {
        for (Object& o : objects) {
            if (auto* t = o.get_if<document::TextObject>()) t->relayout(fonts, {});
            if (auto* p = o.get_if<document::ParagraphText>()) {
                p->layout = std::make_shared<const text_layout::LaidOut>(
                    text_layout::layout(p->content, fonts, {}, p->frame.width()));
            }
            if (auto* tb = o.get_if<document::TableObject>()) tb->relayout_cells(fonts, {});
            // Changes the id on every pass, so an id that took part in the comparison would
            // produce a step on each frame.
            if (auto* im = o.get_if<document::ImageObject>()) im->image.id += 1;
            if (auto* g = o.get_if<document::Group>()) self(self, g->children);
        }
    };
    visit(visit, d.objects);
    // The path goes to the fourth object and then to its first child, which is the text frame in
    // the group.
    const std::vector<std::size_t> path = {3, 0};
    document::mark_editing(d.objects, path);
}

// Dereferences each step without a check, so it is meant for pages from busy_page whose group is
// still at index 3.
richtext::RichText& frame_text(Document& d) {
    return d.objects[3]
        .get_if<document::Group>()
        ->children[0]
        .get_if<document::ParagraphText>()
        ->content;
}

// Repeats edit, checkpoint, reflow, checkpoint. The second checkpoint must return false each time:
// a step recorded for layout results would add an undo entry that changes nothing visible and
// would clear the redo stack.
TEST(History, ReflowAfterEditRecordsNoSecondStepAndKeepsRedo) {
    Document page = busy_page();
    reflow(page);
    history::History h(page);

    // Type into the frame, the point text and a cell, with the reflow between frames.
    frame_text(page).paragraphs[0].runs[0].text += " more";
    EXPECT_TRUE(h.checkpoint(page, false));
    reflow(page);
    EXPECT_FALSE(h.checkpoint(page, false)) << "the reflow's derived values are no edit";

    page.objects[1].get_if<document::TextObject>()->content.paragraphs[0].runs[0].text =
        "Pointed text, longer";
    auto& table =
        *page.objects[3].get_if<document::Group>()->children[1].get_if<document::TableObject>();
    // The two line separators make three lines of the cell text, so the next reflow has a new row
    // height to compute.
    table.cells[0][0].content.paragraphs[0].runs[0].text = "a\u2028b\u2028c";  // taller row
    EXPECT_TRUE(h.checkpoint(page, false));
    reflow(page);
    EXPECT_FALSE(h.checkpoint(page, false));
    EXPECT_EQ(h.undo_stack().size(), 2u);

    // Undo, reflow, checkpoint: the redo stack survives, and redo still works.
    ASSERT_TRUE(h.undo(page));
    // The restored page is laid out again before the next checkpoint, as in the running program.
    // If those fresh layout values counted as a change, the checkpoint would clear the redo stack
    // straight after the undo.
    reflow(page);
    EXPECT_FALSE(h.checkpoint(page, false));
    ASSERT_EQ(h.redo_stack().size(), 1u);
    ASSERT_TRUE(h.undo(page));
    reflow(page);
    EXPECT_FALSE(h.checkpoint(page, false));
    EXPECT_EQ(frame_text(page).plain_text(), "Frame text");
    // Of the two undone steps this brings back the first, the frame text. The point text and table
    // edit stays on the redo stack, hence the size of 1 at the end.
    ASSERT_TRUE(h.redo(page));
    reflow(page);
    EXPECT_FALSE(h.checkpoint(page, false));
    EXPECT_EQ(frame_text(page).plain_text(), "Frame text more");
    EXPECT_EQ(h.redo_stack().size(), 1u);
}

// Puts NaN into objects, guides, page size, wrap margins and a named style before the first
// checkpoint, so all of them form one change. Over 100 frames with a reflow after each, a single
// field compared with plain == would record again and again.
TEST(History, PageHoldingNaNRecordsAtMostOneStep) {
    Document page = busy_page();
    history::History h(page);
    page.objects[0].get_if<document::VectorPath>()->anchors[0].point.x = kNaN;
    page.objects[1].get_if<document::TextObject>()->content.paragraphs[0].runs[0].size = kNaN;
    page.objects[2].get_if<document::ImageObject>()->opacity = kNaNf;
    page.guides.push_back({true, kNaN});
    page.page_custom.first = kNaN;
    page.body_wrap_margin.push_back({1, {kNaNf, 0, 0, 0}});
    page.named_styles[0].paragraph.leading = kNaN;
    int recorded = 0;
    for (int frame = 0; frame < 100; ++frame) {
        recorded += h.checkpoint(page, false);
        reflow(page);
    }
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(h.undo_stack().size(), 1u);
}

// A snapshot copies the whole document, so up to 200 of them are affordable only if large data is
// shared. Comparing the shared pointers checks for the same block of memory, not just for equal
// contents.
TEST(History, SnapshotsShareHeavyData) {
    Document page = busy_page();
    reflow(page);
    history::History h(page);
    // A small edit forces a real step. The undo stack then holds the earlier baseline and the new
    // baseline is a later copy, so both kinds of snapshot are covered.
    page.guides.push_back({false, 100});
    ASSERT_TRUE(h.checkpoint(page, false));
    const Document& snap = h.undo_stack().back();
    const Document& base = h.baseline();
    for (const Document* d : {&snap, &base}) {
        EXPECT_EQ(d->embedded_fonts[0], page.embedded_fonts[0]);
        EXPECT_EQ(d->objects[2].get_if<document::ImageObject>()->data,
                  page.objects[2].get_if<document::ImageObject>()->data);
        EXPECT_EQ(d->objects[2].get_if<document::ImageObject>()->image.rgba,
                  page.objects[2].get_if<document::ImageObject>()->image.rgba);
        const auto& g = *d->objects[3].get_if<document::Group>();
        const auto& pg = *page.objects[3].get_if<document::Group>();
        EXPECT_EQ(g.children[0].get_if<document::ParagraphText>()->layout,
                  pg.children[0].get_if<document::ParagraphText>()->layout);
        // Rules out that the layouts compared above match merely because both are null.
        EXPECT_NE(pg.children[0].get_if<document::ParagraphText>()->layout, nullptr);
    }
}

// Fixes the line between the edited state and everything else on a page. Each edit in the first
// list must make the pages differ; each in the second must not, so it creates no undo step by
// itself. A new document field belongs in one of the two lists.
TEST(History, EditedStateFields) {
    using Edit = std::function<void(Document&)>;
    const std::vector<std::pair<const char*, Edit>> recorded = {
        {"object",
         [](Document& d) { d.objects[0].get_if<document::VectorPath>()->stroke_width = 9; }},
        {"object order", [](Document& d) { std::swap(d.objects[0], d.objects[1]); }},
        {"object removed", [](Document& d) { d.objects.pop_back(); }},
        {"point text",
         [](Document& d) { d.objects[1].get_if<document::TextObject>()->xform.e = 1; }},
        {"image bytes",
         [](Document& d) {
             // Same length as the original data but different byte values, so the comparison has
             // to look beyond the size.
             d.objects[2].get_if<document::ImageObject>()->data =
                 std::make_shared<const std::vector<std::uint8_t>>(1000, 0x43);
         }},
        {"frame style",
         [](Document& d) { frame_text(d).paragraphs[0].style.align = richtext::Align::Right; }},
        {"table col",
         [](Document& d) {
             d.objects[3]
                 .get_if<document::Group>()
                 ->children[1]
                 .get_if<document::TableObject>()
                 ->col_widths[0] = 1;
         }},
        {"guides",
         [](Document& d) {
             d.guides.push_back({true, 5});
         }},
        {"background", [](Document& d) { d.background = color::Hsva::from_srgb(1, 1, 1); }},
        {"page_size", [](Document& d) { d.page_size = page::PageSize::A5; }},
        {"page_custom", [](Document& d) { d.page_custom.second = 500; }},
        {"body_text", [](Document& d) { d.body_text = false; }},
        {"body_template", [](Document& d) { d.body_template = page::PageTemplate::Columns{3}; }},
        {"orientation", [](Document& d) { d.orientation = page::Orientation::Landscape; }},
        {"master", [](Document& d) { d.master = "A"; }},
        {"wrap_objects", [](Document& d) { d.wrap_objects.push_back(1); }},
        {"body_no_wrap", [](Document& d) { d.body_no_wrap.push_back(1); }},
        {"body_wrap_box", [](Document& d) { d.body_wrap_box.push_back(1); }},
        {"body_wrap_margin",
         [](Document& d) {
             d.body_wrap_margin.push_back({1, {1, 2, 3, 4}});
         }},
        {"wrap_loose", [](Document& d) { d.wrap_loose = true; }},
        {"kerning", [](Document& d) { d.kerning = true; }},
        {"brushes", [](Document& d) { d.brushes.emplace_back(); }},
        {"named style added", [](Document& d) { d.named_styles.emplace_back(); }},
        {"named style edited", [](Document& d) { d.named_styles[2].run.italic = true; }},
        {"embedded font, equal bytes",
         [](Document& d) {
             // Fonts are compared by pointer: a new block with the same bytes counts as a change.
             // Image data behaves differently, as the last entry of the other list shows.
             d.embedded_fonts[0] =
                 std::make_shared<const std::vector<std::uint8_t>>(*d.embedded_fonts[0]);
         }},
    };
    const std::vector<std::pair<const char*, Edit>> not_recorded = {
        {"guides_visible", [](Document& d) { d.guides_visible = false; }},
        {"margins_visible", [](Document& d) { d.margins_visible = true; }},
        {"snap",
         [](Document& d) {
             d.snap_to_guides = true;
             d.snap_to_margins = false;
         }},
        {"current_fill", [](Document& d) { d.current_fill = document::FillStyle::solid({}); }},
        {"current_stroke",
         [](Document& d) {
             d.current_stroke.reset();
             d.current_stroke_width = 9;
         }},
        {"current text",
         [](Document& d) {
             d.current_font = 3;
             d.current_text_size = 9;
             d.current_text_color = {};
         }},
        {"current_brush", [](Document& d) { d.current_brush = 2; }},
        {"next_seq", [](Document& d) { d.next_seq = 99; }},
        {"char_styles",
         [](Document& d) { d.char_styles.push_back({.name = "Em", .italic = true}); }},
        {"layer_names", [](Document& d) { d.layer_names[1] = "Top"; }},
        {"selection", [](Document& d) { d.select_only(1); }},
        {"editing",
         [](Document& d) {
             d.edit_para = 3;
             d.edit_path = {3, 0};
             d.caret = 4;
             d.anchor = 2;
         }},
        {"typing_style", [](Document& d) { d.typing_style = richtext::TextRun{}; }},
        {"views",
         [](Document& d) {
             d.full_text = true;
             d.focus = true;
             d.full_text_scroll = 40;
         }},
        {"derived",
         [](Document& d) {
             // Overwrites values that the reflow produces, even with a NaN or a wrong number of
             // rows. The decoded image is cleared too, while its source bytes stay and are what
             // gets compared.
             auto* t = d.objects[1].get_if<document::TextObject>();
             t->width = 5;
             t->ascent = kNaN;
             t->layout = std::make_shared<const text_layout::LaidOut>();
             auto& g = *d.objects[3].get_if<document::Group>();
             g.children[0].get_if<document::ParagraphText>()->editing = true;
             auto* tb = g.children[1].get_if<document::TableObject>();
             tb->row_heights = {1, 2, 3};
             tb->cells[1][1].layout = std::make_shared<const text_layout::LaidOut>();
             d.objects[2].get_if<document::ImageObject>()->image = {};
         }},
        {"image, equal bytes",
         [](Document& d) {
             auto& data = d.objects[2].get_if<document::ImageObject>()->data;
             // A new block with equal bytes is no edit for an image, so its data is compared by
             // content when the pointers differ.
             data = std::make_shared<const std::vector<std::uint8_t>>(*data);
         }},
    };
    const Document base = busy_page();
    EXPECT_TRUE(history::edited_eq(base, base));
    for (const auto& [name, edit] : recorded) {
        Document d = base;
        edit(d);
        EXPECT_FALSE(history::edited_eq(d, base)) << name;
        EXPECT_FALSE(history::edited_eq(base, d)) << name;
    }
    for (const auto& [name, edit] : not_recorded) {
        Document d = base;
        edit(d);
        EXPECT_TRUE(history::edited_eq(d, base)) << name;
    }
}

// Fields outside the edited state record no step, but snapshots hold the whole page. The step made
// by the guide therefore restores the page as it was at construction, with guides visible and no
// current fill.
TEST(History, UnrecordedChangeRidesWithTheNextStep) {
    Document page;
    history::History h(page);
    page.guides_visible = false;
    page.current_fill = document::FillStyle::solid(color::Hsva::from_srgb(0, 0, 255));
    // A checkpoint that finds no edit must leave the baseline as it is. If it took over the
    // changed visibility here, the undo below would restore a page with hidden guides.
    EXPECT_FALSE(h.checkpoint(page, false));
    page.guides.push_back({true, 72});
    EXPECT_TRUE(h.checkpoint(page, false));
    ASSERT_TRUE(h.undo(page));
    EXPECT_TRUE(page.guides_visible);
    EXPECT_FALSE(page.current_fill);
}

// The same limit as in the toy test, now with real pages. Of the 201 recorded states the one
// without guides is dropped, so undoing everything stops at the page with one guide.
TEST(History, PageHistoryKeepsTwoHundredSteps) {
    Document page;
    history::History h(page);
    for (int i = 1; i <= 201; ++i) {
        page.guides.push_back({false, double(i)});
        ASSERT_TRUE(h.checkpoint(page, false));
    }
    EXPECT_EQ(h.undo_stack().size(), 200u);
    while (h.undo(page)) {
    }
    EXPECT_EQ(page.guides.size(), 1u);
}

}  // namespace
