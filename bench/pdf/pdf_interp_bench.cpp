// The content-stream interpreter: parsing and running a real book's pages against qpdf's own
// parsing of the same streams; a small form placed 1,000 times against the same content inline;
// table detection over 4,000 rulings; paragraph backgrounds of 300 frames over 100 boxes; and
// the hostile forms and states the page budgets bound.
#include "source_paths.h"
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"

// Runs page content through the interpreter and its later stages, on a corpus book and on content
// composed here, and reports what came out as counters. The book is loaded once into a static that
// two benchmarks share, so the interpreter and qpdf parse identical decoded bytes. The other
// groups each have a runner that takes the variant to measure, builds its input before the timed
// loop, and keeps the last iteration's counts. The macro has to be defined before the qpdf
// headers, which read it when they are included.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pdf/interp_fixture.h"
#include "test_layout.h"
#include "text/text_layout.h"

namespace {

using namespace pdf_import;
using interp_fixture::bytes;

// ---- a real book ------------------------------------------------------------------------------

struct BookPage {
    pdf_reader::Bytes content;
    FontTables fonts;
    ResourceMaps maps;
    // Loading the book leaves these at their defaults, so every page is run at 612 by 792 whatever
    // its own media box says.
    double w = 612, h = 792;
};

struct Book {
    // Empty when the corpus file is missing or does not open; the benchmarks test this before they
    // use anything else here.
    std::optional<pdf_reader::Doc> doc;
    std::vector<BookPage> pages;
    // Total decoded content of the pages kept, the basis of the throughput figures.
    std::size_t bytes = 0;
};

// The pages of pdfjs__freeculture.pdf with their decoded content, fonts and resources; image
// XObjects left out of the maps, so that the run is the interpreter's own work.
const Book& book() {
    // The lambda runs on the first call only. Both users call book() ahead of their timed loops,
    // so loading and decoding are never part of a measurement.
    static const Book b = [] {
        Book out;
        std::ifstream f(std::filesystem::path(PAGERA_CORPUS_DIR) / "pdf" / "pdfjs__freeculture.pdf", std::ios::binary);
        if (!f) return out;
        auto data = std::make_shared<const pdf_reader::Bytes>(std::istreambuf_iterator<char>(f),
                                                              std::istreambuf_iterator<char>());
        auto doc = pdf_reader::Doc::open(data);
        if (!doc) return out;
        // The Doc moves to its place in the result first, and all later reads go through d, since
        // the local one has been moved from.
        out.doc.emplace(std::move(*doc));
        const pdf_reader::Doc& d = *out.doc;
        for (const Obj& page : d.pages()) {
            BookPage p;
            const ObjId id = page.id();
            auto content = content_of(d, page.get("Contents"));
            // A page whose content cannot be read is left out, so the pages counter may be lower
            // than the number of pages in the book.
            if (!content) continue;
            p.content = std::move(*content);
            out.bytes += p.content.size();
            Obj node = page, res;
            // Resources may be inherited: a page without its own takes those of the nearest
            // ancestor that has them. The limit of 16 nodes ends the climb if /Parent links form a
            // loop.
            for (int i = 0; i < 16 && node && !res; ++i) {
                res = resolve_dictionary(d, node.get("Resources"));
                node = resolve_dictionary(d, node.get("Parent"));
            }
            p.fonts = form_font_tables(d, res);
            const ResourceMap xobjects = page_xobjects(d, id);
            for (const auto& [name, x] : xobjects.entries())
                if (!resolve_dict(d, x).get("Subtype").is_name("Image")) p.maps.xobjects.set(name, x);
            p.maps.shadings = page_shadings(d, id);
            p.maps.extgstates = page_extgstates(d, id);
            p.maps.colorspaces = page_colorspaces(d, id);
            out.pages.push_back(std::move(p));
        }
        return out;
    }();
    return b;
}

void BM_FreecultureParseAndRun(benchmark::State& state) {
    const Book& b = book();
    if (!b.doc) return state.SkipWithError("corpus file pdfjs__freeculture.pdf is absent");
    const text::FontLibrary library;
    std::size_t ops = 0;
    for (auto _ : state) {
        ops = 0;
        for (const BookPage& p : b.pages) {
            // A new context for each page, handed to both the interpreter and the parser, so what
            // one page uses up of its allowance is not charged to the next.
            PageContext page;
            // The matrix turns PDF's upward y axis downward: with a height of 792, y = 700 becomes
            // 92.
            RunInputs in{*b.doc, library, p.fonts, {}, p.maps, geom::Affine{1, 0, 0, -1, 0, p.h}, p.w, p.h};
            in.page = &page;
            Interp it(in, geom::Affine::identity());
            ContentParser parser(p.content, &page.left.tokens);
            Operation op;
            // Operations are run as they are parsed, reusing one Operation, so the time covers
            // both steps and no list of operations is built.
            while (parser.next(op)) {
                it.exec(op);
                ++ops;
            }
            // These are the interpreter's raw objects and text fragments; this loop does not go on
            // to finish(), so building paragraphs is not in the time.
            benchmark::DoNotOptimize(it.objects.size() + it.frags.size());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.bytes));
    state.counters["pages"] = static_cast<double>(b.pages.size());
    state.counters["operations"] = static_cast<double>(ops);
}
BENCHMARK(BM_FreecultureParseAndRun)->Unit(benchmark::kMillisecond);

// Reference: qpdf's own content parser over the same decoded streams, counting operators.
void BM_FreecultureQpdfParse(benchmark::State& state) {
    const Book& b = book();
    if (!b.doc) return state.SkipWithError("corpus file pdfjs__freeculture.pdf is absent");
    QPDF q;
    // New streams need an owning document, and emptyPDF gives q one without reading a file.
    q.emptyPDF();
    q.setSuppressWarnings(true);
    std::vector<QPDFObjectHandle> streams;
    for (const BookPage& p : b.pages)
        streams.push_back(QPDFObjectHandle::newStream(&q, std::string(p.content.begin(), p.content.end())));
    struct Count : QPDFObjectHandle::ParserCallbacks {
        std::size_t ops = 0;
        // The callback receives operands as well as operators; adding the boolean counts the
        // operators alone.
        void handleObject(QPDFObjectHandle h) override { ops += h.isOperator(); }
        void handleEOF() override {}
    };
    std::size_t ops = 0;
    for (auto _ : state) {
        // A fresh counter for each iteration, so the figure reported is for one pass over the
        // pages and not a running total.
        Count c;
        for (QPDFObjectHandle& s : streams) QPDFObjectHandle::parseContentStream(s, &c);
        ops = c.ops;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.bytes));
    state.counters["operations"] = static_cast<double>(ops);
}
BENCHMARK(BM_FreecultureQpdfParse)->Unit(benchmark::kMillisecond);

