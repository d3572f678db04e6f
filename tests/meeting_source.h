// Pictures that are made only side by side: each waits (a few seconds at most) until every one
// of its group has begun, and notes whether they all did. Made one after another, as a renderer
// reaching them one at a time would, the first gives up waiting.
#pragma once

#include "base/vg.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace meeting_source {

struct Meeting {
    int expected = 0;
    std::mutex mu;
    std::condition_variable cv;
    int begun = 0;
    int met = 0;
    void arrive() {
        std::unique_lock lock(mu);
        ++begun;
        cv.notify_all();
        if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return begun >= expected; })) ++met;
    }
};

// A white square picture of `side` pixels, made at any level only through the meeting.
struct MeetingSource final : vg::Pixels::Source {
    std::shared_ptr<Meeting> meeting;
    std::uint32_t side = 64;
    vg::Pixels::Ptr make() const override { return nullptr; }
    vg::Pixels::Ptr make_reduced(int level) const override {
        meeting->arrive();
        const std::uint32_t n = (side + (1u << level) - 1) >> level;
        return std::make_shared<vg::Pixels::Buffer>(std::size_t(n) * n * 4, 255);
    }
};

// `count` such pictures of `side` pixels drawn at a fifth of their size into `scene`, the first
// at (x, y) and each next `step` to the right; their meeting, expecting them all.
inline std::shared_ptr<Meeting> draw_meeting(vg::Scene& scene, int count, std::uint32_t side, double x, double step,
                                             double y) {
    auto meeting = std::make_shared<Meeting>();
    meeting->expected = count;
    for (int i = 0; i < count; ++i) {
        auto src = std::make_shared<MeetingSource>();
        src->meeting = meeting;
        src->side = side;
        scene.draw_image({side, side, vg::Pixels::deferred(src), vg::next_image_id()},
                         geom::Affine::translate(x + step * i, y) * geom::Affine::scale(0.2));
    }
    return meeting;
}

}  // namespace meeting_source
