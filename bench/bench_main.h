// The benchmarks run with the allocator set up as the application sets it up.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/memory.h"

#define PAGERA_BENCHMARK_MAIN()                                         \
    int main(int argc, char** argv) {                                   \
        platform::tune_allocator();                                     \
        benchmark::Initialize(&argc, argv);                             \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                            \
        benchmark::Shutdown();                                          \
        return 0;                                                       \
    }
