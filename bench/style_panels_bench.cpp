// The styles panels over a long document: a 500-page body whose 4 000 paragraphs are every other
// one tagged "Heading 1" (2 000 tagged), every page laid out.
//
// styles_window_frame/0, /1: one interface pass with the Styles window closed (0) or open on
//   Heading 1 (1), nothing changing; the difference is the window's idle cost.
//   allocations_per_frame counts operator new and the toolkit's own allocations.
// style_usage_count/0, /1: the window's usage count of Heading 1 over the 500 pages, made afresh
//   (0) or asked of the count kept between frames with nothing changed (1).
// define_style_everywhere: "Heading 1" given another size on every page (its registries and
//   its 2 000 paragraphs), then the current page laid out again as the next frame does.
// apply_style_to_paragraphs/N: a named style given to N selected paragraphs of one frame, and
//   the frame laid out again.
// graphic_style_redefine: a graphic style taken again from a path and carried to the 10 000
//   paths tagged with it over 500 pages and the three variants of each of three masters.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_app.h"
#include "bench_body.h"
#include "bench_main.h"
#include "bench_text.h"

#include <atomic>
#include <cstdlib>

#include "app.h"
#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "tools/body.h"
#include "ui/headless_ui.h"
#include "ui/shell/memory.h"
#include "ui/shell/theme.h"
#include "ui/shell/ui_font.h"
#include "ui/styles/graphic_styles.h"
#include "ui/styles/style_propagation.h"
#include "ui/styles/styles_state.h"

