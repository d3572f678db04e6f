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
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "base/color.h"
#include "base/geom.h"
#include "base/vg.h"
#include "model/document_anchor.h"
#include "model/document.h"
#include "model/document_fonts.h"
#include "model/document_object.h"
#include "pdf/pdf_reader.h"
#include "text/font_data.h"
#include "text/font_encoding.h"
#include "text/text.h"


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

class ImportFonts;

// The "Shading", "XObject", "ExtGState", "ColorSpace" and "Font" maps of a resources dictionary.
// A font map given the import's fonts keeps a reference to a font dictionary loaded already
// without reading it again: each worker's parser would otherwise read every font of its pages
// only to learn that it is not null.
ResourceMap shadings_of(const Doc& doc, const Obj& resources);
ResourceMap fonts_of(const Doc& doc, const Obj& resources, const ImportFonts* loaded = nullptr);
ResourceMap xobjects_of(const Doc& doc, const Obj& resources);
ResourceMap extgstates_of(const Doc& doc, const Obj& resources);
ResourceMap colorspaces_of(const Doc& doc, const Obj& resources);

// A page's resource maps, merged from the page and its ancestors: a name defined at several
// levels resolves to the nearest definition (the page's own first). Empty when the page
// cannot be read or its "Parent" chain loops.
ResourceMap page_shadings(const Doc& doc, ObjId page);
ResourceMap page_xobjects(const Doc& doc, ObjId page);
// The same names read without looking at the objects they name (a page that names hundreds is
// listed without parsing them), with those whose object is null or missing among them.
ResourceMap page_xobjects_unread(const Doc& doc, ObjId page);
ResourceMap page_extgstates(const Doc& doc, ObjId page);
ResourceMap page_colorspaces(const Doc& doc, ObjId page);
ResourceMap page_fonts(const Doc& doc, ObjId page, const ImportFonts* loaded = nullptr);

// =====================================================================================
// ToUnicode maps, glyph widths and simple-font encodings
// =====================================================================================

// 16-bit character code → text (UTF-8).
using ToUnicodeMap = std::unordered_map<std::uint16_t, std::string>;

// Reads the bfchar and bfrange sections of a ToUnicode CMap; never fails.
ToUnicodeMap parse_tounicode(std::span<const std::uint8_t> data);

// Where the CID → Unicode tables of the registered character collections are installed.
inline constexpr std::string_view kCollectionDir = "/usr/share/poppler/cidToUnicode";
// The CID → Unicode table of a registered collection ("Adobe-Japan1") in `dir`: one hexadecimal
// code point per line, the line's number (from 0) its CID, 0 for none. Read once per process and
// directory; null when the file is absent or the name is no collection's.
std::shared_ptr<const ToUnicodeMap> collection_map(std::string_view collection, std::string_view dir = kCollectionDir);

// The CMap of a CID font whose encoding is not Identity: shown codes of one to four bytes, told
// apart by its code space ranges, each to a CID.
struct CodeCMap {
    struct Space {
        std::uint8_t len = 0;
        std::uint8_t lo[4] = {}, hi[4] = {};
    };
    struct Range {
        std::uint32_t lo = 0, hi = 0, cid = 0;
        std::uint32_t order = 0;  // later definitions win where ranges overlap
        std::uint8_t len = 0;
    };
    std::vector<Space> spaces;
    std::vector<Range> ranges;  // by length, then low code

    // How many bytes the code at the start of `bytes` takes: the code space range it falls in,
    // else the shortest range its first byte starts; 2 with no ranges at all.
    std::size_t code_length(std::span<const std::uint8_t> bytes) const noexcept;
    std::optional<std::uint32_t> cid_of(std::uint32_t code, std::size_t len) const noexcept;
    // The CIDs of shown bytes as an Identity font would have shown them, two bytes each; the
    // one-byte space codes among them, which word spacing widens, counted in `spaces`.
    void to_cids(std::span<const std::uint8_t> bytes, std::string& out, std::size_t& spaces) const;
};

// Where the predefined CMaps are installed, one folder per character collection.
inline constexpr std::string_view kCMapDir = "/usr/share/poppler/cMap";
// Reads a CMap's code space, CID range and CID character sections. A "usecmap" of a predefined
// name takes that CMap's entries first (in `dir`, at most a few levels deep). Never fails.
// `use` names a predefined CMap taken as if the data began with its "usecmap" (a stream's
// UseCMap entry).
CodeCMap parse_code_cmap(std::span<const std::uint8_t> data, std::string_view dir = kCMapDir, int depth = 0,
                         std::string_view use = {});
// A predefined CMap ("90ms-RKSJ-H") from the collection folders of `dir`, read once per process;
// null when no folder has it or the name could not be a CMap's.
std::shared_ptr<const CodeCMap> predefined_cmap(std::string_view name, std::string_view dir = kCMapDir, int depth = 0);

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

// A composite font whose CMap writes downwards (Identity-V, a predefined CMap ending in "-V", an
// embedded one of writing mode 1): the advance down the column of each glyph, in thousandths of
// the text size (its descendant's DW2, 1000 without one). Nothing for a font writing across.
std::optional<double> vertical_advance_of(const Doc& doc, const Obj& font);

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
    struct Calculator;
    std::shared_ptr<const Sampled> sampled(const Doc& doc, const Obj& fn);
    std::shared_ptr<const Calculator> calculator(const Doc& doc, const Obj& fn);

