// PDF import, the foundations of page interpretation: lookups in the parsed file that give
// nothing instead of failing, the page's resource maps, ToUnicode maps, glyph widths and
// simple-font encodings, the interpreter state and its operand reading, colour spaces and
// PDF functions.
//
// Everything here only reads the `pdf_reader::Doc` it is given and belongs to the thread
// that owns that Doc (one per import worker).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/geom.h"
#include "model/document_anchor.h"
#include "model/document_object.h"
#include "pdf/pdf_reader.h"
#include "text/font_data.h"
#include "text/font_encoding.h"

namespace text {
class FontLibrary;
}

namespace pdf_import {

using pdf_reader::Doc;
using pdf_reader::Obj;
using pdf_reader::ObjId;

// =====================================================================================
// Object lookup and resource maps
// =====================================================================================

// Page-tree levels walked up from a page when its resources are gathered.
inline constexpr std::size_t max_page_tree_depth = 256;

// Resource name → object, in insertion order; setting a name again replaces its value in place.
class ResourceMap {
public:
    void set(std::string name, Obj value);
    // Nothing (an empty Obj) when the name is absent.
    Obj get(std::string_view name) const;
    bool contains(std::string_view name) const { return index_.find(std::string(name)) != index_.end(); }
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    const std::vector<std::pair<std::string, Obj>>& entries() const noexcept { return entries_; }

private:
    std::vector<std::pair<std::string, Obj>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// References followed (at most `pdf_reader::max_fetches` fetches); nothing for a dangling
// reference or an over-long chain. Anything that is not a reference comes back as it is.
Obj resolve_obj(const Doc& doc, const Obj& obj);
// A dictionary, directly or by reference; for a stream, its dictionary.
Obj resolve_dict(const Doc& doc, const Obj& obj);
// A dictionary, directly or by reference; a stream gives nothing.
Obj resolve_dictionary(const Doc& doc, const Obj& obj);
// An array, directly or by reference.
Obj resolve_array(const Doc& doc, const Obj& obj);
// The integers and reals of an array (or of the array a reference names), each read as a
// 32-bit float and widened; other elements are skipped. Empty for anything else.
std::vector<double> floats_of(const Doc& doc, const Obj& obj);
// A number read through a 32-bit float (an integer goes to the nearest float first);
// nothing for other objects.
std::optional<double> f32_number(const Obj& obj);

// The "Shading", "XObject", "ExtGState" and "ColorSpace" maps of a resources dictionary.
ResourceMap shadings_of(const Doc& doc, const Obj& resources);
ResourceMap xobjects_of(const Doc& doc, const Obj& resources);
ResourceMap extgstates_of(const Doc& doc, const Obj& resources);
ResourceMap colorspaces_of(const Doc& doc, const Obj& resources);

// A page's resource maps, merged from the page and its ancestors: a name defined at several
// levels resolves to the nearest definition (the page's own first). Empty when the page
// cannot be read or its "Parent" chain loops.
ResourceMap page_shadings(const Doc& doc, ObjId page);
ResourceMap page_xobjects(const Doc& doc, ObjId page);
ResourceMap page_extgstates(const Doc& doc, ObjId page);
ResourceMap page_colorspaces(const Doc& doc, ObjId page);

// =====================================================================================
// ToUnicode maps, glyph widths and simple-font encodings
// =====================================================================================

// 16-bit character code → text (UTF-8).
using ToUnicodeMap = std::unordered_map<std::uint16_t, std::string>;

// Reads the bfchar and bfrange sections of a ToUnicode CMap; never fails.
ToUnicodeMap parse_tounicode(std::span<const std::uint8_t> data);

namespace tounicode {
// One token of CMap text.
struct Tok {
    enum class Kind : std::uint8_t { Hex, ArrayOpen, ArrayClose, Word };
    Kind kind = Kind::Word;
    std::string bytes;  // Hex: the decoded bytes; Word: the word
};
// Reads the tokens one at a time.
class Lexer {
public:
    explicit Lexer(std::span<const std::uint8_t> data);
    // The next token into `t`; false at the end of the data.
    bool next(Tok& t);

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};
std::vector<Tok> tokenize(std::span<const std::uint8_t> data);
}  // namespace tounicode

// Width entries a /W array may write for one font, overwrites included: past this the
// rest of the array is ignored (a few bytes of range groups could otherwise ask for billions).
inline constexpr std::size_t max_cid_width_writes = std::size_t{1} << 20;

// A font's advance widths, in thousandths of the text size.
struct FontWidths {
    std::vector<double> widths;  // /Widths (simple fonts)
    std::uint32_t first_char = 0;
    // /W (CID fonts): ascending codes, one entry each (later groups won).
    std::vector<std::pair<std::uint32_t, double>> cid_widths;
    double default_width = 0;  // /DW (default 1000) or /MissingWidth (default 0)
    bool is_cid = false;

