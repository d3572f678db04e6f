// A Word document made into a new document: the body walked into import items (paragraphs,
// framed paragraphs, pictures, tables, section breaks), each section paginated into body frames,
// the other items placed on those pages by a simulated flow, with headers and footers as masters
// and the notes and comments the body refers to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "docx/docx_geometry.h"
#include "docx/docx_masters.h"
#include "docx/docx_parts.h"
#include "docx/docx_props.h"
#include "docx/docx_styles.h"
#include "docx/docx_xml.h"
#include "flow/notes.h"
#include "model/comments.h"
#include "model/document.h"
#include "model/page.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
}

namespace docx_import {

// ---- Drawings -------------------------------------------------------------------------------

// One picture of a drawing, in points; its bytes shared with the media map.
struct PlacedImg {
    std::string ext;
    Bytes data;
    double w = 0, h = 0;  // 0 when the drawing does not say
    double x = 0, y = 0;  // offset inside the drawing
};

// Where an anchored drawing stands on one axis.
struct AxisOffset {
    bool page_relative = false;
    double value = 0;  // points from the origin
    friend bool operator==(const AxisOffset&, const AxisOffset&) = default;
};
struct AxisAlign {
    std::uint8_t align = 0;  // 0 start, 1 centre, 2 end
    bool page_relative = false;
    friend bool operator==(const AxisAlign&, const AxisAlign&) = default;
};
using AxisPos = std::variant<AxisOffset, AxisAlign>;

struct Drawing {
    std::vector<PlacedImg> imgs;
    // (horizontal, vertical) for an anchored drawing with a rule on both axes; none flows inline.
    std::optional<std::pair<AxisPos, AxisPos>> position;
    double width = 0, height = 0;
    std::array<float, 4> dist{};  // wrap distances: left, top, right, bottom
    std::uint8_t wrap = 0;        // 0 none recognised, 1 wrapNone, 2 wrapSquare
    // The paragraphs of its text boxes, box after box; empty for pictures alone.
    std::vector<richtext::Paragraph> text;
    double text_inset = 0;    // points between the box's edge and its text
    bool text_grows = false;  // the box takes the height of its text
};

// ---- Import items ---------------------------------------------------------------------------

struct Item {
    struct Para {
        richtext::Paragraph para;
    };
    // A paragraph with a frame of its own, in page points.
    struct Framed {
        richtext::Paragraph para;
        double x = 0, y = 0, w = 200;
    };
    struct Drawing {
        docx_import::Drawing drawing;
    };
    struct Table {
        document::TableObject table;
    };
    // Closes the section whose paragraphs come before it.
    struct Section {
        SectionRefs refs;
        PageGeom geom;
    };
    std::variant<Para, Framed, Drawing, Table, Section> v;
};

// ---- The body walk --------------------------------------------------------------------------

// Notes' paragraphs by DOCX note id.
using NoteBodies = std::map<std::uint32_t, std::vector<richtext::Paragraph>>;

// The conversion context of one import. Its references must outlive it.
// The comment ranges open at a point of the body, innermost last. An end closes every open start of
// its id; it is recorded rather than searched for, so that a file of many overlapping ranges costs
// no more than it has elements.
class OpenComments {
public:
    void open(std::uint32_t id);
    void close(std::uint32_t id) { first_open_.erase(id); }
    // The innermost open range.
    std::optional<std::uint32_t> innermost();
    // The open ranges, outermost first.
    std::vector<std::uint32_t> ids() const;

private:
    bool live(const std::pair<std::uint32_t, std::uint64_t>& e) const {
        const auto it = first_open_.find(e.first);
        return it != first_open_.end() && e.second >= it->second;
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>> starts_;  // (id, serial of its start)
    std::map<std::uint32_t, std::uint64_t> first_open_;           // id → serial of its first open start
    std::uint64_t serial_ = 0;
};

class Builder {
public:
    Builder(const text::FontLibrary& fonts, const Styles& styles, const Numbering& numbering, const Theme& theme,
            const MediaMap& media);