private:
    std::unordered_map<ObjId, std::shared_ptr<const Sampled>, pdf_reader::ObjIdHash> sampled_;
    std::unordered_map<ObjId, std::shared_ptr<const Calculator>, pdf_reader::ObjIdHash> calculators_;
};

// Evaluates a function at one input x (types 0, 2, 3 and 4); nothing for anything it cannot
// evaluate. `fn` is used as given (a reference gives nothing); sub-functions are resolved.
std::optional<std::vector<double>> eval_function_d(const Doc& doc, const Obj& fn, std::uint32_t depth, double x,
                                                   FunctionCache* cache = nullptr);
// The same at several inputs: sampled (type 0) and calculator (type 4) functions take them all,
// exponential and stitching ones the first. Inputs are clamped to the Domain, calculator outputs
// to the Range; a program that fails (a stack error, a bad operand) gives nothing.
std::optional<std::vector<double>> eval_function(const Doc& doc, const Obj& fn, std::span<const double> x,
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

// A Separation or DeviceN colour space in force.
struct Sep {
    Obj tint_transform;  // references already followed
    std::uint32_t alt_components = 4;
    std::uint32_t inks = 1;  // components of the space: 1 for a Separation

    color::Hsva color(const Doc& doc, std::span<const Obj> operands, FunctionCache* cache = nullptr) const;
    // The colour of one tint per ink, each 0..1.
    color::Hsva color_of(const Doc& doc, std::span<const double> tints, FunctionCache* cache = nullptr) const;
};

// A Separation or DeviceN space given as its array (references followed); nothing for any other.
std::optional<Sep> spot_space(const Doc& doc, const Obj& cs);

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
struct ClipList {
    std::vector<ClipPath> paths;
    bool even_odd = false;  // set by "W*": the outline clips by the even-odd rule
    bool operator==(const ClipList&) const = default;
};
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
    double scale_x = 1;        // glyphs' width against their height (horizontal scaling, a stretched matrix)

    bool operator==(const Frag&) const = default;
};

// One operand of a content-stream operation, held as a plain value: the interpreter reads only
// numbers, names, strings and arrays of them, so the parser makes no parsed-file object for
// them. `to_obj` gives the equal object where one is needed (colour spaces, tests).
class Operand {
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, Real, Name, String, Array, Dict };

    Operand() noexcept = default;  // null
    static Operand make_null() { return Operand(Kind::Null); }
    static Operand make_bool(bool v);
    static Operand make_int(std::int64_t v);
    // A real from its written digits (an optional sign, digits and one point, a digit on each
    // side of it), read as the parsed-file object reads it.
    static Operand make_real(std::string text);
    // A name without its slash, escapes already decoded.
    static Operand make_name(std::string name);
    static Operand make_string(std::string bytes);
    static Operand make_array(std::vector<Operand> items);
    // A later entry of a key replaces an earlier one (in `to_obj`).
    static Operand make_dict(std::vector<std::pair<std::string, Operand>> entries);

    Kind kind() const noexcept { return kind_; }
    bool is_null() const noexcept { return kind_ == Kind::Null; }
    bool is_int() const noexcept { return kind_ == Kind::Int; }
    bool is_number() const noexcept { return kind_ == Kind::Int || kind_ == Kind::Real; }
    bool is_name() const noexcept { return kind_ == Kind::Name; }
    bool is_name(std::string_view n) const noexcept { return kind_ == Kind::Name && text_ == n; }
    bool is_string() const noexcept { return kind_ == Kind::String; }
    bool is_array() const noexcept { return kind_ == Kind::Array; }
    bool is_dict() const noexcept { return kind_ == Kind::Dict; }

    std::optional<bool> bool_value() const noexcept;
    // An integer; nothing for a real, as with Obj.
    std::optional<std::int64_t> int_value() const noexcept;
    // An integer or a real, as a double.
    std::optional<double> number() const noexcept;
    std::optional<std::string_view> name() const noexcept;
    std::optional<std::string_view> string_bytes() const noexcept;
    // Array elements; empty for other kinds.
    std::span<const Operand> items() const noexcept;
    std::size_t size() const noexcept { return is_array() ? items_.size() : 0; }

    // The equal parsed-file object, made outside any file.
    Obj to_obj() const;
    // The PDF syntax of the value, as the object's.
    std::string unparse() const;

private:
    // The tokenizer writes operands where they are kept, rather than moving each one there.
    friend class ContentParser;
    explicit Operand(Kind k) noexcept : kind_(k) {}

    Kind kind_ = Kind::Null;
    bool bool_ = false;
    std::int64_t int_ = 0;
    double real_ = 0;
    std::string text_;             // a name, the bytes of a string, a real's digits
    std::vector<Operand> items_;   // array elements; a dictionary's values
    std::vector<std::string> keys_;  // a dictionary's keys, one per value
};

// One content-stream operator with its operands.
struct Operation {
    std::string op;
    std::vector<Operand> operands;
};

// ---- Content streams ----------------------------------------------------------------
//
// Content is outside input: the tokenizer keeps every operation's memory bounded whatever the
// bytes say.

