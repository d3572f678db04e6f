// PDF page content: shown strings recorded as fragments against one layout per string; fonts
// found for uncovered characters over a large library; large images through the whole image
// path against one PNG encode of their pixels; a page-sized Group 4 scan against libtiff's
// decode alone.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"

#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "base/utf8.h"
#include "pdf/fax_fixture.h"
#include "font_builder.h"
#include "jpeg_fixture.h"
#include "pdf/interp_fixture.h"
#include "render/image_io.h"
#include "temp_dir.h"
#include "text/text.h"

namespace {

using namespace pdf_import;
using Bytes = std::vector<std::uint8_t>;

using bench_memory::peak_growth;
using bench_memory::status_bytes;

// ---- text -----------------------------------------------------------------------------------

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::string> words(int n) {
    std::vector<std::string> out;
    // All different: no layout is answered from a cache.
    for (int i = 0; i < n; ++i) out.push_back("word" + std::to_string(i) + (i % 3 ? " and" : ""));
    return out;
}

// 2,000 strings shown in a library face without widths: each is laid out once for its advance.
struct ShowPage {
    interp_fixture::PageRun run{pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), 612, 792,
                                text::FontLibrary({{"DejaVu Sans", kDejaVu, 0}})};
    const std::vector<std::string> shown = words(2000);
    ShowPage() { run.fonts.lib_fonts["F"] = 0; }

    // One page: a fresh interpreter, no fragments yet and nothing kept from an earlier page.
    void show() {
        run.restart();
        run->select_font("F", 10);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            run->tm = geom::Affine::translate(72, 700 - double(i % 60) * 11);
            run->show_text({reinterpret_cast<const std::uint8_t*>(shown[i].data()), shown[i].size()});
        }
        benchmark::DoNotOptimize(run->frags.data());
    }
};

// The reference: one layout of each string.
void layout_each(const text::FontData& fd, const std::vector<std::string>& shown) {
    for (const auto& s : shown) benchmark::DoNotOptimize(text::layout(fd, s, 10).advance);
}

void BM_ShowText2000(benchmark::State& state) {
    if (!std::filesystem::exists(kDejaVu)) return state.SkipWithError("DejaVu Sans is not installed");
    ShowPage page;
    for (auto _ : state) page.show();
    state.counters["frags"] = static_cast<double>(page.run->frags.size());
}
BENCHMARK(BM_ShowText2000)->Unit(benchmark::kMillisecond);

void BM_Layout2000(benchmark::State& state) {
    if (!std::filesystem::exists(kDejaVu)) return state.SkipWithError("DejaVu Sans is not installed");
    const text::FontLibrary lib({{"DejaVu Sans", kDejaVu, 0}});
    const auto fd = lib.font_data(0);
    const auto shown = words(2000);
    for (auto _ : state) layout_each(*fd, shown);
}
BENCHMARK(BM_Layout2000)->Unit(benchmark::kMillisecond);

// The two above as one figure: every iteration shows the page and lays out the same strings,
// in turn first, and `show_over_layout` divides the thread time of the one by the other's, so
// that load from other processes falls on both alike. The time column is the two together.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ShowTextOverLayout2000(benchmark::State& state) {
    if (!std::filesystem::exists(kDejaVu)) return state.SkipWithError("DejaVu Sans is not installed");
    ShowPage page;
    const auto fd = page.run.library.font_data(0);
    double show = 0, layout = 0;
    bool show_first = true;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        show_first ? page.show() : layout_each(*fd, page.shown);
        const double t1 = thread_seconds();
        show_first ? layout_each(*fd, page.shown) : page.show();
        const double t2 = thread_seconds();
        show += show_first ? t1 - t0 : t2 - t1;
        layout += show_first ? t2 - t1 : t1 - t0;
        show_first = !show_first;
    }
    state.counters["show_over_layout"] = layout > 0 ? show / layout : 0.0;
}
BENCHMARK(BM_ShowTextOverLayout2000)->Unit(benchmark::kMillisecond);

// ---- fonts for uncovered characters -----------------------------------------------------------

