// The project file as a whole: a rich project saved and opened, the archive as another ZIP
// reader sees it, the messages of opening, the bounds against crafted archives, font choices
// carried between machines, missing assets, the raised counters, and the files on disk.
#include "file/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "model/history.h"
#include "render/image_io.h"
#include "sample_records.h"
#include "temp_dir.h"
#include "text/text.h"
#include "zip_fixture.h"

namespace {

using document::Document;
using document::Object;
using file_io::Blob;
using file_io::Project;
using Bytes = std::vector<std::uint8_t>;

// Takes the bytes over by move and puts them behind a shared pointer to const. Two blobs made from
// equal bytes are still different pointers, so comparing contents means dereferencing both, as the
// round-trip test does for embedded fonts.
Blob blob(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }

// Encodes a square image in which the four channels of a pixel hold the same shade, so the alpha
// varies with it too. A side of 3 gives 3 * 3 * 4 = 36 bytes; widening side to size_t first keeps
// the product out of 32-bit arithmetic.
Blob png(std::uint32_t side, std::uint8_t shade) {
    const Bytes rgba(std::size_t{side} * side * 4, shade);
    return blob(*image_io::encode_png(rgba, side, side));
}

// The seq is the object's id and also sets its offset: seq 9 gives a translation by (9, 18).
// Images built with different seq and shade differ in id, place and pixels, so assets swapped on
// opening would show up in the comparison.
document::ImageObject image(std::uint32_t seq, std::uint8_t shade) {
    document::ImageObject img;
    img.data = png(3, shade);
    // The pixels come from decoding the encoded bytes and not from the raw shade buffer, so data
    // and image describe the same picture, as they must after the project is opened again.
    img.image = *image_io::decode(*img.data);
    img.ext = "png";
    img.seq = seq;
    img.xform = geom::Affine::translate(seq, 2 * seq);
    return img;
}

// Faces known by name only; enough for the font-name table and its translation.
text::FontLibrary library_of(std::vector<std::string> names) {
    // A face's position in this list is the font index that runs, styles and pages refer to, so
    // the order of the names matters to the callers.
    std::vector<text::FontFace> faces;
    for (auto& n : names) faces.push_back({n, "/nonexistent/" + n + ".ttf", 0});
    return text::FontLibrary(std::move(faces));
}

// Gives "DejaVu Sans" index 0, "Liberation Serif" 1 and "Noto Sans" 2. The font numbers set in
// rich_project() and the expected font-name table depend on this order.
text::FontLibrary machine_fonts() { return library_of({"DejaVu Sans", "Liberation Serif", "Noto Sans"}); }

// The sample path with its optional shape cleared. Paths that do carry a shape are covered by the
// record tests.
document::VectorPath plain_path(std::uint32_t seq) {
    document::VectorPath p = samples::path(seq);
    p.shape.reset();
    return p;
}

// Two pages (the first with two embedded fonts and three images, two of them in nested
// groups, a table, text on a path and a frame; the second with one image), a master with an
// even variant, and every project-wide list.
Project rich_project() {
    // Lends its layout and its project-wide lists to the project. Its own pages and masters are
    // not used, since those are built by hand below.
    const file_io::ProjectDto lists = samples::project_dto();
    Project p;
    p.layout = lists.layout;
    // Selects the second page. The index must stay below the number of pages, because opening
    // pulls a larger one back to the last page and the round trip would then differ.
    p.current = 1;

    Document first;
    // The bytes are no real fonts. The two blobs differ in length and content, so swapping them
    // would be noticed.
    first.embedded_fonts = {blob({1, 2, 3}), blob({4, 5})};
    // The ids on this page run on through the nesting: 1 to 4 and 6 at the top level, 7 and 8
    // inside the outer group, 9 and 10 inside the inner one.
    document::Group inner;
    inner.seq = 8;
    inner.children = {Object(image(9, 90)), Object(plain_path(10))};
    document::Group outer;
    outer.seq = 6;
    outer.clip = plain_path(0);
    outer.children = {Object(image(7, 70)), Object(std::move(inner))};
    document::ParagraphText frame = samples::frame(4);
    frame.toc.reset();
    first.objects = {Object(image(1, 10)), Object(samples::table(2)), Object(samples::text_object(3)),
                     Object(std::move(frame)), Object(std::move(outer))};
    // One past the highest id, 10. Opening would raise a lower counter, and the page would no
    // longer equal the one that was saved.
    first.next_seq = 11;
    // A default Document already comes with named styles, so the first one can be changed in
    // place. This style and the character style below put font indices outside the text of the
    // page.
    first.named_styles[0].run.font = 2;
    first.char_styles = {richtext::CharStyle{.name = "Strong", .font = 1, .bold = true}};
    first.layer_names = {{1, "Back"}, {6, "Front"}};
    // Refers by name to the master added to the project further down.
    first.master = "A-Master";

    Document second;
    // Ids count per page, so this image may have id 1 like the first image of the other page; the
    // shades 200 and 10 tell the two apart.
    second.objects = {Object(image(1, 200))};
    second.next_seq = 2;
    second.current_font = 1;

    p.pages = {std::move(first), std::move(second)};
    document::Master m;
    m.page.objects = {Object(plain_path(1))};
    m.page.next_seq = 2;
    Document even;
    even.objects = {Object(samples::text_object(1))};
    even.next_seq = 2;
    // The other variant, first, stays unset, and the round trip checks that it comes back unset
    // and not as a blank page.
    m.even = std::move(even);
    p.masters.emplace_back("A-Master", std::move(m));

    p.bookmarks = lists.bookmarks;
    p.doc_fonts = lists.doc_fonts;
    p.doc_colors = lists.doc_colors;
    p.swatches = lists.swatches;
    p.gstyles = lists.gstyles;
    p.outlets = lists.outlets;
    p.notes = lists.notes;
    p.next_note_id = lists.next_note_id;
    p.comments = lists.comments;
    p.next_comment_id = lists.next_comment_id;
    return p;
}

// A failed save is recorded and yields empty bytes, so the calling test goes on. The streamed
// message is evaluated only when the check fails, so error() is not asked of a successful result.
Bytes saved(const Project& p, const text::FontLibrary& fonts) {
    auto bytes = file_io::save(p, fonts);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : Bytes{};
}

// The counterpart of saved(): a failure is recorded and an empty project is returned, which makes
// the size checks in the callers fail next.
Project opened(const Bytes& bytes, const text::FontLibrary& fonts) {
    auto p = file_io::open(bytes, fonts);
    EXPECT_TRUE(p) << p.error();
    return p ? std::move(*p) : Project{};
}

// The archive's entries in order.
std::vector<std::pair<std::string, Bytes>> entries_of(const Bytes& zip) {
    // A list of pairs and not a map, so that the order of the entries and any repeated names
    // survive and archive_of() can build the same sequence again.
    std::vector<std::pair<std::string, Bytes>> out;
    auto a = zip_archive::Archive::open(zip);
    EXPECT_TRUE(a);
    for (std::size_t i = 0; a && i < a->size(); ++i) {
        auto bytes = file_io::read_capped(std::move(*a->open_entry(i)));
        EXPECT_TRUE(bytes);
        out.emplace_back(std::string(a->name(i)), bytes ? *bytes : Bytes{});
    }
    return out;
}

// Compresses each entry, assets included, although saving stores assets as they are. Tests that
// rebuild an archive this way thus also open assets held in the other method.
Bytes archive_of(const std::vector<std::pair<std::string, Bytes>>& entries) {
    std::vector<zip_archive::Entry> list;
    for (const auto& [name, bytes] : entries) list.push_back({name, bytes, zip_archive::Method::Deflate});
    return *zip_archive::write(list);
}

// Takes the first "document.json", whereas opening uses the last one. For an archive written by
// saving there is only one, so the two agree.
file_io::ProjectDto dto_of(const Bytes& zip) {
    for (const auto& [name, bytes] : entries_of(zip))
        if (name == "document.json") return *json::parse<file_io::ProjectDto>(std::string(bytes.begin(), bytes.end()));
    ADD_FAILURE() << "no document.json";
    return {};
}

// ---- Saving and opening -------------------------------------------------------------------------

TEST(FileIoProject, RichProjectSavesAndOpensTheSame) {
    const text::FontLibrary fonts = machine_fonts();
    const Project p = rich_project();
    const Bytes bytes = saved(p, fonts);
    const Project back = opened(bytes, fonts);

    // Fatal, because the loop below indexes both page lists.
    ASSERT_EQ(back.pages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(back.pages[i].embedded_fonts.size(), p.pages[i].embedded_fonts.size());
        for (std::size_t f = 0; f < p.pages[i].embedded_fonts.size(); ++f)
            EXPECT_EQ(*back.pages[i].embedded_fonts[f], *p.pages[i].embedded_fonts[f]);
        // Equal bytes, new blobs.
        Document expect = p.pages[i];
        expect.embedded_fonts = back.pages[i].embedded_fonts;
        // The fields checked below stand on their own, whether or not edited_eq looks at them, and
        // a failure there names the field.
        EXPECT_TRUE(history::edited_eq(back.pages[i], expect)) << "page " << i;
        EXPECT_EQ(back.pages[i].layer_names, p.pages[i].layer_names);
        EXPECT_EQ(back.pages[i].char_styles, p.pages[i].char_styles);
        EXPECT_EQ(back.pages[i].named_styles, p.pages[i].named_styles);
        EXPECT_EQ(back.pages[i].current_font, p.pages[i].current_font);
        EXPECT_EQ(back.pages[i].next_seq, p.pages[i].next_seq);
    }
    ASSERT_EQ(back.masters.size(), 1u);
    EXPECT_EQ(back.masters[0].first, "A-Master");
    EXPECT_TRUE(history::edited_eq(back.masters[0].second.page, p.masters[0].second.page));
    // Must hold before the variant is dereferenced on the next line.
    ASSERT_TRUE(back.masters[0].second.even);
    EXPECT_TRUE(history::edited_eq(*back.masters[0].second.even, *p.masters[0].second.even));
    EXPECT_FALSE(back.masters[0].second.first);

    EXPECT_EQ(back.layout, p.layout);
    EXPECT_EQ(back.current, 1u);
    EXPECT_EQ(back.bookmarks, p.bookmarks);
    EXPECT_EQ(back.doc_fonts, p.doc_fonts);
    EXPECT_EQ(back.doc_colors, p.doc_colors);
    EXPECT_EQ(back.swatches, p.swatches);
    EXPECT_EQ(back.gstyles, p.gstyles);
    EXPECT_EQ(back.outlets, p.outlets);
    EXPECT_EQ(back.notes, p.notes);
    EXPECT_EQ(back.next_note_id, p.next_note_id);
    EXPECT_EQ(back.comments, p.comments);
    EXPECT_EQ(back.next_comment_id, p.next_comment_id);

    // Everything the file holds came back: saved again, the bytes are the same.
    EXPECT_EQ(saved(back, fonts), bytes);
    // The font-name table names every face in use, styles and notes included.
    EXPECT_EQ(dto_of(bytes).font_names,
              (std::map<std::uint64_t, std::string>{{0, "DejaVu Sans"}, {1, "Liberation Serif"}, {2, "Noto Sans"}}));
}

TEST(FileIoProject, OtherZipReadersSeeTheArchive) {
    // The probe's output is discarded and only its status counts; a missing interpreter and a
    // missing zipfile module both lead to a skip instead of a failure.
    if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const test_files::TempDir dir;
    const text::FontLibrary fonts = machine_fonts();
    const auto path = dir.write("rich.pgr", saved(rich_project(), fonts));
    // One default page refers to no fonts or images, so the archive should consist of
    // "document.json" alone.
    const auto empty = dir.write("empty.pgr", saved(Project{.pages = {Document{}}}, fonts));
    // The script stops with a nonzero status at the first failed assertion. Otherwise it prints
    // one line per entry and "--" after each archive. A testzip() result of None means that the
    // checksums of the entries match their data.
    const auto script = dir.write("check.py", zip_fixture::bytes_of(R"(
import sys, zipfile
for path in sys.argv[1:]:
    z = zipfile.ZipFile(path)
    assert z.testzip() is None
    assert z.comment == b''
    for i in z.infolist():
        method = 'deflate' if i.compress_type == zipfile.ZIP_DEFLATED else 'store' if i.compress_type == zipfile.ZIP_STORED else '?'
        assert i.extra == b'' and i.comment == b''
        print(i.filename, method, '%d-%02d-%02d %02d:%02d:%02d' % i.date_time, oct(i.external_attr >> 16))
    print('--')
)"));
    const std::string cmd = "python3 " + script.string() + " " + path.string() + " " + empty.string() + " 2>&1";
    FILE* f = ::popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    // A line longer than the buffer arrives in several pieces, which the appending joins again.
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    // A Python assertion shows up here as a nonzero status. Its traceback is already in out,
    // because the command sends standard error to the same pipe.
    EXPECT_EQ(::pclose(f), 0) << out;
    // Fonts and images share one running number: fonts 0 and 1, then images 2 to 4 from the first
    // page in the order of its nesting, then 5 from the second page. The fixed time stamp is what
    // lets two saves of the same project give identical bytes.
    EXPECT_EQ(out,
              "document.json deflate 1980-01-01 00:00:00 0o100644\n"
              "assets/font_0.bin store 1980-01-01 00:00:00 0o100644\n"
              "assets/font_1.bin store 1980-01-01 00:00:00 0o100644\n"
              "assets/img_2.png store 1980-01-01 00:00:00 0o100644\n"
              "assets/img_3.png store 1980-01-01 00:00:00 0o100644\n"
              "assets/img_4.png store 1980-01-01 00:00:00 0o100644\n"
              "assets/img_5.png store 1980-01-01 00:00:00 0o100644\n"
              "--\n"
              "document.json deflate 1980-01-01 00:00:00 0o100644\n"
              "--\n");
}

// ---- Opening: messages and what a short document means ------------------------------------------

std::string document_text(std::string_view format, std::string_view version, std::size_t pages, std::uint64_t current,
                          std::string_view more = "") {
    // The text is put together by hand so that a test can choose values a saved project would not
    // hold, such as no pages or a current page out of range. The version goes in unquoted, and
    // anything passed in more has to begin with its own comma.
    std::string page_list = "[";
    for (std::size_t i = 0; i < pages; ++i) page_list += (i ? "," : "") + json::to_text(file_io::PageDto{});
    page_list += "]";
    return "{\"format\": \"" + std::string(format) + "\", \"version\": " + std::string(version) +
           ", \"layout\": " + json::to_text(page::PageLayout{}) + ", \"current\": " + std::to_string(current) +
           ", \"pages\": " + page_list + std::string(more) + "}";
}

Bytes zip_with_document(const std::string& text) { return archive_of({{"document.json", zip_fixture::bytes_of(text)}}); }

TEST(FileIoOpen, ShortDocumentsAndTheirDefaults) {
    const text::FontLibrary fonts = machine_fonts();
    Project p = opened(zip_with_document(document_text("glyphwick", "2", 1, 0)), fonts);
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_TRUE(p.masters.empty());
    EXPECT_TRUE(p.bookmarks.empty());
    EXPECT_TRUE(p.notes.empty());
    EXPECT_TRUE(p.comments.empty());
    // An absent list of outlets means the default ones and not an empty list, unlike the lists
    // checked above.
    EXPECT_EQ(p.outlets, notes::default_outlets());
    EXPECT_EQ(p.next_note_id, 1u);
    EXPECT_EQ(p.next_comment_id, 1u);

    // A version number above the one used elsewhere does not keep a document from opening.
    EXPECT_EQ(opened(zip_with_document(document_text("glyphwick", "99", 2, 0)), fonts).pages.size(), 2u);
    // A document without pages opens with one default page, so a project that has been opened has
    // a page to show.
    p = opened(zip_with_document(document_text("glyphwick", "2", 0, 0)), fonts);
    ASSERT_EQ(p.pages.size(), 1u);
    EXPECT_TRUE(history::edited_eq(p.pages[0], Document{}));
    // Three pages have indices 0 to 2, so a current page of 5 becomes 2.
    EXPECT_EQ(opened(zip_with_document(document_text("glyphwick", "2", 3, 5)), fonts).current, 2u);

    // The later of two "document.json" wins; other entries are read and ignored.
    const Bytes two = archive_of({{"document.json", zip_fixture::bytes_of("not json")},
                                  {"readme.txt", zip_fixture::bytes_of("hello")},
                                  {"document.json", zip_fixture::bytes_of(document_text("glyphwick", "2", 3, 0))}});
    // The first "document.json" is not even JSON, yet the opening succeeds: the text is parsed
    // only once the last entry of that name is known.
    EXPECT_EQ(opened(two, fonts).pages.size(), 3u);
}

TEST(FileIoOpen, FailuresGiveTheirMessage) {
    const text::FontLibrary fonts = machine_fonts();
    // Only needed for the truncated case: a ZIP keeps its directory at the end, so half of the
    // bytes has none.
    const Bytes good = saved(rich_project(), fonts);
    struct Case {
        std::string what;
        Bytes bytes;
        std::string message;  // empty: any message
    };
    const std::vector<Case> cases = {
        {"assets only", archive_of({{"assets/font_0.bin", {1, 2}}}), "missing document.json"},
        {"empty archive", *zip_archive::write({}), "missing document.json"},
        {"capital G", zip_with_document(document_text("Glyphwick", "2", 1, 0)), "not a glyphwick document"},
        {"missing key before the tag", zip_with_document("{\"format\": \"other\", \"version\": 1}"), ""},
        {"not JSON", zip_with_document("{\"format\": "), ""},
        {"text after the object", zip_with_document(document_text("glyphwick", "2", 1, 0) + " x"), ""},
        {"not a ZIP", zip_fixture::bytes_of("PK but not really"), ""},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), ""},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        auto r = file_io::open(c.bytes, fonts);
        ASSERT_FALSE(r) << c.what;
        EXPECT_FALSE(r.error().empty()) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(r.error(), c.message) << c.what;
        }
    }
    // The format is wrong and the layout is missing, and the message is about the layout. The
    // record is read as a whole before its format is looked at.
    auto r = file_io::open(zip_with_document("{\"format\": \"other\", \"version\": 1}"), fonts);
    EXPECT_NE(r.error().find("missing field `layout`"), std::string::npos) << r.error();
    r = file_io::open(zip_with_document("{\"format\": "), fonts);
    EXPECT_NE(r.error().find("line 1"), std::string::npos) << r.error();
}

