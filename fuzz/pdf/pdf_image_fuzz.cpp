// The image path of page content: an image XObject with its soft mask, colour space and
// filters as PDF object text. Pieces separated by a line "%%" become objects 2, 3, …; object 2
// is placed as an image. Images are limited to a small pixel count so that runs stay quick.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/pdf_fixture.h"
#include "pdf/pdf_import.h"
#include "render/image_io.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pdf_import;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> objects = pdf_fixture::objects_from_text(text, 16);
    auto doc = pdf_reader::Doc::open(pdf_fixture::bytes_of(pdf_fixture::build_pdf(objects)));
    if (!doc) return 0;
    static const text::FontLibrary library;
    const FontTables fonts;
    const ResourceMaps resources;
    RunInputs in{*doc, library, fonts, {}, resources, geom::Affine::identity(), 100, 100};
    in.max_image_pixels = 1 << 20;
    Interp interp(in, geom::Affine{10, 0, 0, 10, 5, 5});
    const Obj xobject = doc->object({2, 0});
    interp.place_image(xobject);
    interp.place_image(xobject);  // the second placement shares the first one's record
    if (interp.objects.size() == 1) __builtin_trap();
    for (const Produced& p : interp.objects) {
        const auto* img = p.object.get_if<document::ImageObject>();
        if (!img || !img->data) __builtin_trap();
        const vg::Image& px = img->image;
        if (std::uint64_t{px.width} * px.height > in.max_image_pixels) __builtin_trap();
        if (!px.rgba) {
            // A picture kept as its file shows nothing when the file turns out damaged: exactly
            // what that file gives when the saved project is opened again.
            const auto reopened = image_io::deferred(img->data);
            if (!reopened || reopened->rgba) __builtin_trap();
            continue;
        }
        if (px.rgba->size() != std::size_t{px.width} * px.height * 4) __builtin_trap();
        // The stored asset gives the pixels the page shows.
        if (!img->data->empty()) {
            const auto back = image_io::decode(*img->data);
            if (!back || *back->rgba != *px.rgba) __builtin_trap();
        }
    }
    // The bilevel decoders straight over the bytes, with parameters from the object.
    const Obj dict = resolve_dict(*doc, xobject);
    for (const ccitt::Decoder d : {ccitt::Decoder::Library, ccitt::Decoder::Own}) {
        const auto gray = ccitt::decode(std::span(data, size), ccitt::params_of(dict, 16), 24, 16, d);
        if (gray && gray->size() != 24u * 16u) __builtin_trap();
    }
    const auto jbig2 = decode_jbig2(std::span(data, size), std::nullopt, 24, 16);
    if (jbig2 && jbig2->size() != 24u * 16u) __builtin_trap();
    return 0;
}
