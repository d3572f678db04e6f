// The full-text column as a scene: background, separators, labels, frame backgrounds, the text
// of each block in view, and the selection and caret of the edited block.
#include <algorithm>

#include "model/document.h"
#include "render/immersive.h"
#include "render/scene_build.h"
#include "render/scene_build_detail.h"
#include "text/laid_out.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace scene_build {

using geom::Affine;
using immersive::ImmersiveTheme;
using namespace detail;

namespace {

// Turns blocks that are already placed and laid out into drawing calls; only their labels are laid
// out here. The theme is resolved once into a Palette, then each block is shifted by the scroll,
// skipped if out of view, and painted back to front: separator, label, frame background, text,
// caret. The scene is not reset, so the output lands on top of what it already holds.
struct Palette {
    vg::Color background;
    std::optional<vg::Color> text;  // none: each run's own colour
    vg::Color separator;
    // Kept as sRGB bytes because the label is laid out as rich text, whose colour is an Hsva.
    std::array<std::uint8_t, 3> label;
};

Palette palette(ImmersiveTheme theme) {
    switch (theme) {
        case ImmersiveTheme::Light:
            return {vg::Color::rgb8(252, 252, 252), vg::Color::rgb8(28, 28, 30), vg::Color::rgb8(200, 200, 206),
                    {150, 150, 156}};
        case ImmersiveTheme::Dark:
            return {vg::Color::rgb8(30, 30, 34), vg::Color::rgb8(222, 222, 228), vg::Color::rgb8(78, 78, 88),
                    {140, 140, 150}};
        // Shares its branch with default, so an unknown theme value also keeps each run's own
        // colour.
        case ImmersiveTheme::Colored:
        default:
            return {vg::Color::rgb8(250, 250, 250), std::nullopt, vg::Color::rgb8(190, 190, 196), {150, 150, 156}};
    }
}

}  // namespace

void immersive_stack(vg::Scene& scene, std::span<const document::Document* const> pages,
                     std::span<const immersive::Placed> blocks, const immersive::Current& current, double scroll,
                     double origin_y, double W, double H, double s, double window_scale, std::size_t caret,
                     std::size_t sel_start, std::size_t sel_end, ImmersiveTheme theme,
                     const text::FontLibrary& fonts) {
    using immersive::kInset;
    const Palette pal = palette(theme);
    const Affine T = Affine::scale(window_scale);
    scene.fill_rect(vg::FillRule::NonZero, T, pal.background, std::nullopt, {0, 0, W, H});
    // Must be matched by the pop_layer after the loop, so the loop may skip a block but must not
    // return early.
    scene.push_layer_rect(vg::BlendMode::Normal, 1.0f, T, {0, origin_y, W, H});

    const color::Hsva label_color = color::Hsva::from_srgb(pal.label);
    const double label_width = std::max(W - 2 * kInset, immersive::kMinColumnWidth);
    for (const immersive::Placed& b : blocks) {
        const double y = b.top + origin_y - scroll;
        // With top 900, origin_y 40 and scroll 600, y is 340. A block is dropped when it starts
        // below H or ends more than kBlockGap above origin_y.
        if (y > H || y + b.height < origin_y - immersive::kBlockGap) continue;

        scene.stroke_line(round_stroke(1.0, {5, 4}), T, pal.separator, std::nullopt,
                     {kInset, y - immersive::kSeparatorRise}, {W - kInset, y - immersive::kSeparatorRise});

        const richtext::RichText label =
            richtext::RichText::plain(b.label, fonts.default_index(), immersive::kLabelSize, label_color);
        const text_layout::LaidOut laid_label = text_layout::layout_excl(label, fonts, {}, {}, label_width, 0, false);
        draw_laid_full(scene, laid_label.lines, T * Affine::translate(kInset, y - immersive::kLabelRise), fonts, {},
                       std::nullopt);

        // A page index past the end gives null: the block still draws, without frame background or
        // embedded fonts.
        const document::Document* page = b.page < pages.size() ? pages[b.page] : nullptr;
        if (theme == ImmersiveTheme::Colored && page) {
            const document::ParagraphText* f = immersive::frame_at(*page, b.path);
            if (f && !f->frame.kind.is_page() && f->frame.background)
                fill_shape_ruled(scene, *f->frame.background, T, geom::Rect{kInset, y, W - kInset, y + b.height});
        }

        const std::vector<text::FontData> embedded = page ? page->embedded_font_data() : std::vector<text::FontData>{};
        // Applied right to left, so s enlarges the text but not the inset or y.
        const Affine m = T * Affine::translate(kInset, y) * Affine::scale(s);
        draw_laid_full(scene, b.laid.lines, m, fonts, embedded, pal.text);

        // Both page and path must match, since the same path can occur on several pages.
        if (current.path && b.page == current.page && b.path == *current.path)
            draw_laid_caret(scene, b.laid, m, caret, sel_start, sel_end);
    }
    scene.pop_layer();
}

}  // namespace scene_build
