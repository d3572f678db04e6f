// The part readers over real Word-made packages: every part parses, and what Word always
// writes (a Normal style, a theme with its dark and light slots, the pictures the document
// shows) comes out of the readers.
#include "source_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "docx/docx_geometry.h"
#include "docx/docx_import.h"
#include "docx/docx_masters.h"
#include "docx/docx_package.h"
#include "docx/docx_parts.h"
#include "docx/docx_props.h"
#include "docx/docx_styles.h"
#include "docx_fixture.h"
#include "file/zip_archive.h"
#include "pdf/words_fixture.h"
#include "platform/spawn.h"
#include "text/text_layout.h"

namespace {

using namespace docx_import;
namespace fs = std::filesystem;

// The folder the manifest's paths are relative to. Both tests skip when it has no "docx"
// directory, so a checkout without the corpus still runs clean.
const fs::path kCorpus = fs::path(PAGERA_CORPUS_DIR);

// The DOCX files of the corpus written by Word, from its manifest.
std::vector<std::string> word_made() {
    // A manifest that cannot be opened gives no lines and so an empty list, which the test turns
    // into a failure instead of passing over nothing.
    std::ifstream in(kCorpus / "MANIFEST.tsv");
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        // Column 0 is the path and column 5 has to start with "Microsoft", so a row needs at least
        // six columns before it is indexed. A header row or another format's row fails the "docx/"
        // prefix.
        if (cols.size() > 5 && cols[0].starts_with("docx/") && cols[5].starts_with("Microsoft")) files.push_back(cols[0]);
    }
    return files;
}

// Binary mode keeps the zip bytes untranslated. A file that cannot be opened comes back as an
// empty vector, which then shows up as a package that does not open.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What read_all gathers from one package, held by value so that it outlives the package and the
// XML trees. It stays at its defaults when the package does not open.
struct Read {
    bool even_and_odd = false;
    Numbering numbering;
    Styles styles;
    Theme theme;
    MediaMap media;
    std::map<std::uint32_t, comments::Comment> comments;
    // One entry for each section that yields a master, in the order the walk meets them; a section
    // without one leaves no gap, so an index here is not a section number.
    std::vector<document::Master> masters;
};

