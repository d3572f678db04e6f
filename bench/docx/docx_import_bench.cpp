// Opening a Word document: every package of the corpus and a generated book of about 300 pages
// (three sections, 300 styles, lists, a table every ten pages, 500 footnotes, 50 pictures), each
// against pandoc reading the same file to its JSON tree in the same run: this program run as a
// driver that scans the fonts and imports one file, timed as a process like pandoc (best of
// three each), and the import alone in this process. Also the peak memory of the
// book's import, the share of the note composition in it (composing the imported pages' notes
// again), and one paragraph long enough for 200 pages.
#include "source_paths.h"
#include <benchmark/benchmark.h>

#include "bench_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx/docx_import.h"
#include "file/zip_archive.h"
#include "flow/notes.h"
#include "platform/memory.h"
#include "platform/spawn.h"
#include "render/image_io.h"
#include "text/text.h"
#include "tools/note_layout.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The scan happens on the first call and is kept for the process. measure calls this before its
// loop, which leaves the scan out of the import time, while the driver process makes its first
// call in main and so pays for the scan.
const text::FontLibrary& machine_library() {
    static const text::FontLibrary library = text::FontLibrary::scan();
    return library;
}

// Stream buffer iterators copy the bytes as they are, without skipping white space. A file that
// cannot be opened gives an empty vector and no error.
Bytes read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// ---- Generated packages ---------------------------------------------------------------------

const char* const kNs =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
const char* const kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The common start of the relationship types; callers append the last word, such as "styles" or
// "image".
const char* const kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A linear congruential generator with a fixed seed, so the generated packages have the same text
// in every run and the timings stay comparable. Each call moves the sequence on, so changing one
// call changes all text after it.
struct Words {
    unsigned seed = 12345;
    std::string next(int n) {
        static const char* const kWords[] = {"the",    "page",  "flows", "into", "columns", "where", "text",
                                             "breaks", "after", "lines", "of",   "varying", "width", "and",
                                             "notes",  "keep",  "their", "place", "below",  "every", "body"};
        std::string t;
        for (int i = 0; i < n; ++i) {
            // Unsigned arithmetic wraps, which the generator relies on. The word is picked from
            // the upper bits, since the low bits of such a generator repeat after few steps. The
            // first step gives 3554416254; shifted by 16 that is 54236, and modulo 21 it is 14,
            // the word "notes".
            seed = seed * 1103515245u + 12345u;
            if (i) t += ' ';
            t += kWords[(seed >> 16) % std::size(kWords)];
        }
        return t;
    }
};

// The text goes into the XML unescaped, so it must not contain markup characters; the words above
// have none. Preserving space keeps the blank at the end of a text.
std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

// Section 1 swaps width and height and section 2 has two columns. Measures are in twentieths of a
// point: 12240 is 612 points and 1440 is 72. To end a section inside the body, the result has to
// go into the properties of its last paragraph; the final section's goes directly into the body.
std::string section_break(int sect) {
    const bool landscape = sect == 1;
    return "<w:sectPr><w:pgSz w:w=\"" + std::string(landscape ? "15840" : "12240") + "\" w:h=\"" +
           (landscape ? "12240" : "15840") + "\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" " +
           "w:left=\"1440\"/>" + (sect == 2 ? "<w:cols w:num=\"2\"/>" : "") + "</w:sectPr>";
}

