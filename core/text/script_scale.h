// The size superscripts and subscripts are set at.
#pragma once

namespace richtext {

// A run raised or lowered off its baseline is a superscript or subscript, set at this share of
// its size (unless it is top-aligned).
inline constexpr double kScriptScale = 0.6;

}  // namespace richtext
