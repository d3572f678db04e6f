// Form XObjects: placement under the form matrix and resources, nesting, and the page budgets
// that keep hostile forms and states bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp_fixture.h"

namespace {

using namespace interp_fixture;
using namespace pdf_import;
using document::Group;
using document::VectorPath;

// One pixel of 8-bit gray, which needs one byte of data. It serves only to show whether a form can
// reach an image through its resources.
std::string image() {
    return pdf_fixture::stream(std::string(1, '\x80'),
                               "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8");
}

// A page whose "/F" names object 2 and "/Im0" object 3 (when the file has one), run with its own
// page context.
struct FormPage {
    // The objects are taken by value because the catalog is inserted in front of them, which makes
    // the caller's first form object 2 and the next one object 3.
    explicit FormPage(std::vector<std::string> objects, PageBudget budget = {}) : page(budget) {
        objects.insert(objects.begin(), "<< /Type /Catalog >>");
        // Built here and not in the initializer list, because the file can be put together only
        // after the catalog has been inserted.
        run.emplace(pdf_fixture::build_pdf(objects));
        run->resources.xobjects.set("F", run->doc.object({2, 0}));
        if (objects.size() > 2) run->resources.xobjects.set("Im0", run->doc.object({3, 0}));
        run->restart();
        // The inputs point at this object's own member, so a FormPage must stay where it was
        // built: in a copied or moved one they would still point at the page of the source.
        run->inputs->page = &page;
    }
    // Calls on one FormPage share its page context, so a test can look afterwards at what drawing
    // left in the budgets and the form cache.
    std::vector<document::Object> draw(const std::string& content) {
        return run_content(*run->inputs, geom::Affine::identity(), bytes(content));
    }
    // Declared before run, so it is destroyed after it and outlives the inputs that point at it.
    PageContext page;
    std::optional<PageRun> run;
};

// How deeply groups nest.
std::size_t group_depth(const document::Object& o) {
    // Anything that is not a group has depth 0, so a group holding only a path has depth 1 and
    // each group around it adds 1.
    const Group* g = o.get_if<Group>();
    if (!g) return 0;
    std::size_t inner = 0;
    for (const auto& c : g->children) inner = std::max(inner, group_depth(c));
    return 1 + inner;
}

TEST(PdfForms, MatrixPlacesTheFormSpace) {
    struct Case {
        const char* matrix;
        geom::Point low, high;
    };
    // With [2 0 0 2 10 20] the corner (1, 1) goes to (2 + 10, 2 + 20) = (12, 22). A matrix with
    // five entries, or one that is not an array, counts as the identity, while a non-number inside
    // a full matrix reads as 0, so (x) leaves the x shift at 0.
    const std::vector<Case> cases = {
        {"[2 0 0 2 10 20]", {10, 20}, {12, 22}},
        {"[2 0 0 2 10]", {0, 0}, {1, 1}},
        {"[1 0 0 1 (x) 5]", {0, 5}, {1, 6}},
        {"5", {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        FormPage p({form_xobject("0 0 1 1 re f", std::string("/Matrix ") + c.matrix)});
        const auto objects = p.draw("/F Do");
        ASSERT_EQ(objects.size(), 1u) << c.matrix;
        const Group* g = objects[0].get_if<Group>();
        ASSERT_TRUE(g) << c.matrix;
        EXPECT_FALSE(g->clip);
        EXPECT_EQ(g->wrap_margins, (std::array<double, 4>{6, 6, 6, 6}));
        const auto* path = g->children.at(0).get_if<VectorPath>();
        ASSERT_TRUE(path) << c.matrix;
        // "re" starts at the corner it is given and goes round the rectangle, so anchor 0 is the
        // low corner and anchor 2 the one opposite.
        EXPECT_EQ(path->anchors[0].point, c.low) << c.matrix;
        EXPECT_EQ(path->anchors[2].point, c.high) << c.matrix;
    }
    // The form matrix applies before the placing transformation.
    FormPage p({form_xobject("0 0 1 1 re f", "/Matrix [2 0 0 2 10 20]")});
    const auto objects = p.draw("1 0 0 1 100 0 cm /F Do");
    // The form's origin goes to (10, 20) by its own matrix and then to (110, 20) by cm. In the
    // other order the shift of 100 would be doubled and x would be 210.
    EXPECT_EQ(objects.at(0).get_if<Group>()->children.at(0).get_if<VectorPath>()->anchors[0].point,
              (geom::Point{110, 20}));
}

TEST(PdfForms, ResourcesAndEmptyForms) {
    struct Case {
        const char* name;
        std::string form;
        std::size_t groups;
    };
    // A form sees only its own resources: the page does have /Im0, but the first form does not
    // name it and so draws nothing. A form that ends up without content leaves no empty group
    // behind.
    const std::vector<Case> cases = {
        {"without resources a page image is not drawn", form_xobject("/Im0 Do"), 0},
        {"with its own resources it is", form_xobject("/Im0 Do", "/Resources << /XObject << /Im0 3 0 R >> >>"), 1},
        {"an empty form adds no group", form_xobject(""), 0},
        {"a form that cannot be decoded draws nothing",
         pdf_fixture::stream("xx", "/Subtype /Form /Filter /FlateDecode"), 0},
    };
    for (const Case& c : cases) {
        FormPage p({c.form, image()});
        EXPECT_EQ(p.draw("/F Do").size(), c.groups) << c.name;
    }
}

TEST(PdfForms, NestingStopsAfterTwelveLevels) {
    // Form k draws a square and places form k + 1; thirteen forms in all.
    std::vector<std::string> forms;
    // Form k is object k, from 2 to 14, and places object k + 1. The last one names object 15,
    // which the file does not have, but the depth limit ends the nesting before that matters.
    for (int k = 2; k <= 14; ++k)
        forms.push_back(form_xobject("0 0 1 1 re f /N Do", "/Resources << /XObject << /N " + std::to_string(k + 1) + " 0 R >> >>"));
    FormPage p(forms);
    const auto objects = p.draw("/F Do");
    ASSERT_EQ(objects.size(), 1u);
    // Each level draws a square besides placing the next form, so a level that was reached shows
    // up as a group. Thirteen are on offer and the depth stops at the limit.
    EXPECT_EQ(group_depth(objects[0]), max_form_depth);
}

TEST(PdfForms, AFormInAClipCarriesIt) {
    FormPage p({form_xobject("0 0 100 100 re f")});
    // The first star opens the optional and the second gives the interpreter of the PageRun, so
    // the objects can be examined before they are finished.
    Interp& in = **p.run;
    const std::string content = "0 0 50 50 re W n /F Do";
    run(in, content);
    ASSERT_EQ(in.objects.size(), 1u);
    // At this stage the clip is held beside the object, not in the form's group, whose own clip
    // stays unset.
    EXPECT_TRUE(in.objects[0].clip);
    const Group* g = in.objects[0].object.get_if<Group>();
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->clip);
    // The form's BBox clips nothing.
    EXPECT_EQ(g->children.at(0).get_if<VectorPath>()->anchors[2].point, (geom::Point{100, 100}));
    // After finishing the group is inside the clip's group.
    const auto objects = p.draw(content);
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_TRUE(objects[0].get_if<Group>()->clip);
    EXPECT_TRUE(objects[0].get_if<Group>()->children.at(0).get_if<Group>());
}

TEST(PdfForms, ReadOncePerPageWithTheSameResult) {
    // A form small enough to keep parsed, and one too large, placed three times each.
    const std::string body = "0 0 1 1 re f";
    // A comment that is longer than the limit by itself. It draws nothing, so both contents must
    // give the same objects.
    const std::string padding = "%" + std::string(max_kept_form_bytes_each, 'x') + "\n";
    for (const std::string& content : {body, padding + body}) {
        FormPage p({form_xobject(content)});
        // The first placement is at the origin; the cm after it moves the other two by 5, so those
        // two must be equal and the first must match them once shifted.
        const auto objects = p.draw("/F Do 1 0 0 1 5 0 cm /F Do /F Do");
        ASSERT_EQ(objects.size(), 3u);
        EXPECT_EQ(p.page.forms.size(), 1u);
        // The larger form still has its entry in the cache, but its bytes are not counted as kept.
        EXPECT_EQ(p.page.kept_bytes, content.size() <= max_kept_form_bytes_each ? content.size() : 0);
        EXPECT_EQ(objects[1], objects[2]);
        EXPECT_EQ(objects[0].transformed(geom::Affine::translate(5, 0)), objects[1]);
    }
}

TEST(PdfForms, HostileFormsAndStatesFinishWithinTheBudgets) {
    // A form that places itself is drawn once.
    {
        // /Me names object 2, the form itself. The inner placement is refused while the form is
        // being drawn, and the list of active forms must be empty again afterwards, or later
        // placements would be refused too.
        FormPage p({form_xobject("0 0 1 1 re f /Me Do", "/Resources << /XObject << /Me 2 0 R >> >>")});
        const auto objects = p.draw("/F Do");
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(group_depth(objects[0]), 1u);
        EXPECT_TRUE(p.page.active.empty());
    }
    // Ten placements of the next level on each of 12 levels: the placement budget ends it.
    {
        // Without a budget the lowest level alone would be drawn 10^12 times. The budget has to
        // end at exactly 0 and what was drawn before that has to remain.
        FormPage p(fan_out_forms(12, 10));
        std::string page_content;
        for (int i = 0; i < 10; ++i) page_content += "/F Do ";
        const auto objects = p.draw(page_content);
        EXPECT_EQ(p.page.left.form_placements, 0u);
        EXPECT_FALSE(objects.empty());
    }
    // A million "q": the saved states stay capped and the square after them is drawn.
    {
        FormPage p({form_xobject("")});
        std::string content;
        content.reserve(2'000'100);
        for (int i = 0; i < 1'000'000; ++i) content += "q ";
        const auto objects = p.draw(content + "0 0 1 1 re f");
        EXPECT_EQ(objects.size(), 1u);
        // The million "q" count as operations even when their states are no longer saved; "re" and
        // "f" are the other two.
        EXPECT_EQ(p.page.left.operations, max_page_operations - 1'000'002);
    }
}

TEST(PdfForms, BudgetsKeepWhatThePageMade) {
    struct Case {
        const char* name;
        PageBudget budget;
        std::string content;
        std::size_t objects;
    };
    PageBudget ops;
    ops.operations = 3;
    PageBudget placements;
    placements.form_placements = 2;
    PageBudget tokens;
    tokens.tokens = 6;
    PageBudget bytes_left;
    bytes_left.content_bytes = 0;
    // Three operations cover re, f and the second re, so the second square is not painted. Six
    // tokens are exactly "0 0 1 1 re f". With no content bytes left the form is skipped, but the
    // page's own square is still drawn, because that budget is charged for forms.
    const std::vector<Case> cases = {
        {"operations", ops, "0 0 1 1 re f 0 0 2 2 re f", 1},
        {"form placements", placements, "/F Do /F Do /F Do", 2},
        {"tokens", tokens, "0 0 1 1 re f 0 0 2 2 re f", 1},
        {"content bytes of forms", bytes_left, "/F Do 0 0 1 1 re f", 1},
    };
    for (const Case& c : cases) {
        FormPage p({form_xobject("0 0 1 1 re f")}, c.budget);
        EXPECT_EQ(p.draw(c.content).size(), c.objects) << c.name;
    }
}

TEST(PdfForms, FontTablesOfAForm) {
    PageRun run(pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",
        "<< /Font << /F1 3 0 R /F2 << /Type /Font /Subtype /Type1 /FirstChar 65 /Widths [500] >> >> >>",
        "<< /Type /Font /Subtype /Type1 /FirstChar 65 /Widths [600] >>",
    }));
    // Object 2 is the resource dictionary itself, not a form. F1 is named by reference and F2 is
    // written in place, which decides which tables they enter.
    const FontTables t = form_font_tables(run.doc, run.doc.object({2, 0}));
    EXPECT_TRUE(t.encodings.contains("F1"));
    EXPECT_FALSE(t.encodings.contains("F2"));  // a direct font dictionary gives widths only
    ASSERT_TRUE(t.font_widths.contains("F1") && t.font_widths.contains("F2"));
    EXPECT_EQ(t.font_widths.at("F1").width_of(65), 600);
    EXPECT_TRUE(t.cid_maps.empty() && t.font_slots.empty() && t.lib_fonts.empty());
}

}  // namespace