TEST(FileIoOpen, InflatedBytesAreBoundedSlow) {
    const text::FontLibrary fonts = machine_fonts();
    const std::string doc = document_text("glyphwick", "2", 1, 0);
    // 600 MiB of zeros under any name, kept or not.
    for (const char* name : {"document.json", "assets/big.bin", "notes.txt"}) {
        const Bytes bomb = zip_fixture::zero_entries({{name, 600}});
        // Deflate packs zeros about a thousand to one, so 600 MiB take well under 1 MiB in the
        // archive. The size of the file itself therefore says nothing about what it expands to.
        EXPECT_LT(bomb.size(), 2u << 20);
        auto r = file_io::open(bomb, fonts);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error(), "archive entry too large (possible decompression bomb)") << name;
    }
    // Entries each within the bound but past the total together.
    const Bytes many = zip_fixture::zero_entries({{"a", 500}, {"b", 500}, {"c", 500}, {"d", 500}, {"e", 100}});
    // Four times 500 and 100 make 2100 MiB. No entry is larger than the 500 MiB that pass on their
    // own below, so it is the sum that is refused.
    auto r = file_io::open(many, fonts);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "archive entry too large (possible decompression bomb)");
    // Within both, ignored entries do not stop the opening.
    Bytes fine = zip_fixture::zero_entries({{"a", 500}, {"b", 500}});
    // Getting as far as this message shows that both entries, 1000 MiB in total, went through
    // without touching a bound.
    EXPECT_EQ(file_io::open(fine, fonts).error(), "missing document.json");
}

