#include "pdf/pdf_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "pdf_fixture.h"
#include "platform/spawn.h"
#include "temp_dir.h"

namespace {

using namespace pdf_fixture;
using pdf_reader::Doc;
using pdf_reader::Obj;
using pdf_reader::Type;

std::string small_file() {
    return build_pdf({"<< /Type /Catalog /Pages 2 0 R /N 7 /Name /Ab#20c /S (x\\(y) /Arr [1 2.5 /z] /Ref 3 0 R >>",
                      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", stream("hello"),
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

TEST(PdfReader, ReadsValuesAndKeepsReferencesApart) {
    const Doc doc = open_pdf(small_file());
    const Obj root = doc.root();
    EXPECT_EQ(root.get("N").int_value(), 7);
    EXPECT_EQ(root.get("N").number(), 7.0);
    EXPECT_EQ(root.get("Name").name(), "Ab c");
    EXPECT_TRUE(root.get("Name").is_name("Ab c"));
    EXPECT_EQ(root.get("S").string_bytes(), "x(y");
    EXPECT_FALSE(root.get("Missing"));
    EXPECT_EQ(root.get("Missing").type(), Type::None);

    const Obj arr = root.get("Arr");
    ASSERT_EQ(arr.size(), 3u);
    EXPECT_EQ(arr.at(1).number(), 2.5);
    EXPECT_EQ(arr.at(1).int_value(), std::nullopt);
    EXPECT_FALSE(arr.at(3));
    EXPECT_EQ(arr.items().size(), 3u);

    const Obj ref = root.get("Ref");
    EXPECT_TRUE(ref.is_ref());
    EXPECT_EQ(ref.id(), (pdf_reader::ObjId{3, 0}));
    EXPECT_TRUE(ref.is_stream());
    const Obj fetched = doc.fetch(ref);
    EXPECT_FALSE(fetched.is_ref());
    EXPECT_EQ(fetched.id(), (pdf_reader::ObjId{3, 0}));
    EXPECT_EQ(fetched.get("Length").int_value(), 5);
    const auto data = fetched.stream_data();
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "hello");
    EXPECT_FALSE(root.get("Arr").is_ref());

    ASSERT_EQ(doc.pages().size(), 1u);
    EXPECT_EQ(doc.pages()[0].id(), (pdf_reader::ObjId{4, 0}));
    EXPECT_FALSE(doc.object({99, 0}).is_dict());
}

// Listing a dictionary unread keeps what the plain listing leaves out as absent: a written null,
// a reference to a null object and one to a missing object; both list in key order, values as
// written.
TEST(PdfReader, EntriesUnreadKeepNullAndMissingValues) {
    const Doc doc = open_pdf(build_pdf({"<< /Type /Catalog /Pages 2 0 R /D << /E 5 0 R /A 3 0 R /C null /B 99 0 R /F 2 >> >>",
                                        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", stream("hello"),
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "null"}));
    const Obj d = doc.root().get("D");
    const auto names = [](const std::vector<std::pair<std::string, Obj>>& entries) {
        std::vector<std::string> out;
        for (const auto& [name, value] : entries) out.push_back(name);
        return out;
    };
    EXPECT_EQ(names(d.entries()), (std::vector<std::string>{"A", "F"}));
    const auto unread = d.entries_unread();
    ASSERT_EQ(names(unread), (std::vector<std::string>{"A", "B", "C", "E", "F"}));
    EXPECT_EQ(unread[0].second.id(), (pdf_reader::ObjId{3, 0}));
    EXPECT_TRUE(unread[0].second.is_stream());
    EXPECT_TRUE(unread[1].second.is_ref());
    EXPECT_EQ(unread[1].second.id(), (pdf_reader::ObjId{99, 0}));
    EXPECT_EQ(unread[3].second.id(), (pdf_reader::ObjId{5, 0}));
    EXPECT_EQ(unread[4].second.int_value(), 2);
    EXPECT_TRUE(Obj{}.entries_unread().empty());
    EXPECT_TRUE(d.get("F").entries_unread().empty());
}

TEST(PdfReader, DamagedFilesOpenThroughRecoveryOrGiveAMessageSilently) {
    const std::string whole = small_file();
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"no startxref", whole.substr(0, whole.rfind("startxref")), true},
        {"bad xref offset", [&] {
             std::string s = whole;
             s.replace(s.rfind("startxref\n") + 10, s.rfind("\n%%EOF") - s.rfind("startxref\n") - 10, "12");
             return s;
         }(), true},
        {"cut in half", whole.substr(0, whole.size() / 2), false},
        {"not a PDF", "hello", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const auto doc = Doc::open(bytes_of(c.bytes));
        if (doc && c.opens) {
            EXPECT_EQ(doc->root().get("N").int_value(), 7) << c.name;
            EXPECT_EQ(doc->pages().size(), 1u) << c.name;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(doc.has_value(), c.opens) << c.name;
        if (!doc) {
            EXPECT_FALSE(doc.error().empty()) << c.name;
        }
        EXPECT_EQ(err, "") << c.name;
    }
}

TEST(PdfReader, BrokenDataGivesNothing) {
    const std::string file = build_pdf({
        "<< /Type /Catalog /Dangling 9 0 R /Bad 2 0 R /Big 3 0 R /Hex 4 0 R /Jpeg 5 0 R >>",
        stream("this is not deflate data", "/Filter /FlateDecode"),
        stream(zlib_stored(std::string(1000, 'a')), "/Filter /FlateDecode"),
        stream("414243>", "/Filter /ASCIIHexDecode"),
        stream("\xFF\xD8\xFF", "/Filter /DCTDecode"),
    });
    testing::internal::CaptureStderr();
    const Doc doc = open_pdf(file);
    const Obj root = doc.root();

    const Obj dangling = root.get("Dangling");
    EXPECT_TRUE(dangling.is_ref());
    EXPECT_TRUE(dangling.is_null());
    EXPECT_FALSE(dangling.get("Anything"));
    EXPECT_EQ(dangling.size(), 0u);

    EXPECT_FALSE(root.get("Bad").stream_data());
    ASSERT_TRUE(root.get("Bad").raw_stream_data());
    EXPECT_EQ(root.get("Bad").raw_stream_data()->size(), 24u);

    // Past the cap the decoder is stopped mid-stream (an exception inside the parser).
    EXPECT_EQ(root.get("Big").stream_data()->size(), 1000u);
    EXPECT_FALSE(root.get("Big").stream_data(999));
    EXPECT_FALSE(root.get("Big").raw_stream_data(10));

    const auto hex = root.get("Hex").stream_data();
    ASSERT_TRUE(hex);
    EXPECT_EQ(std::string(hex->begin(), hex->end()), "ABC");
    // Image codecs are not general filters: their data stays raw.
    EXPECT_FALSE(root.get("Jpeg").stream_data());
    EXPECT_EQ(root.get("Jpeg").raw_stream_data()->size(), 3u);

    // Wrong kinds give nothing, never a throw.
    EXPECT_EQ(root.get("Hex").int_value(), std::nullopt);
    EXPECT_EQ(root.at(0).type(), Type::None);
    EXPECT_FALSE(root.stream_data());
    EXPECT_EQ(Obj{}.type(), Type::None);
    EXPECT_FALSE(Obj{}.get("X"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PdfReader, EachThreadReadsItsOwnDocOverSharedBytes) {
    const Doc doc = open_pdf(small_file());
    std::vector<std::thread> threads;
    std::vector<int> seen(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            auto mine = doc.reopen();
            if (mine && mine->bytes() == doc.bytes()) seen[t] = static_cast<int>(mine->root().get("N").int_value().value_or(0));
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(seen, (std::vector<int>{7, 7, 7, 7}));
}

// Another reader over the same bytes may take the listed numbers as they are only when listing
// made no objects, and may read the pages without listing them only when listing mended nothing;
// a page tree the parser mends says so, and a reopened Doc lists the same pages.
TEST(PdfReader, ListingSaysWhenItMendedThePageTree) {
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    const std::string untyped = "<< /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    struct Case {
        const char* name;
        std::string kids;
        std::string catalog_extra;  // a reference to an object that does not exist, numbered past the rest
        bool broken_xref;           // the parser rebuilds the table from the objects it finds
        bool made;
        bool mended;
        bool typed = true;  // the second page says it is one
    };
    const Case cases[] = {
        {"a plain tree", "[3 0 R 4 0 R]", "", false, false, false},
        {"a page listed twice", "[3 0 R 3 0 R]", "", false, true, true},
        {"a page written in place", "[3 0 R " + page + "]", "", false, true, true},
        {"a plain tree beside a missing object", "[3 0 R 4 0 R]", "/Extra 40 0 R", false, false, false},
        {"a page listed twice beside a missing object", "[3 0 R 3 0 R]", "/Extra 40 0 R", false, true, true},
        {"a plain tree, table rebuilt", "[3 0 R 4 0 R]", "", true, false, false},
        {"a page listed twice, table rebuilt", "[3 0 R 3 0 R]", "", true, true, true},
        {"a page without its type", "[3 0 R 4 0 R]", "", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = build_pdf({"<< /Type /Catalog /Pages 2 0 R " + c.catalog_extra + " >>",
                                      "<< /Type /Pages /Kids " + c.kids + " /Count 2 >>", page,
                                      c.typed ? page : untyped});
        if (c.broken_xref) file.replace(file.find("xref\n0 "), 4, "xraf");
        const Doc doc = open_pdf(file);
        EXPECT_FALSE(doc.pages_made_objects());  // nothing listed yet
        EXPECT_FALSE(doc.pages_mended());
        const std::vector<Obj> pages = doc.pages();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_NE(pages[0].id(), pages[1].id());
        EXPECT_EQ(doc.pages_made_objects(), c.made);
        EXPECT_EQ(doc.pages_mended(), c.mended);
        auto again = doc.reopen();
        ASSERT_TRUE(again);
        const std::vector<Obj> relisted = again->pages();
        ASSERT_EQ(relisted.size(), pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(relisted[i].id(), pages[i].id()) << i;
    }
}

// The page tree read from the file as written must list exactly what the parser lists, and only
// when the parser mends nothing; any other tree is left to the parser.
TEST(PdfReader, PlainPageTreesAreListedAsTheParserListsThem) {
    // Entries the scan must step over without taking them for the page's own: a resource's type,
    // strings holding brackets and ">>", a hex string, a comment, a nested array of references.
    const std::string busy = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
                             "/T (a (b) \\) [c] >> \\( /Type /Pages) /H <41 42> % /Type /Pages\n /A [[1 0 R 2 0 R] 3.5 -.5 true null]";
    const auto page = [&](int parent) { return "<< " + busy + " /Type/Page /Parent " + std::to_string(parent) + " 0 R >>"; };
    struct Case {
        const char* name;
        std::vector<std::string> objects;  // 1 is the catalog; 2 the root of the tree
        std::optional<std::vector<int>> plain;  // the numbers listed as written; none: left to the parser
        bool broken_xref = false;
    };
    const std::string root3 = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>";
    const std::vector<Case> cases = {
        {"nested nodes, kids in order",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 3 /Kids [5 0 R 3 0 R] >>", page(5), page(2),
          "<</Kids[4 0 R\n6 0 R]/Type/Pages/Parent 2 0 R/Count 2>>", page(5)},
         std::vector<int>{4, 6, 3}},
        {"a plain tree, table rebuilt", {"<< /Type /Catalog /Pages 2 0 R >>", root3, page(2), page(2)},
         std::vector<int>{3, 4}, true},
        {"a page listed twice",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", page(2)}, std::nullopt},
        {"a page written in place",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R " + page(2) + "] /Count 2 >>", page(2)},
         std::nullopt},
        {"a page without its type",
         {"<< /Type /Catalog /Pages 2 0 R >>", root3, page(2), "<< /Parent 2 0 R >>"}, std::nullopt},
        {"a node without kids typed as one",
         {"<< /Type /Catalog /Pages 2 0 R >>", root3, page(2), "<< /Type /Pages /Parent 2 0 R /Count 0 >>"},
         std::nullopt},
        {"a type the parser reads through an escape",
         {"<< /Type /Catalog /Pages 2 0 R >>", root3, page(2), "<< /Type /P#61ge /Parent 2 0 R >>"}, std::nullopt},
        {"a type given by reference",
         {"<< /Type /Catalog /Pages 2 0 R >>", root3, page(2), "<< /Type 5 0 R /Parent 2 0 R >>", "/Page"},
         std::nullopt},
        {"a type given twice",
         {"<< /Type /Catalog /Pages 2 0 R >>", root3, page(2), "<< /Type /Page /Parent 2 0 R /Type /Pages >>"},
         std::nullopt},
        {"kids given by reference",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 5 0 R /Count 2 >>", page(2), page(2),
          "[3 0 R 4 0 R]"},
         std::nullopt},
        {"the catalog naming a page as the root", {"<< /Type /Catalog /Pages 3 0 R >>", root3, page(2), page(2)},
         std::nullopt},
        {"a page that is a stream",
         {"<< /Type /Catalog /Pages 2 0 R >>", root3, page(2),
          "<< /Type /Page /Parent 2 0 R /Length 2 >>\nstream\nxx\nendstream"},
         std::nullopt},
        {"a loop", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page(2),
                    "<< /Type /Pages /Kids [2 0 R] /Parent 2 0 R /Count 1 >>"},
         std::nullopt},
        {"an empty tree", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = build_pdf(c.objects);
        if (c.broken_xref) file.replace(file.find("xref\n0 "), 4, "xraf");
        const Doc doc = open_pdf(file);
        const auto plain = doc.plain_page_ids();
        if (!c.plain) {
            EXPECT_FALSE(plain);
            continue;
        }
        ASSERT_TRUE(plain);
        std::vector<int> nums;
        for (const auto& id : *plain) nums.push_back(id.num);
        EXPECT_EQ(nums, *c.plain);
        // What the parser lists, mending nothing.
        const std::vector<Obj> listed = doc.pages();
        ASSERT_EQ(listed.size(), plain->size());
        for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].id(), (*plain)[i]) << i;
        EXPECT_FALSE(doc.pages_mended());
        EXPECT_FALSE(doc.pages_made_objects());
    }
}

// What can be told of an object from its bytes alone, without the parser: whether it is written
// as a container (never null to the parser), and its subtype. Anything else is left unknown.
TEST(PdfReader, ObjectsWrittenPlainlyAreToldWithoutParsing) {
    struct Case {
        const char* name;
        std::string body;
        bool container;
        std::optional<bool> form;  // whether its subtype is Form; none: not told from its bytes
    };
    const std::vector<Case> cases = {
        {"a form", stream("q Q", "/Type /XObject /Resources << /Subtype /Image >> /Subtype/Form"), true, true},
        {"a picture", stream("xx", "/Subtype /Image /DecodeParms << /Subtype /Form >>"), true, false},
        {"a dictionary without a subtype", "<< /A (/Subtype /Form) >>", true, false},
        {"an array", "[/Indexed /DeviceRGB 1 <00FF>]", true, std::nullopt},
        {"null", "null", false, std::nullopt},
        {"a reference to another object", "2 0 R", false, std::nullopt},
        {"a number", "12", false, std::nullopt},
        {"an escaped subtype", "<< /Subtype /F#6Frm >>", true, std::nullopt},
        {"a subtype by reference", "<< /Subtype 2 0 R >>", true, std::nullopt},
        {"a subtype given twice", "<< /Subtype /Form /Subtype /Image >>", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Doc doc = open_pdf(build_pdf({"<< /Type /Catalog /X 3 0 R >>", "/Form", c.body}));
        EXPECT_EQ(doc.written_as_container({3, 0}), c.container);
        EXPECT_EQ(doc.written_subtype_is({3, 0}, "Form"), c.form);
        // What the parser reads agrees wherever the bytes told.
        const Obj read = doc.fetch(doc.object({3, 0}));
        if (c.container) EXPECT_FALSE(read.is_null());
        if (c.form) EXPECT_EQ(read.get("Subtype").is_name("Form"), *c.form);
    }
    const Doc doc = open_pdf(small_file());
    EXPECT_FALSE(doc.written_as_container({40, 0}));  // no such object
    EXPECT_FALSE(doc.written_subtype_is({40, 0}, "Form"));
}

// Page objects kept in an object stream are left to the parser, which lists them all, and read
// by it.
TEST(PdfReader, PagesInAnObjectStreamAreLeftToTheParser) {
    const test_files::TempDir dir;
    const auto in = dir.path() / "in.pdf", out = dir.path() / "out.pdf";
    std::ofstream(in, std::ios::binary)
        << build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                      "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"});
    const auto made = platform::run_capture("qpdf", {"--object-streams=generate", in.string(), out.string()}, {.quiet = true});
    if (!made || made->exit_code != 0) GTEST_SKIP() << "qpdf is not installed";
    std::ifstream f(out, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_NE(file.find("/ObjStm"), std::string::npos);
    const Doc doc = open_pdf(file);
    EXPECT_FALSE(doc.plain_page_ids());
    EXPECT_EQ(doc.pages().size(), 2u);
    // Nor is anything else in the stream told from the bytes.
    const auto page = doc.pages().front().id();
    EXPECT_FALSE(doc.written_as_container(page));
    EXPECT_FALSE(doc.written_subtype_is(page, "Page"));
}

}  // namespace
