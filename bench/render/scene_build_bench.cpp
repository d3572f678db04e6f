// Scene building and rendering of a page.
//
// BM_BuildDensePageScene: the scene of a dense page (three columns holding 2 000 words of mixed
// styles, 20 drawing objects with gradients, strokes, shadows, arrowheads, an image and a
// semi-transparent group, a 10 × 10 table with text), built from its laid-out objects as the
// frame loop builds it every frame.
//
// BM_RenderTextPage: a letter page of text (DejaVu Sans 10 pt, about 4 000 glyphs) rendered by
// the Cairo renderer at 1.5 device pixels per point; the counter "vs_show_glyphs" compares it
// with plain cairo_show_glyphs calls drawing the same glyph runs on the same faces, timed in
// the same loop.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/document_object.h"
#include "render/scene_build.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace {

using geom::Affine;
using geom::Point;

// Both files must exist or library() returns nothing, and the benchmarks that draw text skip
// themselves.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// 29 words, picked by random number in text_of() and by cell number in dense_page(), both taken
// modulo the array size so that words can be added or removed freely.
const char* const kWords[] = {
    "the", "typesetting", "of", "long", "documents", "depends", "on", "careful", "hyphenation", "and",
    "a", "line", "breaker", "that", "handles", "paragraphs", "quickly", "while", "keeping", "every",
    "measurement", "exact", "when", "columns", "wrap", "around", "pictures", "illustrations", "tables"};

color::Hsva rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return color::Hsva::from_srgb(r, g, b); }

// `words` words in paragraphs of about 60, in runs of plain, bold, underlined and highlighted
// text in two faces.
richtext::RichText text_of(int words, double size, bool styled) {
    richtext::RichText rt;
    // The fixed seed makes each call give the same words and styles, so timings from different
    // runs compare like with like. The two 667-word columns hold identical text, and the 666-word
    // one is the same less its last word.
    unsigned seed = 7;
    // Unsigned arithmetic wraps without undefined behaviour. The shift drops the low 16 bits,
    // which in a generator of this kind repeat after short periods and would show up in the small
    // moduli used below.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    richtext::Paragraph para;
    richtext::TextRun run;
    run.size = size;
    // Only the text is cleared: the style fields stay in `run`, so a style carries on until the
    // next change. The empty check keeps the flush at word 0 from adding a run without text.
    auto flush_run = [&] {
        if (!run.text.empty()) para.runs.push_back(run);
        run.text.clear();
    };
    for (int i = 0; i < words; ++i) {
        // A new style is drawn every 12 words. The old run is flushed first, since its words
        // belong to the old style. Each field is assigned anew from `kind`, so styles do not pile
        // up; kind 0 leaves plain text, and kind 5 picks font 1, which is why library() must list
        // two faces.
        if (styled && i % 12 == 0) {
            flush_run();
            const unsigned kind = next() % 6;
            run.bold = kind == 1;
            run.italic = kind == 2;
            run.underline = kind == 3;
            run.highlight = kind == 4 ? std::optional(rgb(255, 240, 120)) : std::nullopt;
            run.font = kind == 5 ? 1 : 0;
        }
        run.text += kWords[next() % std::size(kWords)];
        run.text += ' ';
        // Word 59 closes the first paragraph, word 119 the second. With 667 words that makes 11
        // full paragraphs and a last one of 7 words, which the code after the loop adds.
        if (i % 60 == 59) {
            flush_run();
            rt.paragraphs.push_back(para);
            para.runs.clear();
        }
    }
    flush_run();
    // A word count that is a multiple of 60 leaves nothing over, and no empty paragraph is added.
    if (!para.runs.empty()) rt.paragraphs.push_back(para);
    return rt;
}

document::Object frame_at(const text::FontLibrary& fonts, Point at, double width, richtext::RichText rt) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Page{width};
    f.frame.inset = 0;
    f.xform = Affine::translate(at.x, at.y);
    f.content = std::move(rt);
    // The layout reads f.content, because `rt` has been moved from by now. The width comes from
    // the frame, so kind and inset have to be set before this.
    f.layout = std::make_shared<const text_layout::LaidOut>(
        text_layout::layout(f.content, fonts, {}, f.frame.usable_width()));
    return document::Object(std::move(f));
}

