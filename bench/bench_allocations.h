// Counts every allocation of a benchmark program, so that a benchmark can report what a pass
// allocates. Include it in one source file of the program only: it replaces operator new.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace bench_allocations {
inline std::atomic<std::uint64_t> count{0};

// While on, every counted allocation prints its call stack to standard error: a benchmark turns
// it on after its warm-up (under an environment switch of its own) to find what a pass still
// allocates. The sanitizer build names the frames; elsewhere the addresses go to addr2line.
inline std::atomic<bool> tracing{false};
inline thread_local bool in_trace = false;
inline void trace_allocation(std::size_t n) {
    if (!tracing.load(std::memory_order_relaxed) || in_trace) return;
    in_trace = true;
    char line[64];
    const int len = snprintf(line, sizeof line, "---- allocation of %zu bytes\n", n);
    if (len > 0) (void)!write(2, line, std::size_t(len));
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#else
    void* frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
#endif
    in_trace = false;
}

// The window toolkit allocates through functions of its own (set with
// ImGui::SetAllocatorFunctions): counted beside the program's.
inline std::atomic<std::uint64_t> toolkit_count{0};
inline void* toolkit_alloc(std::size_t n, void*) {
    toolkit_count.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
inline void toolkit_free(void* p, void*) { std::free(p); }
// Both counts together.
inline std::uint64_t with_toolkit() {
    return count.load(std::memory_order_relaxed) + toolkit_count.load(std::memory_order_relaxed);
}
}  // namespace bench_allocations

// The replacement keeps to malloc and free, which GCC takes for a mismatch where it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    bench_allocations::count.fetch_add(1, std::memory_order_relaxed);
    bench_allocations::trace_allocation(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