// ---- Fonts between machines ---------------------------------------------------------------------

TEST(FileIoFonts, IndicesFollowTheFaceNames) {
    // Saved where the faces were "DejaVu Sans" (0), "Liberation Serif" (1), "Zapfino Pro" (2).
    const text::FontLibrary there = library_of({"DejaVu Sans", "Liberation Serif", "Zapfino Pro"});
    Project p;
    Document page;
    page.current_font = 0;
    page.char_styles = {richtext::CharStyle{.name = "C", .font = 1}};
    // Index 2 is the face that the second library lacks. The note further down uses it as well, so
    // the substitution has two users.
    page.named_styles[0].run.font = 2;
    document::TableObject table = samples::table(1);
    table.cells[1][1].content = richtext::RichText::plain("cell", 1, 10, samples::col(0));
    document::Group g;
    g.seq = 2;
    g.children = {Object(samples::text_object(3))};  // font 1
    document::TextObject far = samples::text_object(4);
    far.content.paragraphs[0].runs[0].font = 7;  // beyond the library: no entry
    page.objects = {Object(std::move(table)), Object(std::move(g)), Object(std::move(far))};
    page.next_seq = 5;
    p.pages = {std::move(page)};
    p.notes = {{1, notes::Note{richtext::RichText::plain("note", 2, 9, samples::col(0)), 1}}};
    const Bytes bytes = saved(p, there);
    EXPECT_EQ(dto_of(bytes).font_names,
              (std::map<std::uint64_t, std::string>{{0, "DejaVu Sans"}, {1, "Liberation Serif"}, {2, "Zapfino Pro"}}));

    // Opened where the order differs and one face is not installed.
    const text::FontLibrary here = library_of({"Liberation Serif", "Noto Sans", "dejavu sans"});
    (void)text::take_font_substitutions();
    // The log of substitutions was emptied just before, so what it holds afterwards comes from
    // this opening alone.
    const Project back = opened(bytes, here);
    const std::size_t fallback = here.default_index();
    const Document& q = back.pages[0];
    // Index 0 was "DejaVu Sans" and is now "dejavu sans" at index 2: names are matched without
    // regard to case.
    EXPECT_EQ(q.current_font, 2u);
    EXPECT_EQ(q.char_styles[0].font, 0u);
    // The face that is not installed shows in the fallback and keeps its name for the next save.
    EXPECT_EQ(here.face_of(q.named_styles[0].run.font), fallback);
    // The translated index answers in two ways: face_of() gives the installed fallback while
    // name() still gives the original name.
    EXPECT_EQ(here.name(q.named_styles[0].run.font), "Zapfino Pro");
    EXPECT_EQ(q.objects[0].get_if<document::TableObject>()->cells[1][1].content.paragraphs[0].runs[0].font, 0u);
    EXPECT_EQ(q.objects[1].get_if<document::Group>()->children[0].get_if<document::TextObject>()
                  ->content.paragraphs[0].runs[0].font,
              0u);
    // The table had no name for index 7, so the number stays as it was.
    EXPECT_EQ(q.objects[2].get_if<document::TextObject>()->content.paragraphs[0].runs[0].font, 7u);
    // Two uses of the same missing name end up with the same index.
    EXPECT_EQ(back.notes.at(1).content.paragraphs[0].runs[0].font, q.named_styles[0].run.font);
    using Log = std::vector<std::pair<std::string, std::string>>;
    // The style and the note both needed the substitution, but it is logged once.
    EXPECT_EQ(text::take_font_substitutions(), (Log{{"Zapfino Pro", here.name(fallback)}}));

    // Without a table nothing is translated.
    file_io::ProjectDto dto = dto_of(bytes);
    dto.font_names.clear();
    // This archive holds only the document. That loses nothing here, because the project has no
    // fonts or images to store as assets.
    const Project raw = opened(zip_with_document(json::to_text(dto)), here);
    EXPECT_EQ(raw.pages[0].named_styles[0].run.font, 2u);
    EXPECT_EQ(raw.notes.at(1).content.paragraphs[0].runs[0].font, 2u);
}

