// The resources a page's drawing refers to by name: placed images (RGB samples with a separate
// alpha mask), gradient fills (a colour function and an axial or radial shading) and the
// graphics states that carry transparency and blend modes; how they are collected, named and
// numbered, and their PDF objects.
//
// Transparency nests: PDF's "ca"/"CA" are absolute, so a state set inside an object's own state
// replaces the object's opacity. Every state is therefore keyed by the alpha that actually
// applies: the product of the factor inherited from enclosing objects (groups, and the object's
// own opacity for what the object paints) and the value's own alpha.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pdf/pdf_writer.h"

namespace document {
struct Object;
struct ImageObject;
}
namespace brush {
struct BrushDef;
}
namespace color {
struct Hsva;
}

namespace pdf_io {

// Alphas at or above this draw opaque: no graphics state is made or looked up for them.
inline constexpr float kOpaque = 0.999f;

// An alpha clamped to [0, 1]; NaN gives 0.
float clamp_alpha(float a) noexcept;
// A model colour as PDF colour operands: its sRGB bytes divided by 255 (alpha left out).
std::array<float, 3> rgb_of(const color::Hsva& c);
// The alpha of soft edge i (1 … 4) of a shadow whose colour has alpha `a`.
float shadow_edge_alpha(float a, int i) noexcept;

// clamp(alpha, 0, 1) × 1000 in 32-bit arithmetic, rounded half away from zero; NaN gives 0.
std::uint16_t alpha_key(float alpha) noexcept;
// The alpha of an object's own painting, given the factor inherited from enclosing groups: the
// product with its opacity when that makes it translucent, else the inherited factor.
float inner_alpha(const document::Object& obj, float inherited = 1.0f) noexcept;

struct Img {
    std::string name;  // "Im0", "Im1" … per page
    std::vector<std::uint8_t> rgb;    // three bytes per pixel, rows from the top
    std::vector<std::uint8_t> alpha;  // one byte per pixel
    std::array<float, 6> matrix{};    // the placement, for "cm" before "Do"
    pdf_writer::ObjNum image_ref = 0;
    pdf_writer::ObjNum mask_ref = 0;
    std::uint32_t width = 0, height = 0;
};

enum class GradKind : std::uint8_t { Axial, Radial };

struct GradStop {
    float offset = 0;
    std::array<float, 3> color{};  // sRGB, 0 … 1
};

struct Grad {
    std::string name;  // "Sh0", "Sh1" … per page
    std::vector<float> coords;  // x0 y0 x1 y1, or x0 y0 r0 x1 y1 r1
    pdf_writer::ObjNum function_ref = 0;
    pdf_writer::ObjNum shading_ref = 0;
    std::array<float, 3> start{}, end{};
    // Every stop from the start colour (offset 0) to the end colour (offset 1), by offset.
    std::vector<GradStop> stops;
    GradKind kind = GradKind::Axial;
};

struct State {
    std::string name;
    pdf_writer::ObjNum ref = 0;
};
// (stroke flag, alpha key), fill before stroke.
using AlphaStates = std::map<std::pair<bool, std::uint16_t>, State>;
// (alpha key, blend index 0 … 5).
using ObjectStates = std::map<std::pair<std::uint16_t, std::uint8_t>, State>;

// Whether an image object has pixels to place; images without are left out of the page's list
// (and must be skipped by the drawing as well).
bool has_pixels(const document::ImageObject& img);

// Appends an entry per image with pixels, walking groups depth-first; numbers: the image n,
// its mask n + 1.
void collect_images(std::span<const document::Object> objects, pdf_writer::Counter& counter, std::vector<Img>& out);
// Appends an entry per path drawn plainly (no brush, or a brush id without a definition among
// the built-in and the page's brushes) with a linear or radial fill; numbers: the function n,
// the shading n + 1.
void collect_gradients(std::span<const document::Object> objects, std::span<const brush::BrushDef> page_brushes,
                       pdf_writer::Counter& counter, std::vector<Grad>& out);
// Inserts every alpha state the drawing of these objects looks up.
void collect_alphas(std::span<const document::Object> objects, pdf_writer::Counter& counter, AlphaStates& states,
                    float inherited = 1.0f);
// Inserts the object states of these objects and of their shadows.
void collect_object_gses(std::span<const document::Object> objects, pdf_writer::Counter& counter,
                         ObjectStates& states, float inherited = 1.0f);
// The object state an object inside enclosing groups of alpha `inherited` is drawn under, or
// none.
std::optional<std::pair<std::uint16_t, std::uint8_t>> object_gs_key(const document::Object& obj,
                                                                     float inherited = 1.0f) noexcept;

// For each entry its mask and its image, samples compressed with FlateDecode.
void write_images(pdf_writer::Writer& w, std::span<const Img> images);
// For each entry its function (type 2 for two stops, else a type 3 stitching of type 2 pieces)
// and its shading.
void write_gradients(pdf_writer::Writer& w, std::span<const Grad> gradients);
// The alpha states, then the object states, each in key order.
void write_states(pdf_writer::Writer& w, const AlphaStates& alphas, const ObjectStates& objects);

}  // namespace pdf_io