// Operands one operation keeps: past this the oldest half is dropped, so the last ones
// (which "'" and the double quote show) survive.
inline constexpr std::size_t max_operands = 100;
// Arrays and dictionaries nested deeper than this are read over and dropped.
inline constexpr std::size_t max_operand_nesting = 32;
// Objects (operands and everything inside them) one operation keeps; later ones are dropped.
inline constexpr std::size_t max_operation_objects = 65'536;

// Reads decoded content one operation at a time. Inline images ("BI" … "ID" data "EI") come
// out as one "BI" operation without operands; operands with no operator after them, brackets
// never closed and stray closing brackets are dropped.
class ContentParser {
public:
    // Each token read (operator, operand, bracket) takes one from `budget`; reading stops when
    // it is spent. No budget: no limit.
    explicit ContentParser(std::span<const std::uint8_t> data, std::uint64_t* budget = nullptr);
    // The next operation into `op` (its storage reused); false at the end.
    bool next(Operation& op);
    std::uint64_t tokens() const noexcept { return tokens_; }

private:
    struct Open {
        bool dict = false;
        std::vector<Operand> items;
    };
    void skip_white();
    std::string_view word();
    void literal_string(std::string& out);
    void hex_string(std::string& out);
    void name(std::string& out);
    // Where the next operand goes (a new null operand), or null when it is dropped.
    Operand* slot(Operation& op, bool counted = false);
    void open(bool dict);
    void close(bool dict, Operation& op);
    void skip_image_data();

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::uint64_t tokens_ = 0;
    std::uint64_t* budget_;
    std::vector<Open> open_;  // the first `depth_` are open
    std::size_t depth_ = 0;
    std::size_t skipped_levels_ = 0;
    std::size_t objects_ = 0;
    bool in_inline_image_ = false;
    std::string dropped_;  // the text of an operand that is not kept
};

// All operations of decoded content.
std::vector<Operation> parse_content(std::span<const std::uint8_t> data, std::uint64_t* budget = nullptr);

// Operand i as a number through a 32-bit float; 0 when missing or not a number.
double num(std::span<const Operand> operands, std::size_t i);
// An operand as a number through a 32-bit float, as f32_number reads an object.
std::optional<double> f32_number(const Operand& operand);
// A dictionary entry read the same way; nothing when missing or not a number.
std::optional<double> dict_num(const Obj& dict, std::string_view key);

// The font tables of a page (or form), keyed by font resource name.
struct FontTables {
    std::unordered_map<std::string, font_encoding::Encoding> encodings;
    std::unordered_map<std::string, ToUnicodeMap> cid_maps;
    // CID fonts whose encoding is a CMap other than Identity: shown codes become CIDs through it.
    std::unordered_map<std::string, std::shared_ptr<const CodeCMap>> code_maps;
    // Simple fonts' ToUnicode maps (one-byte codes): a shown byte reads through these first,
    // then through the encoding.
    std::unordered_map<std::string, ToUnicodeMap> byte_maps;
    std::unordered_map<std::string, std::uint32_t> font_slots;
    std::unordered_map<std::string, std::size_t> lib_fonts;
    std::unordered_map<std::string, FontWidths> font_widths;
    // CID fonts that write downwards (a vertical CMap): each one's advance down the column per
    // glyph, in thousandths of the text size.
    std::unordered_map<std::string, double> vertical;
    // Every name the resources give a font under: text in a font named otherwise shows nothing.
    std::unordered_set<std::string> names;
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

struct Subpath {
    std::vector<document::Anchor> anchors;
    bool closed = false;
};

// A page object with the clip in force when it was made.
struct Produced {
    document::Object object;
    ClipRef clip;
};

// =====================================================================================
// Images
// =====================================================================================

// Images of more pixels than this are not imported.
inline constexpr std::uint64_t max_image_pixels = 64'000'000;
// Pixels of images being decoded at one time, by all workers of the process together: a
// worker whose image would pass it waits until others are done (one image alone always
// proceeds).
inline constexpr std::uint64_t max_image_pixels_in_flight = 128'000'000;

// zlib's level for the PNG assets of imported images: deflating at the default level is most of
// an image's import time, and a fast level gives the same pixels.
inline constexpr int png_level = 2;

class HeldIndices;

// A decoded image as the page keeps it.
struct ImageRecord {
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // the asset: PNG or JPEG bytes
    std::string ext;                                        // "png" or "jpg"
    vg::Image image;  // straight-alpha RGBA, top row first; from the asset, made when first read
    // A palette picture's index bytes, from which its pixels are made while the page holds them.
    std::shared_ptr<HeldIndices> indices;
    // An image mask: black where it paints and clear elsewhere, placed in the fill colour.
    bool stencil = false;
};
// The index bytes given up: pixels not made yet come from the asset from now on.
void release_indices(ImageRecord& r);

// The records of a page's image XObjects by object, so that an image placed several times is
// decoded once; an image that failed is remembered as none. The records' index bytes last as
// long as the cache: the page's own passes read its pictures, later readers their assets.
struct ImageCache {
    std::unordered_map<ObjId, std::optional<ImageRecord>, pdf_reader::ObjIdHash> records;
    // Image masks painted in colours other than black, by object and by 0xRRGGBB.
    std::unordered_map<ObjId, std::unordered_map<std::uint32_t, ImageRecord>, pdf_reader::ObjIdHash> painted;
    ImageCache() = default;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;
    ~ImageCache();
};

// Samples of a colour space to RGBA (w × h × 4 bytes); none when the data is too short or the
// depth unknown. `cs` may be empty (3 components).
std::optional<pdf_reader::Bytes> decode_raster(const Doc& doc, const Obj& cs, std::span<const std::uint8_t> data,
                                               std::uint32_t w, std::uint32_t h, std::int64_t bpc);
// CCITT fax data to a gray buffer (w × h bytes, 0 black, 255 white); none on a decoding error.
// `dict` is the image dictionary (its DecodeParms or DP).
std::optional<pdf_reader::Bytes> decode_ccitt(std::span<const std::uint8_t> data, const Obj& dict, std::uint32_t w,
                                              std::uint32_t h);
namespace ccitt {
// Coded rows wider than this are not decoded (decoders size their row buffers by it).
inline constexpr std::uint32_t max_columns = std::uint32_t{1} << 20;
// The decoding parameters of a CCITT image, defaults for what is missing.
struct Params {
    std::int64_t k = 0;  // < 0: Group 4; 0: Group 3 one-dimensional; > 0: Group 3 two-dimensional
    std::uint32_t columns = 1728;
    std::uint32_t rows = 0;
    bool end_of_block = true;
    bool end_of_line = false;
    bool byte_align = false;
    bool black_is_1 = false;
};
// From the image dictionary's DecodeParms (or DP; the first dictionary of an array; a
// reference is not followed). Rows default to the image height.
Params params_of(const Obj& dict, std::uint32_t height);
// Whether a TIFF file states these parameters exactly, so that libtiff decodes them.
bool library_expresses(const Params& p);
enum class Decoder : std::uint8_t { Auto, Library, Own };
// Auto takes libtiff where it states the parameters exactly, our own decoder elsewhere.
std::optional<pdf_reader::Bytes> decode(std::span<const std::uint8_t> data, const Params& p, std::uint32_t w,
                                        std::uint32_t h, Decoder which = Decoder::Auto);
}  // namespace ccitt

// An embedded JBIG2 stream (with its global segments) to a gray buffer; none on failure.
std::optional<pdf_reader::Bytes> decode_jbig2(std::span<const std::uint8_t> data,
                                              const std::optional<pdf_reader::Bytes>& globals, std::uint32_t w,
                                              std::uint32_t h);
// A gray buffer as an image: an 8-bit gray PNG (no asset when the buffer is short) and its
// pixels as opaque RGBA.
ImageRecord gray_image(std::span<const std::uint8_t> gray, std::uint32_t w, std::uint32_t h);
// RGBA as an 8-bit RGBA PNG at `png_level`; empty when the pixels are short.
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h);

