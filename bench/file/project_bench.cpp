// Saving and opening "document.json" of a 300-page project that holds every record kind, through
// the conversions between pages and page records, against plain parses of the same bytes: our
// reader's syntax pass alone, and a DOM parse. Then whole project files: the same pages with 50
// photos and 10 embedded fonts saved into an archive and opened from it, with their peak memory.
#include "file/file_io.h"

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"
#include "file/sample_records.h"
#include "jpeg_fixture.h"
#include "render/image_io.h"
#include "text/text.h"

#include <string>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#define HAVE_NLOHMANN 1
#endif

namespace {

constexpr int kPages = 300;

// The source for the record benchmarks: pages and masters in their in-memory form, which a save
// has to convert, and the rest already as records.
struct Project {
    std::vector<document::Document> pages;
    std::vector<std::pair<std::string, document::Master>> masters;
    file_io::ProjectDto skeleton;  // everything but pages and masters
};

file_io::Blob tiny_png() {
    // An 8 × 8 picture of four bytes a pixel, every byte 200. It is kept tiny so that image work
    // adds little to the record benchmarks.
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 200);
    return std::make_shared<const std::vector<std::uint8_t>>(*image_io::encode_png(rgba, 8, 8));
}

// Every object kind on every page: a path, point text, an image, a paragraph frame, a group
// holding a path and an image, and a table; each page with its own body text.
document::Document sample_page(int n, const file_io::Blob& png, const file_io::Blob& font) {
    file_io::PageDto dto = samples::page_dto();
    dto.objects.push_back(file_io::ObjectDto{samples::frame(12)});
    // The reference points into the last object, so nothing may be added to the object list while
    // it is in use.
    auto& body = std::get<document::ParagraphText>(dto.objects.back().kind);
    // The sample's own paragraphs go, and twelve that name their page and number take their place,
    // so the text differs from page to page.
    body.content.paragraphs.clear();
    for (int k = 0; k < 12; ++k) {
        richtext::RichText p = samples::text("Body text of page " + std::to_string(n) + ", paragraph " +
                                             std::to_string(k) + ": the quick brown fox jumps over the lazy dog.");
        body.content.paragraphs.push_back(std::move(p.paragraphs[0]));
    }
    dto.body_no_wrap.reset();
    // One past the 12 given to the frame added above.
    dto.next_seq = 13;
    // The map holds shared pointers, so building it for each page copies no image or font bytes.
    const file_io::AssetMap assets = {{"assets/img_0.png", png}, {"assets/font_0.bin", font}};
    return file_io::page_from_dto(std::move(dto), assets);
}

const Project& project() {
    static const Project p = [] {
        Project p;
        const file_io::Blob png = tiny_png();
        // The font is 20,000 bytes of value 7: it gives the records an asset to carry and is not a
        // usable font.
        const file_io::Blob font = std::make_shared<const std::vector<std::uint8_t>>(20000, 7);
        p.pages.reserve(kPages);
        for (int i = 0; i < kPages; ++i) p.pages.push_back(sample_page(i, png, font));
        document::Master m;
        m.page = sample_page(0, png, font);
        // The master gets a separate first page too, so that both of its parts go through the
        // conversion.
        m.first = sample_page(1, png, font);
        p.masters.emplace_back("A-Master", std::move(m));
        p.skeleton = samples::project_dto();
        // The sample's pages and masters are cleared because save() appends the converted ones to
        // a copy of this skeleton; any left here would be written as well.
        p.skeleton.pages.clear();
        p.skeleton.masters.clear();
        return p;
    }();
    return p;
}

// What a save does before the archive: every page and master to its record, then the text.
std::string save(const Project& p, file_io::AssetList& assets) {
    // The project is shared and constant, so each save fills its own copy. That copy is part of
    // the measured time.
    file_io::ProjectDto dto = p.skeleton;
    dto.pages.reserve(p.pages.size());
    // All pages and masters add to the one asset list, which the caller must keep together with
    // the text: the records alone don't hold the bytes.
    for (const document::Document& page : p.pages) dto.pages.push_back(file_io::page_to_dto(page, assets));
    dto.masters.reserve(p.masters.size());
    for (const auto& [name, master] : p.masters) dto.masters.push_back(file_io::master_to_dto(name, master, assets));
    return json::to_text(dto);
}

// What an open needs: the JSON text and the assets, looked up by name.
struct Saved {
    std::string text;
    file_io::AssetMap assets;
};

const Saved& saved() {
    static const Saved s = [] {
        Saved s;
        file_io::AssetList list;
        s.text = save(project(), list);
        // The list from the save becomes a map here, since page_from_dto takes its assets by name.
        // If a name came twice, the first entry would stay.
        for (auto& a : list) s.assets.emplace(std::move(a.name), std::move(a.bytes));
        return s;
    }();
    return s;
}

std::string size_label() {
    return std::to_string(kPages) + " pages, " + std::to_string(saved().text.size() / 1000) + " kB";
}

