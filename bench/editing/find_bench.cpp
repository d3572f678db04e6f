// Find runs every frame while the find bar holds a query, over every page; the word-count window
// counts the same text. Both over a 500-page document: a body frame of about 3 000 characters
// per page plus two small frames, with a sprinkling of non-ASCII words.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <string>
#include <vector>

#include "editing/autocorrect.h"
#include "model/document.h"
#include "editing/find.h"
#include "text/richtext.h"

namespace {

// page_ptrs points into pages, so a copied Doc would still refer to the original's pages. Moving
// one is fine, because a moved vector keeps its elements where they are.
struct Doc {
    std::vector<richtext::RichText> texts;
    std::vector<document::Document> pages;
    std::vector<const document::Document*> page_ptrs;
};

// Built on the first call and shared by all the benchmarks here, which only read it.
const Doc& doc() {
    static const Doc d = [] {
        Doc d;
        const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                               "Pagera", "layout", "café", "naïve", "Straße", "über", "page",
                               "text", "frame", "émigré", "and", "of"};
        constexpr std::size_t kWords = sizeof(words) / sizeof(words[0]);
        // Runs on through all paragraphs. A page uses 480 + 12 + 4 = 496 words, so the next page
        // starts 16 places further in the 20-word cycle.
        std::size_t w = 0;
        const auto paragraph = [&](std::size_t n_words) {
            richtext::Paragraph p;
            richtext::TextRun a, b;
            for (std::size_t i = 0; i < n_words; ++i) {
                // The first half of the words goes to the plain run and the rest to the italic
                // one: of 80 words, 0 to 39 and 40 to 79. A phrase can therefore straddle two
                // runs.
                richtext::TextRun& r = i < n_words / 2 ? a : b;
                // 7 and 20 share no factor, so 20 draws use each word once in a fixed order. Index
                // 18 gives 126 % 20 = 6, "lazy", and index 19 gives "über", which makes the pair
                // searched for below.
                r.text += words[(w * 7) % kWords];
                r.text += i + 1 == n_words ? ". " : " ";
                ++w;
            }
            b.italic = true;
            p.runs = {a, b};
            return p;
        };
        constexpr int kPages = 500;
        d.texts.reserve(kPages * 3);
        for (int page = 0; page < kPages; ++page) {
            richtext::RichText body;
            for (int i = 0; i < 6; ++i) body.paragraphs.push_back(paragraph(80));
            richtext::RichText caption, heading;
            caption.paragraphs.push_back(paragraph(12));
            heading.paragraphs.push_back(paragraph(4));
            // The order body, caption, heading is what the p * 3, + 1 and + 2 indexing below
            // relies on.
            d.texts.push_back(std::move(body));
            d.texts.push_back(std::move(caption));
            d.texts.push_back(std::move(heading));
        }
        // Each page: its body frame, a caption frame, a path, and a heading as point text.
        d.pages.resize(kPages);
        for (std::size_t p = 0; p < d.pages.size(); ++p) {
            document::ParagraphText body, caption;
            body.frame.kind = document::FrameKind::Page{400};
            body.content = d.texts[p * 3];
            caption.content = d.texts[p * 3 + 1];
            document::TextObject heading;
            heading.content = d.texts[p * 3 + 2];
            auto& objs = d.pages[p].objects;
            objs.emplace_back(std::move(body));
            objs.emplace_back(std::move(caption));
            // An object without text among the text frames, which the search and the word count
            // have to pass over.
            objs.emplace_back(document::VectorPath{});
            objs.emplace_back(std::move(heading));
        }
        // Addresses are taken after pages has its final size; growing it later would leave these
        // pointers dangling.
        for (const auto& page : d.pages) d.page_ptrs.push_back(&page);
        return d;
    }();
    return d;
}

// Walks all texts on each call, so the benchmarks call it after their timed loops.
std::size_t total_chars() {
    std::size_t n = 0;
    for (const auto& t : doc().texts) n += richtext::text_len(t);
    return n;
}

void find_query(benchmark::State& state, const char* query, bool match_case) {
    const Doc& d = doc();
    std::size_t found = 0;
    for (auto _ : state) {
        // The list is created and freed in each iteration, so its allocation is part of the time;
        // the count is copied out before the list goes.
        const auto m = find::all_matches(d.page_ptrs, query, match_case);
        found = m.size();
        benchmark::DoNotOptimize(m.data());
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_chars()));
}

// The shell keeps its match list from frame to frame.
void BM_Find_AsciiCase_KeptList(benchmark::State& state) {
    const Doc& d = doc();
    // Declared outside the loop so its storage can be reused. The query and case flag equal those
    // of BM_Find_AsciiCase, so the difference between the two is the cost of the list.
    std::vector<find::Match> m;
    for (auto _ : state) {
        find::all_matches(d.page_ptrs, "lazy über", true, m);
        benchmark::DoNotOptimize(m.data());
    }
    state.counters["matches"] = static_cast<double>(m.size());
}
BENCHMARK(BM_Find_AsciiCase_KeptList)->Unit(benchmark::kMillisecond);

void BM_Find_AsciiCase(benchmark::State& s) { find_query(s, "lazy über", true); }
// "lazy" is always followed by "über" or a sentence end in the generated text, never by "dog", so
// this measures a scan without hits.
void BM_Find_Rare(benchmark::State& s) { find_query(s, "Lazy Dog", false); }
void BM_Find_AsciiNoCase(benchmark::State& s) { find_query(s, "LAZY Über", false); }
void BM_Find_NonAsciiCase(benchmark::State& s) { find_query(s, "Straße of", true); }
// On pages that start at place 12 of the word cycle, "émigré" ends the plain run and "jumps"
// begins the italic one, so this phrase also crosses run borders.
void BM_Find_NonAsciiNoCase(benchmark::State& s) { find_query(s, "ÉMIGRÉ Jumps", false); }
BENCHMARK(BM_Find_AsciiCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_Rare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_AsciiNoCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_NonAsciiCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find_NonAsciiNoCase)->Unit(benchmark::kMillisecond);

void BM_WordStats(benchmark::State& state) {
    const Doc& d = doc();
    autocorrect::Stats s;
    for (auto _ : state) {
        // The counts add up over the pages, so they must be cleared for each pass, or the reported
        // words would grow with the number of iterations.
        s = {};
        for (const auto& page : d.pages) autocorrect::count_objects(page.objects, s);
        benchmark::DoNotOptimize(s);
    }
    state.counters["words"] = static_cast<double>(s.words);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_chars()));
}
BENCHMARK(BM_WordStats)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
