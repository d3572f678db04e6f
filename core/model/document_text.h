// Point text: rich text outside any frame, laid out without a width limit and placed by an affine
// transform, or set along a baseline path (text on a path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "model/revision.h"
#include "base/color.h"
#include "base/document_look.h"
#include "model/document_path.h"
#include "base/geom.h"
#include "base/saved.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
struct FontData;
}  // namespace text
namespace text_layout {
struct LaidOut;
struct LayoutMemo;
}  // namespace text_layout

namespace document {

struct TextObject {
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<Shadow> shadow;
    geom::Affine xform;  // local (layout) coordinates → page; unused by text on a path
    richtext::RichText content;
    std::optional<VectorPath> path;  // baseline in page coordinates: text on a path
    std::uint32_t seq = 0;

    // Run-time only, never saved; refreshed by relayout.
    std::shared_ptr<const text_layout::LaidOut> layout;  // point text only
    std::shared_ptr<const text_layout::LayoutMemo> layout_memo;  // what the next layout may keep
    // The state of `content`, renewed by every writer (see document::mark_changed).
    std::uint64_t revision = next_revision();
    double width = 0;
    double ascent = 0;
    double descent = 0;

    // Whole-object formatting: every run of every paragraph.
    void set_bold(bool on);
    void set_italic(bool on);
    void set_underline(bool on);
    void set_font(std::size_t font);  // also clears each run's embedded font
    void set_size(double size);
    void set_color(color::Hsva c);

    // The first run's attributes (first run of the first paragraph), else the defaults.
    std::uint64_t font() const;
    double size() const;
    color::Hsva color() const;
    std::string text() const;

    void relayout(const text::FontLibrary& fonts, std::span<const text::FontData> embedded);
    // Where a click at a page point puts the caret: the nearest caret stop of the laid-out point
    // text (none without a layout or for a transform without an inverse), or on a path the
    // character placed nearest to the point (none when no character is placed).
    std::optional<std::size_t> caret_at_point(const text::FontLibrary& fonts,
                                              std::span<const text::FontData> embedded,
                                              geom::Point page_point) const;
    // The baseline as a path in page coordinates; none for a point text of no width.
    std::optional<VectorPath> baseline_owned() const;
    // Turns a point text into text on its own baseline; one way.
    void materialize_baseline();

    // Ignores the cached layout and measurements.
    friend bool operator==(const TextObject& a, const TextObject& b);
};

}  // namespace document

// The cached layout and measurements are not saved.
template <>
struct saved::Fields<document::TextObject> {
    using T = document::TextObject;
    static constexpr std::tuple list{
        key<&T::opacity>("opacity", 0, 1.0),
        key<&T::blend>("blend"),
        key<&T::shadow>("shadow"),
        key<&T::xform>("xform", kRequired),
        key<&T::content>("content", kRequired),
        key<&T::path>("path"),
        key<&T::seq>("seq", kRequired),
    };
};