void BM_SaveProject(benchmark::State& state) {
    const Project& p = project();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new list for each iteration; one kept outside the loop would go on growing from save
        // to save.
        file_io::AssetList assets;
        std::string text = save(p, assets);
        // Only the JSON text is counted, not the asset bytes.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(assets.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(size_label());
}

// Reading the records and converting them to pages and masters (images decoded).
void BM_OpenProject(benchmark::State& state) {
    const Saved& s = saved();
    for (auto _ : state) {
        // Not const, because the conversions below move the pages and masters out of the records.
        // Each iteration therefore has to parse again.
        auto dto = json::parse<file_io::ProjectDto>(s.text);
        if (!dto) {
            state.SkipWithError(dto.error().c_str());
            // The loop must end here, as the lines below use the parsed value.
            break;
        }
        std::vector<document::Document> pages;
        pages.reserve(dto->pages.size());
        for (file_io::PageDto& page : dto->pages) pages.push_back(file_io::page_from_dto(std::move(page), s.assets));
        for (file_io::MasterDto& m : dto->masters) benchmark::DoNotOptimize(file_io::master_from_dto(std::move(m), s.assets));
        benchmark::DoNotOptimize(pages.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.text.size()));
    state.SetLabel(size_label());
}

// The records alone, without the conversions.
void BM_ReadProjectRecords(benchmark::State& state) {
    const Saved& s = saved();
    for (auto _ : state) {
        // The same parse as in BM_OpenProject, so the difference between the two times is the cost
        // of the conversions.
        auto dto = json::parse<file_io::ProjectDto>(s.text);
        if (!dto) state.SkipWithError(dto.error().c_str());
        benchmark::DoNotOptimize(dto);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.text.size()));
}

// Reference: the same reader checking the syntax only, building nothing.
void BM_ProjectSyntaxPassOnly(benchmark::State& state) {
    const Saved& s = saved();
    for (auto _ : state) {
        json::Reader r(s.text);
        // Walks the whole text without making records, which gives a lower mark to compare the
        // record parse with.
        const bool ok = r.skip_value() && r.finish();
        if (!ok) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.text.size()));
}

#ifdef HAVE_NLOHMANN
// Reference: a general DOM parse of the same bytes.
void BM_ProjectNlohmannDomParse(benchmark::State& state) {
    const Saved& s = saved();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(s.text, nullptr, false);
        if (j.is_discarded()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_ProjectNlohmannDomParse)->Unit(benchmark::kMillisecond);
#endif

// ---- Whole files ----------------------------------------------------------------------------------

constexpr int kPhotos = 50;
// This sets both how many pages get a font and what the label says, whereas kPhotos goes only into
// the label and has to agree with the choice of every sixth page.
constexpr int kFonts = 10;
// At three bytes a pixel this is 5,760,000 bytes of raw picture for each photo.
constexpr int kPhotoWidth = 1600, kPhotoHeight = 1200;

file_io::Blob photo(int n) {
    std::vector<std::uint8_t> px(std::size_t{kPhotoWidth} * kPhotoHeight * 3);
    // The photo's number shifts the seed, so no two photos share their noise.
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(n);
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::size_t i = (std::size_t{static_cast<std::size_t>(y)} * kPhotoWidth + x) * 3;
            // The noise adds 0 to 15 and the cast wraps: at x = 1599 the shading is 254, and with
            // noise 15 the sum of 269 is stored as 13.
            px[i] = static_cast<std::uint8_t>(x * 255 / kPhotoWidth + (noise >> 28));
            px[i + 1] = static_cast<std::uint8_t>(y * 255 / kPhotoHeight + n);
            px[i + 2] = static_cast<std::uint8_t>((x + y + n * 7) & 0xFF);
        }
    return std::make_shared<const std::vector<std::uint8_t>>(jpeg_fixture::encode(px, kPhotoWidth, kPhotoHeight, 3, 85));
}

// Images at this level go first, then the groups that remain are searched in the same way to any
// depth. A group left empty stays in the list. Pointers to objects in the list don't survive the
// call.
void drop_images(std::vector<document::Object>& objects) {
    std::erase_if(objects, [](const document::Object& o) { return o.get_if<document::ImageObject>() != nullptr; });
    for (document::Object& o : objects)
        if (auto* g = o.get_if<document::Group>()) drop_images(g->children);
}

