// The drawing tools' state between frames: the current tool, the pen, brush, shape and ellipse
// tools' work in progress and the drags of the selection and direct-selection tools. The
// application owns one of each; the canvas input advances them and the page scene draws their
// previews from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/color.h"
#include "base/document_fill.h"
#include "base/geom.h"
#include "model/document_anchor.h"
#include "model/document_object.h"
#include "model/document_path.h"

namespace document {
struct Document;
}  // namespace document

namespace tools {

// The codes the application keeps for the current tool.
enum class Tool : std::uint8_t {
    Select = 0,
    Direct = 1,
    Pen = 2,
    LinePen = 3,
    Ellipse = 4,
    Shapes = 5,
    Brush = 6,
    Hand = 7,
    Type = 8,
    Paragraph = 9,
    BodyText = 10,
    Gradient = 11,
    Table = 12,
    Eyedropper = 13,
};

// Positions are page points; the zoom turns the screen-pixel reaches into points. A committed
// path goes on top of the page with the next seq and becomes the only selection.
struct PenState {
    std::optional<geom::Point> hover;          // where the next segment would end
    std::optional<document::VectorPath> path;  // absent: idle
    bool close_path = false;                   // finish closed (control strip)

    // Starts a path in the page's current fill, stroke, width and brush, or appends a corner
    // anchor; a click within 8 pixels of the first anchor of a path of two or more anchors
    // finishes it closed instead.
    void click(document::Document& page, double x, double y, double zoom);
    // As click; with handles the new anchor's handles sit on its point, ready to be dragged out.
    void press(document::Document& page, bool with_handles, double x, double y, double zoom);
    // The last anchor's out-handle follows the pointer and its in-handle mirrors it.
    void drag(double x, double y);
    // Commits the path with its dash when it has two anchors or more, else drops it; idle after.
    void finish(document::Document& page, bool closed);
    // Removes the last anchor (the path ends, uncommitted, when none is left); false when idle.
    bool undo_point();
};

struct BrushState {
    std::optional<document::VectorPath> path;  // the raw samples being captured; absent: idle
    double tolerance = 2.5;                    // simplification, points
    std::uint8_t closed = 0;                   // the finished stroke is a closed contour

    // A new capture with one sample (a capture in progress is dropped).
    void start(document::Document& page, double x, double y);
    // Keeps the sample when it lies more than 2.5 pixels from the last one.
    void extend(double x, double y, double zoom);
    // Smooths and simplifies two or more samples and commits them (the raw smoothed anchors stay
    // in orig_anchors); fewer are dropped. Idle after.
    void finish(document::Document& page);
};

// The shape tool's drag and settings; the paragraph-text tool drags its frame box in the same
// record.
struct ShapeState {
    std::optional<geom::Point> start;
    std::optional<geom::Point> current;
    double ratio = 0.5;          // star inner radius / outer
    double corner = 0;           // corner rounding radius
    std::uint32_t sides = 8;     // polygon
    std::uint32_t points = 5;    // star
    std::uint8_t kind = 0;       // 0 rectangle, 1 polygon, 2 star

    // The live-shape path being dragged out: none without both points or for a drag of 1 point or
    // less. Without a stroke colour the outline is the default near-black with the stroke off.
    std::optional<document::VectorPath> build(const std::optional<document::FillStyle>& fill,
                                              const std::optional<color::Hsva>& stroke,
                                              double stroke_width) const;
    // Commits the outline in the page's current attributes, if the drag gives one; the two
    // points are cleared either way.
    void finish(document::Document& page);
};

// The table tool's drag and the grid it creates.
struct TableDrag {
    std::optional<geom::Point> start;  // absent: idle
    std::optional<geom::Point> current;
    std::uint32_t rows = 2;
    std::uint32_t cols = 2;
};

// A drag of the gradient tool: kind 0 none, 1 a handle, 2 a new gradient line from `press`.
// Handles: 0 linear start, 1 linear end, 2 radial centre, 3 radial radius, 4 an interior stop,
// 5 none.
struct GradientDrag {
    std::uint8_t kind = 0;
    std::uint8_t handle = 0;
    std::uint8_t stop = 0;  // for handle 4, an interior stop
    geom::Point press;      // page points, for kind 2
};

struct EllipseDrag {
    std::optional<geom::Point> start;  // absent: idle
    std::optional<geom::Point> current;
};

// Objects as they were when a drag began: (object index, copy), in selection order.
using Snapshot = std::vector<std::pair<std::size_t, document::Object>>;
// The union of the copies' bounding boxes; none for an empty snapshot.
std::optional<geom::Rect> snapshot_box(const Snapshot& snapshot);

// One drag of the selection tool.
struct SelectDrag {
    struct Idle {};
    struct Move {
        Snapshot snapshot;
        geom::Point start;
    };
    struct Scale {
        Snapshot snapshot;
        geom::Point fixed, handle;
        std::uint8_t knob = 0;
    };
    // A side handle dragged with the command key: the selection sheared about the fixed side.
    struct Skew {
        Snapshot snapshot;
        geom::Point fixed, handle;
        geom::Affine current;  // applied to the snapshot; identity at the start
        std::uint8_t knob = 0;
    };
    struct Rotate {
        Snapshot snapshot;
        geom::Point centre;
        double start_angle = 0;  // radians
        double delta = 0;        // the current rotation, radians
    };
    struct Marquee {
        geom::Point start, current;
    };
    struct ShapeKnob {
        geom::Point centre;
        double radius = 0;
    };
    struct WrapMember {
        document::Object member;  // as pressed
        std::size_t group = 0, index = 0;
        geom::Point press;
        geom::Point bottom_right, top_left;  // the member's box at the press
        bool resize = false;
    };
    std::variant<Idle, Move, Scale, Skew, Rotate, Marquee, ShapeKnob, WrapMember> kind;
};

// One drag of the direct-selection tool.
struct DirectDrag {
    struct Idle {};
    struct Handle {
        document::Anchor anchor;  // as pressed
        std::size_t index = 0;    // flat anchor index
        geom::Point press;
        std::uint8_t which = 1;   // 1 the in-handle, 2 the out-handle
    };
    struct Anchors {
        std::vector<std::pair<std::size_t, document::Anchor>> anchors;  // as pressed
        geom::Point press;
    };
    struct Marquee {
        geom::Point start, current;
    };
    std::variant<Idle, Handle, Anchors, Marquee> kind;
};

}  // namespace tools
