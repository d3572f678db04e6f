// Decoding a large text file: windows-1251 through the code-page table and UTF-8 through the
// validating copy, each beside the system converter (iconv) on the same bytes in the same run;
// and the guess of a legacy file's encoding, which reads every byte.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "encoded_text.h"

#include "exchange/text_encoding.h"

#include <iconv.h>

namespace {

using text_encoding::TextEncoding;

constexpr std::size_t kSize = 50u << 20;

// Russian prose with Latin words and digits, as real files mix them.
const std::string kChunk = encoded_text::kRussian + "Version 2.4, page 17 of 250: see http://example.org/text.\n";

// The chunk repeated to kSize bytes of UTF-8.
const std::string& utf8_text() {
    static const std::string text = [] {
        const std::string& chunk = kChunk;
        std::string t;
        t.reserve(kSize + chunk.size());
        while (t.size() < kSize) t += chunk;
        return t;
    }();
    return text;
}

const std::vector<std::uint8_t>& win1251_bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        // Converted in pieces: the whole text at once would need the converter's output sized
        // four times over.
        std::vector<std::uint8_t> out;
        const auto piece = encoded_text::in_encoding(kChunk, "CP1251");
        while (out.size() < kSize) out.insert(out.end(), piece.begin(), piece.end());
        return out;
    }();
    return bytes;
}

std::span<const std::uint8_t> utf8_bytes() {
    return {reinterpret_cast<const std::uint8_t*>(utf8_text().data()), utf8_text().size()};
}

// The system converter into UTF-8, into a buffer sized as ours would be.
std::size_t system_decode(const char* from, std::span<const std::uint8_t> in, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", from);
    out.resize(in.size() * 3);
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return il;
}

void BM_DecodeWin1251(benchmark::State& state) {
    const auto& in = win1251_bytes();
    for (auto _ : state) {
        const std::string text = text_encoding::decode(in, TextEncoding::Win1251);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}
BENCHMARK(BM_DecodeWin1251)->Unit(benchmark::kMillisecond);

void BM_DecodeWin1251SystemConverter(benchmark::State& state) {
    const auto& in = win1251_bytes();
    std::string out;
    for (auto _ : state) {
        if (system_decode("CP1251", in, out) != 0) state.SkipWithError("the converter stopped early");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}
BENCHMARK(BM_DecodeWin1251SystemConverter)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8(benchmark::State& state) {
    const auto in = utf8_bytes();
    for (auto _ : state) {
        const std::string text = text_encoding::decode(in, TextEncoding::Utf8);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8SystemConverter(benchmark::State& state) {
    const auto in = utf8_bytes();
    std::string out;
    for (auto _ : state) {
        if (system_decode("UTF-8", in, out) != 0) state.SkipWithError("the converter stopped early");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}
BENCHMARK(BM_DecodeUtf8SystemConverter)->Unit(benchmark::kMillisecond);

// What opening a windows-1251 file with automatic detection costs before decoding.
void BM_DetectWin1251(benchmark::State& state) {
    const auto& in = win1251_bytes();
    TextEncoding got{};
    for (auto _ : state) {
        got = text_encoding::detect(in);
        benchmark::DoNotOptimize(got);
    }
    if (got != TextEncoding::Win1251) state.SkipWithError("not detected as windows-1251");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}
BENCHMARK(BM_DetectWin1251)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