// Runs the part readers over one package and checks what holds for each Word file. It uses EXPECT
// with early returns, since gtest's ASSERT macros need a function returning void.
Read read_all(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    Read r;
    auto opened = Package::open(bytes);
    EXPECT_TRUE(opened) << name;
    if (!opened) return r;
    Package& pkg = *opened;

    // Every XML part of a Word package is well-formed, without a document type, and shallow.
    std::map<std::string, XmlDoc> trees;
    // The same bytes are opened a second time as a plain archive, to go through the entry names;
    // the text of each entry is still read through the package.
    auto archive = zip_archive::Archive::open(bytes);
    for (std::size_t i = 0; archive && i < archive->size(); ++i) {
        const std::string entry(archive->name(i));
        // Only XML and relationship entries are parsed; pictures and other binary entries are
        // passed over.
        if (!entry.ends_with(".xml") && !entry.ends_with(".rels")) continue;
        const auto text = read_part(pkg, entry);
        EXPECT_TRUE(text) << name << ": " << entry;
        if (!text) continue;
        auto tree = parse_xml(*text);
        EXPECT_TRUE(tree) << name << ": " << entry;
        // The map owns the trees. The pointers and nodes taken below refer into it, so it has to
        // stay unchanged and alive until the readers are done.
        if (tree) trees.emplace(entry, std::move(*tree));
    }

    const auto part = [&](const char* path) -> const XmlDoc* {
        const auto it = trees.find(path);
        return it == trees.end() ? nullptr : &it->second;
    };
    // A part the package lacks becomes an empty node, so the readers below are called without a
    // check of their own, and they have to accept such a node.
    const auto node = [](const XmlDoc* d) { return d ? d->node() : XmlNode{}; };
    const auto main_part = part("word/document.xml");
    EXPECT_TRUE(main_part && find_first(main_part->node(), "body")) << name;
    const auto settings = part("word/settings.xml");
    const auto styles = part("word/styles.xml");
    const auto theme = part("word/theme/theme1.xml");
    const auto rels_doc = part("word/_rels/document.xml.rels");

    r.even_and_odd = read_even_and_odd(node(settings));
    r.numbering = read_numbering(node(part("word/numbering.xml")));
    r.styles = read_styles(node(styles));
    r.theme = read_theme(node(theme));
    // The relationships come before the media and the masters, which both look up their targets
    // through them.
    const Relationships rels = read_relationships(node(rels_doc));
    r.media = read_media(rels, pkg);
    r.comments = read_comments(node(part("word/comments.xml")));

    // Style and theme checks apply only when the part exists. The first named style has to be
    // Normal, so the order of the list matters here, not just its content.
    if (styles) {
        const auto named = named_styles(r.styles, r.theme, docx_fixture::fonts());
        EXPECT_TRUE(!named.empty() && named[0].name == "Normal") << name;
        (void)char_styles(r.styles, r.theme, docx_fixture::fonts());
    }
    if (theme) {
        EXPECT_TRUE(r.theme.colors.contains("dk1") && r.theme.colors.contains("lt1")) << name;
    }
    for (const auto& [id, path] : rels.list) {
        const bool picture = path.ends_with(".png") || path.ends_with(".jpeg") || path.ends_with(".jpg");
        // A relationship whose target is not in the package is left out, as is a picture with
        // another extension; the check covers only png, jpeg and jpg.
        if (picture && pkg.contains(path)) {
            EXPECT_TRUE(r.media.contains(id)) << name << ": " << path;
        }
    }

    // Sections with their geometry and masters, as the import meets them.
    if (main_part) {
        walk_elements(main_part->node(), [&](XmlNode n) {
            if (local_name(n) != "sectPr") return true;
            const PageGeom g = PageGeom::parse(n);
            // The shorter side goes first whichever way the section is turned: 842 by 595 and 595
            // by 842 both give 595, 842. The margins are passed on as parsed.
            const MasterPage page{std::min(g.width, g.height), std::max(g.width, g.height), g.top, g.bottom, g.left, g.right};
            if (auto m = section_master(SectionRefs::parse(n), rels.map, r.even_and_odd, page, pkg)) r.masters.push_back(std::move(*m));
            return true;
        });
    }
    (void)text::take_font_substitutions();
    return r;
}

TEST(DocxCorpus, WordPackagesReadWhole) {
    // A missing corpus skips the test, but a corpus whose manifest lists no Word file fails it.
    if (!fs::exists(kCorpus / "docx")) GTEST_SKIP() << "no DOCX corpus";
    const auto files = word_made();
    ASSERT_FALSE(files.empty());
    std::map<std::string, Read> read;
    for (const auto& f : files) read.emplace(f, read_all(f, read_file(kCorpus / f)));

    // What a few files are about.
    const auto& odd_even = read.at("docx/pydocx__doc-odd-even-hdrs.docx");
    EXPECT_TRUE(odd_even.even_and_odd);
    // ASSERT rather than EXPECT, because the lines below index the first master and would read
    // past an empty vector.
    ASSERT_EQ(odd_even.masters.size(), 1u);
    // Looks only at a page's first object and gives an empty string when there is none or it is
    // not a paragraph text, so a wrong layout fails the comparison instead of crashing.
    const auto frame_text = [](const document::Document& page) {
        const auto* f = page.objects.empty() ? nullptr : page.objects[0].get_if<document::ParagraphText>();
        return f ? f->content.plain_text() : std::string();
    };
    EXPECT_EQ(frame_text(odd_even.masters[0].page), "Odd page header.");
    ASSERT_TRUE(odd_even.masters[0].even);
    EXPECT_EQ(frame_text(*odd_even.masters[0].even), "Even page header.");
    EXPECT_FALSE(odd_even.masters[0].first) << "its first-page header and footer are empty";

    const auto& first = read.at("docx/pydocx__sct-first-page-hdrftr.docx");
    EXPECT_FALSE(first.even_and_odd);
    ASSERT_FALSE(first.masters.empty());
    ASSERT_TRUE(first.masters[0].first);
    // The text names section 2 although this is entry 0, since only sections that yield a master
    // are listed.
    EXPECT_EQ(frame_text(*first.masters[0].first), "First Page Header (section 2)");

    EXPECT_FALSE(read.at("docx/pydocx__comments-rich-para.docx").comments.empty());
    EXPECT_FALSE(read.at("docx/pydocx__num-having-numbering-part.docx").numbering.definitions.empty());
    EXPECT_FALSE(read.at("docx/pydocx__shp-inline-shape-access.docx").media.empty());
}