    // The width of a code, or `default_width` when the font gives none.
    double width_of(std::uint32_t code) const noexcept;
    bool operator==(const FontWidths&) const = default;
};

std::optional<FontWidths> font_widths_of(const Doc& doc, const Obj& font);

// The encoding of a simple font: /Encoding as a base name, or a dictionary with
// /BaseEncoding and /Differences. A non-symbolic font without one gets Standard; a symbolic
// one (descriptor flag 3) gets none, as do composite (Type0) fonts.
std::optional<font_encoding::Encoding> font_encoding_of(const Doc& doc, const Obj& font);

// =====================================================================================
// PDF functions and colours
// =====================================================================================

// Deepest nesting of stitching functions that is still evaluated (the top call is 0).
inline constexpr std::uint32_t max_function_depth = 8;

// Sampled functions read once per interpreter run, keyed by their object (the file does not
// change during a run, so the results are the same as reading them every time).
class FunctionCache {
public:
    FunctionCache();
    ~FunctionCache();
    FunctionCache(FunctionCache&&) noexcept;
    FunctionCache& operator=(FunctionCache&&) noexcept;
    struct Sampled;
    std::shared_ptr<const Sampled> sampled(const Doc& doc, const Obj& fn);

private:
    std::unordered_map<ObjId, std::shared_ptr<const Sampled>, pdf_reader::ObjIdHash> sampled_;
};

// Evaluates a one-input function (types 0, 2 and 3) at x; nothing for anything it cannot
// evaluate. `fn` is used as given (a reference gives nothing); sub-functions are resolved.
std::optional<std::vector<double>> eval_function_d(const Doc& doc, const Obj& fn, std::uint32_t depth, double x,
                                                   FunctionCache* cache = nullptr);

// The end colours of a shading's function dictionary, from its C0 and C1 entries.
std::optional<std::pair<color::Hsva, color::Hsva>> fn_endpoints(const Doc& doc, const Obj& fn);

// Device colours: each component clamped to 0..1, made a byte (rounded half away from
// zero), and the bytes made an opaque colour.
color::Hsva gray(double g);
color::Hsva rgb(double r, double g, double b);
color::Hsva cmyk(double c, double m, double y, double k);
// "sc"/"scn" without a Separation: 1, 3 or 4 numeric operands; anything else is black.
color::Hsva generic_color(std::span<const Obj> operands);

// A Separation colour space in force.
struct Sep {
    Obj tint_transform;  // references already followed
    std::uint32_t alt_components = 4;

