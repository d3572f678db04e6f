// The system clipboard bridge: fingerprints of texts, images and nothing, what the clipboard's
// fingerprint is now, and the paste of its image or text onto a page.
#include "ui/shell/clipboard.h"

#include <gtest/gtest.h>

#include "base/siphash.h"
#include "model/document.h"
#include "model/view.h"
#include "ui/fake_clipboard.h"

namespace {

using ui::ClipImage;
using ui_test::FakeClipboard;

// With no byte count the buffer is exactly w × h × 4 long; a count makes it disagree with the
// sizes, as a damaged image would. Every fourth byte is 255, and the others step by 7 and wrap, so
// neighbouring pixels differ.
ClipImage solid(std::uint32_t w, std::uint32_t h, std::size_t bytes = 0) {
    ClipImage im{w, h, std::vector<std::uint8_t>(bytes ? bytes : std::size_t(w) * h * 4, 0)};
    for (std::size_t i = 0; i < im.rgba.size(); ++i) im.rgba[i] = std::uint8_t(i % 4 == 3 ? 255 : i * 7);
    return im;
}

TEST(ClipboardFingerprint, TextsDifferByEveryByteAndAgreeWhenEqual) {
    EXPECT_NE(ui::fp_text("a"), ui::fp_text("a\n"));
    EXPECT_EQ(ui::fp_text("a"), ui::fp_text(std::string("a")));
    // An empty text still hashes its marker bytes, while nothing hashes an empty stream, so the
    // two stay apart.
    EXPECT_NE(ui::fp_text(""), ui::fp_nothing());
    // A text is hashed as the byte 0x01, its characters and a closing 0xFF.
    const std::vector<std::uint8_t> stream = {0x01, 'a', 0xFF};
    EXPECT_EQ(ui::fp_text("a"), siphash::hash13(stream));
    EXPECT_EQ(ui::fp_nothing(), siphash::hash13({}));
}

TEST(ClipboardFingerprint, ImageSamplesEveryKilobyteAfterItsSizes) {
    const ClipImage im = solid(30, 20);  // 2400 bytes: samples at 0, 1024 and 2048
    // An image starts with 0x02 where a text has 0x01. Then come width, height and buffer length,
    // each as eight bytes with the lowest first, and the samples: 1 + 24 + 3 = 28 bytes in this
    // case.
    std::vector<std::uint8_t> stream = {0x02};
    for (std::uint64_t v : {std::uint64_t(30), std::uint64_t(20), std::uint64_t(2400)})
        for (int k = 0; k < 8; ++k) stream.push_back(std::uint8_t(v >> (8 * k)));
    for (std::size_t at : {0u, 1024u, 2048u}) stream.push_back(im.rgba[at]);
    EXPECT_EQ(ui::fp_image(30, 20, im.rgba), siphash::hash13(stream));
    ClipImage other = im;
    other.rgba[1] ^= 1;  // not sampled
    // A change between samples goes unnoticed; that is the price of reading one byte in 1024.
    EXPECT_EQ(ui::fp_image(30, 20, other.rgba), ui::fp_image(30, 20, im.rgba));
    other.rgba[1024] ^= 1;
    EXPECT_NE(ui::fp_image(30, 20, other.rgba), ui::fp_image(30, 20, im.rgba));
    // The same bytes with the sides swapped must differ, which only the hashed sizes can bring
    // about.
    EXPECT_NE(ui::fp_image(20, 30, im.rgba), ui::fp_image(30, 20, im.rgba));
}

TEST(ClipboardFingerprint, OfTheClipboardPrefersTextAndClosesIt) {
    FakeClipboard clip;
    EXPECT_EQ(ui::os_clip_fingerprint(), ui::fp_nothing());
    clip.held_image = solid(4, 4);
    EXPECT_EQ(ui::os_clip_fingerprint(), ui::fp_image(4, 4, clip.held_image->rgba));
    clip.held_text = "word";
    EXPECT_EQ(ui::os_clip_fingerprint(), ui::fp_text("word"));
    // The text and the image are still held, but a clipboard that cannot be reached counts as
    // nothing.
    clip.reachable = false;
    EXPECT_EQ(ui::os_clip_fingerprint(), ui::fp_nothing());
    EXPECT_EQ(clip.opened, 0);
}

struct PasteCase {
    const char* name;
    std::optional<std::string> text;
    std::optional<ClipImage> image;
    bool reachable;
    // What lands: nothing, a point text with this text, or an image of this size in points.
    std::optional<std::string> want_text;
    // At most one of the two wanted results is set in a case; with neither, the page must stay
    // empty.
    std::optional<std::pair<double, double>> want_size;
};

TEST(SystemPaste, PrefersAWholeImageThenTheText) {
    // An image of 100 × 50 pixels keeps its size in points, while 800 × 400 is scaled by 0.4 to
    // fit 320. The short buffer has 19999 of the 20000 bytes it needs, so the image is passed over
    // and the text is pasted instead.
    const PasteCase cases[] = {
        {"image before text", "word", solid(100, 50), true, std::nullopt, std::pair{100.0, 50.0}},
        {"large image fits 320", std::nullopt, solid(800, 400), true, std::nullopt, std::pair{320.0, 160.0}},
        {"short pixel buffer", "word", solid(100, 50, 100 * 50 * 4 - 1), true, "word", std::nullopt},
        {"trailing line break dropped", "word\n", std::nullopt, true, "word", std::nullopt},
        {"white space ignored", "  \t ", std::nullopt, true, std::nullopt, std::nullopt},
        {"unreachable clipboard", "word", solid(10, 10), false, std::nullopt, std::nullopt},
        {"empty clipboard", std::nullopt, std::nullopt, true, std::nullopt, std::nullopt},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClipboard clip;
        clip.held_text = c.text;
        clip.held_image = c.image;
        clip.reachable = c.reachable;
        view::Viewport view;
        // The centre of the view in page points is ((500 - 100) / 2, (340 - 40) / 2) = (200,150),
        // which makes a wrong use of zoom or offset show in the position.
        view.zoom = 2;
        view.offset = {100, 40};
        view.view_centre = {500, 340};  // the page point (200, 150)
        document::Document page;
        ui::system_paste(page, view);
        // Checked before the cases part ways, so it also covers pastes that add nothing.
        EXPECT_EQ(clip.opened, 0);
        if (!c.want_text && !c.want_size) {
            EXPECT_TRUE(page.objects.empty());
            continue;
        }
        ASSERT_EQ(page.objects.size(), 1u);
        EXPECT_EQ(page.selection, std::vector<std::size_t>{0});
        const geom::Rect box = page.objects[0].bbox();
        if (c.want_text) {
            const auto* t = page.objects[0].get_if<document::TextObject>();
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->text(), *c.want_text);
            // A text has its origin at the centre of the view, whereas an image is centred on it.
            EXPECT_DOUBLE_EQ(t->xform.apply({0, 0}).x, 200);
            EXPECT_DOUBLE_EQ(t->xform.apply({0, 0}).y, 150);
        } else {
            const auto* im = page.objects[0].get_if<document::ImageObject>();
            ASSERT_NE(im, nullptr);
            EXPECT_EQ(im->ext, "png");
            EXPECT_NEAR(box.width(), c.want_size->first, 1e-9);
            EXPECT_NEAR(box.height(), c.want_size->second, 1e-9);
            EXPECT_NEAR((box.x0 + box.x1) / 2, 200, 1e-9);
            EXPECT_NEAR((box.y0 + box.y1) / 2, 150, 1e-9);
        }
    }
}

}  // namespace