// pandoc's words of a Word file; none when it cannot be run or fails on the file.
std::optional<words_fixture::Words> pandoc_words(const fs::path& path) {
    // The output is plain text with no line wrapping, and a run is given up after 120 seconds.
    const auto done = platform::run_capture("pandoc", {"-f", "docx", "-t", "plain", "--wrap=none", path.string()},
                                            {.quiet = true, .timeout = std::chrono::seconds(120)});
    if (!done || done->exit_code != 0) return std::nullopt;
    words_fixture::Words out;
    words_fixture::append_words(done->out, out);
    return out;
}

// A text's words; a note reference stands apart from the word before it, as its raised mark
// does on the page.
void text_words(const richtext::RichText& rt, words_fixture::Words& out) {
    // Runs are joined before splitting, so a word cut over two runs, "Hel" and "lo", counts as
    // one. Each paragraph is split by itself, so its last word does not join the next paragraph's
    // first.
    for (const auto& p : rt.paragraphs) {
        std::string text;
        for (const auto& r : p.runs) text += r.note ? " " + r.text + " " : r.text;
        words_fixture::append_words(text, out);
    }
}

// The pointers refer into the object and are used only while it is alive.
void object_words(const document::Object& o, words_fixture::Words& out) {
    std::vector<const richtext::RichText*> texts;
    o.rich_contents(texts);
    for (const auto* t : texts) text_words(*t, out);
}

// Everything the imported document shows: the pages (body, tables, frames), the masters' pages
// and the notes.
words_fixture::Words imported_words(const Imported& doc) {
    words_fixture::Words out;
    for (const auto& page : doc.pages)
        for (const auto& o : page.objects) object_words(o, out);
    for (const auto& [name, master] : doc.masters) {
        for (const auto& o : master.page.objects) object_words(o, out);
        for (const auto* variant : {&master.even, &master.first})
            if (*variant)
                for (const auto& o : (*variant)->objects) object_words(o, out);
    }
    // Each note with the label its references show, as its marker in the note area shows it.
    std::map<std::uint32_t, std::string> labels;
    // Labels come from the references on the pages, and emplace keeps the first one when a note is
    // referred to more than once.
    for (const auto& page : doc.pages)
        for (const auto& o : page.objects) {
            std::vector<const richtext::RichText*> texts;
            o.rich_contents(texts);
            for (const auto* t : texts)
                for (const auto& p : t->paragraphs)
                    for (const auto& r : p.runs)
                        if (r.note) labels.emplace(*r.note, r.text);
        }
    for (const auto& [id, note] : doc.notes) {
        // The label counts here in addition to its place in the running text. A note that no page
        // refers to adds only its content.
        if (const auto label = labels.find(id); label != labels.end()) words_fixture::append_words(label->second, out);
        text_words(note.content, out);
    }
    return out;
}

// Pandoc's words the import does not have, the first few.
std::string missing(const words_fixture::Words& ours, const words_fixture::Words& theirs) {
    // A count of what is left to match: with ours "a b" and theirs "a a c", the first "a" uses up
    // the one we have, then the second "a" and "c" fall below zero and are listed. At most 20 are
    // shown. The keys are views into both word lists, which outlive the map.
    std::map<std::string_view, long> count;
    for (const auto& w : ours) ++count[w];
    std::string out;
    int shown = 0;
    for (const auto& w : theirs)
        if (--count[w] < 0 && shown++ < 20) out += w + " ";
    return out;
}

