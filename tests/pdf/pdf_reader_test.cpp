#include "pdf/pdf_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pdf_fixture.h"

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

}  // namespace