// =====================================================================================
// Text
// =====================================================================================

// Which library face first draws a character, for text that no font chosen for it covers.
// One per import, shared by its workers. Each face's character set is read once, from its
// file's character map alone; a face's whole file is loaded only when its set holds a
// character looked for.
class FaceFinder {
public:
    explicit FaceFinder(const text::FontLibrary& library);
    ~FaceFinder();
    FaceFinder(const FaceFinder&) = delete;
    FaceFinder& operator=(const FaceFinder&) = delete;

    // The first face in index order that is usable and gives c a glyph other than 0.
    std::optional<std::size_t> face_for(char32_t c);
    // How many faces' character sets have been read.
    std::size_t sets_read() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The face for a font resource: its library face, else the library's default.
std::size_t map_font(const text::FontLibrary& library, const std::unordered_map<std::string, std::size_t>& lib_fonts,
                     std::string_view name);

// Chooses for every fragment a font that draws all its characters (its embedded font, its
// library face, the default face, else the first face holding its first visible character)
// and sets its height, ascent and character spacing from that font.
void resolve_render_fonts(std::vector<Frag>& frags, const text::FontLibrary& library,
                          std::span<const text::FontData> embedded, FaceFinder& finder);

// =====================================================================================
// Paths and clipping
// =====================================================================================

// A painted path's look with no anchors yet: a solid fill when filling, the stroke when
// stroking, butt caps and miter joins.
document::VectorPath paint_path(const color::Hsva& fill, const color::Hsva& stroke, double width, bool filling,
                                bool stroking, std::optional<std::vector<double>> dash);
// The outline of a clip as one path: its first subpath, the others as holes.
document::VectorPath clip_mask_path(const ClipList& clip);
// Runs of neighbouring objects under the very same clip become groups clipped by it; objects
// without a clip stay as they are.
std::vector<document::Object> clip_groups(std::vector<Produced> objects);
// Removes the objects whose flag is set, the others closing up in their order.
void remove_flagged(std::vector<document::Object>& objects, const std::vector<bool>& flagged);

// =====================================================================================
// The interpreter
// =====================================================================================

// Limits of one page's interpretation, its forms included: content is outside input, and a
// page must finish in bounded time and memory whatever it says. Past a budget the rest is
// skipped and the page keeps what it made.
inline constexpr std::uint64_t max_page_operations = 4'000'000;  // operations run
inline constexpr std::uint64_t max_page_tokens = 16'000'000;     // tokens read
inline constexpr std::uint32_t max_form_placements = 10'000;     // forms run
inline constexpr std::uint64_t max_page_content_bytes = std::uint64_t{256} << 20;  // content decoded
// A content stream that decodes to more than this is not read.
inline constexpr std::size_t max_content_bytes = std::size_t{64} << 20;
// Saved graphics states: a deeper "q" is ignored, and so is the "Q" that matches it.
inline constexpr std::size_t max_saved_states = 256;
// Runs of depth 0 … max_form_depth − 1 place forms, so 12 levels of forms are drawn.
inline constexpr std::uint32_t max_form_depth = 12;
// Forms of at most this much decoded content are kept parsed for the page's later placements,
// while the kept ones hold less than max_kept_form_bytes; larger forms are read at each one.
inline constexpr std::size_t max_kept_form_bytes_each = std::size_t{1} << 20;
inline constexpr std::size_t max_kept_form_bytes = std::size_t{4} << 20;

// What is left of each budget.
struct PageBudget {
    std::uint64_t operations = max_page_operations;
    std::uint64_t tokens = max_page_tokens;
    std::uint32_t form_placements = max_form_placements;
    std::uint64_t content_bytes = max_page_content_bytes;
};

// What all runs of one page share, forms included: the budgets, the forms read so far (their
// operations, resource maps and font tables, the same for every placement) and the chain of
// forms being drawn. Belongs to the page's thread.
class PageContext {
public:
    explicit PageContext(PageBudget budget = {});
    ~PageContext();
    PageContext(const PageContext&) = delete;
    PageContext& operator=(const PageContext&) = delete;

