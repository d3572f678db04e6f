// PDF functions and the colour conversions built on them. The input is PDF object text:
// pieces separated by a line "%%" become objects 2, 3, …; object 2 is the function (and the
// colour space and operands under test), and the first bytes choose the inputs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf/pdf_fixture.h"

namespace {

// Equal, NaN included.
bool same(const std::optional<std::vector<double>>& a, const std::optional<std::vector<double>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if ((*a)[i] != (*b)[i] && !(std::isnan((*a)[i]) && std::isnan((*b)[i]))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pdf_import;
    if (size < 2) return 0;
    const double xs[] = {data[0] / 255.0, (static_cast<int>(data[1]) - 64) / 32.0, 0.5, 1.0};
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::vector<std::string> objects = pdf_fixture::objects_from_text(text, 64);
    auto doc = pdf_reader::Doc::open(pdf_fixture::bytes_of(pdf_fixture::build_pdf(objects)));
    if (!doc) return 0;
    const Obj raw = doc->object({2, 0});
    const Obj fn = resolve_obj(*doc, raw);

    FunctionCache cache;
    for (double x : xs) {
        const auto plain = eval_function_d(*doc, fn, 0, x);
        // Reading a sampled function once per run gives the same results as every time.
        if (!same(plain, eval_function_d(*doc, fn, 0, x, &cache))) __builtin_trap();
        if (!same(plain, eval_function_d(*doc, fn, 0, x, &cache))) __builtin_trap();
    }
    // Several inputs at once, as a DeviceN space gives them.
    for (std::size_t n = 1; n <= 4; ++n) {
        const std::span<const double> x(xs, n);
        const auto plain = eval_function(*doc, fn, x);
        if (!same(plain, eval_function(*doc, fn, x, &cache))) __builtin_trap();
    }
    (void)fn_endpoints(*doc, raw);
    (void)cs_components(*doc, fn);
    (void)indexed_lookup(*doc, raw);
    const std::vector<Obj> operands = fn.items();
    (void)generic_color(operands);
    for (std::uint32_t alt : {1u, 3u, 4u, sep_alt_components(*doc, fn)}) {
        const Sep sep{fn, alt};
        (void)sep.color(*doc, operands, &cache);
        (void)sep.color(*doc, {});
        const Sep inks{fn, alt, 3};
        (void)inks.color(*doc, operands, &cache);
    }
    return 0;
}
