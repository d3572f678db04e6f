// Drawings nobody here wrote. Each resvg test file, its paths drawn by the program, looks like the
// reference rendering beside it, block by block, unless it relies on what the reader does not
// carry over; the clip-art drawings all decode. Skipped when the corpus is absent.
#include "source_paths.h"
#include "file/svg_io.h"
#include "render/image_io.h"
#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(PAGERA_CORPUS_DIR) / "svg";

std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> files(std::string_view prefix) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kDir, ec))
        if (e.path().extension() == ".svg" && e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The files whose reference rendering shows what the reader drops on purpose.
const std::map<std::string, std::string, std::less<>> kRelyOnDropped = {
    {"resvg__masking-clipPath__circle-shorthand-with-stroke-box", "clip"},
    {"resvg__masking-clipPath__fill-has-no-effect", "clip"},
    {"resvg__masking-mask__color-interpolation=linearRGB", "mask"},
    {"resvg__paint-servers-linearGradient__attributes-via-xlink-href-complex-order", "gradient"},
    {"resvg__paint-servers-linearGradient__invalid-xlink-href", "gradient"},
    {"resvg__paint-servers-pattern__attributes-via-xlink-href", "pattern"},
    {"resvg__paint-servers-radialGradient__attributes-via-xlink-href-complex-order", "gradient"},
    {"resvg__paint-servers-radialGradient__hsla-color", "gradient"},
    {"resvg__painting-fill-rule__evenodd", "even-odd"},
    {"resvg__painting-marker__default-clip", "markers"},
    {"resvg__painting-marker__orient=auto-on-M-C-C-7", "markers"},
    {"resvg__painting-opacity__50percent", "opacity"},
    {"resvg__painting-stroke-dasharray__0-n-with-butt-caps", "dashes"},
    {"resvg__painting-stroke-dasharray__n-0", "dashes"},
    {"resvg__painting-stroke-linecap__butt", "caps"},
    {"resvg__painting-stroke-linejoin__arcs", "joins"},
    {"resvg__painting-stroke-linejoin__miter-clip", "joins"},
    {"resvg__shapes-path__M-L-L-Z", "joins (mitred sharp corners)"},
    {"resvg__structure-svg__nested-svg-with-rect", "clip (the nested viewport)"},
    {"resvg__structure-symbol__content-outside-the-viewbox", "clip (the symbol's viewport)"},
    {"resvg__structure-use__nested-xlink-to-svg-element-with-rect-and-size", "clip (the svg's viewport)"},
};

constexpr int kSide = 300;
constexpr int kBlock = 16;
// The largest mean difference of one colour channel (0 to 255) over a block. A shape missing or
// in the wrong colour differs by far more; anti-aliasing, round joins and caps of thin strokes
// stay below it.
constexpr double kTolerance = 24;

// RGB of the paths drawn at kSide × kSide over white (the drawings' view boxes are 200 wide).
std::vector<std::uint8_t> draw(const std::vector<document::VectorPath>& paths, double scale) {
    vg::Scene scene;
    for (const auto& p : paths) raster::draw_path(scene, p, geom::Affine::scale(scale));
    const vg::Raster r = vg::render_to_raster(scene, vg::RenderTarget{kSide, kSide, vg::Color{1, 1, 1, 1}, {}});
    std::vector<std::uint8_t> rgb(std::size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < 3; ++c)  // B, G, R in memory; opaque, so premultiplying changes nothing
                rgb[(std::size_t(y) * kSide + x) * 3 + c] = r.pixels[std::size_t(y) * r.stride + x * 4 + (2 - c)];
    return rgb;
}

// The reference PNG over white.
std::optional<std::vector<std::uint8_t>> reference(const fs::path& png) {
    const auto img = image_io::decode(bytes_of(png));
    if (!img || img->width != kSide || img->height != kSide) return std::nullopt;
    std::vector<std::uint8_t> rgb(std::size_t(kSide) * kSide * 3);
    for (std::size_t i = 0; i < std::size_t(kSide) * kSide; ++i) {
        const std::uint8_t* px = img->rgba->data() + i * 4;
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = std::uint8_t(std::lround(px[c] * px[3] / 255.0 + 255 - px[3]));
    }
    return rgb;
}

// The worst block: its largest channel mean of absolute differences.
double worst_block(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double worst = 0;
    for (int by = 0; by < kSide; by += kBlock)
        for (int bx = 0; bx < kSide; bx += kBlock) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int y = by; y < std::min(by + kBlock, kSide); ++y)
                for (int x = bx; x < std::min(bx + kBlock, kSide); ++x, ++n)
                    for (int c = 0; c < 3; ++c) {
                        const std::size_t i = (std::size_t(y) * kSide + x) * 3 + c;
                        sum[c] += std::abs(int(a[i]) - int(b[i]));
                    }
            for (double s : sum) worst = std::max(worst, s / n);
        }
    return worst;
}

TEST(SvgIoCorpus, ResvgFilesLookLikeTheirReferences) {
    const auto svgs = files("resvg__");
    if (svgs.empty()) GTEST_SKIP() << "no SVG corpus";
    std::size_t compared = 0;
    for (const fs::path& f : svgs) {
        const std::string stem = f.stem().string();
        const auto paths = svg_io::decode(bytes_of(f));
        // Every one of them has at least its frame to draw.
        ASSERT_TRUE(paths) << stem;
        if (kRelyOnDropped.contains(stem)) continue;
        const auto ref = reference(kDir / "resvg-ref" / (stem + ".png"));
        ASSERT_TRUE(ref) << stem;
        const double worst = worst_block(draw(*paths, kSide / 200.0), *ref);
        EXPECT_LE(worst, kTolerance) << stem;
        ++compared;
    }
    // The table leaves most of the files to compare.
    EXPECT_GE(compared, svgs.size() / 2);
}

TEST(SvgIoCorpus, ComparisonSeesAMissingShape) {
    // The check above must fail for a drawing that loses a shape: the scaled square drawn
    // without its squares, only the frame, is far from its reference.
    const fs::path f = kDir / "resvg__structure-transform__scale.svg";
    const auto paths = svg_io::decode(bytes_of(f));
    if (!paths) GTEST_SKIP() << "no SVG corpus";
    const auto ref = reference(kDir / "resvg-ref" / "resvg__structure-transform__scale.png");
    ASSERT_TRUE(ref);
    EXPECT_LE(worst_block(draw(*paths, kSide / 200.0), *ref), kTolerance);
    std::vector<document::VectorPath> frame_only(paths->end() - 1, paths->end());
    EXPECT_GT(worst_block(draw(frame_only, kSide / 200.0), *ref), 4 * kTolerance);
}

TEST(SvgIoCorpus, ClipArtDecodes) {
    const auto svgs = files("openclipart__");
    if (svgs.empty()) GTEST_SKIP() << "no SVG corpus";
    EXPECT_EQ(svgs.size(), 35u);
    for (const fs::path& f : svgs) {
        const auto paths = svg_io::decode(bytes_of(f));
        ASSERT_TRUE(paths) << f.filename();
        for (const auto& p : *paths) {
            ASSERT_GE(p.anchors.size(), 2u) << f.filename();
            for (const auto& a : p.anchors) ASSERT_TRUE(std::isfinite(a.point.x) && std::isfinite(a.point.y)) << f.filename();
        }
    }
}

}  // namespace