// Everything is laid out here, once, so that the timed loop measures scene building and not text
// layout. The columns are 172 points wide at steps of 184, which leaves gaps of 12, and 667 + 667
// + 666 words make the 2 000.
std::vector<document::Object> dense_page(const text::FontLibrary& fonts) {
    std::vector<document::Object> page;
    // 20 drawing objects.
    for (int i = 0; i < 20; ++i) {
        // Five to a row, four rows: shape 7 stands in column 2 of row 1, at x = 40 + 2 × 110 = 260
        // and y = 560 + 50 = 610.
        const double x = 40 + (i % 5) * 110, y = 560 + (i / 5) * 50;
        document::FillStyle fill = i % 2 ? document::FillStyle::solid(rgb(200, 220, 250))
                                         : document::FillStyle(document::FillStyle::Linear{rgb(250, 200, 120), rgb(120, 160, 250), {}, {}});
        document::VectorPath p = i % 3 ? document::VectorPath::rect({x, y}, {x + 90, y + 40}, fill, rgb(30, 30, 30), 1.5)
                                       : document::VectorPath::ellipse({x, y}, {x + 90, y + 40}, fill, rgb(30, 30, 30), 2);
        if (i % 4 == 0) p.shadow = document::Shadow{};
        // Shapes 3, 10 and 17: an open ellipse and two open rectangles, each with an arrowhead at
        // its end.
        if (i % 7 == 3) {
            p.opacity = 0.6f;
            p.closed = false;
            p.arrow_end = 1;
        }
        page.push_back(document::Object(p));
    }
    document::ImageObject img;
    img.image.width = img.image.height = 64;
    // Four bytes a pixel, all 180: an even grey whose alpha is 180 too, so the picture is partly
    // transparent.
    img.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(64 * 64 * 4, std::uint8_t(180));
    img.image.id = vg::next_image_id();
    img.xform = Affine::translate(450, 40) * Affine::scale(1.5);
    img.border = document::FrameBorder{rgb(0, 0, 0), 1, 0, 6};
    img.shadow = document::Shadow{};
    // Takes the place of shape 19, which keeps the count at 20 drawing objects: 19 paths and this
    // image.
    page.back() = document::Object(img);

    // Three columns of 2 000 words.
    for (int c = 0; c < 3; ++c)
        page.push_back(frame_at(fonts, {36.0 + c * 184, 36}, 172, text_of(c == 2 ? 666 : 667, 9, true)));

    document::TableObject table;
    for (int c = 0; c < 10; ++c) table.col_widths.push_back(52);
    for (int r = 0; r < 10; ++r) {
        table.row_heights.push_back(16);
        table.cells.emplace_back();
        for (int c = 0; c < 10; ++c) {
            document::TableCell cell;
            cell.content = richtext::RichText::plain(kWords[(r * 10 + c) % std::size(kWords)], 0, 8, rgb(0, 0, 0));
            // Laid out 46 points wide in a column of 52.
            cell.layout = std::make_shared<const text_layout::LaidOut>(text_layout::layout(cell.content, fonts, {}, 46));
            // Diagonal stripes: 34 of the 100 cells get a background.
            if ((r + c) % 3 == 0) cell.bg = document::FillStyle::solid(rgb(235, 240, 235));
            table.cells.back().push_back(cell);
        }
    }
    // The span and the covered cell go together: cell 2 of row 2 reaches over column 3, whose own
    // cell is replaced by a blank one instead of being removed, so the row still has ten entries,
    // one per column width.
    table.cells[2][2].col_span = 2;
    table.cells[2][3] = document::TableObject::blank_covered_cell();
    table.external.corner = 4;
    table.internal_h = document::FrameBorder{rgb(120, 120, 120), 0.5, 1, 0};
    table.xform = Affine::translate(36, 400);
    page.push_back(document::Object(table));
    return page;
}

std::optional<text::FontLibrary> library() {
    if (!std::filesystem::exists(kSans) || !std::filesystem::exists(kSerif)) return std::nullopt;
    // The order matters: text runs name their face by its place in this list, 0 for the sans and 1
    // for the serif.
    return text::FontLibrary(std::vector<text::FontFace>{{"DejaVu Sans", kSans, 0}, {"Liberation Serif", kSerif, 0}});
}