namespace {

std::uint64_t allocations() { return bench_allocations::with_toolkit(); }

// The body of `pages` pages, every other paragraph tagged Heading 1, every page laid out.
body::PageList tagged_book(int pages) {
    richtext::RichText story = bench_body::story_of(pages * bench_body::kParagraphsPerPage);
    for (std::size_t i = 0; i < story.paragraphs.size(); i += 2) story.paragraphs[i].style_name = "Heading 1";
    body::PageList list = bench_body::one_frame(std::move(story));
    body::paginate(list, bench_body::letter(), std::nullopt, bench_text::library(), {});
    return list;
}

struct Book {
    app::App app;
    explicit Book(int pages) : app(text::FontLibrary(bench_text::library().faces()), ui::Shell{}) {
        app.shell.show_start = false;
        bench_app::take_pages(app, tagged_book(pages));
        for (ui::Page& p : app.pages) document::relayout_doc_body(p.doc, app.fonts, p.doc.embedded_font_data());
        app.current = app.pages.size() / 2;
    }
    std::size_t tagged() const { return ui::style_usage(app.pages, "Heading 1"); }
};

// ---- The Styles window --------------------------------------------------------------------------

void styles_window_frame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    ImGui::SetAllocatorFunctions(bench_allocations::toolkit_alloc, bench_allocations::toolkit_free);
    Book b(500);
    ui_test::HeadlessUi gui;
    {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Clear();
        gui.memory().set(ui::mem::kTheme, ui::load_interface_fonts(*io.Fonts));
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    }
    if (state.range(0)) {
        ui::open_styles_window(gui.memory(), b.app.page().doc);
        gui.memory().find(ui::mem::kStylesDialog)->selected_para = "Heading 1";
    }
    for (int i = 0; i < 3; ++i) gui.pass(b.app);
    const std::uint64_t before = allocations();
    std::size_t frames = 0;
    for (auto _ : state) {
        gui.pass(b.app);
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(allocations() - before) / double(std::max<std::size_t>(frames, 1));
    state.counters["tagged"] = double(b.tagged());
}
BENCHMARK(styles_window_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void style_usage_count(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(500);
    ui::StyleUsageCache cache;
    const bool kept = state.range(0) != 0;
    (void)ui::style_usage(b.app.pages, "Heading 1", cache);
    const std::uint64_t before = allocations();
    for (auto _ : state) {
        const std::size_t n = kept ? ui::style_usage(b.app.pages, "Heading 1", cache) : ui::style_usage(b.app.pages, "Heading 1");
        benchmark::DoNotOptimize(n);
    }
    state.counters["allocations"] = double(allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["tagged"] = double(b.tagged());
}
BENCHMARK(style_usage_count)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- Propagation and applying -------------------------------------------------------------------

void define_style_everywhere(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(500);
    richtext::NamedStyle heading = b.app.page().doc.named_styles.front();
    for (const richtext::NamedStyle& s : b.app.page().doc.named_styles)
        if (s.name == "Heading 1") heading = s;
    bool big = false;
    for (auto _ : state) {
        heading.run.size = (big = !big) ? 13 : 12;
        ui::define_style_everywhere(b.app.pages, b.app.shell, heading);
        document::Document& doc = b.app.page().doc;
        document::relayout_doc_body(doc, b.app.fonts, doc.embedded_font_data());
    }
    state.counters["tagged"] = double(b.tagged());
}
BENCHMARK(define_style_everywhere)->Unit(benchmark::kMillisecond);

void apply_style_to_paragraphs(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const int n = int(state.range(0));
    document::Document doc;
    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind::Box{400};
    frame.content = bench_body::story_of(n);
    doc.push_object(frame);
    doc.edit_para = 0;
    doc.edit_path = {0};
    doc.anchor = 0;
    doc.caret = richtext::text_len(doc.objects[0].get_if<document::ParagraphText>()->content);
    const text::FontLibrary& fonts = bench_text::library();
    auto& f = *doc.objects[0].get_if<document::ParagraphText>();
    document::relayout(f, fonts, {});
    const richtext::NamedStyle a = doc.named_styles.front(), b = doc.named_styles.back();
    bool first = false;
    for (auto _ : state) {
        para_edit::apply_named_style(doc, (first = !first) ? a : b);
        document::relayout(*doc.objects[0].get_if<document::ParagraphText>(), fonts, {});
    }
}
BENCHMARK(apply_style_to_paragraphs)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// ---- Graphic styles -----------------------------------------------------------------------------

document::Document path_page(int paths) {
    document::Document d;
    for (int i = 0; i < paths; ++i) {
        document::VectorPath p = document::VectorPath::rect(
            {10.0 * i, 10}, {10.0 * i + 8, 18}, document::FillStyle::solid(document::paint_srgb(0, 0, 255)), std::nullopt, 1);
        p.gstyle = "Fill";
        if (i % 4 == 0) {
            document::Group g;
            g.children.push_back(document::Object(std::move(p)));
            d.push_object(document::Object(std::move(g)));
        } else {
            d.push_object(document::Object(std::move(p)));
        }
    }
    return d;
}

void graphic_style_redefine(benchmark::State& state) {
    std::vector<ui::Page> pages;
    ui::Shell shell;
    for (int i = 0; i < 500; ++i) pages.emplace_back(path_page(19));
    for (int m = 0; m < 3; ++m) {
        document::Master master;
        master.page = path_page(19);
        master.even = path_page(19);
        master.first = path_page(19);
        shell.masters.emplace_back("M" + std::to_string(m), std::move(master));
    }
    // 500 × 19 + 9 × 19 = 9 671 tagged paths, and 329 more on the current page: 10 000.
    const std::size_t current = 250;
    document::Document& cur = pages[current].doc;
    for (int i = 0; i < 329; ++i) cur.push_object(path_page(1).objects[0]);
    document::VectorPath red = document::VectorPath::rect({0, 0}, {5, 5}, document::FillStyle::solid(document::paint_srgb(255, 0, 0)), std::nullopt, 1);
    document::VectorPath green = red;
    green.fill = document::FillStyle::solid(document::paint_srgb(0, 160, 0));
    cur.push_object(document::Object(red));
    cur.push_object(document::Object(green));
    const std::size_t r = cur.objects.size() - 2;
    shell.gstyles = {document::GraphicStyle::from_path("Fill", red)};
    bool flip = false;
    for (auto _ : state) {
        cur.select_only(r + ((flip = !flip) ? 1 : 0));
        ui::redefine_gstyle(pages, current, shell, 0);
    }
}
BENCHMARK(graphic_style_redefine)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
