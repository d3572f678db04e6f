/*
 * Checks handles to pixels that may be held already or made by a source on first read. Copies of a
 * handle share one block, so a read through one copy fills them all, and a source is asked once
 * per block even when it fails or many threads read together. A block's identity stays fixed from
 * before the pixels exist, and equality of handles and images rests on it. The counting source
 * shows in each test how often pixels were really made.
 */
#include "base/vg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Buffer = vg::Pixels::Buffer;

// Pixels of one value, counting how often they were made; `fail` makes none.
struct Counting final : vg::Pixels::Source {
    // make() is const, so the counter must be mutable, and atomic because readers on several
    // threads may get here. It goes up before the failure check, so failed attempts count too.
    mutable std::atomic<int> made{0};
    std::uint8_t value = 7;
    bool fail = false;
    bool slow = false;
    vg::Pixels::Ptr make() const override {
        ++made;
        // Long enough that readers started together are all waiting when the first finishes.
        if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (fail) return nullptr;
        return std::make_shared<const Buffer>(16, value);
    }
};

TEST(VgPixels, MadeOnFirstReadAndSharedByCopies) {
    const auto source = std::make_shared<Counting>();
    const vg::Pixels a = vg::Pixels::deferred(source);
    const vg::Pixels b = a;  // NOLINT(performance-unnecessary-copy-initialization): a copy is the point
    EXPECT_FALSE(a.none());
    EXPECT_FALSE(a.ready());
    EXPECT_EQ(a, b);
    const void* before = a.identity();
    EXPECT_EQ(source->made, 0);

    // Testing the handle as a bool is a read and makes the pixels. It goes through `b`, and `a`
    // turning ready shows that both use one block.
    ASSERT_TRUE(b);
    EXPECT_EQ(source->made, 1);
    EXPECT_TRUE(a.ready());
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(*a, Buffer(16, 7));
    EXPECT_EQ(a->size(), 16u);
    EXPECT_EQ(source->made, 1);
    // What renderers key on does not change when the pixels are made.
    EXPECT_EQ(a.identity(), before);
    EXPECT_EQ(a, b);

    // Another block of the same source is other pixels.
    const vg::Pixels c = vg::Pixels::deferred(source);
    EXPECT_NE(c, a);
    EXPECT_NE(c.identity(), a.identity());
}

TEST(VgPixels, ReadersOnManyThreadsAtOnceGetOneMake) {
    const auto source = std::make_shared<Counting>();
    source->slow = true;
    const vg::Pixels shared = vg::Pixels::deferred(source);
    constexpr int kReaders = 8;
    std::vector<const Buffer*> seen(kReaders, nullptr);
    std::atomic<int> waiting{kReaders};
    std::vector<std::thread> threads;
    for (int i = 0; i < kReaders; ++i)
        threads.emplace_back([&, i, mine = shared] {
            // Each reader counts itself in and spins until all eight have arrived, so the reads
            // start close together. Without this the first thread could finish before the last one
            // began.
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            // Every thread writes its own element of a vector that is not resized, so no lock is
            // needed. The results are read only after the joins.
            seen[static_cast<std::size_t>(i)] = mine.get();
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(source->made, 1);
    for (const Buffer* p : seen) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, shared.get());
    }
}

TEST(VgPixels, StatesWithoutAndWithPixels) {
    const auto failing = std::make_shared<Counting>();
    failing->fail = true;
    const vg::Pixels failed = vg::Pixels::deferred(failing);
    const auto held_buffer = std::make_shared<const Buffer>(8, 1);
    const vg::Pixels held = held_buffer;
    const vg::Pixels empty;

    struct Case {
        const char* what;
        // The cases refer to the handles instead of copying them, so the checks after the loop see
        // the same objects.
        const vg::Pixels& px;
        bool none, ready_before, has;
    };
    const Case cases[] = {
        {"nothing", empty, true, true, false},
        {"held", held, false, true, true},
        {"a source that fails", failed, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.px.none(), c.none);
        EXPECT_EQ(c.px.ready(), c.ready_before);
        EXPECT_EQ(bool(c.px), c.has);
        EXPECT_EQ(bool(c.px), c.has);  // a second read tries nothing again
        EXPECT_TRUE(c.px.ready());
    }
    EXPECT_EQ(failing->made, 1);
    EXPECT_EQ(held.get(), held_buffer.get());
    EXPECT_EQ(held.identity(), held_buffer.get());
}

TEST(VgPixels, SeparateSharesNothingAndMakesNothingTwice) {
    {
        SCOPED_TRACE("not made yet: a block of its own, made when read");
        const auto source = std::make_shared<Counting>();
        const vg::Pixels a = vg::Pixels::deferred(source);
        const vg::Pixels b = a.separate();
        EXPECT_NE(a, b);
        EXPECT_FALSE(b.ready());
        EXPECT_EQ(source->made, 0);
        // Reading `b` fills only its own block and leaves `a` unmade. Reading `a` afterwards asks
        // the source again, hence two makes.
        EXPECT_EQ(*b, Buffer(16, 7));
        EXPECT_FALSE(a.ready());
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(source->made, 2);
    }
    {
        SCOPED_TRACE("made: a copy of the pixels");
        const auto source = std::make_shared<Counting>();
        const vg::Pixels a = vg::Pixels::deferred(source);
        ASSERT_TRUE(a);
        const vg::Pixels b = a.separate();
        EXPECT_TRUE(b.ready());
        EXPECT_NE(a, b);
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(*a, *b);
        // The pixels existed when separate() was called, so they were copied and the source was
        // not asked a second time.
        EXPECT_EQ(source->made, 1);
    }
    {
        SCOPED_TRACE("held: a copy");
        const vg::Pixels a = std::make_shared<const Buffer>(4, 9);
        const vg::Pixels b = a.separate();
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(*a, *b);
    }
    EXPECT_TRUE(vg::Pixels().separate().none());
}

TEST(VgPixels, ImagesEqualByTheirPixelsBlock) {
    const auto source = std::make_shared<Counting>();
    vg::Image a{.width = 2, .height = 2, .rgba = vg::Pixels::deferred(source), .id = 5};
    vg::Image b = a;
    EXPECT_EQ(a, b);
    (void)*b.rgba;
    EXPECT_EQ(a, b);
    b.rgba = a.rgba.separate();
    // Size, id and bytes still match. Only the block differs, and that alone makes the images
    // unequal.
    EXPECT_NE(a, b);
    EXPECT_EQ(source->made, 1);
}

}  // namespace