    PageBudget left;
    struct Form;
    std::unordered_map<ObjId, std::unique_ptr<Form>, pdf_reader::ObjIdHash> forms;
    std::vector<ObjId> active;  // forms being drawn, outermost first
    // Font tables of forms, made with the page's fonts by the page set-up; a form read without
    // one here gets only the encodings and widths of its fonts.
    std::unordered_map<ObjId, FontTables, pdf_reader::ObjIdHash> form_fonts;
    std::size_t kept_bytes = 0;
    // Used when the run's inputs bring none.
    std::unique_ptr<FaceFinder> faces;
    ImageCache images;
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
    // Shared by the runs of one page, forms included; null: the run keeps its own.
    ImageCache* images = nullptr;
    // Shared by the whole import; null: the page finishing makes one for its page.
    FaceFinder* faces = nullptr;
    std::uint64_t max_image_pixels = pdf_import::max_image_pixels;
    // Shared by the runs of one page; null: `run_ops` makes one for the run.
    PageContext* page = nullptr;
    // A form's caller had selected a font: text the form shows before a "Tf" of its own is
    // kept (drawn in a library face), not dropped as text with no font at all.
    bool caller_font_set = false;
};

// The text state, which "q" saves and "Q" restores with the rest of the graphics state.
struct TextState {
    std::optional<std::string> font_name;
    std::optional<std::uint32_t> font_index;
    std::optional<std::uint32_t> embed_index;
    std::size_t lib_font = 0;
    // A "Tf" named a font the resources have: until then strings show nothing and take no room.
    bool font_set = false;
    double font_size = 12.0;
    double leading = 0;
    std::int64_t render_mode = 0;
    double char_spacing = 0;
    double word_spacing = 0;
    double h_scale = 1.0;
    double rise = 0;
};

// The state of one run of the interpreter over one content stream; its text state is a base of
// its own so that "q" saves all of it and nothing is left out when a setting is added.
struct Interp : TextState {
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
    geom::Affine tm;
    geom::Affine tlm;
    bool clip_pending = false;
    bool clip_even_odd = false;  // the pending clip came from "W*"

    // The text state of each "q" in `stack`, one for one.
    std::vector<TextState> text_stack;

    FunctionCache functions;
    // "q" beyond `max_saved_states` not pushed, each waiting for its "Q".
    std::size_t ignored_saves = 0;

    // Runs one operation.
    void exec(const Operation& op);
    // The text state in force, and setting it back ("Q").
    TextState text_state() const;
    void set_text_state(TextState t);
    // "sh": a shading painted inside the clip.
    void shade(const Operand& name);
    // "Do".
    void draw_xobject(const Operand& name);
    // Runs a form XObject (a stream) one level deeper and appends its objects as one group.
    void place_form(const Obj& stream);

    // The Separation a "cs"/"CS" operand selects from the ColorSpace resources, if any.
    std::optional<Sep> resolve_sep(const Obj& operand) const;

    // Paths. Closes the current subpath ("h").
    void flush_subpath();
    // Makes a pending "W"/"W*" the clip of the graphics state.
    void capture_clip();
    // Paints the current path and empties it; `even_odd` for "f*", "B*" and "b*".
    void paint(bool fill, bool stroke, bool even_odd = false);

    // Text. The font of "Tf".
    void select_font(std::string_view name, double size);
    // Decodes, measures and records one shown string, and moves the text matrix past it.
    void show_text(std::span<const std::uint8_t> bytes);
    // The same for a font writing downwards: `codes` glyphs, `spaces` of them one-byte spaces,
    // each `down` thousandths of the text size below the last.
    void show_down(std::string text, std::size_t codes, std::size_t spaces, double down);

