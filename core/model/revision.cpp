#include "model/revision.h"

#include <atomic>

namespace document {

namespace {
// Process-wide: texts move between pages and snapshots, and readers and importers make texts on
// worker threads.
std::atomic<std::uint64_t> last_revision{0};
}  // namespace

std::uint64_t next_revision() noexcept { return last_revision.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint64_t latest_revision() noexcept { return last_revision.load(std::memory_order_relaxed); }

}  // namespace document