// The pages above, every sixth with a photo for its image and no other images; the first ten
// pages each embed a font of their own.
const file_io::Project& file_project() {
    static const file_io::Project p = [] {
        file_io::Project p;
        const Project& src = project();
        // The pages and masters are copied, since project() is shared with the record benchmarks
        // and must keep its images and fonts.
        p.pages = src.pages;
        p.masters = src.masters;
        // Masters lose their images and fonts, so that the photos and fonts in the file come from
        // the pages alone. The first page is optional and is checked each time.
        for (auto& [name, m] : p.masters) {
            drop_images(m.page.objects);
            if (m.first) drop_images(m.first->objects);
            m.page.embedded_fonts.clear();
            if (m.first) m.first->embedded_fonts.clear();
        }
        for (std::size_t i = 0; i < p.pages.size(); ++i) {
            document::Document& page = p.pages[i];
            document::Object* first_image = nullptr;
            // The loop doesn't stop at a match, so it ends on the last image at the top level.
            // Images inside groups are not considered.
            for (document::Object& o : page.objects)
                if (o.get_if<document::ImageObject>()) first_image = &o;
            std::optional<document::Object> keep;
            // Pages 0, 6 and so on to 294 give 50 photos out of 300 pages, provided each of them
            // has an image at the top level.
            if (i % 6 == 0 && first_image) {
                // A copy, so the photo takes over the placement and other settings of the image it
                // replaces, and stays valid when the list is changed below.
                auto img = *first_image->get_if<document::ImageObject>();
                img.data = photo(static_cast<int>(i / 6));
                img.ext = "jpg";
                // Decoded from the new bytes, so that the picture and the stored file agree.
                img.image = *image_io::decode(*img.data);
                keep = document::Object(std::move(img));
            }
            // This order is needed: the photo is added only after all images are removed, or it
            // would be removed with them. It ends up last in the object list.
            drop_images(page.objects);
            if (keep) page.objects.push_back(std::move(*keep));
            page.embedded_fonts.clear();
            if (i < kFonts) {
                std::vector<std::uint8_t> font(300000);
                // The page index changes the pattern, so no two fonts are equal: byte 1 is 31 >> 3
                // = 3 on page 0 and 32 >> 3 = 4 on page 1.
                for (std::size_t k = 0; k < font.size(); ++k) font[k] = static_cast<std::uint8_t>((k * 31 + i) >> 3);
                page.embedded_fonts.push_back(std::make_shared<const std::vector<std::uint8_t>>(std::move(font)));
            }
        }
        // Everything that doesn't belong to a page or master is taken over from the sample
        // records, field by field. A new project-level field has to be added here to be part of
        // the measured file.
        const file_io::ProjectDto& s = src.skeleton;
        p.layout = s.layout;
        p.bookmarks = s.bookmarks;
        p.swatches = s.swatches;
        p.gstyles = s.gstyles;
        p.outlets = s.outlets;
        p.notes = s.notes;
        p.next_note_id = s.next_note_id;
        p.comments = s.comments;
        p.next_comment_id = s.next_comment_id;
        return p;
    }();
    return p;
}

const text::FontLibrary& names_only_fonts() {
    // Two font names whose paths are not meant to exist, so the entries don't depend on the fonts
    // installed on the machine.
    static const text::FontLibrary lib({{"DejaVu Sans", "/nonexistent/a.ttf", 0}, {"Liberation Serif", "/nonexistent/b.ttf", 0}});
    return lib;
}

const std::vector<std::uint8_t>& saved_file() {
    // The first call builds the whole chain: the sample pages, the photos and fonts, then one
    // complete save. The result is used without a check, so that save has to succeed.
    static const std::vector<std::uint8_t> bytes = *file_io::save(file_project(), names_only_fonts());
    return bytes;
}

std::string file_label() {
    return std::to_string(kPages) + " pages, " + std::to_string(kPhotos) + " photos, " + std::to_string(kFonts) +
           " fonts, " + std::to_string(saved_file().size() / 1000000) + " MB";
}

// The whole save: records, text, deflate and the archive.
void BM_SaveProjectFile(benchmark::State& state) {
    // Both the project and one saved file are made before the loop; otherwise the first iteration
    // would be charged for the photos and their encoding.
    const file_io::Project& p = file_project();
    (void)saved_file();
    std::int64_t peak = 0;
    for (auto _ : state) {
        peak = bench_memory::peak_growth([&] {
            // The result lives inside the measured function, so it is freed again before the next
            // iteration starts.
            auto bytes = file_io::save(p, names_only_fonts());
            if (!bytes) state.SkipWithError(bytes.error().c_str());
            benchmark::DoNotOptimize(bytes);
        });
    }
    // The value comes from the last iteration; it is neither a sum nor a maximum over all of them.
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    // The rate is based on the size of the archive, unlike in BM_SaveProject, which counts JSON
    // text. The two rates can't be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * saved_file().size()));
    state.SetLabel(file_label());
}

// The whole open: the archive read, the records, every photo decoded.
void BM_OpenProjectFile(benchmark::State& state) {
    // Fetching the file here builds it before the timing starts, if no earlier benchmark has done
    // so.
    const std::vector<std::uint8_t>& bytes = saved_file();
    std::int64_t peak = 0;
    for (auto _ : state) {
        peak = bench_memory::peak_growth([&] {
            // The opened project is destroyed inside the measured function, so the time covers
            // freeing the pages and decoded photos too.
            auto p = file_io::open(bytes, names_only_fonts());
            if (!p) state.SkipWithError(p.error().c_str());
            benchmark::DoNotOptimize(p);
        });
        (void)text::take_font_substitutions();
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(file_label());
}

// Registration order is run order. Shared data is built by whichever benchmark asks for it first,
// and each asks before its loop, so this order can change without affecting what is timed.
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProjectFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProjectRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSyntaxPassOnly)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