constexpr int kFaces = 220;
constexpr int kPages = 50;
constexpr int kUncovered = 20;
constexpr char32_t kFirstPrivate = 0xE000;

// 220 faces of 1 MB each: face i draws "A" and one private character of its own. The
// characters shown are those of the last 20 faces, so every lookup passes 200 faces.
struct Library {
    test_files::TempDir dir;
    text::FontLibrary lib;
    Library() {
        std::vector<text::FontFace> faces;
        for (int i = 0; i < kFaces; ++i) {
            fontfix::FontRecipe s;
            s.glyphs = {{0, 600, false}, {U'A', 500, false}, {kFirstPrivate + char32_t(i), 500, false}};
            Bytes pad(std::size_t{1} << 20);
            for (std::size_t k = 0; k < pad.size(); ++k) pad[k] = static_cast<std::uint8_t>(k * 131 + i);
            s.extra.push_back({"zpad", std::move(pad)});
            char name[32];
            std::snprintf(name, sizeof name, "face%03d.ttf", i);
            faces.push_back({std::string("Face ") + name, dir.write(name, fontfix::build_font(s)), 0});
        }
        lib = text::FontLibrary(std::move(faces));
    }
};

std::vector<std::vector<Frag>> pages_of_uncovered() {
    std::vector<std::vector<Frag>> pages(kPages);
    for (auto& page : pages)
        for (int k = 0; k < kUncovered; ++k) {
            Frag f;
            f.text = utf8::encode(kFirstPrivate + char32_t(kFaces - kUncovered + k));
            f.size = 10;
            f.width = 5;
            f.lib_font = 0;
            page.push_back(f);
        }
    return pages;
}

// One import of 50 pages: one finder for all of them, as the import keeps it.
void BM_ResolveFontsImport(benchmark::State& state) {
    const bool per_page = state.range(0) != 0;
    std::size_t sets = 0, chosen = 0;
    std::int64_t growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Library l;  // a fresh library: nothing loaded yet
        auto pages = pages_of_uncovered();
        const std::int64_t before = status_bytes("VmRSS:");
        state.ResumeTiming();
        std::optional<FaceFinder> finder;
        sets = 0;
        for (auto& page : pages) {
            if (!finder || per_page) {
                if (finder) sets += finder->sets_read();
                finder.emplace(l.lib);
            }
            resolve_render_fonts(page, l.lib, {}, *finder);
        }
        sets += finder->sets_read();
        state.PauseTiming();
        growth = status_bytes("VmRSS:") - before;
        chosen = 0;
        for (const Frag& f : pages.back()) chosen += f.lib_font >= kFaces - kUncovered;
        state.ResumeTiming();
    }
    state.counters["sets_read"] = static_cast<double>(sets);
    state.counters["frags_placed"] = static_cast<double>(chosen);
    state.counters["rss_growth_MB"] = static_cast<double>(growth) / 1048576.0;
}
BENCHMARK(BM_ResolveFontsImport)->Arg(0)->ArgName("finder_per_page")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResolveFontsImport)->Arg(1)->ArgName("finder_per_page")->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- images ------------------------------------------------------------------------------------

constexpr std::uint32_t kW = 6000, kH = 4000;  // 24 megapixels

std::uint32_t noise(std::uint32_t& s) { return (s = s * 1664525u + 1013904223u) >> 24; }

// A photograph's kind of samples: smooth shades with a little grain.
Bytes photo(std::uint32_t w, std::uint32_t h, int n) {
    Bytes px(std::size_t{w} * h * n);
    std::uint32_t s = 1;
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) {
                const std::uint32_t base = c == 0 ? x * 255 / w : c == 1 ? y * 255 / h : ((x + y) / 16) % 256;
                px[i++] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, base + noise(s) % 12));
            }
    return px;
}

std::string zlib(const Bytes& raw) {
    uLongf n = compressBound(raw.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, raw.data(), raw.size(), 6);
    out.resize(n);
    return out;
}

Bytes cmyk_jpeg(std::uint32_t w, std::uint32_t h) {
    return jpeg_fixture::encode(photo(w, h, 4), static_cast<int>(w), static_cast<int>(h), 4, 90);
}