    // Images. Appends the image object of an image XObject (a stream), or nothing.
    void place_image(const Obj& xobject);
    // Places the picture of that number when its record is made already, without reading its
    // object again; false when it is not.
    bool place_made_image(ObjId id);
    void place_record(ImageCache& cache, ObjId id, const ImageRecord& made);
    // The JBIG2 global segments named by an image's decode parameters.
    std::optional<pdf_reader::Bytes> jbig2_globals(const Obj& dict) const;
    // Sets each pixel's alpha from the image's soft mask of the same size; true when an alpha
    // changed. `rgba` must hold w × h pixels.
    bool apply_smask(const Obj& dict, std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) const;

private:
    struct TextMetrics {
        double ascent = 0, descent = 0, space = 0;
    };
    // Ascent, descent and space advance of a font at a size, laid out once per run.
    const TextMetrics& metrics_of(const text::FontData& font, double size);
    std::vector<std::pair<std::tuple<std::uint64_t, std::uint32_t, double>, TextMetrics>> metrics_;
    // The font that measures shown strings, for the font slot and library face it was found for.
    const std::optional<text::FontData>& measuring_font();
    std::optional<std::pair<std::pair<std::optional<std::uint32_t>, std::size_t>, std::optional<text::FontData>>>
        measure_;
    // The tables of the font name last shown in, looked up once rather than per string.
    struct FontView {
        std::optional<std::string> name;
        const ToUnicodeMap* cid_map = nullptr;
        const CodeCMap* code_map = nullptr;
        const ToUnicodeMap* byte_map = nullptr;
        const font_encoding::Encoding* encoding = nullptr;
        const FontWidths* widths = nullptr;
        const double* vertical = nullptr;  // the advance down of a font writing downwards
    };
    const FontView& font_view();
    std::optional<FontView> font_view_;
    // Scales, angle and shear of the last text rendering matrix's linear part: strings in a run
    // mostly differ only in where they start.
    struct TextShape {
        double a = 0, b = 0, c = 0, d = 0;
        double sx = 0, sy = 0, angle = 0;
        bool skewed = false;
    };
    const TextShape& text_shape(const geom::Affine& r);
    std::optional<TextShape> text_shape_;
    std::string cids_;  // shown codes as CIDs, for fonts with a CMap other than Identity
    std::unique_ptr<ImageCache> own_images_;
    std::unique_ptr<PageContext> own_page_;  // forms placed by a run made without a page context
};

// The decoded bytes of a "Contents" entry: a stream, or the streams of an array joined by line
// breaks, up to `cap` bytes in all; a stream that would pass it is not read. Nothing when no
// stream can be read.
std::optional<pdf_reader::Bytes> content_of(const Doc& doc, const Obj& contents, std::size_t cap = max_content_bytes);

// The form matrix of a "Matrix" entry: six numbers, else the identity.
geom::Affine form_matrix(const Obj& matrix);
// The font tables a form's text uses: encodings of the fonts given by reference and widths of
// every font dictionary, by resource name.
FontTables form_font_tables(const Doc& doc, const Obj& resources);

// Runs the operations of one content stream (a page's or a form's) from the initial `ctm`,
// then finishes it; returns its page objects. Never fails. With no page context in the
// inputs, the run has budgets of its own.
std::vector<document::Object> run_ops(const RunInputs& in, const geom::Affine& ctm, std::span<const Operation> ops);
// The same over decoded content, read one operation at a time.
std::vector<document::Object> run_content(const RunInputs& in, const geom::Affine& ctm,
                                          std::span<const std::uint8_t> content);

// =====================================================================================
// Page set-up and font loading
// =====================================================================================

// Everything font loading makes of one font dictionary: the same for every page and form that
// uses it, so it is made once per import.
struct LoadedFont {
    std::optional<font_encoding::Encoding> encoding;
    std::optional<ToUnicodeMap> cid_map;   // Type0 fonts: CID → text
    std::shared_ptr<const CodeCMap> code_map;  // Type0 fonts with a CMap other than Identity
    std::optional<ToUnicodeMap> byte_map;  // simple fonts' ToUnicode, one-byte codes
    document::FontBlob program;            // the embedded program, wrapped and repaired; null: none
    std::optional<std::size_t> lib_face;
    std::optional<FontWidths> widths;
    std::optional<double> vertical;  // a font writing downwards: its advance down, thousandths
};

// The fonts of one import, shared by its workers: each font dictionary loaded once (by object
// number) and each distinct program held once, so that pages share its bytes.
class ImportFonts {
public:
    explicit ImportFonts(const text::FontLibrary& library);
    ~ImportFonts();
    ImportFonts(const ImportFonts&) = delete;
    ImportFonts& operator=(const ImportFonts&) = delete;

    // The font a /Font resource entry names; an entry that is no font dictionary loads as nothing.
    std::shared_ptr<const LoadedFont> load(const Doc& doc, const Obj& font);
    // Whether the object numbered `id` is a font dictionary some worker has loaded (or is loading).
    bool has(ObjId id) const;