// ---- Missing assets and counters ----------------------------------------------------------------

TEST(FileIoOpen, MissingAssetsDropOnlyTheirOwn) {
    const text::FontLibrary fonts = machine_fonts();
    const Project p = rich_project();
    // Leaves out the first embedded font and the image numbered 3, which is the one with id 7
    // directly inside the outer group.
    std::vector<std::pair<std::string, Bytes>> entries;
    for (auto& e : entries_of(saved(p, fonts)))
        if (e.first != "assets/font_0.bin" && e.first != "assets/img_3.png") entries.push_back(std::move(e));
    const Project back = opened(archive_of(entries), fonts);

    const Document& page = back.pages[0];
    // The missing font leaves a null in its place instead of shortening the list, so the second
    // font keeps index 1 and runs that refer to it by index stay right.
    ASSERT_EQ(page.embedded_fonts.size(), 2u);
    EXPECT_EQ(page.embedded_fonts[0], nullptr);
    EXPECT_EQ(*page.embedded_fonts[1], *p.pages[0].embedded_fonts[1]);
    ASSERT_EQ(page.objects.size(), 5u);
    const auto& outer = *page.objects[4].get_if<document::Group>();
    ASSERT_EQ(outer.children.size(), 1u) << "the group's own image is gone";
    const auto& inner = *outer.children[0].get_if<document::Group>();
    ASSERT_EQ(inner.children.size(), 2u);
    // The image one level deeper is still there, so a missing asset removes its own object and
    // leaves the neighbouring group whole.
    EXPECT_EQ(inner.children[0].get_if<document::ImageObject>()->seq, 9u);
    EXPECT_EQ(back.pages[1].objects.size(), 1u);
}