std::string image_obj(const std::string& data, const std::string& dict) {
    return pdf_fixture::stream(data, "/Type /XObject /Subtype /Image " + dict);
}

std::string dims(std::uint32_t w, std::uint32_t h) {
    return "/Width " + std::to_string(w) + " /Height " + std::to_string(h) + " ";
}

// Places the image (object 2) once per iteration, decoding it every time; reports the peak
// memory of one placement against the image's RGBA size.
void run_image(benchmark::State& state, const std::string& pdf, std::uint64_t pixels) {
    interp_fixture::PageRun run(pdf, 612, 792);
    const pdf_import::Obj xobject = run.doc.object({2, 0});
    auto place = [&] {
        run.images.records.clear();
        run->objects.clear();
        run->place_image(xobject);
    };
    const double peak = static_cast<double>(peak_growth(place));
    if (run->objects.empty()) return state.SkipWithError("the image did not import");
    for (auto _ : state) place();
    state.counters["peak_over_rgba"] = peak / static_cast<double>(pixels * 4);
    state.counters["asset_MB"] =
        static_cast<double>(run->objects.back().object.get_if<document::ImageObject>()->data->size()) / 1048576.0;
}

void BM_ImageFlateRgbSoftMask24MP(benchmark::State& state) {
    static const std::string pdf = pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",
        image_obj(zlib(photo(kW, kH, 3)),
                  dims(kW, kH) + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /SMask 3 0 R"),
        image_obj(zlib(photo(kW, kH, 1)), dims(kW, kH) + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode"),
    });
    run_image(state, pdf, std::uint64_t{kW} * kH);
}
BENCHMARK(BM_ImageFlateRgbSoftMask24MP)->Unit(benchmark::kMillisecond);

// The same samples without and with a /Decode array that inverts every component: the array
// costs one table lookup a sample, and the picture can no longer keep its own zlib data.
void rgb_run(benchmark::State& state, const std::string& decode) {
    static const std::string samples = zlib(photo(kW, kH, 3));
    const std::string pdf = pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",
        image_obj(samples, dims(kW, kH) + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode " + decode),
    });
    run_image(state, pdf, std::uint64_t{kW} * kH);
}

void BM_ImageFlateRgb24MP(benchmark::State& state) { rgb_run(state, ""); }
BENCHMARK(BM_ImageFlateRgb24MP)->Unit(benchmark::kMillisecond);

void BM_ImageFlateRgbDecodeInverted24MP(benchmark::State& state) { rgb_run(state, "/Decode [1 0 1 0 1 0]"); }
BENCHMARK(BM_ImageFlateRgbDecodeInverted24MP)->Unit(benchmark::kMillisecond);

void BM_ImageCmykJpeg24MP(benchmark::State& state) {
    static const std::string pdf = [] {
        const Bytes jpeg = cmyk_jpeg(kW, kH);
        return pdf_fixture::build_pdf({"<< /Type /Catalog >>",
                                       image_obj(std::string(jpeg.begin(), jpeg.end()),
                                                 dims(kW, kH) + "/ColorSpace /DeviceCMYK /Filter /DCTDecode")});
    }();
    run_image(state, pdf, std::uint64_t{kW} * kH);
}
BENCHMARK(BM_ImageCmykJpeg24MP)->Unit(benchmark::kMillisecond);

// The reference for both: one PNG encode of 24 megapixels of RGBA at the import's level.
void BM_PngEncode24MP(benchmark::State& state) {
    Bytes px = photo(kW, kH, 4);
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = static_cast<std::uint8_t>(px[i] | 0x80);
    for (auto _ : state) benchmark::DoNotOptimize(image_io::encode_png(px, kW, kH, png_level));
}
BENCHMARK(BM_PngEncode24MP)->Unit(benchmark::kMillisecond);

// ---- a Group 4 scan ----------------------------------------------------------------------------

constexpr std::uint32_t kScanW = 5000, kScanH = 7000;