    // Metrics repairs made, distinct programs held and their bytes.
    std::size_t repairs() const;
    std::size_t programs() const;
    std::size_t program_bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Page user space → page coordinates (origin at the displayed page's top-left corner, y down)
// for a box (x0, y0, x1, y1) turned by `rotation` degrees (90, 180, 270; anything else is 0).
geom::Affine page_matrix(const geom::Rect& box, std::int64_t rotation);
// The displayed width and height: the box's sides, exchanged for 90 and 270.
std::pair<double, double> page_dims(const geom::Rect& box, std::int64_t rotation);

// The index of a program in the page's embedded fonts (the same buffer or equal bytes); nothing
// when it is not there or there is no program.
std::optional<std::uint32_t> find_font(const document::Document& page, const document::FontBlob& program);
// The index of a program in the page's embedded fonts, appended when no equal one is there.
std::uint32_t register_font(document::Document& page, const document::FontBlob& program);

// White space (Unicode's White_Space) cut from both ends.
std::string_view trim_white(std::string_view s);

// The font tables of a /Font resource map, its programs registered with the page.
FontTables font_tables(const Doc& doc, const ResourceMap& fonts, ImportFonts& loaded, document::Document& page);

// Annotations of one page whose appearances are drawn, at most.
inline constexpr std::size_t max_annotations = 4096;
// Content that draws a page's annotations over it as a reader shows them: each one's normal
// appearance (the one its state names, when it has several) fitted to its rectangle, placed under
// a name added to `xobjects`. Hidden ones, those not to be shown on screen and pop-up notes (open
// only when asked for) are left out. Empty when there is nothing to draw.
std::string annotation_content(const Doc& doc, const Obj& page, ResourceMap& xobjects);

// Interprets one page into `page`: its embedded fonts and its objects, appended. `fonts` and
// `faces` are the import's, shared by its workers; null: the call makes its own. `images`, when
// given, keeps the page's decoded images for another pass over the same page.
void interpret_page(const Doc& doc, std::uint32_t number, std::uint16_t generation, const geom::Rect& box,
                    std::int64_t rotation, const text::FontLibrary& library, document::Document& page,
                    std::span<const OcrWord> ocr_words, ImportFonts* fonts = nullptr, FaceFinder* faces = nullptr,
                    ImageCache* images = nullptr);

// =====================================================================================
// Page finishing
// =====================================================================================

// The end of a content stream: culls objects off the page, groups them by clip, turns ruled
// grids with text into tables, rebuilds the remaining text into text frames, gives filled
// boxes behind paragraphs to them as backgrounds; content objects, then text frames, then
// tables.
std::vector<document::Object> finish(const RunInputs& in, std::vector<Produced> objects, std::vector<Frag> frags,
                                     FaceFinder& faces);

// Tables from ruling lines.
namespace extract_tables {
// Rulings beyond this many (or fewer than 4) on a page: no table is looked for.
inline constexpr std::size_t max_rules = 4000;
// Cells of one table at most.
inline constexpr std::size_t max_cells = 900;
// The root of i's set, every entry on the way pointed at it.
std::size_t find(std::vector<std::size_t>& parent, std::size_t i);
// Sorted, each value within 3 of the last kept one merged into it.
std::vector<double> cluster_positions(std::vector<double> values);
// The tables of ruled grids holding text: their ruling paths are removed from `objects` and
// their fragments from `frags`; the caller places the tables after everything else.
std::vector<document::TableObject> extract(std::vector<document::Object>& objects, std::vector<Frag>& frags);
}  // namespace extract_tables

// One cell per list of fragments: lines of fragments at one height become paragraphs; an
// empty cell gets an empty paragraph at `median_size`.
std::vector<document::TableCell> cells_from_frags(std::vector<std::vector<Frag>> cells, double median_size);

// How light the page's background is at a point.
struct BgSampler {
    struct Solid {
        geom::Rect box;
        float lum = 0;
    };
    struct Image {
        vg::Pixels rgba;  // made when a point first falls on the picture
        geom::Affine inverse;  // page → pixel
        std::uint64_t width = 0, height = 0;
        geom::Rect box;
    };
    using Sample = std::variant<Solid, Image>;

    // Appends the samples of opaque filled paths larger than 12 points both ways and of images,
    // into groups, in drawing order.
    static void from_objects(std::span<const document::Object> objects, std::vector<Sample>& out);
    // The luminance of the first sample covering the point.
    static std::optional<float> lum(std::span<const Sample> samples, double x, double y);
};

// A run of a fragment's text in its font, size and colour, bold for fill-and-stroke text and
// italic for sheared text.
richtext::TextRun frag_run(const Frag& f, std::string text);

// =====================================================================================
// Text reconstruction
// =====================================================================================
//
// The fragments of a page become lines, paragraphs and text frames. Every stage takes
// outside numbers (NaN, infinities, huge values) without failing and in time that grows
// about linearly with the fragments.

// A position key: 2 × v to the nearest integer, halves away from zero; NaN gives 0, values
// beyond the range saturate.
std::int64_t pos_key(double v) noexcept;

// What line and block building consult about a page's level fragments.
struct PageStats {
    std::optional<double> median_size;  // none with fewer than 4 fragments or no visible one
    std::vector<std::int64_t> aligned;   // sorted keys of x that 4 or more fragments start at
    std::vector<std::int64_t> repeated;  // sorted keys of x whose fragments start at 2 or more keys of y
    std::vector<std::pair<double, double>> columns;  // [start, end]; none unless two or more

    // A flag per key over the listed keys' range, when that is narrow (bit 1 aligned, bit 2
    // repeated), filled by `plan_frags`: line building asks these for every fragment. Empty:
    // the lists are searched.
    std::int64_t flags_from = 0;
    std::vector<std::uint8_t> flags;

    bool is_aligned(std::int64_t key) const noexcept;
    bool is_repeated(std::int64_t key) const noexcept;
    // The first column holding v (within a point of its ends).
    std::optional<std::size_t> column_of(double v) const noexcept;
};

// The extent of an initial frame: right end of its letters, top and bottom.
struct InitialBounds {
    double right = 0, top = 0, bottom = 0;
};

// The first stage of a level group: the fragments left for line building in reading order,
// the frames of large initials taken out, and the page's statistics.
struct FragPlan {
    std::vector<Frag> frags;
    std::vector<document::Object> initials;
    std::vector<InitialBounds> bounds;
    PageStats stats;
};
// Reading order alone: by y, then rows of one baseline by x.
void order_frags(std::vector<Frag>& frags);
FragPlan plan_frags(std::vector<Frag> frags);
// The text columns of the visible fragments (two or more, else none).
std::vector<std::pair<double, double>> find_columns(std::span<const Frag> frags);

// One rebuilt line of text.
struct TLine {
    std::vector<richtext::TextRun> runs;
    std::optional<double> tab;  // where the text after a list marker starts
    double y = 0;               // baseline of the first fragment
    double left = 0, right = 0;
    double size = 0, ascent = 0, descent = 0, height = 0;
    double end = 0;  // the end of the fragment appended last

    std::string text() const;
};

// Background samples looked up through a grid of the page, answering as `BgSampler::lum` does.
class SampleGrid {
public:
    explicit SampleGrid(std::span<const BgSampler::Sample> samples);
    std::optional<float> lum(double x, double y) const;

private:
    std::span<const BgSampler::Sample> samples_;
    geom::Rect area_;
    double cell_ = 1;
    std::size_t cols_ = 0, rows_ = 0;
    // The samples over each cell: those of cell k are listed_[start_[k] … start_[k + 1]).
    std::vector<std::size_t> start_;
    std::vector<std::uint32_t> listed_;
    std::vector<std::uint32_t> wide_;  // samples over many cells, checked everywhere
    bool clipped_ = false;             // some box reaches past the grid
};

// The first pass over the ordered fragments: each joins the last line or starts one. `apart`
// marks the lines that colour, background or a table's columns parted from the line before.
struct FirstPass {
    std::vector<TLine> lines;
    std::vector<bool> apart;
};
FirstPass join_fragments(std::span<const Frag> frags, const PageStats& stats, const text::FontLibrary& library,
                         std::span<const text::FontData> embedded, std::span<const BgSampler::Sample> samples);
// The second pass: lines split on one baseline joined again, unless something parted them.
std::vector<TLine> merge_lines(FirstPass first, const PageStats& stats);
// Both passes, right-to-left lines put in reading order, then dot leaders made tabs and large
// leading numbers given no line height;
// the lines are written to standard error between when GW_DEBUG_LINES is set.
std::vector<TLine> build_lines(std::span<const Frag> frags, const PageStats& stats, const text::FontLibrary& library,
                               std::span<const text::FontData> embedded, std::span<const BgSampler::Sample> samples);
// The lines whose text holds `filter` (all for an empty one), one dump line each.
std::string lines_dump(std::span<const TLine> lines, std::string_view filter);
// The fragments, one dump line each.
std::string frags_dump(std::span<const Frag> frags);

// Text frames, one per block of lines, in the order the blocks were started.
std::vector<document::Object> build_blocks(std::vector<TLine> lines, std::span<const InitialBounds> initials,
                                           const text::FontLibrary& library, std::span<const text::FontData> embedded);

// Reconstruction of fragments whose baselines are level: initial frames, then text frames.
std::vector<document::Object> group_text_flat(std::vector<Frag> frags, const text::FontLibrary& library,
                                              std::span<const text::FontData> embedded,
                                              std::span<const BgSampler::Sample> samples);
// Frames of a lone initial (1 to 3 letters) folded into the paragraph frame beside them,
// which moves to the initial's left; each paragraph takes one.
void merge_drop_caps(std::vector<document::Object>& objects);
// Text reconstruction of one page's fragments into text frames: each direction of baseline
// turned level and grouped, the frames turned back, and large initials set apart folded into
// the paragraphs they begin. Writes the fragments to standard error when GW_DEBUG_FRAGS is set.
std::vector<document::Object> group_text(std::vector<Frag> frags, const text::FontLibrary& library,
                                         std::span<const text::FontData> embedded,
                                         std::span<const BgSampler::Sample> samples);

// The plain text frames of a page (not body frames, transform without turn, skew or scale),
// by object index, column by column and top to bottom: a frame more than 24 points right of
// the last column's start opens the next column.
std::vector<std::size_t> body_reading_order(const document::Document& page);
// The text of every page's plain text frames, in reading order, poured into one body flow
// through the pages, pages added at the end as the text needs; the frames are removed,
// everything else stays. Runs moved from a later page keep their embedded faces, which join
// the first page's list.
void convert_blocks_to_body(const page::PageLayout& layout, std::vector<document::Document>& pages,
                            const text::FontLibrary& library);

}  // namespace pdf_import
