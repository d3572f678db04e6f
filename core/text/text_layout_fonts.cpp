// The line breaker's entry points over the font library and a page's
// embedded fonts.
#include <unordered_map>

#include <limits>

#include "base/numeric.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout_detail.h"

namespace text_layout {

namespace {

// Face handles of one layout call: each face index is looked up in the
// library once, embedded fonts are taken as they are.
class LibraryShaper final : public detail::Shaper {
public:
    LibraryShaper(const text::FontLibrary& fonts, std::span<const text::FontData> embedded)
        : fonts_(fonts), embedded_(embedded) {}

    // The result is a place in handles_, not a font index, and is what shape, shape_into and
    // glyph_top take. An embedded index beyond the span gives no face at all, while an empty place
    // goes on to the library lookup by run.font.
    std::optional<std::size_t> face(const richtext::TextRun& run) override {
        if (run.embedded) {
            if (*run.embedded >= embedded_.size()) return std::nullopt;
            // An empty place (a font missing from the file) shows the run in its library face.
            if (embedded_[*run.embedded].holds_font())
                return slot(embedded_slots_, *run.embedded, [&] { return std::optional(embedded_[*run.embedded]); });
        }
        return slot(library_slots_, run.font, [&] { return fonts_.font_data(run.font); });
    }

    // The index is used unchecked, so it must come from face() of this same shaper: another one
    // numbers its handles by its own order of first use.
    detail::ShapedText shape(std::size_t face, std::string_view text, double size) override {
        return text::layout(handles_[face], text, numeric::to_f32(size));
    }

    void shape_into(std::size_t face, std::string_view text, double size, detail::ShapedText& out) override {
        text::layout_into(handles_[face], text, numeric::to_f32(size), out);
    }

    // A run without a face reports npos, in step with draws(), which answers true for it.
    std::size_t first_undrawn(const richtext::TextRun& run) override {
        const auto f = face(run);
        if (!f) return std::string_view::npos;
        return text::first_undrawn(handles_[*f], run.text);
    }

    std::optional<std::uint64_t> stand_in(const richtext::TextRun& run, char32_t c,
                                          std::string_view language) override {
        // Where size_t is narrower than the font index, the cast would drop high bits and ask for
        // another font's fallback.
        if (run.font > std::numeric_limits<std::size_t>::max()) return std::nullopt;
        return fonts_.fallback_for(static_cast<std::size_t>(run.font), c, language);
    }

    bool draws(const richtext::TextRun& run, char32_t c) override {
        const auto f = face(run);
        return !f || text::draws_char(handles_[*f], c);
    }

    std::optional<double> glyph_top(std::size_t face, std::uint32_t glyph, double size) override {
        const auto outline = text::glyph_outline(handles_[face], glyph, numeric::to_f32(size));
        if (!outline) return std::nullopt;
        const auto box = geom::bounding_box(*outline);
        if (!box) return std::nullopt;
        return box->y1;  // the outline is y up
    }

private:
    using Slots = std::unordered_map<std::uint64_t, std::optional<std::size_t>>;

    // Returns the handle index kept under key, or runs load and keeps what came of it. A failed
    // load is kept too, as an empty optional, so it isn't tried again for the next run. With two
    // handles held, the first run in library font 7 gets index 2, and later ones read 2 from the
    // map. Handles are only appended, so indices stay valid, but push_back may move the elements.
    template <class Load>
    std::optional<std::size_t> slot(Slots& slots, std::uint64_t key, Load&& load) {
        if (auto it = slots.find(key); it != slots.end()) return it->second;
        std::optional<std::size_t> s;
        if (auto fd = load()) {
            s = handles_.size();
            handles_.push_back(std::move(*fd));
        }
        slots.emplace(key, s);
        return s;
    }

