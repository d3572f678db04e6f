// Memory figures of the benchmark process, read from the kernel.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace bench_memory {

// A kernel figure of this process from /proc/self/status, in bytes.
inline std::int64_t status_bytes(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
    return 0;
}

// The peak resident size grown by one call of `fn`, in bytes.
template <class Fn>
std::int64_t peak_growth(Fn&& fn) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const std::int64_t before = status_bytes("VmRSS:");
    fn();
    return status_bytes("VmHWM:") - before;
}

// A session of `steps` steps (documents opened and closed): the resident size after the first
// 10 and after all of them, as the benchmark's counters.
template <class Step>
void session_growth(benchmark::State& state, int steps, Step&& step) {
    std::int64_t after_10 = 0, after_all = 0;
    for (auto _ : state) {
        for (int i = 0; i < steps; ++i) {
            step(i);
            if (i + 1 == 10) after_10 = status_bytes("VmRSS:");
        }
        after_all = status_bytes("VmRSS:");
    }
    state.counters["rss_after_10_MB"] = double(after_10) / 1e6;
    state.counters["rss_after_all_MB"] = double(after_all) / 1e6;
    state.counters["growth_pct"] = after_10 > 0 ? 100.0 * double(after_all - after_10) / double(after_10) : 0.0;
}

}  // namespace bench_memory