    color::Hsva color(const Doc& doc, std::span<const Obj> operands, FunctionCache* cache = nullptr) const;
};

// Components of a Separation's alternate space (references followed).
std::uint32_t sep_alt_components(const Doc& doc, const Obj& alt);
// Components per pixel of an image colour space (the object as given, not followed).
std::uint32_t cs_components(const Doc& doc, const Obj& cs);
// The lookup table of an Indexed space: a string, or a stream's contents.
std::optional<pdf_reader::Bytes> indexed_lookup(const Doc& doc, const Obj& obj);

// =====================================================================================
// Interpreter state and operand reading
// =====================================================================================

// A subpath in page coordinates, as a clip holds it.
struct ClipPath {
    std::vector<document::Anchor> anchors;
    bool closed = false;
    bool operator==(const ClipPath&) const = default;
};
using ClipList = std::vector<ClipPath>;
// Shared by graphics-state copies and the objects drawn under the clip; grouped by identity.
using ClipRef = std::shared_ptr<const ClipList>;

struct GState {
    std::optional<std::vector<double>> dash;  // none: solid
    geom::Affine ctm;
    color::Hsva fill{0, 0, 0, 1};
    color::Hsva stroke{0, 0, 0, 1};
    double line_width = 1.0;
    double fill_alpha = 1.0;
    double stroke_alpha = 1.0;
    ClipRef clip;
    bool text_clip = false;
};

// One shown string.
struct Frag {
    std::string text;
    std::optional<std::uint32_t> embed_index;  // slot of the page's embedded fonts; none: `lib_font` draws it
    double x = 0, y = 0;                       // baseline origin, page coordinates (y down)
    double width = 0;                          // advance of the whole string
    double size = 1;                           // effective font size, at least 1
    color::Hsva color{0, 0, 0, 1};             // fill colour, alpha times the fill opacity
    std::size_t lib_font = 0;
    double height = 0;  // ascent plus descent
    double ascent = 0;
    double char_spacing = 0;
    double angle = 0;        // baseline direction, radians, page coordinates
    double space_width = 0;  // never negative
    bool fill_stroke = false;  // render mode 2: faked bold
    bool skewed = false;       // sheared text space: faked italic

    bool operator==(const Frag&) const = default;
};

// One content-stream operator with its operands.
struct Operation {
    std::string op;
    std::vector<Obj> operands;
};

// Operand i as a number through a 32-bit float; 0 when missing or not a number.
double num(std::span<const Obj> operands, std::size_t i);
// A dictionary entry read the same way; nothing when missing or not a number.
std::optional<double> dict_num(const Obj& dict, std::string_view key);

// The font tables of a page (or form), keyed by font resource name.
struct FontTables {
    std::unordered_map<std::string, font_encoding::Encoding> encodings;
    std::unordered_map<std::string, ToUnicodeMap> cid_maps;
    std::unordered_map<std::string, std::uint32_t> font_slots;
    std::unordered_map<std::string, std::size_t> lib_fonts;
    std::unordered_map<std::string, FontWidths> font_widths;
};

struct ResourceMaps {
    ResourceMap xobjects;
    ResourceMap shadings;
    ResourceMap extgstates;
    ResourceMap colorspaces;
};

// A recognised word handed through to page finishing.
struct OcrWord {
    geom::Rect rect;
    std::string text;
};

// What one run of the interpreter borrows from its caller, unchanged for the whole run.
struct RunInputs {
    const Doc& doc;
    const text::FontLibrary& library;
    const FontTables& fonts;
    std::span<const text::FontData> embedded;  // the page's embedded fonts, slot order
    const ResourceMaps& resources;
    geom::Affine base;  // page user space → page coordinates (points, y down)
    double page_w = 0;
    double page_h = 0;
    std::span<const OcrWord> ocr_words;
    std::uint32_t depth = 0;  // 0 for a page, one more per form level
};

struct Subpath {
    std::vector<document::Anchor> anchors;
    bool closed = false;
};

struct Produced {
    document::Object object;
    ClipRef clip;
};

// The state of one run of the interpreter over one content stream.
struct Interp {
    Interp(const RunInputs& inputs, const geom::Affine& ctm);

    const RunInputs& in;

    std::optional<Sep> fill_space;
    std::optional<Sep> stroke_space;
    std::vector<GState> stack;
    std::vector<document::Anchor> subpath;  // user space
    std::vector<Subpath> subpaths;          // user space
    std::vector<Produced> objects;
    std::vector<Frag> frags;
    GState gs;
    std::optional<std::string> font_name;
    std::optional<std::uint32_t> font_index;
    std::optional<std::uint32_t> embed_index;
    std::size_t lib_font = 0;
    geom::Affine tm;
    geom::Affine tlm;
    double font_size = 12.0;
    double leading = 0;
    std::int64_t render_mode = 0;
    double char_spacing = 0;
    double word_spacing = 0;
    double h_scale = 1.0;
    double rise = 0;
    bool clip_pending = false;

    FunctionCache functions;

    // The Separation a "cs"/"CS" operand selects from the ColorSpace resources, if any.
    std::optional<Sep> resolve_sep(const Obj& operand) const;
};

}  // namespace pdf_import
