// Content streams run over a fixed one-page file: simple and Type0 fonts, an image, a form
// (which draws text and places the image and itself), axial and radial shadings, a graphics
// state and a Separation colour space. The input is the page's content; budgets are small so
// that runs stay quick.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/pdf_fixture.h"
#include "pdf/pdf_import.h"
#include "text/text.h"

namespace {

using namespace pdf_import;

// Objects are numbered by their place in the list, starting at 1, and the references inside the
// strings (3 0 R, 11 0 R) rely on that. Putting an object in the middle shifts all later numbers,
// including 2 and 6, which the entry point fetches directly; adding at the end is harmless.
const std::string& page_file() {
    static const std::string file = pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",
        // 2: the resources
        "<< /Font << /F1 3 0 R /F2 4 0 R >> /XObject << /Im0 7 0 R /Fm0 8 0 R >> "
        "/Shading << /Sh0 9 0 R /Sh1 10 0 R >> /ExtGState << /GS0 << /ca 0.5 /CA 0.25 >> >> "
        "/ColorSpace << /CS0 [/Separation /Spot /DeviceCMYK 11 0 R] >> >>",
        // 3: a simple font
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
        "/Widths [278 278 355 556 556 889 667 191 333 333] /Encoding << /Differences [65 /B /C] >> >>",
        // 4: a Type0 font and its descendant (5) and ToUnicode map (6)
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R] "
        "/ToUnicode 6 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /DW 1000 /W [1 [500 600] 10 20 250] >>",
        pdf_fixture::stream("1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0041> "
                            "<0002> <00E9> endbfchar 1 beginbfrange <0010> <0020> <0061> endbfrange"),
        // 7: an image
        pdf_fixture::stream(std::string("\x00\x80\xFF\x40", 4),
                            "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8"),
        // 8: a form
        pdf_fixture::stream("q 1 0 0 rg 0 0 5 5 re f BT /F1 8 Tf (Form) Tj ET /Im0 Do /Fm0 Do Q",
                            "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 1 3 3] "
                            "/Resources << /Font << /F1 3 0 R >> /XObject << /Im0 7 0 R /Fm0 8 0 R >> >>"),
        // 9, 10: shadings
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
        "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] "
        "/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions "
        "[<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 1 0] /N 1 >> "
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 0] /N 2 >>] >> >>",
        // 11: a tint transform
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>",
    });
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The statics are built on the first input and shared by all later runs, each from the ones
    // above it, so their order matters. State that a run changes belongs in the locals further
    // down.
    static const pdf_reader::Doc doc = pdf_fixture::open_pdf(page_file());
    static const text::FontLibrary library;
    static const Obj resources = doc.object({2, 0});
    // The ToUnicode map is added by hand under F2, the font's resource name. Its range starts code
    // 0010 at 0061, so 0010 gives "a" and 0020, sixteen further on, gives "q". Without a readable
    // stream the entry is left out.
    static const FontTables fonts = [] {
        FontTables t = form_font_tables(doc, resources);
        if (const auto cmap = resolve_obj(doc, doc.object({6, 0})).stream_data()) t.cid_maps["F2"] = parse_tounicode(*cmap);
        return t;
    }();
    static const ResourceMaps maps{xobjects_of(doc, resources), shadings_of(doc, resources),
                                   extgstates_of(doc, resources), colorspaces_of(doc, resources)};

    // The budget stays as the starting amount while the page context counts down its own
    // remainder, so the two can be compared after the run. Both are new for each input, so one
    // input's spending never shortens the next.
    PageBudget budget;
    budget.operations = 100'000;
    budget.tokens = 400'000;
    budget.form_placements = 64;
    PageContext page(budget);
    // The matrix turns PDF's upward y into downward y on a page 200 high: y = 50 lands at 150.
    RunInputs in{doc, library, fonts, {}, maps, geom::Affine{1, 0, 0, -1, 0, 200}, 200, 200};
    in.max_image_pixels = 1 << 16;
    // The context is held by pointer, so it must outlive the run.
    in.page = &page;
    const std::span<const std::uint8_t> content(data, size);
    const auto objects = run_content(in, geom::Affine::identity(), content);
    // Forms being drawn must all have been left again, even though Fm0 places itself, and no
    // remainder may exceed its starting amount.
    if (!page.active.empty() || page.left.operations > budget.operations || page.left.tokens > budget.tokens ||
        page.left.form_placements > budget.form_placements)
        __builtin_trap();
    for (const document::Object& o : objects)
        if (o.get_if<document::TableObject>() && !o.get_if<document::TableObject>()->is_well_formed()) __builtin_trap();

    // Every operation the tokenizer gives is bounded.
    ContentParser parser(content);
    // This second pass reads only the input's own operations, outside the page budget, so it ends
    // only when the parser reports no more.
    Operation op;
    while (parser.next(op))
        if (op.operands.size() > max_operands || op.op.empty()) __builtin_trap();
    return 0;
}
