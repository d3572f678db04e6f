// The project file: "document.json" and its records, and the conversions between pages and page
// records.
//
// Every record type that the file holds has a json::Codec: its reader takes the JSON value at
// the reader's position (object or array form, keys in any order, unknown keys skipped) and its
// writer writes every key in the record's order. The key tables are built from the records'
// lists of saved fields (base/saved.h). Whole texts go through json::parse<T> and
// json::to_text<T>.
//
// The model types are written as they are; the file's own records (names ending in Dto) are the
// project, page, master, object, group and image records, which differ from the model in what
// they hold (an image's archive entry name instead of its bytes, saved objects as children).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/color.h"
#include "base/document_fill.h"
#include "base/document_look.h"
#include "base/geom.h"
#include "base/saved.h"
#include "file/json.h"
#include "file/zip_archive.h"
#include "flow/notes.h"
#include "model/brush.h"
#include "model/comments.h"
#include "model/document.h"
#include "model/document_object.h"
#include "model/document_path.h"
#include "model/document_shape.h"
#include "model/document_style.h"
#include "model/document_table.h"
#include "model/document_text.h"
#include "model/page.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
}

namespace file_io {

// ---- The file's own records ---------------------------------------------------------------------

// A placed image as saved: the name of the archive entry holding its file instead of the bytes.
struct ImageDto {
    std::string asset;
    std::string ext;
    geom::Affine xform;
    float opacity = 1.0f;
    std::uint8_t blend = 0;
    std::optional<document::Shadow> shadow;
    std::optional<document::FrameBorder> border;
    std::uint32_t seq = 0;
    friend bool operator==(const ImageDto&, const ImageDto&) = default;
};

struct ObjectDto;
// The group record is the model's, with saved objects as its children.
using GroupDto = document::GroupOf<ObjectDto>;

// A saved object: {"Path": record}, {"Text": record} … with exactly one key naming its kind.
struct ObjectDto {
    using Kind = std::variant<document::VectorPath, document::TextObject, ImageDto,
                              document::ParagraphText, GroupDto, document::TableObject>;
    Kind kind;
    friend bool operator==(const ObjectDto&, const ObjectDto&) = default;
};

// One page as saved. The values of absent keys are the defaults below.
struct PageDto {
    std::vector<ObjectDto> objects;
    std::vector<document::Guide> guides;
    bool guides_visible = false;
    bool margins_visible = false;
    bool snap_to_guides = false;
    bool snap_to_margins = true;
    std::optional<document::FillStyle> current_fill;
    std::optional<color::Hsva> current_stroke;
    double current_stroke_width = 0.0;
    std::optional<std::uint32_t> current_brush;
    std::uint64_t current_font = 0;  // index into the font library of the machine that saved
    double current_text_size = 0.0;
    color::Hsva current_text_color;
    std::uint32_t next_seq = 0;
    std::vector<brush::BrushDef> brushes;
    std::vector<richtext::NamedStyle> named_styles;
    std::vector<richtext::CharStyle> char_styles;
    page::Orientation orientation = page::Orientation::Portrait;
    std::optional<page::PageSize> page_size;
    std::pair<double, double> page_custom{612.0, 792.0};
    std::optional<color::Hsva> background;
    bool body_text = true;
    std::optional<page::PageTemplate> body_template;
    std::vector<std::uint32_t> wrap_objects;
    std::optional<std::vector<std::uint32_t>> body_no_wrap;  // none: derived from wrap_objects
    std::vector<std::uint32_t> body_wrap_box;
    // Read as [seq, clearance]: the clearance one number for all four sides, or four numbers
    // (left, top, right, bottom); written as four.
    std::vector<document::WrapMargin> body_wrap_margin;
    bool wrap_loose = false;
    bool kerning = false;
    std::vector<std::string> embedded_fonts;  // archive entry names
    std::optional<std::string> master;
    std::map<std::uint32_t, std::string> layer_names;
    friend bool operator==(const PageDto&, const PageDto&) = default;
};

// A master page: its default page and the variants for even pages and the first page, the
// variants written only when present.
struct MasterDto {
    std::string name;
    PageDto page;
    std::optional<PageDto> even;
    std::optional<PageDto> first;
    friend bool operator==(const MasterDto&, const MasterDto&) = default;
};

// A named view of the canvas.
struct Bookmark {
    std::string name;
    std::uint64_t page = 0;
    std::uint32_t seq = 0;  // the object selected when it was made; 0: none
    std::pair<double, double> pan{0.0, 0.0};
    double zoom = 1.0;
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// The format tag of "document.json"; the file format's own name, kept byte for byte.
inline constexpr std::string_view kFormatTag = "glyphwick";
inline constexpr std::uint32_t kFormatVersion = 2;

// "document.json": the whole project.
struct ProjectDto {
    std::string format;
    std::uint32_t version = 0;
    page::PageLayout layout;
    std::uint64_t current = 0;
    std::vector<PageDto> pages;
    std::vector<MasterDto> masters;
    std::vector<Bookmark> bookmarks;
    std::map<std::uint64_t, std::string> font_names;
    std::vector<std::string> doc_fonts;
    std::vector<std::uint32_t> doc_colors;
    std::vector<document::Swatch> swatches;
    std::vector<document::GraphicStyle> gstyles;
    std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    std::map<std::uint32_t, notes::Note> notes;
    std::uint32_t next_note_id = 1;
    std::map<std::uint32_t, comments::Comment> comments;
    std::uint32_t next_comment_id = 1;
    friend bool operator==(const ProjectDto&, const ProjectDto&) = default;
};

// ---- Conversions between pages and page records -------------------------------------------------

using Blob = std::shared_ptr<const std::vector<std::uint8_t>>;

// One archive entry of a save: its name and its bytes, shared with the page that holds them.
struct Asset {
    std::string name;
    Blob bytes;
};
// The assets of one save, in the order they are written after "document.json". Every
// conversion of the save appends to the same list; an asset's number in its name is the list's
// length when it is added, so fonts and images share one count.
using AssetList = std::vector<Asset>;
// The assets of an open, by entry name.
using AssetMap = std::map<std::string, Blob, std::less<>>;

// An undecodable image of unknown size keeps a box of this many pixels a side.
inline constexpr std::uint32_t kUnknownImageSide = 100;

// Saving. A group's children are converted in order, so the images inside groups are numbered
// depth first; an image's bytes are added to the list as "assets/img_{n}.{ext}".
ObjectDto object_to_dto(const document::Object& obj, AssetList& assets);
// The page's embedded fonts first ("assets/font_{n}.bin"), then its objects in order. Paragraph
// frames that are note areas are left out, and their seqs with them from "wrap_objects": the
// note layout makes them anew.
PageDto page_to_dto(const document::Document& page, AssetList& assets);
// The default page, then the even and the first page when present.
MasterDto master_to_dto(const std::string& name, const document::Master& master, AssetList& assets);

// Opening. An image whose asset is missing gives nothing; one whose bytes do not decode keeps
// its bytes (saved again unchanged) without pixels, sized by the picture's header when it has
// one. Tables pass through the model's repair; cached layouts are empty.
std::optional<document::Object> object_from_dto(ObjectDto&& dto, const AssetMap& assets);
// Never fails: a damaged page record has already failed the read. The page starts from
// Document{} and takes the record's fields with these conversions: next_seq above every seq on
// the page (at least 1); an empty "named_styles" keeps the default styles; without a template
// the body follows "body_text" (Margins or Blank) and the body is on exactly when the template is
// not Blank; without "body_no_wrap" it lists every object not in "wrap_objects"; an embedded
// font whose asset is missing keeps its place, empty, so that later fonts keep their indices.
document::Document page_from_dto(PageDto&& dto, const AssetMap& assets);
std::pair<std::string, document::Master> master_from_dto(MasterDto&& dto, const AssetMap& assets);

// ---- The project file: the archive, saving and opening -----------------------------------------

// The whole project as the file holds it; pages and masters as the editor keeps them.
struct Project {
    page::PageLayout layout;
    std::size_t current = 0;
    std::vector<document::Document> pages;
    std::vector<std::pair<std::string, document::Master>> masters;
    std::vector<Bookmark> bookmarks;
    std::vector<std::string> doc_fonts;
    std::vector<std::uint32_t> doc_colors;
    std::vector<document::Swatch> swatches;
    std::vector<document::GraphicStyle> gstyles;
    std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    std::map<std::uint32_t, notes::Note> notes;
    std::uint32_t next_note_id = 1;
    std::map<std::uint32_t, comments::Comment> comments;
    std::uint32_t next_comment_id = 1;
};

// The archive's main entry; its name is compared byte for byte.
inline constexpr std::string_view kDocumentEntry = "document.json";
inline constexpr std::string_view kAssetPrefix = "assets/";

// The ".pgr" file: "document.json" deflated and first, then the assets stored, in the order
// the pages and masters were converted. The same project gives the same bytes. Fails when the
// file would break a bound that opening enforces (zip_archive's limits), so that nothing is
// saved that cannot be opened again.
std::expected<std::vector<std::uint8_t>, std::string> save(const Project& project, const text::FontLibrary& fonts);

// A project read from a whole archive, or the message of the first failure; nothing is kept of
// a failed opening. Every entry counts against the archive's total bound, and entries that are
// neither "document.json" nor assets are read through the bounds without being kept. Font
// indices are translated through "font_names" into this machine's library; the note, comment
// and object counters are raised above every id in use.
std::expected<Project, std::string> open(std::span<const std::uint8_t> bytes, const text::FontLibrary& fonts);

// One archive entry in full, consumed; the archive's message, or zip_archive::kTooLarge for
// more than zip_archive::kMaxEntryBytes.
std::expected<std::vector<std::uint8_t>, std::string> read_capped(zip_archive::EntryReader&& entry);

// The file side of the two: the file read whole (the operating system's text on failure) and
// opened; the project saved and written over the file with atomic_file, which keeps the old
// file when anything fails.
std::expected<Project, std::string> open_file(const std::filesystem::path& path, const text::FontLibrary& fonts);
std::expected<void, std::string> save_file(const std::filesystem::path& path, const Project& project,
                                           const text::FontLibrary& fonts);

// The font index of every text run among the objects: point texts, paragraph frames, table
// cells, and the children of groups.
void collect_fonts(const std::vector<document::Object>& objects, std::set<std::uint64_t>& used);
// Rewrites the same runs' font indices through the map; an index not in it stays.
void remap_fonts(std::vector<document::Object>& objects, const std::unordered_map<std::uint64_t, std::uint64_t>& map);

// The record writers and readers by their model names.
template <class T>
void serialize(const T& record, json::Writer& out);
template <class T>
std::expected<T, std::string> deserialize(json::Reader& in);

}  // namespace file_io

// ---- Saved fields of the file's own records -----------------------------------------------------

template <>
struct saved::Fields<file_io::ImageDto> {
    using I = file_io::ImageDto;
    static constexpr std::tuple list{
        key<&I::asset>("asset", kRequired),
        key<&I::ext>("ext", kRequired),
        key<&I::xform>("xform", kRequired),
        key<&I::opacity>("opacity", 0, 1.0),
        key<&I::blend>("blend"),
        key<&I::shadow>("shadow"),
        key<&I::border>("border"),
        key<&I::seq>("seq", kRequired),
    };
};

template <>
struct saved::Fields<file_io::PageDto> {
    using P = file_io::PageDto;
    static constexpr std::tuple list{
        key<&P::objects>("objects", kRequired),
        key<&P::guides>("guides", kRequired),
        key<&P::guides_visible>("guides_visible", kRequired),
        key<&P::margins_visible>("margins_visible"),
        key<&P::snap_to_guides>("snap_to_guides", kRequired),
        key<&P::snap_to_margins>("snap_to_margins"),
        key<&P::current_fill>("current_fill"),
        key<&P::current_stroke>("current_stroke"),
        key<&P::current_stroke_width>("current_stroke_width", kRequired, 2.0),
        key<&P::current_brush>("current_brush"),
        key<&P::current_font>("current_font", kRequired),
        key<&P::current_text_size>("current_text_size", kRequired, 32.0),
        key<&P::current_text_color>("current_text_color", kRequired),
        key<&P::next_seq>("next_seq", kRequired),
        key<&P::brushes>("brushes", kRequired),
        key<&P::named_styles>("named_styles"),
        key<&P::char_styles>("char_styles"),
        key<&P::orientation>("orientation"),
        key<&P::page_size>("page_size"),
        key<&P::page_custom>("page_custom", 0, 612.0),
        key<&P::background>("background"),
        key<&P::body_text>("body_text"),
        key<&P::body_template>("body_template"),
        key<&P::wrap_objects>("wrap_objects"),
        key<&P::body_no_wrap>("body_no_wrap"),
        key<&P::body_wrap_box>("body_wrap_box"),
        key<&P::body_wrap_margin>("body_wrap_margin"),
        key<&P::wrap_loose>("wrap_loose"),
        key<&P::kerning>("kerning"),
        key<&P::embedded_fonts>("embedded_fonts"),
        key<&P::master>("master"),
        key<&P::layer_names>("layer_names"),
    };
};

template <>
struct saved::Fields<file_io::MasterDto> {
    using M = file_io::MasterDto;
    static constexpr std::tuple list{
        key<&M::name>("name", kRequired),
        key<&M::page>("page", kRequired),
        key<&M::even>("even", kIfSet),
        key<&M::first>("first", kIfSet),
    };
};

template <>
struct saved::Fields<file_io::Bookmark> {
    using B = file_io::Bookmark;
    static constexpr std::tuple list{
        key<&B::name>("name", kRequired),
        key<&B::page>("page", kRequired),
        key<&B::seq>("seq"),
        key<&B::pan>("pan", kRequired),
        key<&B::zoom>("zoom", kRequired, 1.0),
    };
};

template <>
struct saved::Fields<file_io::ProjectDto> {
    using P = file_io::ProjectDto;
    static constexpr std::tuple list{
        key<&P::format>("format", kRequired),
        key<&P::version>("version", kRequired),
        key<&P::layout>("layout", kRequired),
        key<&P::current>("current", kRequired),
        key<&P::pages>("pages", kRequired),
        key<&P::masters>("masters"),
        key<&P::bookmarks>("bookmarks"),
        key<&P::font_names>("font_names"),
        key<&P::doc_fonts>("doc_fonts"),
        key<&P::doc_colors>("doc_colors"),
        key<&P::swatches>("swatches"),
        key<&P::gstyles>("gstyles"),
        key<&P::outlets>("outlets"),
        key<&P::notes>("notes"),
        key<&P::next_note_id>("next_note_id"),
        key<&P::comments>("comments"),
        key<&P::next_comment_id>("next_comment_id"),
    };
};

// ---- Codecs -------------------------------------------------------------------------------------

// Declares the codec of a record type; the definitions live in file_io_*.cpp.
#define PAGERA_JSON_CODEC(T)                                 \
    template <>                                              \
    struct json::Codec<T> {                                  \
        static bool read(json::Reader& r, T& out);           \
        static void write(json::Writer& w, const T& in);     \
    }

// Colour {"h", "s", "v", "a"}, all required 32-bit floats, stored as read.
PAGERA_JSON_CODEC(color::Hsva);
// Point {"x", "y"}, both required 64-bit floats.
PAGERA_JSON_CODEC(geom::Point);
// The affine transform "xform": exactly six numbers [a, b, c, d, e, f].
PAGERA_JSON_CODEC(geom::Affine);

// Fills: {"Solid": colour}, {"Linear": gradient} or {"Radial": gradient}.
PAGERA_JSON_CODEC(document::FillStyle);
// The data of "Linear" and "Radial"; "geom" is [start, end] or [centre, radius].
PAGERA_JSON_CODEC(document::LinearGeom);
PAGERA_JSON_CODEC(document::RadialGeom);
PAGERA_JSON_CODEC(document::FillStyle::Linear);
PAGERA_JSON_CODEC(document::FillStyle::Radial);
PAGERA_JSON_CODEC(document::GradStop);
// The interior stops: every element must be valid; the first 8 are kept, their offsets clamped
// to [0, 1] and put in ascending order (equal offsets keep list order).
PAGERA_JSON_CODEC(document::MidStops);

// Rich text.
PAGERA_JSON_CODEC(richtext::Align);
PAGERA_JSON_CODEC(richtext::VAlign);
PAGERA_JSON_CODEC(richtext::ListKind);
PAGERA_JSON_CODEC(richtext::TabAlign);
PAGERA_JSON_CODEC(richtext::TabLeader);
PAGERA_JSON_CODEC(richtext::TextRun);
PAGERA_JSON_CODEC(richtext::TabStop);
PAGERA_JSON_CODEC(richtext::ParagraphStyle);
PAGERA_JSON_CODEC(richtext::Paragraph);
PAGERA_JSON_CODEC(richtext::RichText);
PAGERA_JSON_CODEC(richtext::CharStyle);
PAGERA_JSON_CODEC(richtext::NamedStyle);

// Paths, shapes, shadows and brushes.
PAGERA_JSON_CODEC(document::Anchor);
PAGERA_JSON_CODEC(document::LiveShapeKind);
PAGERA_JSON_CODEC(document::LiveShape);
PAGERA_JSON_CODEC(document::Shadow);
PAGERA_JSON_CODEC(document::VectorPath);
PAGERA_JSON_CODEC(brush::BrushKind);
PAGERA_JSON_CODEC(brush::Spray);
PAGERA_JSON_CODEC(brush::BrushDef);

// Text objects, frames and tables.
PAGERA_JSON_CODEC(document::FrameBorder);
PAGERA_JSON_CODEC(document::FrameKind);
PAGERA_JSON_CODEC(document::FrameKind::Box);
PAGERA_JSON_CODEC(document::FrameKind::Page);
PAGERA_JSON_CODEC(document::FrameKind::Shape);
PAGERA_JSON_CODEC(document::FrameRole);
PAGERA_JSON_CODEC(document::TextFrame);
PAGERA_JSON_CODEC(document::TocLevel);
PAGERA_JSON_CODEC(document::TocConfig);
PAGERA_JSON_CODEC(document::TextObject);
PAGERA_JSON_CODEC(document::ParagraphText);
PAGERA_JSON_CODEC(document::TableCell);
PAGERA_JSON_CODEC(document::TableObject);

// Page geometry, styles and the page record.
PAGERA_JSON_CODEC(document::Guide);
PAGERA_JSON_CODEC(document::Swatch);
PAGERA_JSON_CODEC(document::GraphicStyle);
PAGERA_JSON_CODEC(page::PageSize);
PAGERA_JSON_CODEC(page::Orientation);
PAGERA_JSON_CODEC(page::Margins);
PAGERA_JSON_CODEC(page::PageLayout);
PAGERA_JSON_CODEC(page::RelRect);
PAGERA_JSON_CODEC(page::PageTemplate);
PAGERA_JSON_CODEC(page::PageTemplate::Blocks);
// One entry of "body_wrap_margin": [seq, clearance].
PAGERA_JSON_CODEC(document::WrapMargin);

// Notes and comments.
PAGERA_JSON_CODEC(notes::NoteScope);
PAGERA_JSON_CODEC(notes::NumberFormat);
PAGERA_JSON_CODEC(notes::NumberRestart);
PAGERA_JSON_CODEC(notes::NumberingPolicy);
PAGERA_JSON_CODEC(notes::RuleStyle);
PAGERA_JSON_CODEC(notes::NoteOutlet);
PAGERA_JSON_CODEC(notes::Note);
PAGERA_JSON_CODEC(comments::Reply);
PAGERA_JSON_CODEC(comments::Comment);

// The file's own records.
PAGERA_JSON_CODEC(file_io::ImageDto);
PAGERA_JSON_CODEC(file_io::GroupDto);
PAGERA_JSON_CODEC(file_io::ObjectDto);
PAGERA_JSON_CODEC(file_io::PageDto);
// A project's pages, read side by side when there are many.
PAGERA_JSON_CODEC(std::vector<file_io::PageDto>);
PAGERA_JSON_CODEC(file_io::MasterDto);
PAGERA_JSON_CODEC(file_io::Bookmark);
PAGERA_JSON_CODEC(file_io::ProjectDto);

#undef PAGERA_JSON_CODEC

template <class T>
void file_io::serialize(const T& record, json::Writer& out) {
    json::Codec<T>::write(out, record);
}

template <class T>
std::expected<T, std::string> file_io::deserialize(json::Reader& in) {
    T record{};
    if (!json::Codec<T>::read(in, record)) return std::unexpected(in.error());
    return record;
}