// ---- a form placed 1,000 times ----------------------------------------------------------------

const char* kLogo =
    "0.8 0.1 0.1 rg 0 0 m 20 0 l 20 10 l 10 20 l 0 10 l h f "
    "0.1 0.1 0.8 RG 2 w 10 10 m 15 10 15 15 10 15 c 5 15 5 10 10 10 c S "
    "0.2 0.6 0.2 rg 4 4 12 2 re f 0 g 1 w 0 22 m 20 22 l S ";

// Lays the copies out in 25 columns and 40 rows: i = 27 is column 2, row 1, at x = 64, y = 38. The
// q and Q around each copy are needed because cm multiplies into the current matrix; without them
// the offsets would add up.
std::string placements(const std::string& each) {
    std::string s;
    for (int i = 0; i < 1000; ++i)
        s += "q 1 0 0 1 " + std::to_string(20 + (i % 25) * 22) + " " + std::to_string(20 + (i / 25) * 18) + " cm " +
             each + "Q ";
    return s;
}

// The form is registered for the inline variant too, though its content never names it, so both
// variants run with the same set-up.
void logo_run(benchmark::State& state, const std::string& content) {
    interp_fixture::PageRun run(pdf_fixture::build_pdf(
        {"<< /Type /Catalog >>", interp_fixture::form_xobject(kLogo)}));
    run.resources.xobjects.set("Logo", run.doc.object({2, 0}));
    run.restart();
    std::size_t n = 0;
    for (auto _ : state) {
        const auto objects = run_content(*run.inputs, geom::Affine::identity(), bytes(content));
        n = objects.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["objects"] = static_cast<double>(n);
}

void BM_Form1000Placements(benchmark::State& state) { logo_run(state, placements("/Logo Do ")); }
BENCHMARK(BM_Form1000Placements)->Unit(benchmark::kMillisecond);

// The four painted paths of kLogo are spelled out 1,000 times here, so the parser reads them again
// for each copy, where the form variant's page content has just a name and Do.
void BM_Form1000Inline(benchmark::State& state) { logo_run(state, placements(kLogo)); }
BENCHMARK(BM_Form1000Inline)->Unit(benchmark::kMillisecond);

// ---- tables -----------------------------------------------------------------------------------

document::Object rule(double x0, double y0, double x1, double y1) {
    // A ruling is an open path of two anchors, with its flags the reverse of those the filled
    // boxes pass further down.
    document::VectorPath p = paint_path({}, {}, 1, false, true, std::nullopt);
    p.anchors = {{{x0, y0}, {}, {}}, {{x1, y1}, {}, {}}};
    return p;
}

// 2,000 horizontal rulings crossing 2,000 vertical ones, or 100 tables of 20 + 20 rulings.
void tables_run(benchmark::State& state, bool one_grid) {
    std::vector<document::Object> objects;
    std::vector<Frag> frags;
    if (one_grid) {
        // The lines are 0.4 apart, the last at 799.6, so each of them crosses all 2,000 of the
        // other direction: 4 million crossings.
        for (int i = 0; i < 2000; ++i) objects.push_back(rule(0, i * 0.4, 800, i * 0.4));
        for (int i = 0; i < 2000; ++i) objects.push_back(rule(i * 0.4, 0, i * 0.4, 800));
    } else {
        for (int t = 0; t < 100; ++t) {
            // Tables stand on a 60 by 80 pitch and are at most 50 by 76, so gaps of 10 and 4 keep
            // neighbours from touching. Table 23 starts at x = 180, y = 160.
            const double ox = (t % 10) * 60, oy = (t / 10) * 80;
            for (int i = 0; i < 20; ++i) objects.push_back(rule(ox, oy + i * 4, ox + 50, oy + i * 4));
            for (int i = 0; i < 20; ++i) objects.push_back(rule(ox + i * 2.6, oy, ox + i * 2.6, oy + 76));
            Frag f;
            f.text = "x";
            // Puts one fragment in each table, in the first column (0 to 2.6) and second row (4 to
            // 8).
            f.x = ox + 1;
            f.y = oy + 6;
            frags.push_back(f);
        }
    }
    std::size_t tables = 0;
    for (auto _ : state) {
        // Each pass gets fresh copies of the input, made with the clock stopped so that copying is
        // not timed.
        state.PauseTiming();
        std::vector<document::Object> o = objects;
        std::vector<Frag> fr = frags;
        state.ResumeTiming();
        tables = extract_tables::extract(o, fr).size();
    }
    state.counters["rulings"] = static_cast<double>(objects.size());
    state.counters["tables"] = static_cast<double>(tables);
}

void BM_TableDetection4000RulingsOneGrid(benchmark::State& state) { tables_run(state, true); }
BENCHMARK(BM_TableDetection4000RulingsOneGrid)->Unit(benchmark::kMillisecond);

void BM_TableDetection4000RulingsHundredTables(benchmark::State& state) { tables_run(state, false); }
BENCHMARK(BM_TableDetection4000RulingsHundredTables)->Unit(benchmark::kMillisecond);

// ---- paragraph backgrounds --------------------------------------------------------------------

thread_local std::size_t g_layouts = 0;

// Forwards to the fixture's layout unchanged, so counting does not alter the result.
text_layout::LaidOut counting_layout(const richtext::RichText& rt, std::span<const text_layout::WrapObstacle> obs,
                                     double width, double height, bool stop) {
    // The counter is thread-local: a layout run on another thread adds to that thread's own copy
    // and would be missing from the figure reported.
    ++g_layouts;
    return test_layout::fixed_layout(rt, obs, width, height, stop);
}

void BM_Backgrounds300FramesOver100Boxes(benchmark::State& state) {
    // Has to be in place before finish() is called, or the layouts would not pass through the
    // counter.
    const text_layout::testing::ScopedLayout scope(&counting_layout);
    interp_fixture::PageRun run;
    std::vector<Produced> boxes;
    for (int b = 0; b < 100; ++b) {
        // Boxes of 58 by 76 on a 60 by 78 pitch leave a gap of 2 between neighbours. Box 23 starts
        // at x = 180, y = 156.
        const double x = (b % 10) * 60, y = (b / 10) * 78;
        document::VectorPath p = paint_path(color::Hsva::from_srgb(230, 230, 250), {}, 1, true, false, std::nullopt);
        p.anchors = {{{x, y}, {}, {}}, {{x + 58, y}, {}, {}}, {{x + 58, y + 76}, {}, {}}, {{x, y + 76}, {}, {}}};
        p.closed = true;
        boxes.push_back({std::move(p), nullptr});
    }
    std::vector<Frag> frags;
    for (int i = 0; i < 300; ++i) {
        Frag f;
        f.text = "line " + std::to_string(i);
        f.size = 8;
        f.width = 30;
        f.ascent = 6;
        // Fragments i, i + 100 and i + 200 fall in the same box, 20 apart in y, which gives each
        // box three. Fragment 123 lands at x = 184, y = 186, inside box 23.
        f.x = (i % 10) * 60 + 4;
        f.y = ((i / 10) % 10) * 78 + 10 + (i / 100) * 20;
        frags.push_back(f);
    }
    // Made once for all iterations, so anything it keeps from the first finish() is there for the
    // later ones.
    FaceFinder faces(run.library);
    std::size_t layouts = 0, objects = 0;
    for (auto _ : state) {
        g_layouts = 0;
        const auto out = finish(*run.inputs, boxes, frags, faces);
        layouts = g_layouts;
        objects = out.size();
    }
    state.counters["layouts"] = static_cast<double>(layouts);
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_Backgrounds300FramesOver100Boxes)->Unit(benchmark::kMillisecond);

// ---- hostile pages ----------------------------------------------------------------------------


void hostile_run(benchmark::State& state, std::vector<std::string> objects, const std::string& content) {
    // With the catalog in front, the caller's first object becomes object 2, the one registered as
    // /F below and the one the self-invoking form names as 2 0 R.
    objects.insert(objects.begin(), "<< /Type /Catalog >>");
    interp_fixture::PageRun run(pdf_fixture::build_pdf(objects));
    // The size now includes the catalog, so more than 1 means the caller passed at least one
    // object.
    if (objects.size() > 1) run.resources.xobjects.set("F", run.doc.object({2, 0}));
    run.restart();
    std::size_t n = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        // The output is released inside the measured call, and peak is overwritten each time, so
        // the counter shows the last iteration.
        peak = bench_memory::peak_growth([&] {
            const auto out = run_content(*run.inputs, geom::Affine::identity(), bytes(content));
            n = out.size();
        });
    }
    state.counters["objects"] = static_cast<double>(n);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

void BM_HostileSelfInvokingForm(benchmark::State& state) {
    // The form's own /F is itself, invoked twice, so with nothing to stop it the number of runs
    // would double at each level without end.
    hostile_run(state, {interp_fixture::form_xobject("0 0 1 1 re f /F Do /F Do", "/Resources << /XObject << /F 2 0 R >> >>")},
                "/F Do");
}
BENCHMARK(BM_HostileSelfInvokingForm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostileFanOut10Depth12(benchmark::State& state) {
    std::string page;
    // The page itself calls /F ten times, on top of the fan-out inside the forms.
    for (int i = 0; i < 10; ++i) page += "/F Do ";
    hostile_run(state, interp_fixture::fan_out_forms(12, 10), page);
}
BENCHMARK(BM_HostileFanOut10Depth12)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostileMillionSaves(benchmark::State& state) {
    std::string content;
    for (int i = 0; i < 1'000'000; ++i) content += "q ";
    // No Q ever follows, so the saves are still open at the end. The closing rectangle gives the
    // objects counter something to show if the run gets that far.
    hostile_run(state, {}, content + "0 0 1 1 re f");
}
BENCHMARK(BM_HostileMillionSaves)->Unit(benchmark::kMillisecond)->Iterations(3);

// A page of 4.2 million operations, cut off by the operation budget.
void BM_HostileOperationBudget(benchmark::State& state) {
    std::string content;
    // Each repetition is two operations, re and n. As n ends the path without painting it, the
    // cost is that of executing operations, not of collecting objects.
    for (int i = 0; i < 2'100'000; ++i) content += "0 0 1 1 re n ";
    hostile_run(state, {}, content);
}
BENCHMARK(BM_HostileOperationBudget)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

PAGERA_BENCHMARK_MAIN();