    const text::FontLibrary& fonts_;
    std::span<const text::FontData> embedded_;
    std::vector<text::FontData> handles_;
    // Two maps because the keys overlap: library font 0 and embedded font 0 are different faces,
    // though their handles share one vector.
    Slots library_slots_;   // by font library index
    Slots embedded_slots_;  // by embedded font index
};

}  // namespace

LaidOut layout_excl(const richtext::RichText& rt, const text::FontLibrary& fonts,
                    std::span<const text::FontData> embedded, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early) {
    // Model tests may install a small deterministic layout for this thread.
    if (auto fn = testing::active_layout()) return fn(rt, obstacles, width, height_limit, stop_early);
    LibraryShaper shaper(fonts, embedded);
    return detail::layout_with(rt, shaper, obstacles, width, height_limit, stop_early);
}

MemoLayout layout_excl_memo(const richtext::RichText& rt, const text::FontLibrary& fonts,
                            std::span<const text::FontData> embedded, std::span<const WrapObstacle> obstacles,
                            double width, double height_limit, bool stop_early,
                            std::span<const LayoutMemo* const> previous, std::size_t known_same) {
    // No memo comes with an installed layout, so callers must be ready for a null pointer.
    if (auto fn = testing::active_layout()) return {fn(rt, obstacles, width, height_limit, stop_early), nullptr};
    // What the shaper shapes with: the library, then each embedded font.
    std::vector<std::uint64_t> key;
    // One entry for the library and two for each embedded font, in span order, so two embedded
    // fonts give five entries. match_memo reads them by position: a change to this order has to be
    // made there too.
    key.reserve(1 + 2 * embedded.size());
    key.push_back(fonts.id());
    for (const text::FontData& f : embedded) {
        key.push_back(f.id);
        key.push_back(f.index);
    }
    LibraryShaper shaper(fonts, embedded);
    auto memo = std::make_shared<LayoutMemo>();
    LaidOut lo = detail::layout_with(rt, shaper, obstacles, width, height_limit, stop_early, previous, key, memo.get(),
                                     known_same);
    return {std::move(lo), std::move(memo)};
}

// Counts the leading paragraphs that the memo shares with rt, once the other inputs are found
// equal; a difference in those returns a default result whatever the paragraphs hold.
MemoMatch match_memo(const LayoutMemo& memo, const richtext::RichText& rt, const text::FontLibrary& fonts,
                     std::span<const text::FontData> embedded, std::span<const WrapObstacle> obstacles, double width,
                     double height_limit, bool stop_early) {
    if (testing::active_layout()) return {};
    // The doubles are compared exactly, so the slightest change of width refuses the memo, and a
    // NaN never matches.
    if (memo.width != width || memo.height_limit != height_limit || memo.stop_early != stop_early ||
        memo.wrap_min != WRAP_MIN_EM || memo.kerning != text::KERNING)
        return {};
    // The size test comes first because it makes fonts[0] and the loop's reads below valid.
    if (memo.fonts.size() != 1 + 2 * embedded.size() || memo.fonts[0] != fonts.id()) return {};
    for (std::size_t i = 0; i < embedded.size(); ++i)
        if (memo.fonts[1 + 2 * i] != embedded[i].id || memo.fonts[2 + 2 * i] != embedded[i].index) return {};
    if (!std::equal(memo.obstacles.begin(), memo.obstacles.end(), obstacles.begin(), obstacles.end())) return {};
    const std::size_t n = std::min(memo.entries.size(), rt.paragraphs.size());
    std::size_t same = 0;
    while (same < n && memo.entries[same]->para == rt.paragraphs[same]) ++same;
    // A whole match needs equal counts too: five kept paragraphs against the same five plus a new
    // one give 5 and false.
    return {same, memo.complete && same == rt.paragraphs.size() && same == memo.entries.size()};
}

LaidOut layout(const richtext::RichText& rt, const text::FontLibrary& fonts,
               std::span<const text::FontData> embedded, double width) {
    return layout_excl(rt, fonts, embedded, {}, width, 0.0, false);
}

}  // namespace text_layout
