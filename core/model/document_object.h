// Page objects: everything drawn on a page is an Object of one of six kinds (path, point text,
// image, paragraph frame, group, table), with the operations every subsystem uses on them:
// page bounding box, transformed copy, display label, look setters and the gathering of the
// rich texts an object holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/revision.h"
#include "base/document_fill.h"
#include "base/document_look.h"
#include "model/document_path.h"
#include "model/document_table.h"
#include "model/document_text.h"
#include "base/geom.h"
#include "base/saved.h"
#include "text/richtext.h"
#include "text/laid_out.h"
#include "base/vg.h"

namespace document {

// ---- Images -----------------------------------------------------------------------------------

struct ImageObject {
    // The encoded file as placed (PNG or JPEG); shared among copies, never modified.
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    std::string ext;  // file-name extension of `data`
    vg::Image image;  // decoded pixels; derived from `data`
    geom::Affine xform;  // pixel grid (0, 0)–(width, height) → page
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<Shadow> shadow;
    std::optional<FrameBorder> border;
    std::uint32_t seq = 0;

    // The page-space outline of the border; none without a border.
    std::optional<geom::BezPath> border_path() const;

    // Data by identity, else by bytes; the decoded pixels are derived and take no part.
    friend bool operator==(const ImageObject& a, const ImageObject& b);
};

// ---- Paragraph frames -------------------------------------------------------------------------

struct FrameKind {
    struct Box {
        double width = 0;
        friend bool operator==(const Box&, const Box&) = default;
    };
    struct Page {  // a body frame of the page's main text flow
        double width = 0;
        friend bool operator==(const Page&, const Page&) = default;
    };
    struct Shape {  // the text fills the outline of a path
        VectorPath path;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    std::variant<Box, Page, Shape> kind;

    FrameKind() : kind(Box{}) {}
    FrameKind(Box b) : kind(b) {}
    FrameKind(Page p) : kind(p) {}
    FrameKind(Shape s) : kind(std::move(s)) {}

    bool is_page() const noexcept { return std::holds_alternative<Page>(kind); }
    friend bool operator==(const FrameKind&, const FrameKind&) = default;
};

enum class FrameRole : std::uint8_t { None, Header, Footer };
// Variant names as stored in files, in enumerator order.
inline constexpr std::array<std::string_view, 3> kFrameRoleNames{"None", "Header", "Footer"};
inline constexpr std::array<std::string_view, 3> kFrameKindNames{"Box", "Page", "Shape"};

struct TextFrame {
    FrameKind kind;
    FrameRole role = FrameRole::None;
    double inset = 0;
    richtext::VAlign valign = richtext::VAlign::Top;
    std::uint32_t columns = 1;
    double column_gap = 0;
    std::optional<FillStyle> background;
    std::optional<double> height;  // none: the height follows the text
    std::optional<FrameBorder> border;
    bool auto_grow_top = false;
    bool auto_grow_bottom = false;
    bool note_area = false;

    // Box and Page: the set width; Shape: the width of the outline's bounding box.
    double width() const;
    // The width the text is laid out at: the width less the inset on both sides, at least 1.
    double usable_width() const;

    friend bool operator==(const TextFrame&, const TextFrame&) = default;
};

struct TocLevel {
    std::string heading_style;
    std::string entry_style;
    friend bool operator==(const TocLevel&, const TocLevel&) = default;
};

struct TocConfig {
    std::vector<TocLevel> levels;
    friend bool operator==(const TocConfig&, const TocConfig&) = default;
};

struct ParagraphText {
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<Shadow> shadow;
    geom::Affine xform;  // frame coordinates (x right, y down) → page
    TextFrame frame;
    richtext::RichText content;
    std::uint32_t seq = 0;
    std::uint32_t id = 0;  // threading number; 0 = not numbered yet
    std::optional<std::uint32_t> flow;
    std::optional<std::uint32_t> next;
    std::optional<TocConfig> toc;

