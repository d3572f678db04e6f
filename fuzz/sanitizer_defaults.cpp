// Linked into every fuzz target. AddressSanitizer keeps 256 MB of freed blocks by default, and
// over a long run its quarantine and the allocator memory behind it grew the resident size by
// hundreds of MB while our own live heap stayed the same: the rss limit then measured the
// sanitizer rather than the reader. A smaller quarantine still catches a use after a recent free.
// ASAN_OPTIONS given to a run override this.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