TEST(FileIoOpen, CountersRiseAboveEveryIdInUse) {
    const text::FontLibrary fonts = machine_fonts();
    file_io::ProjectDto dto;
    dto.format = "glyphwick";
    file_io::PageDto page;
    file_io::GroupDto g;
    // The text with id 8 sits inside the group with id 2, so the page's counter comes out right
    // only if the ids inside groups are counted.
    g.seq = 2;
    document::TextObject t = samples::text_object(8);
    // The run refers to note 12 and comment 20, neither of which is in the lists below. References
    // in the text must raise the counters too.
    t.content.paragraphs[0].runs[0].note = 12;
    t.content.paragraphs[0].runs[0].comment = 20;
    g.children = {file_io::ObjectDto{t}};
    page.objects = {file_io::ObjectDto{g}};
    page.next_seq = 0;
    dto.pages = {page};
    dto.notes = {{4, notes::Note{samples::text("a"), 1}}, {9, notes::Note{samples::text("b"), 1}}};
    dto.next_note_id = 0;
    dto.comments = {{3, samples::comment()}};
    dto.next_comment_id = 2;
    Project p = opened(zip_with_document(json::to_text(dto)), fonts);
    // The highest note id is the run's 12, above the listed 4 and 9, which gives 13. In the same
    // way comment 20 gives 21 and object 8 gives 9.
    EXPECT_EQ(p.next_note_id, 13u);
    EXPECT_EQ(p.next_comment_id, 21u);
    EXPECT_EQ(p.pages[0].next_seq, 9u);

    // Ids at the top of the range keep the counter there rather than wrapping to 0.
    dto.notes = {{0xFFFFFFFFu, notes::Note{samples::text("c"), 1}}};
    // Removes the run's references along with the objects. The comment counter then follows the
    // listed id 3 and becomes 4, and the page's counter rises from 0 to 1, as 0 is not handed out.
    dto.pages[0].objects.clear();
    p = opened(zip_with_document(json::to_text(dto)), fonts);
    EXPECT_EQ(p.next_note_id, 0xFFFFFFFFu);
    EXPECT_EQ(p.next_comment_id, 4u);
    EXPECT_EQ(p.pages[0].next_seq, 1u);
}

// ---- Files --------------------------------------------------------------------------------------

TEST(FileIoFiles, SaveAndOpenFiles) {
    const text::FontLibrary fonts = machine_fonts();
    const test_files::TempDir dir;
    const Project p = rich_project();
    const auto path = dir.path() / "book.pgr";
    ASSERT_TRUE(file_io::save_file(path, p, fonts));
    auto back = file_io::open_file(path, fonts);
    ASSERT_TRUE(back) << back.error();
    // Comparing the saved bytes covers whatever the file holds without naming the fields one by
    // one.
    EXPECT_EQ(saved(*back, fonts), saved(p, fonts));

    auto missing = file_io::open_file(dir.path() / "none.pgr", fonts);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::strerror(ENOENT));
    // The parent directory does not exist. Saving does not create it but reports the system's
    // error.
    const auto r = file_io::save_file(dir.path() / "no" / "such.pgr", p, fonts);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::strerror(ENOENT));

    // A file that does not open leaves nothing changed on disk either.
    const auto junk = dir.write("junk.pgr", zip_fixture::bytes_of("junk"));
    EXPECT_FALSE(file_io::open_file(junk, fonts));
    std::ifstream f(junk, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()), "junk");
}

}  // namespace
