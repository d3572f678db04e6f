// Counts every allocation of a benchmark program, so that a benchmark can report what a pass
// allocates. Include it in one source file of the program only: it replaces operator new.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench_allocations {
inline std::atomic<std::uint64_t> count{0};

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
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
