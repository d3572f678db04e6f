// The interpreter state and operand reading.
#include "pdf/pdf_import.h"

namespace pdf_import {

// A missing or non-numeric operand reads as 0, so a short operand list is never read past its end.
double num(std::span<const Operand> operands, std::size_t i) {
    if (i >= operands.size()) return 0.0;
    return f32_number(operands[i]).value_or(0.0);
}

// Unlike `num`, leaves a failed reading empty, distinct from 0.
std::optional<double> dict_num(const Obj& dict, std::string_view key) { return f32_number(dict.get(key)); }

Interp::Interp(const RunInputs& inputs, const geom::Affine& ctm) : in(inputs) {
    gs.ctm = ctm;
    font_set = inputs.caller_font_set;
}

}  // namespace pdf_import