// A page of text as a scanner sees it: lines of letter-sized blots on white.
Bytes scanned_page() {
    Bytes px(std::size_t{kScanW} * kScanH, 0);
    std::uint32_t s = 5;
    for (std::uint32_t line = 300; line + 40 < kScanH - 300; line += 70)
        for (std::uint32_t x = 300; x + 30 < kScanW - 300;) {
            const std::uint32_t w = 12 + noise(s) % 18, h = 20 + noise(s) % 20;
            if (noise(s) % 7 != 0)
                for (std::uint32_t y = line + 40 - h; y < line + 40; ++y)
                    for (std::uint32_t k = 0; k < w; ++k)
                        px[std::size_t{y} * kScanW + x + k] = (noise(s) % 9) != 0;
            x += w + 4 + noise(s) % 6;
        }
    return px;
}

// A 2000 × 1000 picture of two inks through a calculator transform into RGB. Posterised to
// eight tints an ink it holds 64 distinct samples, as spot-colour artwork does; the noisy one
// holds thousands, the most the remembered colours save nothing on.
void devicen_run(benchmark::State& state, std::uint8_t levels) {
    constexpr std::uint32_t w = 2000, h = 1000;
    Bytes px = photo(w, h, 2);
    const std::uint8_t step = static_cast<std::uint8_t>(256 / levels);
    for (std::uint8_t& v : px) v = static_cast<std::uint8_t>(v / step * step);
    const std::string pdf = pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",
        image_obj(zlib(px), dims(w, h) + "/ColorSpace [/DeviceN [/Cyan /Magenta] /DeviceRGB 3 0 R] /BitsPerComponent 8 "
                                         "/Filter /FlateDecode"),
        pdf_fixture::stream("{ 1 exch sub exch 1 exch sub exch 2 copy mul }",
                            "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"),
    });
    run_image(state, pdf, std::uint64_t{w} * h);
}

void BM_ImageDeviceNTwoInksPosterised2MP(benchmark::State& state) { devicen_run(state, 8); }
BENCHMARK(BM_ImageDeviceNTwoInksPosterised2MP)->Unit(benchmark::kMillisecond);

void BM_ImageDeviceNTwoInksNoisy2MP(benchmark::State& state) { devicen_run(state, 255); }
BENCHMARK(BM_ImageDeviceNTwoInksNoisy2MP)->Unit(benchmark::kMillisecond);

struct Scan {
    test_files::TempDir dir;
    std::string tiff;  // the file libtiff wrote
    Bytes strip;       // its coded data
    Scan() {
        const Bytes px = scanned_page();
        tiff = (dir.path() / "scan.tif").string();
        fax_fixture::write_tiff(tiff, px, kScanW, kScanH, 4);
        strip = fax_fixture::encode(px, kScanW, kScanH, 4);
    }
};

const Scan& scan() {
    static const Scan s;
    return s;
}

void BM_ImageG4Scan5000x7000(benchmark::State& state) {
    const Scan& s = scan();
    const std::string pdf = pdf_fixture::build_pdf(
        {"<< /Type /Catalog >>",
         image_obj(std::string(s.strip.begin(), s.strip.end()),
                   dims(kScanW, kScanH) + "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                                          "/DecodeParms << /K -1 /Columns 5000 /Rows 7000 >>")});
    run_image(state, pdf, std::uint64_t{kScanW} * kScanH);
    state.counters["strip_KB"] = static_cast<double>(s.strip.size()) / 1024.0;
}
BENCHMARK(BM_ImageG4Scan5000x7000)->Unit(benchmark::kMillisecond);

// The reference: libtiff decoding the same strip from its file.
void BM_LibtiffG4Decode5000x7000(benchmark::State& state) {
    const Scan& s = scan();
    Bytes bits(std::size_t{(kScanW + 7) / 8} * kScanH);
    for (auto _ : state) {
        TIFF* t = TIFFOpen(s.tiff.c_str(), "r");
        benchmark::DoNotOptimize(TIFFReadEncodedStrip(t, 0, bits.data(), static_cast<tmsize_t>(bits.size())));
        TIFFClose(t);
    }
}
BENCHMARK(BM_LibtiffG4Decode5000x7000)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
