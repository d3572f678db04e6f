// Edits that the brush window and the shape controls apply to the page: one operation per
// family, instanced by these tagged values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace document {

// Parameters of the current brush.
namespace brush_edit {
struct Spacing { double value; };        // spray only
struct Size { double value; };           // spray only
struct Scatter { double value; };        // spray only
struct Angle { double degrees; };
struct ProfileSample { std::size_t index; double value; };  // index 0 … 4
struct Min { double value; };
struct Roundness { double value; };
struct Name { std::string text; };
}  // namespace brush_edit

using BrushEdit = std::variant<brush_edit::Spacing, brush_edit::Size, brush_edit::Scatter, brush_edit::Angle,
                               brush_edit::ProfileSample, brush_edit::Min, brush_edit::Roundness,
                               brush_edit::Name>;

// Parameters of the live shapes of the selected paths.
namespace shape_edit {
struct Count { std::uint32_t value; };  // points of a polygon or star
struct Corner { double value; };
struct Ratio { double value; };         // inner radius of a star over its outer radius
}  // namespace shape_edit

using ShapeEdit = std::variant<shape_edit::Count, shape_edit::Corner, shape_edit::Ratio>;

}  // namespace document
