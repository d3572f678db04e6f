// Reading and writing the JSON of a long document's text (300 pages of body text) against
// plain parses of the same bytes: our reader's syntax pass alone, and a DOM parse.
#include "file/file_io.h"

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <string>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
// Set only when the header is found. The DOM benchmarks and their registrations depend on it, so
// the program still builds without the library.
#define HAVE_NLOHMANN 1
#endif

namespace {

// About 300 pages: 12 paragraphs a page, each with a few differently formatted runs.
richtext::RichText long_document() {
    // The loops make 300 × 12 = 3,600 paragraphs and 14,400 runs. Nothing is random, so each run
    // of the program measures the same text.
    richtext::RichText t;
    // The pieces mix ASCII with multi-byte characters and a line separator, so the string code
    // meets more than plain bytes.
    const char* words[] = {"The quick brown fox ", "jumps over the lazy dog; ", "Grüße aus Zürich, ",
                           "«quoted» text — with dashes ", "and a line\u2028break "};
    for (int page = 0; page < 300; ++page) {
        for (int k = 0; k < 12; ++k) {
            richtext::Paragraph p;
            p.style.leading = 1.15;
            p.style.space_after = 6;
            if (k == 0) {
                p.style_name = "Heading 2";
                p.style.keep_with_next = true;
            }
            // True for k = 4 and k = 9, so two paragraphs in twelve carry a tab stop.
            if (k % 5 == 4) p.style.tab_stops = {{72, richtext::TabAlign::Left, richtext::TabLeader::Dots}};
            for (int r = 0; r < 4; ++r) {
                richtext::TextRun run;
                // Six pieces are taken from a list of five, so the last repeats the first. The sum
                // shifts the starting piece by page, paragraph and run: page 0, paragraph 2, run 1
                // starts at piece 3.
                for (int w = 0; w < 6; ++w) run.text += words[(page + k + r + w) % 5];
                run.font = static_cast<std::uint64_t>(r % 3);
                run.size = r == 0 ? 11.5 : 10.0;
                run.color = color::Hsva{0.1f * static_cast<float>(r), 0.3f, 0.2f, 1.0f};
                run.bold = r == 1;
                run.italic = r == 2;
                // Only the last of the four runs sets a highlight; the others leave the field at
                // its default.
                if (r == 3) run.highlight = color::Hsva{0.15f, 0.6f, 1.0f, 1.0f};
                p.runs.push_back(std::move(run));
            }
            t.paragraphs.push_back(std::move(p));
        }
    }
    return t;
}

const richtext::RichText& document() {
    static const richtext::RichText doc = long_document();
    return doc;
}

const std::string& document_text() {
    // Made once from the shared document. The read benchmarks all parse this one string, which
    // makes their rates comparable.
    static const std::string text = json::to_text(document());
    return text;
}

std::string size_label() {
    return std::to_string(document().paragraphs.size()) + " paragraphs, " +
           std::to_string(document_text().size() / 1000) + " kB";
}

void BM_WriteRichText(benchmark::State& state) {
    const auto& doc = document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The string lives inside the loop, so allocating and freeing it is part of the measured
        // time.
        std::string text = json::to_text(doc);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ReadRichText(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        // The parsed document is also destroyed within the iteration, so the time includes freeing
        // its paragraphs and runs.
        auto r = json::parse<richtext::RichText>(text);
        if (!r) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(size_label());
}

// Reference: the same reader checking the syntax only, building nothing.
void BM_SyntaxPassOnly(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        json::Reader r(text);
        // The end check runs only if the value was skipped without error.
        const bool ok = r.skip_value() && r.finish();
        if (!ok) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

#ifdef HAVE_NLOHMANN
// Reference: a general DOM parse of the same bytes.
void BM_NlohmannDomParse(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        // The last argument turns exceptions off: bad input gives a discarded value, which the
        // next line tests.
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannDomDump(benchmark::State& state) {
    // Parsed once before the loop, so only the dump is timed.
    const auto j = nlohmann::json::parse(document_text());
    std::size_t bytes = 0;
    for (auto _ : state) {
        // This indents by two spaces, so its length can differ from our writer's text. The
        // throughput therefore uses the size of this output.
        std::string text = j.dump(2);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_NlohmannDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDomDump)->Unit(benchmark::kMillisecond);
#endif

// Benchmarks run in the order they are registered, so the DOM pair above, when built, comes before
// these.
BENCHMARK(BM_WriteRichText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRichText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntaxPassOnly)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
