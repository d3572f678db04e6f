#include "model/document_fonts.h"

#include <mutex>
#include <unordered_map>

namespace document {

namespace {

// Keyed by the blob's address. The weak reference tells a live blob from a later one that got
// the same address; the cache never keeps a blob alive.
struct FontCacheEntry {
    std::weak_ptr<const std::vector<std::uint8_t>> blob;
    std::uint64_t id = 0;
};

struct FontCache {
    std::mutex mutex;
    std::unordered_map<const void*, FontCacheEntry> entries;

    void prune() {
        std::erase_if(entries, [](const auto& kv) { return kv.second.blob.expired(); });
    }
};

FontCache& font_cache() {
    static FontCache cache;
    return cache;
}

}  // namespace

std::vector<text::FontData> embedded_font_handles(std::span<const FontBlob> blobs) {
    std::vector<text::FontData> out;
    out.reserve(blobs.size());
    FontCache& cache = font_cache();
    const std::lock_guard lock(cache.mutex);
    cache.prune();
    for (const FontBlob& blob : blobs) {
        if (!blob) {
            // Nothing to render; an empty handle rather than a fresh id every frame.
            out.push_back(text::FontData{});
            continue;
        }
        FontCacheEntry& entry = cache.entries[blob.get()];
        if (entry.blob.lock() != blob) {
            entry.blob = blob;
            entry.id = text::FontData::from_bytes(blob, 0).id;
        }
        out.push_back(text::FontData{blob, entry.id, 0});
    }
    return out;
}

std::size_t embedded_font_cache_size() {
    FontCache& cache = font_cache();
    const std::lock_guard lock(cache.mutex);
    cache.prune();
    return cache.entries.size();
}

}  // namespace document