    // Run-time only, never saved. The memo outlives the layout, which edits drop: the next
    // layout takes the paragraphs that did not change from it.
    std::shared_ptr<const text_layout::LaidOut> layout;
    std::shared_ptr<const text_layout::LayoutMemo> layout_memo;
    // The state of `content`: renewed by every writer (mark_changed, para_edit's writes), kept
    // by copies, so that caches compare it instead of the text.
    std::uint64_t revision = next_revision();
    bool editing = false;
    bool has_next = false;  // the text continues in a later frame of the thread
    bool has_prev = false;  // the frame is not the first of its thread
    std::vector<std::uint32_t> note_ids;  // a note area: the notes it shows, in order

    // The frame's total height: the set height, or grown to the text (cached layout, else an
    // estimate of one line at the largest size).
    double content_height() const;
    // How far below the frame's origin the text area's top lies, less the inset: negative for a
    // frame grown upward, the vertical alignment's offset for a fixed-height one.
    double content_dy() const;
    // Top-left, top-right, bottom-right, bottom-left in frame coordinates; a frame that grows
    // upward extends above its origin.
    std::array<geom::Point, 4> local_corners() const;

    // Ignores the cached layout and the run-time marks.
    friend bool operator==(const ParagraphText& a, const ParagraphText& b);
};

// ---- Groups and objects -----------------------------------------------------------------------

// A group of children of type Child: Object on a page, the saved object in the project file,
// which share this one record and its list of saved fields.
template <class Child>
struct GroupOf {
    std::vector<Child> children;  // page coordinates, drawn in order
    std::optional<VectorPath> clip;  // present: children are clipped to it
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<Shadow> shadow;
    bool wrap = false;  // text of paragraph-frame children flows around the other children
    std::array<double, 4> wrap_margins{};  // left, top, right, bottom
    bool wrap_box = false;
    std::uint32_t seq = 0;

    friend bool operator==(const GroupOf&, const GroupOf&) = default;
};

struct Object;
using Group = GroupOf<Object>;

struct Object {
    using Kind = std::variant<VectorPath, TextObject, ImageObject, ParagraphText, Group, TableObject>;
    Kind kind;

    Object() = default;
    Object(VectorPath v) : kind(std::move(v)) {}
    Object(TextObject v) : kind(std::move(v)) {}
    Object(ImageObject v) : kind(std::move(v)) {}
    Object(ParagraphText v) : kind(std::move(v)) {}
    Object(Group v) : kind(std::move(v)) {}
    Object(TableObject v) : kind(std::move(v)) {}

    template <class T>
    T* get_if() noexcept { return std::get_if<T>(&kind); }
    template <class T>
    const T* get_if() const noexcept { return std::get_if<T>(&kind); }

    std::uint32_t seq() const noexcept;
    float opacity() const noexcept;
    std::uint8_t blend() const noexcept;

    // Clamped to [0, 1]; not finite gives 1.
    void set_opacity(float v);
    // Codes above 5 become 5.
    void set_blend(std::uint8_t code);

    // Page-space bounding box.
    geom::Rect bbox() const;
    // A copy under the transform (applied after the object's own placement); seq unchanged.
    Object transformed(const geom::Affine& a) const;
    // The name in the layers list.
    std::string label() const;

    // Appends every rich text the object holds: a frame's content (not of a note area), every
    // table cell's content row by row, groups depth first.
    void rich_contents(std::vector<const richtext::RichText*>& out) const;
    // Visits the same texts for rewriting (the note layout writes its marker labels through it);
    // `edit` returns whether it changed the text, and the cached layout of each frame or cell
    // whose text changed is dropped.
    void for_rich_contents_mut(const std::function<bool(richtext::RichText&)>& edit);

