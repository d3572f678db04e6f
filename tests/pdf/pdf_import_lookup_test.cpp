/*
 * Builds small PDFs in memory and checks how the import code looks things up in them: following
 * references, reading arrays of numbers, and collecting a page's named resources from its own
 * dictionary and its ancestors in the page tree. build_pdf numbers its strings from 1 in the order
 * given, so inserting or moving one changes what the references in the others point to. A failed
 * lookup shows up as an empty object, list or map rather than an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf_fixture.h"
#include "text/text.h"

namespace {

using namespace pdf_fixture;
using namespace pdf_import;

TEST(PdfImportLookup, ReferencesResolveOrGiveNothing) {
    // 2 holds a reference to 3 as its whole body; 5 refers to itself.
    const Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /Chain 2 0 R /Direct << /K 1 >> /Arr 4 0 R /Missing 9 0 R /Loop 5 0 R /S 6 0 R >>",
        "3 0 R",
        "<< /K 3 >>",
        "[1 (a) 2.5]",
        "5 0 R",
        stream("xyz", "/K 6"),
    }));
    const Obj root = doc.root();
    // Chain takes two hops: the catalog points to 2, whose body points to 3, where /K is 3. A
    // resolver that stopped after one fetch would hold a reference instead of a dictionary.
    EXPECT_EQ(resolve_obj(doc, root.get("Chain")).get("K").int_value(), 3);
    EXPECT_EQ(resolve_dictionary(doc, root.get("Chain")).get("K").int_value(), 3);
    EXPECT_EQ(resolve_dict(doc, root.get("Chain")).get("K").int_value(), 3);
    EXPECT_FALSE(resolve_obj(doc, root.get("Missing")));
    EXPECT_FALSE(resolve_dict(doc, root.get("Missing")));
    EXPECT_FALSE(resolve_obj(doc, root.get("Loop")));  // ends after its fetches
    EXPECT_EQ(resolve_dictionary(doc, root.get("Direct")).get("K").int_value(), 1);

    // A stream: its dictionary for resolve_dict, nothing for resolve_dictionary.
    EXPECT_EQ(resolve_dict(doc, root.get("S")).get("K").int_value(), 6);
    EXPECT_FALSE(resolve_dictionary(doc, root.get("S")));

    EXPECT_EQ(resolve_array(doc, root.get("Arr")).size(), 3u);
    EXPECT_FALSE(resolve_array(doc, root.get("Direct")));
    EXPECT_FALSE(resolve_dictionary(doc, root.get("Arr")));
}

TEST(PdfImportLookup, FloatsOfKeepsNumbersAsSinglePrecision) {
    const Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /A [1 (a) 2.5] /R 2 0 R /Name /x /Big [16777217 0.1 -3] /Empty [] >>",
        "[4 /n 5]",
    }));
    const Obj root = doc.root();
    struct Case {
        const char* key;
        std::vector<double> want;
    };
    // Entries that are not numbers are left out without a placeholder, so [1 (a) 2.5] gives two
    // values and 2.5 moves to index 1. Numbers pass through float before they are widened:
    // 16777217 is 2^24 + 1, which float cannot hold, and comes back as 16777216, and 0.1 comes
    // back as the double equal to 0.1f. The wanted values must be written with the same rounding.
    const std::vector<Case> cases = {
        {"A", {1.0, 2.5}},
        {"R", {4.0, 5.0}},
        {"Name", {}},
        {"Missing", {}},
        {"Empty", {}},
        {"Big", {16777216.0, static_cast<double>(0.1f), -3.0}},
    };
    for (const Case& c : cases) EXPECT_EQ(floats_of(doc, root.get(c.key)), c.want) << c.key;
    EXPECT_EQ(floats_of(doc, Obj{}), std::vector<double>{});
}

TEST(PdfImportLookup, ResourceMapsOfAResourcesDictionary) {
    const Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /Res << /XObject << /A 3 0 R /B 4 0 R >> /Shading 2 0 R /ColorSpace 9 0 R "
        "/ExtGState [1 2] >> >>",
        "<< /S1 << /ShadingType 2 >> >>",
        "<< /Im 1 >>",
        "<< /Im 2 >>",
    }));
    const Obj res = doc.root().get("Res");
    const ResourceMap x = xobjects_of(doc, res);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_EQ(x.entries()[0].first, "A");
    // The value kept in the map is still the reference, so id() names the object it points to.
    EXPECT_EQ(x.get("B").id(), (ObjId{4, 0}));
    EXPECT_FALSE(x.get("C"));
    EXPECT_EQ(shadings_of(doc, res).size(), 1u);
    EXPECT_TRUE(colorspaces_of(doc, res).empty());  // a dangling reference
    EXPECT_TRUE(extgstates_of(doc, res).empty());   // not a dictionary

    ResourceMap m;
    m.set("a", x.get("A"));
    m.set("b", x.get("B"));
    // Setting a name again changes its value and keeps its place: the order stays a, b, and a now
    // holds the 4 0 R that x has under B.
    m.set("a", x.get("B"));
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.entries()[0].first, "a");  // replaced in place
    EXPECT_EQ(m.get("a").id(), (ObjId{4, 0}));
}

// Objects: 1 catalog, 2 the pages node, 3 the page, 4 and 5 resources dictionaries, 6–9 images.
std::string page_tree(const std::string& node_resources, const std::string& page_resources,
                      const std::string& root_extra = "") {
    // The catalog starts the tree at object 2, so object 10, the grandparent, is reached only by
    // the /Parent entry of 2. An empty argument leaves that node without a /Resources entry.
    return build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 " + node_resources + " /Parent 10 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_resources + " >>",
        "<< /XObject << /Im 6 0 R /Up 8 0 R >> /Shading << /Sh 8 0 R >> >>",
        "<< /XObject << /Im 7 0 R >> >>",
        stream("parent"),
        stream("page"),
        stream("other"),
        stream("top"),
        "<< /Type /Pages /Kids [2 0 R] /Count 1 " + root_extra + " >>",
    });
}

TEST(PdfImportLookup, PageResourcesNearestDefinitionWins) {
    struct Case {
        const char* name;
        std::string file;
        int im;  // object number the page's /Im resolves to (0: absent)
        int up;
        int top;
    };
    // Names are merged one by one; a nearer dictionary does not hide the farther one as a whole.
    // With 5 on the page and 4 on its parent, /Im is 7 from the page while /Up is still 8 from the
    // parent. In the last case the grandparent's /Im 9 loses to the page's and only its /Top comes
    // through.
    const std::vector<Case> cases = {
        {"page direct, parent by reference", page_tree("/Resources 4 0 R", "/Resources << /XObject << /Im 7 0 R >> >>"),
         7, 8, 0},
        {"page by reference, parent by reference", page_tree("/Resources 4 0 R", "/Resources 5 0 R"), 7, 8, 0},
        {"parent written in the node, page without", page_tree("/Resources << /XObject << /Im 6 0 R >> >>", ""), 6, 0,
         0},
        {"parent written in the node, page by reference",
         page_tree("/Resources << /XObject << /Im 6 0 R /Up 8 0 R >> >>", "/Resources 5 0 R"), 7, 8, 0},
        {"parent by reference, page without", page_tree("/Resources 4 0 R", ""), 6, 8, 0},
        {"grandparent adds names",
         page_tree("/Resources 4 0 R", "/Resources 5 0 R", "/Resources << /XObject << /Top 9 0 R /Im 9 0 R >> >>"), 7,
         8, 9},
    };
    for (const Case& c : cases) {
        const Doc doc = open_pdf(c.file);
        const ResourceMap x = page_xobjects(doc, {3, 0});
        EXPECT_EQ(x.get("Im").id().num, c.im) << c.name;
        EXPECT_EQ(x.get("Up").id().num, c.up) << c.name;
        EXPECT_EQ(x.get("Top").id().num, c.top) << c.name;
    }
    const Doc doc = open_pdf(page_tree("/Resources 4 0 R", "/Resources 5 0 R"));
    EXPECT_EQ(page_shadings(doc, {3, 0}).get("Sh").id().num, 8);
    EXPECT_TRUE(page_colorspaces(doc, {3, 0}).empty());
    EXPECT_TRUE(page_extgstates(doc, {3, 0}).empty());
    EXPECT_TRUE(page_xobjects(doc, {42, 0}).empty());  // no such page
}

// A page's fonts over its parent's: 4 and 7 are font dictionaries, 5 is a null object, 6 a stream
// and 9 does not exist. Null and missing entries give way to the parent's.
TEST(PdfImportLookup, FontMapsAreTheSameWhateverFontsAreLoaded) {
    const std::string file = build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F2 7 0 R /F3 4 0 R /F5 6 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Resources 8 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /A >>",
        "null",
        stream("x"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /B >>",
        "<< /Font << /F1 4 0 R /F2 9 0 R /F3 5 0 R /F4 7 0 R /F6 << /Type /Font /Subtype /Type1 >> >> >>",
    });
    const text::FontLibrary library;
    const Doc doc = open_pdf(file);
    // Fonts loaded through another parser over the same file, as another worker loads them.
    const Doc other = open_pdf(file);
    ImportFonts none(library), some(library), all(library);
    (void)some.load(other, other.object({4, 0}));
    for (const int font : {4, 5, 6, 7, 9}) (void)all.load(other, other.object({font, 0}));
    EXPECT_TRUE(all.has({4, 0}));
    EXPECT_TRUE(all.has({7, 0}));
    for (const int not_font : {5, 6, 9}) EXPECT_FALSE(all.has({not_font, 0})) << not_font;

    // The page's own names come first, in their order, then those the parent adds. F2 points to
    // the absent 9 on the page and takes the parent's 7; F3 points to the null object 5 and takes
    // 4. F6 is written in place, so it has no object number and is listed as 0.
    const std::vector<std::pair<std::string, int>> want = {{"F1", 4}, {"F4", 7}, {"F6", 0}, {"F2", 7}, {"F3", 4}, {"F5", 6}};
    struct Case {
        const char* name;
        const ImportFonts* loaded;
    };
    for (const Case& c : {Case{"no fonts given", nullptr}, Case{"none loaded", &none}, Case{"one loaded", &some},
                          Case{"all loaded", &all}}) {
        SCOPED_TRACE(c.name);
        const ResourceMap m = page_fonts(doc, {3, 0}, c.loaded);
        std::vector<std::pair<std::string, int>> got;
        for (const auto& [name, value] : m.entries()) got.emplace_back(name, value.is_ref() ? value.id().num : 0);
        EXPECT_EQ(got, want);
        // Read alone, without the parent, the page's dictionary loses F2 and F3, since nothing
        // stands in for them.
        const ResourceMap own = fonts_of(doc, doc.object({8, 0}), c.loaded);
        std::vector<std::string> names;
        for (const auto& [name, value] : own.entries()) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"F1", "F4", "F6"}));
    }
    // A font found by its reference is the one loaded, read in either parser.
    EXPECT_EQ(all.load(doc, doc.object({8, 0}).get("Font").get("F1")), all.load(other, other.object({4, 0})));
}

TEST(PdfImportLookup, APageTreeLoopGivesEmptyMaps) {
    // The pages node names the page as its parent.
    const Doc doc = open_pdf(build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 3 0 R /Resources << /XObject << /A 4 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /B 4 0 R >> >> >>",
        stream("x"),
    }));
    // Following /Parent goes 3, 2, 3 and so on without reaching a root. The result is then empty,
    // without even the page's own /B or the pages node's /A.
    EXPECT_TRUE(page_xobjects(doc, {3, 0}).empty());
}

}  // namespace
