/*
 * Checks that a font blob gets one lasting handle id while it lives, and that the cache behind
 * embedded_font_handles does not own the blobs. The cache outlives a single call, so ids are
 * compared across pages and threads, and its size is measured against a starting value, not zero.
 * A blob is identified by its pointer, not by its bytes.
 */
#include "model/document_fonts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using document::embedded_font_handles;
using document::FontBlob;

FontBlob blob(std::uint8_t fill) {
    return std::make_shared<const std::vector<std::uint8_t>>(64, fill);
}

TEST(EmbeddedFonts, OneStableHandlePerBlob) {
    const FontBlob a = blob(1), b = blob(1);  // equal bytes, different blobs
    const std::vector<FontBlob> page1 = {a, b, a}, page2 = {b};
    const auto h1 = embedded_font_handles(page1);
    const auto again = embedded_font_handles(page1);
    const auto h2 = embedded_font_handles(page2);
    ASSERT_EQ(h1.size(), 3u);
    EXPECT_NE(h1[0].id, 0u);
    EXPECT_NE(h1[0].id, h1[1].id);
    EXPECT_EQ(h1[2].id, h1[0].id);
    EXPECT_EQ(again[0].id, h1[0].id);
    EXPECT_EQ(again[1].id, h1[1].id);
    EXPECT_EQ(h2[0].id, h1[1].id) << "two pages sharing a blob get the same handle";
    EXPECT_EQ(h1[0].bytes, a);
    EXPECT_EQ(h1[0].index, 0u);

    // A null blob still takes its slot, so positions in the result keep matching positions in the
    // page.
    const std::vector<FontBlob> with_null = {nullptr, a};
    const auto h3 = embedded_font_handles(with_null);
    EXPECT_EQ(h3[0].bytes, nullptr);
    EXPECT_EQ(h3[1].id, h1[0].id);
}

TEST(EmbeddedFonts, DeadBlobsArePrunedAndNotKeptAlive) {
    const std::size_t before = document::embedded_font_cache_size();
    std::weak_ptr<const std::vector<std::uint8_t>> watch;
    std::uint64_t old_id = 0;
    {
        // page is the sole owner of the blob, since watch is a weak_ptr; leaving the block
        // destroys it unless the cache holds a reference.
        const std::vector<FontBlob> page = {blob(7)};
        watch = page[0];
        old_id = embedded_font_handles(page)[0].id;
        EXPECT_EQ(document::embedded_font_cache_size(), before + 1);
    }
    EXPECT_TRUE(watch.expired()) << "the cache must not keep a blob alive";
    EXPECT_EQ(document::embedded_font_cache_size(), before);

    // A new blob, possibly at the freed address, gets a new id.
    const std::vector<FontBlob> page = {blob(7)};
    EXPECT_NE(embedded_font_handles(page)[0].id, old_id);
}

TEST(EmbeddedFonts, ConcurrentCallsAgree) {
    std::vector<FontBlob> shared;
    for (int i = 0; i < 8; ++i) shared.push_back(blob(std::uint8_t(i)));
    constexpr int kThreads = 6;
    // Sized up front, so the threads write to separate elements and the outer vector does not
    // reallocate under them.
    std::vector<std::vector<std::uint64_t>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable moves on while the thread runs; the
        // locals taken by reference outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < 200; ++round) {
                // Blobs shared with the other threads and a short-lived one of its own, so that
                // pruning runs concurrently with lookups.
                const std::vector<FontBlob> page = {shared[(t + round) % 8], blob(99),
                                                    shared[(t * 3) % 8]};
                const auto h = embedded_font_handles(page);
                if (round == 0) seen[t] = {h[0].id, h[2].id};
                if (round == 8) seen[t].push_back(h[0].id);  // the same blob as in round 0
                (void)document::embedded_font_cache_size();
            }
        });
    }
    go = true;
    for (auto& th : threads) th.join();

    // shared has kept its blobs alive, so ids looked up now must match those the threads saw.
    // Thread 5 used blob 5 and, by (5 * 3) % 8, blob 7.
    const auto h = embedded_font_handles(shared);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), 3u);
        EXPECT_EQ(seen[t][0], h[t % 8].id);
        EXPECT_EQ(seen[t][1], h[(t * 3) % 8].id);
        EXPECT_EQ(seen[t][2], seen[t][0]);
    }
}

}  // namespace
