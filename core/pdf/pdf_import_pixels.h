// Large pixel buffers of the image path, and a page's images decoded ahead of its content; not
// part of the import's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdf/pdf_reader.h"

namespace pdf_import {

class ResourceMap;
struct ImageCache;

// Pixels of one page's images decoded ahead of its content, held until the page is done.
inline constexpr std::uint64_t max_pixels_decoded_ahead = 16'000'000;

// The names a content stream gives its "Do" operators, each once, in the order first met. A
// rough reading that only steers work: strings, comments and inline image data are skipped.
std::vector<std::string> placed_names(std::span<const std::uint8_t> content);

// The pictures that pages being interpreted have read ahead, open to every worker of one import.
// A worker takes what is pending here before it starts another page: the pictures of a page that
// draws hundreds would otherwise wait for workers that run out of pages, while that page holds up
// the whole import.
class PictureJobs {
public:
    PictureJobs() = default;
    PictureJobs(const PictureJobs&) = delete;
    PictureJobs& operator=(const PictureJobs&) = delete;

    // Makes one pending picture, of the page that started first; false when none is pending.
    bool run_one();

    // Where a worker finds its own reader of the file (none: it has none) to read the pictures
    // it takes; those it cannot read are read by their page's thread.
    void use_readers(std::function<const pdf_reader::Doc*()> reader);

    // While it lives, `decode_ahead` on this thread posts its pictures to `jobs`.
    class Scope {
    public:
        explicit Scope(PictureJobs& jobs) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PictureJobs* previous_;
    };

    struct Batch;  // one page's pictures

private:
    friend struct PictureJobsAccess;
    std::mutex mu_;
    std::vector<Batch*> open_;  // pages with pictures posted, the first started first
    std::function<const pdf_reader::Doc*()> reader_;
};

// The images of `xobjects` that `content` places, read from the file, decoded and encoded on
// whichever workers are free, into `cache` before the content runs: a page of hundreds of
// pictures would otherwise make them one after another while other workers idle. They are
// posted to the import's `PictureJobs` where a scope names one on this thread, and read through
// the readers it gives the workers (through `doc` on this thread, and wherever none is); for a
// page read alone, each worker that takes one opens a reader of its own. The
// records are those placing each image would make. Faxes and JBIG2 images, images the pixel
// budget cannot take at once and those past `max_pixels_decoded_ahead` are left to their
// placement. Nothing is done without another worker.
void decode_ahead(const pdf_reader::Doc& doc, const ResourceMap& xobjects, std::span<const std::uint8_t> content,
                  ImageCache& cache);

}  // namespace pdf_import

namespace pdf_import::pixels {

// Buffers from this size up are backed ahead of the writing.
inline constexpr std::size_t kBackedAhead = std::size_t{256} << 10;
// An empty buffer with room for n bytes, in huge pages where the system gives them and, when
// large, backed ahead of the writing: for pixels whose count is already known from data in hand.
std::vector<std::uint8_t> reserved(std::size_t n);
// n bytes of `fill`, the same way.
std::vector<std::uint8_t> buffer(std::size_t n, std::uint8_t fill);

// A black-and-white image as rows of bits, most significant first, a set bit white, bits past
// the width 0.
struct Bilevel {
    std::vector<std::uint8_t> bits;
    std::size_t stride = 0;  // bytes a row
    std::uint32_t w = 0, h = 0;
};
// A CCITT image's rows without going through gray, where libtiff reads them at the image's
// width; none otherwise (`decode_ccitt` then gives the gray pixels, the same picture).
std::optional<Bilevel> ccitt_bilevel(std::span<const std::uint8_t> data, const pdf_reader::Obj& dict, std::uint32_t w,
                                     std::uint32_t h);
// Opaque RGBA of the bits; a 1-bit gray PNG of them (empty when the encoder fails).
std::vector<std::uint8_t> bilevel_rgba(const Bilevel& b);
std::vector<std::uint8_t> bilevel_png(const Bilevel& b);

}  // namespace pdf_import::pixels