    friend bool operator==(const Object&, const Object&) = default;
};

// A paragraph frame of the page's main text flow: the tools never pick, move or restyle one.
bool is_body_frame(const Object& obj);

// A short label made from text: whitespace-separated words joined by single spaces, cut to 19
// characters and "…" beyond 20; none when there is no word.
std::optional<std::string> name_snippet(std::string_view text);
// The same of a rich text's plain text (paragraphs apart by white space); reads only as far as the
// label needs.
std::optional<std::string> name_snippet(const richtext::RichText& text);

// An object's outline in page coordinates with four margins (left, top, right, bottom), before a
// frame turns it into a wrap obstacle.
struct WrapOutline {
    geom::BezPath path;
    text_layout::Margins margins;
    friend bool operator==(const WrapOutline&, const WrapOutline&) = default;
};

// Appends the object's wrap outlines, one per leaf object, descending into groups (body frames
// of groups are skipped).
void collect_wrap_outlines(const Object& obj, std::vector<WrapOutline>& out);

// The object's outline as at most max(limit, 3) points relative to its bounding box (each
// coordinate in [0, 1]), for exporters; none unless the object has exactly one outline, a box
// wider and taller than 0.5 and at least 3 points survive.
std::optional<std::vector<geom::Point>> wrap_polygon(const Object& obj, std::size_t limit);

}  // namespace document

// The decoded pixels are derived from the bytes and not saved; the bytes are saved as an asset
// of the project file beside the image's own record.
template <>
struct saved::Fields<document::ImageObject> {
    using I = document::ImageObject;
    static constexpr std::tuple list{
        key<&I::data>("asset", kRequired),
        key<&I::ext>("ext", kRequired),
        key<&I::xform>("xform", kRequired),
        key<&I::opacity>("opacity", 0, 1.0),
        key<&I::blend>("blend"),
        key<&I::shadow>("shadow"),
        key<&I::border>("border"),
        key<&I::seq>("seq", kRequired),
    };
};

// The data of the frame kinds "Box", "Page" and "Shape".
template <>
struct saved::Fields<document::FrameKind::Box> {
    static constexpr std::tuple list{key<&document::FrameKind::Box::width>("width", kRequired)};
};
template <>
struct saved::Fields<document::FrameKind::Page> {
    static constexpr std::tuple list{key<&document::FrameKind::Page::width>("width", kRequired)};
};
template <>
struct saved::Fields<document::FrameKind::Shape> {
    static constexpr std::tuple list{key<&document::FrameKind::Shape::path>("path", kRequired)};
};

// "note_area" is written only when set: the note layout makes such frames anew.
template <>
struct saved::Fields<document::TextFrame> {
    using F = document::TextFrame;
    static constexpr std::tuple list{
        key<&F::kind>("kind", kRequired),
        key<&F::role>("role"),
        key<&F::inset>("inset"),
        key<&F::valign>("valign"),
        key<&F::columns>("columns"),
        key<&F::column_gap>("column_gap", 0, 12.0),
        key<&F::background>("background"),
        key<&F::height>("height"),
        key<&F::border>("border"),
        key<&F::auto_grow_top>("auto_grow_top"),
        key<&F::auto_grow_bottom>("auto_grow_bottom"),
        key<&F::note_area>("note_area", kIfSet),
    };
};

template <>
struct saved::Fields<document::TocLevel> {
    using L = document::TocLevel;
    static constexpr std::tuple list{
        key<&L::heading_style>("heading_style", kRequired),
        key<&L::entry_style>("entry_style", kRequired),
    };
};

template <>
struct saved::Fields<document::TocConfig> {
    static constexpr std::tuple list{key<&document::TocConfig::levels>("levels", kRequired)};
};

// The cached layout, the editing mark and the flow's run-time state are not saved.
template <>
struct saved::Fields<document::ParagraphText> {
    using P = document::ParagraphText;
    static constexpr std::tuple list{
        key<&P::opacity>("opacity", 0, 1.0),
        key<&P::blend>("blend"),
        key<&P::shadow>("shadow"),
        key<&P::xform>("xform", kRequired),
        key<&P::frame>("frame", kRequired),
        key<&P::content>("content", kRequired),
        key<&P::seq>("seq", kRequired),
        key<&P::id>("id"),
        key<&P::flow>("flow"),
        key<&P::next>("next"),
        key<&P::toc>("toc"),
    };
};

template <class Child>
struct saved::Fields<document::GroupOf<Child>> {
    using G = document::GroupOf<Child>;
    static constexpr std::tuple list{
        key<&G::children>("children", kRequired),
        key<&G::clip>("clip"),
        key<&G::opacity>("opacity", 0, 1.0),
        key<&G::blend>("blend"),
        key<&G::shadow>("shadow"),
        key<&G::wrap>("wrap"),
        key<&G::wrap_margins>("wrap_margins", 0, 6.0),
        key<&G::wrap_box>("wrap_box"),
        key<&G::seq>("seq", kRequired),
    };
};