// Six rows of four columns, each 2160 twentieths or 108 points wide. Takes words by reference, so
// the tables continue the book's word sequence.
std::string table(Words& words) {
    std::string t = "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" "
                    "w:sz=\"4\"/></w:tblBorders></w:tblPr><w:tblGrid>";
    for (int c = 0; c < 4; ++c) t += "<w:gridCol w:w=\"2160\"/>";
    t += "</w:tblGrid>";
    for (int r = 0; r < 6; ++r) {
        t += "<w:tr>";
        for (int c = 0; c < 4; ++c) {
            t += "<w:tc>";
            // Rows 0 and 3 start a vertical merge and the rows between carry it on, so the first
            // column shows two merged cells of three rows each. Continued cells still hold a
            // paragraph with text.
            if (c == 0 && r % 3 == 0) t += "<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>";
            if (c == 0 && r % 3 != 0) t += "<w:tcPr><w:vMerge/></w:tcPr>";
            t += "<w:p>" + run(words.next(6)) + "</w:p></w:tc>";
        }
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

// Each picture is 12700 EMU, one point, wider than the one before: picture 0 is 72 by 54 points,
// picture 49 is 121 by 54. The embed id "img" plus n has to match the relationship that book()
// writes.
std::string picture(int n) {
    const std::string cx = std::to_string(914400 + n * 12700), cy = std::to_string(685800);
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"" +
           std::to_string(n + 1) + "\" name=\"p\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"img" +
           std::to_string(n) + "\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline>"
           "</w:drawing></w:r>";
}

// Both the width and the byte pattern depend on n, so the pictures differ from each other. An
// encoding failure gives empty bytes instead of stopping the run.
Bytes png(int n) {
    const std::uint32_t w = 40 + n, h = 30;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 7 + n);
    return image_io::encode_png(rgba, w, h).value_or(Bytes{});
}

// Parts are kept as name and content until zip() writes them. Texts are deflated, while media is
// stored, as PNG data is compressed already.
struct Package {
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, Bytes>> media;

    Bytes zip() const {
        std::vector<zip_archive::Entry> entries;
        // The span points into the package's own strings and vectors. The parameter and both loops
        // therefore have to bind by reference; with a copy the entries would point at memory that
        // is gone before the write.
        const auto span = [](const auto& s) { return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
        for (const auto& [name, text] : texts) entries.push_back({name, span(text), zip_archive::Method::Deflate});
        for (const auto& [name, bytes] : media) entries.push_back({name, span(bytes), zip_archive::Method::Store});
        return zip_archive::write(entries).value();
    }
};

// The parts every package needs to be a valid one for other readers too.
void add_frame(Package& pkg, const std::string& document, const std::string& rels, bool notes, bool styles) {
    // Writes the content types, the package relationships, the document and its relationships. The
    // two flags only declare the content types: a caller that sets them has to add the parts
    // themselves and pass relationships to them in rels, as book() does.
    std::string types = std::string(kXml) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    // Stands for the styles and the numbering together, so a package with one of them needs the
    // other.
    if (styles)
        types += "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
                 "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>";
    if (notes)
        types += "<Override PartName=\"/word/footnotes.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>";
    types += "</Types>";
    pkg.texts.push_back({"[Content_Types].xml", types});
    pkg.texts.push_back({"_rels/.rels", std::string(kXml) +
                                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                            "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                            kRelType + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
    pkg.texts.push_back({"word/document.xml", document});
    // Targets in rels are relative to the word folder, where the document part lies, so
    // "styles.xml" means word/styles.xml.
    pkg.texts.push_back({"word/_rels/document.xml.rels",
                         std::string(kXml) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                             rels + "</Relationships>"});
}

// book() derives its spacing from these by integer division: a footnote every 5 paragraphs, a
// picture every 51 and a table every 85. kParagraphs must not fall below the other counts, or a
// step becomes 0 and the modulo divides by zero.
constexpr int kStyles = 300;
constexpr int kFootnotes = 500;
constexpr int kPictures = 50;
constexpr int kParagraphs = 2550;  // of about 60 words: some 300 pages of Letter at 11 points
constexpr int kTables = 30;

const Bytes& book() {
    // Generated once by a lambda called on the spot and kept for the process, so the benchmarks
    // share the same bytes and later calls cost nothing.
    static const Bytes bytes = [] {
        Words words;
        Package pkg;
        std::string styles = std::string(kXml) + "<w:styles" + kNs + ">" +
                             "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
                             "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:pPrDefault></w:docDefaults>";
        for (int i = 0; i < kStyles; ++i) {
            styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\"><w:name w:val=\"Style " +
                      std::to_string(i) + "\"/>";
            // Every tenth style stands alone and the others build on the one before, which makes
            // chains of up to ten: S19 goes back through S18 and the rest to S10.
            if (i % 10) styles += "<w:basedOn w:val=\"S" + std::to_string(i - 1) + "\"/>";
            // The indent cycles through 0, 180, 360 and 540 twentieths of a point, and the size
            // through 20 to 24 half-points, which is 10 to 12 points.
            styles += "<w:pPr><w:ind w:left=\"" + std::to_string(i % 4 * 180) + "\"/></w:pPr><w:rPr><w:sz w:val=\"" +
                      std::to_string(20 + i % 5) + "\"/>" + (i % 7 == 0 ? "<w:b/>" : "") + "</w:rPr></w:style>";
        }
        styles += "</w:styles>";
        const std::string numbering = std::string(kXml) + "<w:numbering" + kNs +
                                      "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                                      "w:val=\"decimal\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/>"
                                      "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>"
                                      "</w:num></w:numbering>";
        std::string notes = std::string(kXml) + "<w:footnotes" + kNs + ">";
        // Ids start at 1 and match the references in the body, where note is raised before it is
        // written.
        for (int i = 1; i <= kFootnotes; ++i)
            notes += "<w:footnote w:id=\"" + std::to_string(i) + "\"><w:p>" + run(words.next(12)) + "</w:p></w:footnote>";
        notes += "</w:footnotes>";

        std::string body = std::string(kXml) + "<w:document" + kNs + "><w:body>";
        int note = 0, pic = 0, tbl = 0;
        for (int i = 0; i < kParagraphs; ++i) {
            std::string p = "<w:p><w:pPr><w:pStyle w:val=\"S" + std::to_string(i % kStyles) + "\"/>";
            // Three paragraphs out of nine are list items, with the level taken from the parity of
            // the index: 9, 10 and 11 get levels 1, 0 and 1.
            if (i % 9 < 3) p += "<w:numPr><w:ilvl w:val=\"" + std::to_string(i % 2) + "\"/><w:numId w:val=\"1\"/></w:numPr>";
            // Paragraphs 849 and 1699 end the first two sections. Comparing with the middle, 1275,
            // gives the first one portrait and the second landscape. The paragraph's properties
            // stay open until after this, because the section break belongs inside them.
            const bool ends_section = i == kParagraphs / 3 - 1 || i == 2 * kParagraphs / 3 - 1;
            if (ends_section) p += section_break(i < kParagraphs / 2 ? 0 : 1);
            p += "</w:pPr>" + run(words.next(60));
            // Every fifth paragraph gets a note, so note 500 falls in paragraph 2495. Without the
            // limit the remaining paragraphs would refer to notes that have no text in the
            // footnotes part.
            if (note < kFootnotes && i % (kParagraphs / kFootnotes) == 0)
                p += "<w:r><w:footnoteReference w:id=\"" + std::to_string(++note) + "\"/></w:r>";
            // Pictures go into paragraphs 7, 58, 109 and so on, the fiftieth into 2506. The count
            // is passed before it is raised, so the numbers run from 0 to 49 like the media parts.
            if (pic < kPictures && i % (kParagraphs / kPictures) == 7) p += picture(pic++);
            p += "</w:p>";
            body += p;
            // Tables follow paragraphs 84, 169 and so on up to 2549. One also follows each of the
            // two section breaks, 849 and 1699, and so opens the next section.
            if (tbl < kTables && i % (kParagraphs / kTables) == kParagraphs / kTables - 1) {
                body += table(words);
                ++tbl;
            }
        }
        body += section_break(2) + "</w:body></w:document>";

        std::string rels = "<Relationship Id=\"rIdS\" Type=\"" + std::string(kRelType) +
                           "styles\" Target=\"styles.xml\"/><Relationship Id=\"rIdN\" Type=\"" + kRelType +
                           "numbering\" Target=\"numbering.xml\"/><Relationship Id=\"rIdF\" Type=\"" + kRelType +
                           "footnotes\" Target=\"footnotes.xml\"/>";
        for (int n = 0; n < kPictures; ++n) {
            rels += "<Relationship Id=\"img" + std::to_string(n) + "\" Type=\"" + kRelType +
                    "image\" Target=\"media/image" + std::to_string(n) + ".png\"/>";
            // The part name has to agree with the relationship's target above, which leaves out
            // the word folder.
            pkg.media.push_back({"word/media/image" + std::to_string(n) + ".png", png(n)});
        }
        add_frame(pkg, body, rels, true, true);
        pkg.texts.push_back({"word/styles.xml", styles});
        pkg.texts.push_back({"word/numbering.xml", numbering});
        pkg.texts.push_back({"word/footnotes.xml", notes});
        return pkg.zip();
    }();
    return bytes;
}

// One paragraph of some 150 000 words: about 200 pages.
const Bytes& long_paragraph() {
    static const Bytes bytes = [] {
        Words words;
        std::string text;
        // 1 500 pieces of 100 words, all in a single run. The blank added to each piece separates
        // it from the next, since next() puts none at the end.
        for (int i = 0; i < 1500; ++i) text += words.next(100) + " ";
        Package pkg;
        add_frame(pkg, std::string(kXml) + "<w:document" + kNs + "><w:body><w:p>" + run(text) + "</w:p>" +
                           section_break(0) + "</w:body></w:document>",
                  "", false, false);
        return pkg.zip();
    }();
    return bytes;
}

// ---- Measuring ------------------------------------------------------------------------------

// pandoc reading the file to its JSON tree, to /dev/null: the best of three runs, in seconds;
// none without pandoc or when it fails.
std::optional<double> pandoc_seconds(const fs::path& file) {
    // Results are kept by path for the life of the process, a missing one included, so pandoc is
    // not started again for a file already tried. A file rewritten under the same path keeps its
    // first figure.
    static std::map<fs::path, std::optional<double>> measured;
    if (const auto it = measured.find(file); it != measured.end()) return it->second;
    std::optional<double> best;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const auto done = platform::run_capture("pandoc", {"-f", "docx", "-t", "json", "-o", "/dev/null", file.string()},
                                                {.quiet = true});
        // A failure in the first run leaves no result; one in a later run keeps the best time so
        // far.
        if (!done || done->exit_code != 0) break;
        const double s = seconds_since(start);
        best = best ? std::min(*best, s) : s;
    }
    measured[file] = best;
    return best;
}

// The file as pandoc reads it: a corpus file as it is, a generated package written out once.
fs::path on_disk(const std::string& name, const Bytes& bytes) {
    // The name is fixed, so a second call with the same name overwrites the file. The caller
    // removes it when done.
    const fs::path p = fs::temp_directory_path() / ("pagera-bench-" + name + ".docx");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before another process opens it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

// This program run as the driver of one import: the font scan and the import of the file, as
// the application does when it opens one; the best of three runs, in seconds.
std::optional<double> driver_seconds(const fs::path& file) {
    std::optional<double> best;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        // /proc/self/exe leads to the running program, so the driver is this same binary, whose
        // main handles the --import-one argument. Output is kept quiet and only the exit code
        // counts.
        const auto done = platform::run_capture(fs::read_symlink("/proc/self/exe").string(), {"--import-one", file.string()},
                                                {.quiet = true});
        if (!done || done->exit_code != 0) break;
        const double s = seconds_since(start);
        best = best ? std::min(*best, s) : s;
    }
    return best;
}

// Imports once per iteration (the in-process time is the best iteration's); pages, then the
// driver process against pandoc's.
void measure(benchmark::State& state, const Bytes& bytes, const fs::path& file) {
    const text::FontLibrary& library = machine_library();
    std::size_t pages = 0;
    double best = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The clock is read right after the import, so destroying the result at the end of the
        // pass is not counted.
        const auto r = docx_import::import_project(bytes, library);
        const double s = seconds_since(start);
        if (!r) return state.SkipWithError(("import failed: " + r.error()).c_str());
        pages = r->pages.size();
        // Takes effect only with UseManualTime, so benchmarks that call measure have to be
        // registered with it.
        state.SetIterationTime(s);
        // 0 stands for no time taken yet.
        best = best == 0 ? s : std::min(best, s);
    }
    state.counters["pages"] = double(pages);
    state.counters["import_ms"] = best * 1e3;
    const auto driver = driver_seconds(file);
    if (driver) state.counters["process_ms"] = *driver * 1e3;
    if (const auto ref = pandoc_seconds(file)) {
        state.counters["pandoc_ms"] = *ref * 1e3;
        // How many times faster than pandoc, process against process.
        if (driver) state.counters["x_pandoc"] = *ref / *driver;
    }
}

std::vector<fs::path> corpus_files() {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(PAGERA_CORPUS_DIR) / "docx";
    // Without the corpus folder the list is empty and no corpus benchmark is registered.
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".docx") out.push_back(e.path());
    // Directory iteration has no fixed order; sorting keeps the benchmarks in the same order from
    // run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// The book's first import in the process (registered first, run alone for a clean figure): how
// far the resident size rises above what it was with the font library loaded, and the share of
// the note composition, measured by composing the imported pages' notes again.
void BM_DocxBookPeakMemoryAndNotes(benchmark::State& state) {
    // The font library and the book are made before the measured call, so their memory is not part
    // of the growth.
    const text::FontLibrary& library = machine_library();
    const Bytes& bytes = book();
    std::int64_t growth = 0;
    double import_s = 0, notes_s = 0;
    std::size_t pages = 0;
    for (auto _ : state) {
        // Declared outside the measured call so that the imported pages outlive it and their notes
        // can be composed again.
        std::optional<docx_import::Imported> r;
        const auto start = Clock::now();
        growth = bench_memory::peak_growth([&] {
            auto got = docx_import::import_project(bytes, library);
            if (got) r = std::move(*got);
        });
        import_s = seconds_since(start);
        if (!r) return state.SkipWithError("the book did not import");
        pages = r->pages.size();
        const auto outlets = notes::default_outlets();
        const auto again = Clock::now();
        note_layout::compose_notes(r->pages, outlets, r->notes, r->layout, library);
        notes_s = seconds_since(again);
    }
    state.counters["pages"] = double(pages);
    state.counters["peak_growth_MB"] = double(growth) / 1e6;
    // The highest resident size of the process so far. Unlike the growth above, it includes the
    // font library and the generating of the book.
    state.counters["process_peak_MB"] = double(bench_memory::status_bytes("VmHWM:")) / 1e6;
    state.counters["compose_notes_ms"] = notes_s * 1e3;
    state.counters["compose_notes_share"] = notes_s / import_s;
}
// A single iteration, because a second import could reuse memory the first one left with the
// process and would show a smaller growth.
BENCHMARK(BM_DocxBookPeakMemoryAndNotes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DocxBook(benchmark::State& state) {
    const fs::path file = on_disk("book", book());
    measure(state, book(), file);
    // Removed only after measure has returned, since both processes read the file from disk.
    fs::remove(file);
}
// Manual time makes the reported figure that of the import alone, without the driver and pandoc
// processes.
BENCHMARK(BM_DocxBook)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_DocxLongParagraph(benchmark::State& state) {
    const fs::path file = on_disk("long-paragraph", long_paragraph());
    measure(state, long_paragraph(), file);
    fs::remove(file);
}
BENCHMARK(BM_DocxLongParagraph)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Every package of the corpus, one benchmark each (registered at start-up).
const bool kCorpusRegistered = [] {
    // Runs during static initialisation, before main, and so in the driver process too; there it
    // only lists the folder, as each file is read when its benchmark runs. The lambda copies the
    // path because the list it comes from is gone by then.
    for (const fs::path& file : corpus_files())
        benchmark::RegisterBenchmark(("BM_DocxCorpus/" + file.stem().string()).c_str(),
                                     [file](benchmark::State& state) { measure(state, read_all(file), file); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    platform::tune_allocator();
    // Has to come before the benchmark library sees the arguments, as it does not know
    // --import-one and the check below would end the program with 1.
    if (argc == 3 && std::string_view(argv[1]) == "--import-one") {
        const Bytes bytes = read_all(argv[2]);
        // The exit code is how driver_seconds learns whether the import worked: anything but 0
        // ends its runs.
        return docx_import::import_project(bytes, machine_library()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