void BM_BuildDensePageScene(benchmark::State& state) {
    const auto fonts = library();
    if (!fonts) {
        state.SkipWithError("DejaVu Sans or Liberation Serif is not installed");
        return;
    }
    const std::vector<document::Object> page = dense_page(*fonts);
    vg::Scene scene;
    const Affine view = Affine::translate(100, 20) * Affine::scale(1.25);
    for (auto _ : state) {
        // Without the reset, each iteration would add another page of commands to the scene. It
        // also means that the counters below, read after timing ends, describe a single page.
        scene.reset();
        for (const document::Object& obj : page) scene_build::draw_object(scene, obj, *fonts, {}, view, {});
        benchmark::DoNotOptimize(scene);
    }
    std::size_t glyphs = 0;
    for (const vg::Command& c : scene.commands())
        if (const auto* run = std::get_if<vg::GlyphRunCmd>(&c)) glyphs += run->glyphs.size();
    state.counters["commands"] = double(scene.commands().size());
    state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(BM_BuildDensePageScene)->Unit(benchmark::kMicrosecond);

// Plain cairo_show_glyphs of a scene's glyph runs: one FreeType face per font id, unhinted, as
// little state set per run as Cairo needs.
class ShowGlyphs {
public:
    // Turns the scene's glyph runs into Cairo's own types ahead of time, so that draw() spends its
    // time in Cairo calls and not in conversion.
    ShowGlyphs(const vg::Scene& scene, const vg::RenderTarget& target) : target_(target) {
        FT_Init_FreeType(&ft_);
        options_ = cairo_font_options_create();
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        for (const vg::Command& c : scene.commands()) {
            const auto* run = std::get_if<vg::GlyphRunCmd>(&c);
            if (!run) continue;
            // operator[] puts in a null face for an id not met before; the reference lets it be
            // filled in place, and later runs with the same id reuse it.
            auto& face = faces_[run->font.id];
            if (!face) {
                FT_Face ft_face;
                // FreeType reads the font from these bytes without copying them, so they must stay
                // alive while the face is drawn with.
                FT_New_Memory_Face(ft_, run->font.bytes->data(), FT_Long(run->font.bytes->size()),
                                   FT_Long(run->font.index), &ft_face);
                face = cairo_ft_font_face_create_for_ft_face(ft_face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            }
            Run r;
            r.face = face;
            // The run's transform applies first, then the device's: at scale 1.5, a frame corner
            // at (54, 54) points lands on pixel (81, 81). Glyph positions and size stay in the
            // run's own units, since the matrix scales them.
            const Affine t = target.device * run->transform;
            cairo_matrix_init(&r.matrix, t.a, t.b, t.c, t.d, t.e, t.f);
            r.size = run->size;
            r.color = run->color;
            for (const vg::Glyph& g : run->glyphs) r.glyphs.push_back({g.id, g.x, g.y});
            runs_.push_back(std::move(r));
        }
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, target.width, target.height);
    }
    // The FreeType faces stay: Cairo may hold their font faces until the process ends.
    ~ShowGlyphs() {
        cairo_surface_destroy(surface_);
        for (auto& [id, face] : faces_) cairo_font_face_destroy(face);
        cairo_font_options_destroy(options_);
    }
    void draw() {
        cairo_t* cr = cairo_create(surface_);
        cairo_set_source_rgba(cr, target_.base.r, target_.base.g, target_.base.b, target_.base.a);
        // SOURCE replaces the pixels of the previous draw, where blending a translucent base would
        // let them show through. OVER is then put back so that the soft edges of glyphs blend with
        // the base.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_font_options(cr, options_);
        for (const Run& r : runs_) {
            // Sets the whole matrix and does not multiply into it, so runs need no save and
            // restore between them.
            cairo_set_matrix(cr, &r.matrix);
            cairo_set_font_face(cr, r.face);
            cairo_set_font_size(cr, r.size);
            cairo_set_source_rgba(cr, r.color.r, r.color.g, r.color.b, r.color.a);
            cairo_show_glyphs(cr, r.glyphs.data(), int(r.glyphs.size()));
        }
        cairo_destroy(cr);
        // Finishes any pending drawing before the caller reads the clock.
        cairo_surface_flush(surface_);
    }

private:
    struct Run {
        // Borrowed from faces_, which holds the reference that the destructor releases.
        cairo_font_face_t* face;
        cairo_matrix_t matrix;
        double size;
        vg::Color color;
        std::vector<cairo_glyph_t> glyphs;
    };
    vg::RenderTarget target_;
    FT_Library ft_ = nullptr;
    cairo_font_options_t* options_ = nullptr;
    std::map<std::uint64_t, cairo_font_face_t*> faces_;
    std::vector<Run> runs_;
    cairo_surface_t* surface_ = nullptr;
};

void BM_RenderTextPage(benchmark::State& state) {
    const auto fonts = library();
    if (!fonts) {
        state.SkipWithError("DejaVu Sans or Liberation Serif is not installed");
        return;
    }
    const document::Object page = frame_at(*fonts, {54, 54}, 504, text_of(700, 10, false));
    vg::Scene scene;
    scene_build::draw_object(scene, page, *fonts, {}, Affine::identity(), {});
    // 612 × 792 points at 1.5 pixels each; the text width of 504 leaves margins of 54 on both
    // sides.
    const vg::RenderTarget target{918, 1188, {1, 1, 1, 1}, Affine::scale(1.5)};
    vg::CairoRenderer renderer;
    ShowGlyphs reference(scene, target);
    renderer.render(scene, target);  // faces and glyph caches warm for both
    reference.draw();
    using clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // The scene and target are the same every time round, so the renderer is told to start
        // afresh, before t0 so that the call itself is not timed.
        renderer.invalidate();
        const auto t0 = clock::now();
        renderer.render(scene, target);
        const auto t1 = clock::now();
        reference.draw();
        const auto t2 = clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        // Reports the renderer's time alone; the reference drawing in the same iteration stays out
        // of it. This works together with UseManualTime() at the registration.
        state.SetIterationTime(a);
    }
    std::size_t glyphs = 0;
    for (const vg::Command& c : scene.commands())
        if (const auto* run = std::get_if<vg::GlyphRunCmd>(&c)) glyphs += run->glyphs.size();
    state.counters["glyphs"] = double(glyphs);
    state.counters["show_glyphs_ms"] = theirs / double(state.iterations()) * 1e3;
    // A ratio of total times, below 1 when the renderer is the faster: 0.3 s against 0.4 s over
    // 100 iterations gives 0.75, with show_glyphs_ms at 4.
    state.counters["vs_show_glyphs"] = ours / theirs;
}
BENCHMARK(BM_RenderTextPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
