// Text reconstruction of a page from fragment lists read out of the bytes: any numbers (NaN,
// infinities, huge values), empty and long texts, any angles and background boxes. Every
// object made is a text frame, and its texts are valid UTF-8.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "pdf/pdf_import.h"
#include "text/text.h"

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // One byte picks a special value or says how to read the next two.
    double number(double scale) {
        static constexpr double inf = std::numeric_limits<double>::infinity();
        static const double special[] = {std::nan(""), inf, -inf, 1e308, -1e308, 0, -0.0, 1e-300, 4e18, -4e18};
        const std::uint8_t b = byte();
        if (b < std::size(special)) return special[b];
        const std::uint8_t lo = byte(), hi = byte();
        const auto v = static_cast<std::int16_t>(lo | (hi << 8));
        return static_cast<double>(v) * scale / 64.0;
    }
    std::string text() {
        std::size_t n = byte();
        if (n == 255) n = 2000;  // a long one
        std::string s;
        for (std::size_t i = 0; i < n && !done(); ++i) s += static_cast<char>(byte());
        if (n == 2000 && s.size() < n) s.append(n - s.size(), '.');
        return utf8::repair(s);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const text::FontLibrary library;
    Reader in(data, size);
    std::vector<pdf_import::BgSampler::Sample> samples;
    const std::size_t boxes = in.byte() % 8;
    for (std::size_t i = 0; i < boxes; ++i) {
        const double x = in.number(8), y = in.number(8);
        samples.push_back(pdf_import::BgSampler::Solid{{x, y, x + in.number(4), y + in.number(4)}, in.byte() / 255.0f});
    }
    std::vector<pdf_import::Frag> frags;
    while (!in.done() && frags.size() < 4000) {
        pdf_import::Frag f;
        const std::uint8_t flags = in.byte();
        f.text = in.text();
        f.x = in.number(8);
        f.y = in.number(8);
        f.width = in.number(4);
        f.size = in.number(1);
        f.ascent = 0.8 * f.size;
        f.height = f.size;
        f.angle = flags & 1 ? in.number(0.05) : 0.0;
        f.char_spacing = flags & 2 ? in.number(0.1) : 0.0;
        f.space_width = flags & 4 ? in.number(0.1) : 0.0;
        f.fill_stroke = flags & 8;
        f.skewed = flags & 16;
        f.color = color::Hsva::from_srgb(flags & 32 ? 255 : 0, in.byte(), flags & 64 ? 255 : 0);
        frags.push_back(std::move(f));
    }
    const auto objects = pdf_import::group_text(std::move(frags), library, {}, samples);
    for (const auto& o : objects) {
        const auto* p = o.get_if<document::ParagraphText>();
        if (!p) __builtin_trap();
        if (!utf8::is_valid(p->content.plain_text())) __builtin_trap();
    }
    return 0;
}
