// One page written as a self-contained SVG drawing: paths with their gradients, clipped groups,
// point text as glyph outlines, text frames as positioned text runs, tables as pictures of
// themselves, images embedded, shadows as a silhouette with widening translucent strokes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace document {
struct Document;
struct Object;
struct VectorPath;
struct FillStyle;
}  // namespace document
namespace geom {
class BezPath;
}
namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

// Text content and attribute values: "&", "<", ">" and '"' escaped, the apostrophe as it is;
// characters XML does not allow are dropped.
std::string svg_export_escape(std::string_view text);

namespace svg_io {

// The whole SVG text of the page at width × height points.
std::string export_svg(const document::Document& page, const text::FontLibrary& fonts, double width, double height);

// Appends one object's definitions (gradients, clips) to `defs` and its drawing to `body`;
// `counter` numbers the definitions of the whole export.
void emit_object(const document::Object& obj, const text::FontLibrary& fonts,
                 std::span<const text::FontData> embedded, std::string& defs, std::string& body,
                 std::uint64_t& counter);

std::string path_d(const geom::BezPath& path);
// Each attribute with a leading space; empty for a path without a visible stroke.
std::string stroke_attrs(const document::VectorPath& path);
// Opacity and blend mode, each with a leading space; empty for an opaque, normally blended object.
std::string appearance_attrs(const document::Object& obj);
// The stop elements of a gradient fill; empty for a solid one.
std::string gradient_stops(const document::FillStyle& fill);

// Number forms of the written text: the shortest decimal that reads back the same, never in
// exponent form; fixed with two or three decimals. A value that is not finite is written as 0.
std::string shortest(double v);
std::string fixed2(double v);
std::string fixed3(double v);

}  // namespace svg_io