// Files that keep fewer than 99 % of pandoc's words, and why.
const std::map<std::string_view, std::string_view> kFewerWords = {
    {"pydocx__num-having-numbering-part.docx", "its one word more is the list item's number, which the layout draws"},
    // pandoc numbers footnotes and endnotes in one series; the import numbers endnotes in a
    // series of their own, in lower-case roman numerals, as the default endnote outlet does.
    {"pydocx__bmk-bookmarks.docx", "an endnote numbered i where pandoc counts it 2"},
    {"pydocx__notes.docx", "endnotes numbered i to iii where pandoc counts them 2 to 4"},
    {"pydocx__run.docx", "the footnote after an endnote numbered 1 where pandoc counts it 2"},
};

TEST(DocxCorpus, EveryPackageImportsWithPandocsWordsSlow) {
    if (!fs::exists(kCorpus / "docx")) GTEST_SKIP() << "no DOCX corpus";
    // The probe tells a missing pandoc, which skips the test, from one that fails on a single
    // file, which only leaves that file's words uncompared.
    const auto probe = platform::run_capture("pandoc", {"--version"}, {.quiet = true});
    if (!probe || probe->exit_code != 0) GTEST_SKIP() << "pandoc is not installed";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kCorpus / "docx"))
        if (e.path().extension() == ".docx") files.push_back(e.path());
    // Directory order is unspecified; sorting makes the run and its output repeatable.
    std::sort(files.begin(), files.end());
    // The exact count guards against a partial corpus, so adding or removing a DOCX file means
    // changing it.
    ASSERT_EQ(files.size(), 57u);
    const text::FontLibrary fonts = text::FontLibrary::scan();
    words_fixture::Match all;
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const auto bytes = read_file(path);
        const auto doc = import_project(bytes, fonts);
        // A failed import ends the whole test here, and the files after it are not tried.
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_FALSE(doc->pages.empty());
        for (const auto& page : doc->pages)
            for (const auto& o : page.objects)
                if (const auto* t = o.get_if<document::TableObject>()) {
                    EXPECT_TRUE(t->is_well_formed());
                }
        const auto theirs = pandoc_words(path);
        // The file has already been imported and its tables checked; without pandoc's words it
        // adds nothing to the totals.
        if (!theirs) continue;
        const words_fixture::Words ours = imported_words(*doc);
        const auto m = words_fixture::bag_match(ours, *theirs);
        // The share of pandoc's words that the import also has: 990 of 1000 gives 0.99 and passes.
        // Words only the import has do not lower it, and a file with no pandoc words counts as
        // fully kept.
        const double kept = m.theirs == 0 ? 1.0 : double(m.common) / double(m.theirs);
        RecordProperty(name, std::to_string(kept));
        // The list works both ways: a listed file has to stay below 0.99, so an import that
        // improves on it fails until its entry is removed. Listed files are left out of the
        // totals.
        if (const auto listed = kFewerWords.find(name); listed != kFewerWords.end()) {
            EXPECT_LT(kept, 0.99) << "listed as keeping fewer words (" << listed->second << ") but keeps " << kept;
        } else {
            all.common += m.common;
            all.theirs += m.theirs;
            EXPECT_GE(kept, 0.99) << m.common << " of pandoc's " << m.theirs << " words; missing: " << missing(ours, *theirs);
        }
    }
    (void)text::take_font_substitutions();
    text_layout::WRAP_MIN_EM = 2.0;
    // The divisor is at least 1, so if pandoc gave no words for any file the result is 0 and the
    // last check fails rather than dividing by zero.
    const double kept_all = double(all.common) / double(std::max<std::size_t>(all.theirs, 1));
    RecordProperty("kept", std::to_string(kept_all));
    EXPECT_GE(kept_all, 0.99);
}

}  // namespace