    // Appends the items of the block children of the body or of a content control.
    void walk_block(XmlNode container, int depth);
    void emit_paragraph(XmlNode p);
    richtext::Paragraph build_paragraph(XmlNode p);
    // The paragraph, cut where an equation stands on a line of its own.
    std::vector<richtext::Paragraph> build_paragraphs(XmlNode p);
    void collect_runs(XmlNode el, const RPr& base, std::vector<richtext::TextRun>& out, int depth);
    std::uint32_t alloc_cmt_id(std::uint32_t docx_id);

    // A "drawing" or "pict" element; none when it shows nothing usable. The paragraphs of its
    // text boxes are read as body paragraphs are.
    std::optional<Drawing> read_drawing(XmlNode el);

    // None for a table without rows.
    std::optional<document::TableObject> parse_table(XmlNode tbl);
    // The paragraphs of a table cell or a text box, nested tables and the text boxes of its
    // paragraphs flattened into it.
    void collect_cell(XmlNode container, std::vector<richtext::Paragraph>& out, int depth);

    // The notes of a footnotes or endnotes part; empty when the text is no XML.
    NoteBodies parse_notes(std::string_view xml, std::string_view container, std::string_view item);

    std::vector<Item> items;
    OpenComments open_comments;
    std::map<std::pair<bool, std::uint32_t>, std::uint32_t> note_ids;  // (endnote, DOCX id) → note id
    std::map<std::uint32_t, std::uint32_t> comment_ids;               // DOCX id → comment id
    std::uint32_t next_note_id = 1;
    std::uint32_t next_comment_id = 1;

    const text::FontLibrary& fonts;
    const Styles& styles;
    const Numbering& numbering;
    const Theme& theme;
    const MediaMap& media;
};

// The text of one run: tabs, line separators, form feeds for page breaks.
std::string run_text(XmlNode r);
// The text of an Office Math element in reading order; each row of an equation array or a
// matrix on a line of its own.
std::string math_text(XmlNode math);
// One piece of a paragraph cut at its page breaks; `after_break` marks every piece but the first.
richtext::Paragraph split_page_breaks(const richtext::Paragraph& tmpl, std::vector<richtext::TextRun> runs,
                                      bool after_break);

std::optional<AxisPos> axis_pos(XmlNode position);

struct SvgPicture {
    std::vector<document::Object> objects;
    double height = 0;
};
// An SVG picture as path objects scaled into the box at (x, y) of width w (and height h when
// not 0); none when it does not decode.
std::optional<SvgPicture> svg_objects(std::span<const std::uint8_t> svg, double x, double y, double w, double h);

// ---- Pages ----------------------------------------------------------------------------------

// Pages whose body frames carry the text, one flow threaded through them.
std::vector<document::Document> paginate_body(std::vector<richtext::Paragraph> body, const text::FontLibrary& fonts,
                                              const page::PageLayout& layout, const page::PageTemplate& tmpl,
                                              double text_width, double text_height, double first_x, double first_y,
                                              double page_width, double page_height);

struct WrapRecord {
    std::size_t page = 0;
    std::size_t object = 0;
    std::uint8_t kind = 0;            // a drawing's wrap
    std::array<float, 4> margins{};  // left, top, right, bottom
};

struct Flowed {
    std::vector<std::vector<document::Object>> pages;
    std::vector<std::pair<std::size_t, std::size_t>> keep;  // (page, object) of framed paragraphs
    std::vector<WrapRecord> wrap;
};

// Where the non-body items stand when the whole item list flows over pages of one geometry.
Flowed flow(std::vector<Item> items, const text::FontLibrary& fonts, double text_w, double text_h, double left,
            double top, double page_w, double page_h);
// Moves the pending paragraphs into one block frame at (left, top + block_top).
void flush_block(std::vector<document::Object>& page_objects, std::vector<richtext::Paragraph>& pending, double left,
                 double top, double block_top, double text_w);

// ---- The import -----------------------------------------------------------------------------

struct Imported {
    std::vector<document::Document> pages;
    std::vector<std::pair<std::string, document::Master>> masters;
    page::PageLayout layout;
    std::map<std::uint32_t, notes::Note> notes;
    std::map<std::uint32_t, comments::Comment> comments;
    std::uint32_t next_note_id = 1;
    std::uint32_t next_comment_id = 1;
};

// The document, or why the bytes are no Word document.
std::expected<Imported, std::string> import_project(std::span<const std::uint8_t> bytes,
                                                    const text::FontLibrary& fonts);

}  // namespace docx_import
