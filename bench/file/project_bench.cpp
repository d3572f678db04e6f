// Saving and opening "document.json" of a 300-page project that holds every record kind, through
// the conversions between pages and page records, against plain parses of the same bytes: our
// reader's syntax pass alone, and a DOM parse.
#include "file/file_io.h"

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "file/sample_records.h"
#include "render/image_io.h"

#include <string>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#define HAVE_NLOHMANN 1
#endif

namespace {

constexpr int kPages = 300;

struct Project {
    std::vector<document::Document> pages;
    std::vector<std::pair<std::string, document::Master>> masters;
    file_io::ProjectDto skeleton;  // everything but pages and masters
};

file_io::Blob tiny_png() {
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 200);
    return std::make_shared<const std::vector<std::uint8_t>>(*image_io::encode_png(rgba, 8, 8));
}

// Every object kind on every page: a path, point text, an image, a paragraph frame, a group
// holding a path and an image, and a table; each page with its own body text.
document::Document sample_page(int n, const file_io::Blob& png, const file_io::Blob& font) {
    file_io::PageDto dto = samples::page_dto();
    dto.objects.push_back(file_io::ObjectDto{samples::frame(12)});
    auto& body = std::get<document::ParagraphText>(dto.objects.back().kind);
    body.content.paragraphs.clear();
    for (int k = 0; k < 12; ++k) {
        richtext::RichText p = samples::text("Body text of page " + std::to_string(n) + ", paragraph " +
                                             std::to_string(k) + ": the quick brown fox jumps over the lazy dog.");
        body.content.paragraphs.push_back(std::move(p.paragraphs[0]));
    }
    dto.body_no_wrap.reset();
    dto.next_seq = 13;
    const file_io::AssetMap assets = {{"assets/img_0.png", png}, {"assets/font_0.bin", font}};
    return file_io::page_from_dto(std::move(dto), assets);
}

const Project& project() {
    static const Project p = [] {
        Project p;
        const file_io::Blob png = tiny_png();
        const file_io::Blob font = std::make_shared<const std::vector<std::uint8_t>>(20000, 7);
        p.pages.reserve(kPages);
        for (int i = 0; i < kPages; ++i) p.pages.push_back(sample_page(i, png, font));
        document::Master m;
        m.page = sample_page(0, png, font);
        m.first = sample_page(1, png, font);
        p.masters.emplace_back("A-Master", std::move(m));
        p.skeleton = samples::project_dto();
        p.skeleton.pages.clear();
        p.skeleton.masters.clear();
        return p;
    }();
    return p;
}

// What a save does before the archive: every page and master to its record, then the text.
std::string save(const Project& p, file_io::AssetList& assets) {
    file_io::ProjectDto dto = p.skeleton;
    dto.pages.reserve(p.pages.size());
    for (const document::Document& page : p.pages) dto.pages.push_back(file_io::page_to_dto(page, assets));
    dto.masters.reserve(p.masters.size());
    for (const auto& [name, master] : p.masters) dto.masters.push_back(file_io::master_to_dto(name, master, assets));
    return json::to_text(dto);
}

struct Saved {
    std::string text;
    file_io::AssetMap assets;
};

const Saved& saved() {
    static const Saved s = [] {
        Saved s;
        file_io::AssetList list;
        s.text = save(project(), list);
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
        file_io::AssetList assets;
        std::string text = save(p, assets);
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
        auto dto = json::parse<file_io::ProjectDto>(s.text);
        if (!dto) {
            state.SkipWithError(dto.error().c_str());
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

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProjectRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSyntaxPassOnly)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
