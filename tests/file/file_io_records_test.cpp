// The records of "document.json" beyond rich text and fills: every key of every record with what
// its absence means, the array forms' lengths, the value rules of the enumerations and special
// keys, the written text of a whole page, and write-then-read of every record.
#include "file/file_io.h"

#include <gtest/gtest.h>

#include "json_read.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/brush.h"
#include "sample_records.h"

namespace {

using samples::col;

// ---- Helpers over JSON texts ----------------------------------------------------------------

using Members = std::vector<std::pair<std::string, std::string>>;

// The members of the outermost object of a text: each key with its value's text.
Members members(std::string_view text) {
    // The values are kept as raw text, not parsed, so a test can drop, replace or reorder members
    // and still feed the reader exactly what the writer produced for the rest.
    Members out;
    json::Reader r(text);
    EXPECT_TRUE(r.begin_object("a map")) << r.error();
    std::string_view key;
    while (r.next_key(key)) {
        std::string k(key);
        // Peeking before the offset is taken makes the slice begin at the value itself and not at
        // what separates it from its key.
        r.peek();
        const std::size_t begin = r.offset();
        // Skipping moves the reader over a value of any depth, so the two offsets enclose the
        // whole of it, nested records included.
        EXPECT_TRUE(r.skip_value()) << r.error();
        out.emplace_back(std::move(k), std::string(text.substr(begin, r.offset() - begin)));
    }
    EXPECT_TRUE(r.ok()) << r.error();
    return out;
}

// The reverse of members(). Keys go in without escaping, so they must not contain quotes or
// backslashes; the values are already JSON text.
std::string object_text(const Members& m) {
    std::string s = "{";
    for (std::size_t i = 0; i < m.size(); ++i) s += (i ? ", \"" : "\"") + m[i].first + "\": " + m[i].second;
    return s + "}";
}

// The values of the members, the first n of them, as the array form.
std::string array_text(const Members& m, std::size_t n, std::string_view extra = {}) {
    // Here n may be 0 but not more than the number of members. The extra text is added as it
    // stands, so it can hold several values: five members with "null, 4" make an array of seven.
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + m[i].second;
    if (!extra.empty()) s += std::string(n ? ", " : "") + std::string(extra);
    return s + "]";
}

// The text without white space outside strings.
std::string compact(std::string_view text) {
    std::string out;
    // The second flag marks the character after a backslash, so an escaped quote does not end the
    // string and the spaces behind it are kept.
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            out += c;
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
            out += c;
        }
    }
    return out;
}

using json_read::error_of;
using json_read::read_ok;

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// ---- Every key of every record ----------------------------------------------------------------

constexpr const char* kRequired = "<required>";
// The markers are in angle brackets, which no JSON value begins with, so they cannot be taken for
// an expected value.
constexpr const char* kNotWritten = "<not written>";
constexpr const char* kDefaultOutlets = "<the default outlets>";

// One row per key, in the order in which the record declares them. check_keys() compares that
// order with the field table, so a key that is added, renamed or moved makes the test fail until
// its row follows.
struct KeyRow {
    const char* key;
    const char* absent;  // kRequired, kNotWritten, or the value written back, compacted
};

// For a record given with every key set: the rows name its keys in order; each key left out
// fails naming it or reads as the row's value; the array form reads from `min` values on and
// fails with one fewer or with one more than there are keys.
template <class T>
void check_keys(const char* record, const T& sample, std::size_t min, const std::vector<KeyRow>& rows) {
    // The minimum for the array form is passed separately, since it does not follow from the rows.
    // Values in an array are found by position, so a key with a default still needs its place when
    // a required key comes after it.
    SCOPED_TRACE(record);
    const auto& fields = json::kFieldsOf<T>;
    // A fatal check leaves only this function, so the records after this one are still tested. It
    // has to come before the loop, which indexes the field table with the number of rows.
    ASSERT_EQ(rows.size(), fields.size()) << "one row per key";
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(fields[i].name, rows[i].key);

    const std::string full = json::to_text(sample);
    const Members all = members(full);
    // Some keys are written only when they are set. A sample that leaves one unset would have
    // fewer members than rows, and the indices below would no longer match.
    ASSERT_EQ(all.size(), rows.size()) << "the sample sets every key\n" << full;
    // Written, read and written again: the same record and the same text.
    EXPECT_TRUE(read_ok<T>(full) == sample);
    // Comparing the text as well as the record catches a difference that the record's own equality
    // might pass over.
    EXPECT_EQ(json::to_text(read_ok<T>(full)), full);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const KeyRow& row = rows[i];
        SCOPED_TRACE(row.key);
        Members without = all;
        // Removes one member from a fresh copy, so the other keys keep their sample values and
        // only one absence is tested at a time.
        without.erase(without.begin() + static_cast<long>(i));
        const std::string text = object_text(without);
        // Turning one side into a string view makes this a comparison of characters and not of
        // addresses. The two comparisons with markers below work the same way.
        if (row.absent == std::string_view(kRequired)) {
            EXPECT_TRUE(starts_with(error_of<T>(text), std::string("missing field `") + row.key + "`"))
                << error_of<T>(text);
            continue;
        }
        const T value = read_ok<T>(text);
        // The default is looked at through the writer: the record read without the key is written
        // again, and the value found under that key is what its absence means.
        const Members back = members(json::to_text(value));
        const auto found = std::find_if(back.begin(), back.end(), [&](const auto& m) { return m.first == row.key; });
        if (row.absent == std::string_view(kNotWritten)) {
            // For such a key absence must survive the trip. Writing null for it would give the
            // file a key that it did not have.
            EXPECT_EQ(found, back.end());
            continue;
        }
        ASSERT_NE(found, back.end());
        // The default outlets are too long for a row, so the marker stands for their text, written
        // by the same writer.
        const std::string expected = row.absent == std::string_view(kDefaultOutlets)
                                         ? compact(json::to_text(notes::default_outlets()))
                                         : std::string(row.absent);
        EXPECT_EQ(compact(found->second), expected);
    }

    // error_of() gives "<read>" for a text that reads without an error, so these two checks state
    // that the full array and the shortest allowed one are both accepted.
    EXPECT_EQ(error_of<T>(array_text(all, all.size())), "<read>");
    EXPECT_EQ(error_of<T>(array_text(all, min)), "<read>") << array_text(all, min);
    // With a minimum of 0 there would be no shorter array to try, and min - 1 would wrap around.
    if (min > 0) {
        EXPECT_TRUE(starts_with(error_of<T>(array_text(all, min - 1)), "invalid length"))
            << error_of<T>(array_text(all, min - 1));
    }
    // The added null makes the array one value longer than the record has keys. Unknown keys are
    // skipped in the object form, but a surplus value in the array form is an error.
    EXPECT_TRUE(starts_with(error_of<T>(array_text(all, all.size(), "null")), "invalid length"));
}

// The optional and defaulted fields get values unlike their defaults, so a key that is left out
// reads back as something that could not have come from the sample.
richtext::TextRun sample_run() {
    richtext::TextRun r;
    r.text = "run";
    r.font = 2;
    r.size = 11;
    r.color = col(0.1f);
    r.bold = r.italic = r.underline = r.strikethrough = true;
    r.tracking = 1;
    r.baseline_shift = 2;
    // Index 0 is a real reference to an embedded font and differs from an unset one, which is
    // written as null.
    r.embedded = 0;
    r.top_align = r.no_line_height = true;
    r.note = 4;
    r.all_caps = r.small_caps = r.hidden = r.dstrike = true;
    r.underline_style = 2;
    r.underline_color = col(0.2f);
    r.highlight = col(0.3f);
    r.scale_x = 0.5;
    r.effect = 3;
    r.char_style = "Em";
    r.comment = 1;
    return r;
}

// Has a value for the optional language, exact line height and background too, so that leaving
// these out shows null in place of the sample's value.
richtext::ParagraphStyle sample_style() {
    richtext::ParagraphStyle s;
    s.align = richtext::Align::Center;
    s.leading = 1.5;
    s.space_before = s.space_after = 3;
    s.first_indent = s.left_indent = s.right_indent = 4;
    s.list = richtext::ListKind::Bullet;
    s.list_level = 1;
    s.tab_stops = {{72, richtext::TabAlign::Right, richtext::TabLeader::Dots}};
    s.page_break_before = s.auto_hyphenate = s.widow_orphan = s.keep_lines = s.keep_with_next = true;
    s.language = "en";
    s.line_exact = 14;
    s.drop_lines = 2;
    // An absent key gives 1 here, not 0 as for the number of lines above it.
    s.drop_chars = 3;
    s.background = document::FillStyle::solid(col(0.5f));
    return s;
}

TEST(FileIoKeys, EveryKeyOfEveryRecord) {
    using namespace document;
    // A short name keeps the tables below readable. Each table is at the same time the list of
    // what an older or shorter document may leave out.
    const char* R = kRequired;
    check_keys("Hsva", col(0.5f), 4, {{"h", R}, {"s", R}, {"v", R}, {"a", R}});
    check_keys("Point", geom::Point{1, 2}, 2, {{"x", R}, {"y", R}});
    check_keys("GradStop", GradStop{0.5, col(0.1f)}, 2, {{"off", R}, {"color", R}});
    // The sample is a whole fill, while the record under test is the alternative inside it. Its
    // middle stops are used again for the radial fill below.
    const auto linear = std::get<FillStyle::Linear>(samples::linear_fill().kind);
    check_keys("Linear", linear, 4, {{"a", R}, {"b", R}, {"mid", "[]"}, {"geom", "null"}});
    FillStyle::Radial radial{col(0.1f), col(0.2f), linear.mid, RadialGeom{{1, 2}, 3}};
    check_keys("Radial", radial, 4, {{"a", R}, {"b", R}, {"mid", "[]"}, {"geom", "null"}});
    // Both handles read as null when their keys are absent, yet the array form needs all three
    // values. A default for an absent key does not by itself allow a shorter array.
    check_keys("Anchor", samples::anchors(0)[1], 3, {{"point", R}, {"handle_in", "null"}, {"handle_out", "null"}});
    // Width and height have defaults but stand in the middle, before four required keys, so the
    // array form cannot do without them and the minimum stays at 9.
    check_keys("LiveShape", samples::live_shape(), 9,
               {{"kind", R}, {"center", R}, {"radius", R}, {"width", "0.0"}, {"height", "0.0"},
                {"rotation", R}, {"count", R}, {"ratio", R}, {"corner", R}});
    check_keys("Shadow", samples::shadow(), 4, {{"dx", R}, {"dy", R}, {"blur", R}, {"color", R}});
    // The id comes last and is required, so none of the many defaults before it can be left out of
    // an array: the minimum is the full 25.
    check_keys("VectorPath", samples::path(), 25,
               {{"opacity", "1.0"},       {"blend", "0"},         {"shadow", "null"},
                {"cap", "0"},             {"join", "0"},          {"even_odd", "false"},
                {"arrow_start", "0"},     {"arrow_end", "0"},     {"gstyle", "null"},
                {"anchors", R},           {"closed", R},          {"fill", "null"},
                {"stroke", R},            {"stroke_on", R},       {"stroke_width", R},
                {"dash", "null"},         {"brush", "null"},      {"scale_stroke", "false"},
                {"scale_gradient", "true"}, {"subpaths", "[]"},   {"name", "null"},
                {"shape", "null"},        {"orig_anchors", "null"}, {"simplify", "0.0"},
                {"seq", R}});
    check_keys("Spray", brush::Spray{2, 1.5, 0.5}, 3, {{"spacing", R}, {"scatter", R}, {"size", R}});
    // The required keys come first here, so an array may stop after five values. A brush without
    // the key "saved" counts as saved, and one without "builtin" as not built in.
    check_keys("BrushDef", samples::spray_brush(), 5,
               {{"name", R}, {"roundness", R}, {"angle", R}, {"profile", R}, {"min", R},
                {"kind", "\"Calligraphic\""}, {"builtin", "false"}, {"saved", "true"}});
    // One value is enough for an array: a border given only a color gets width 1, style 0 and
    // square corners.
    check_keys("FrameBorder", samples::border(), 1,
               {{"color", R}, {"width", "1.0"}, {"style", "0"}, {"corner", "0.0"}});
    check_keys("FrameKind::Box", FrameKind::Box{200}, 1, {{"width", R}});
    check_keys("FrameKind::Page", FrameKind::Page{200}, 1, {{"width", R}});
    check_keys("FrameKind::Shape", FrameKind::Shape{samples::path()}, 1, {{"path", R}});
    // The sample frame must have note_area on, since that key is written only then. An absent
    // column gap reads as 12, while a frame built in code and left alone has 0, as the golden page
    // shows; the two defaults are separate.
    check_keys("TextFrame", samples::frame(5, true).frame, 1,
               {{"kind", R}, {"role", "\"None\""}, {"inset", "0.0"}, {"valign", "\"Top\""},
                {"columns", "1"}, {"column_gap", "12.0"}, {"background", "null"}, {"height", "null"},
                {"border", "null"}, {"auto_grow_top", "false"}, {"auto_grow_bottom", "false"},
                {"note_area", kNotWritten}});
    check_keys("TocLevel", TocLevel{"H", "E"}, 2, {{"heading_style", R}, {"entry_style", R}});
    check_keys("TocConfig", *samples::frame().toc, 1, {{"levels", R}});
    check_keys("TextObject", samples::text_object(), 7,
               {{"opacity", "1.0"}, {"blend", "0"}, {"shadow", "null"}, {"xform", R}, {"content", R},
                {"path", "null"}, {"seq", R}});
    // The id comes seventh, before four keys with defaults, so the array form may stop right after
    // it.
    check_keys("ParagraphText", samples::frame(), 7,
               {{"opacity", "1.0"}, {"blend", "0"}, {"shadow", "null"}, {"xform", R}, {"frame", R},
                {"content", R}, {"seq", R}, {"id", "0"}, {"flow", "null"}, {"next", "null"},
                {"toc", "null"}});
    // Gives a cell with a background, a row span and a vertical alignment of its own, so that each
    // absent key falls back to something other than the sample's value.
    TableCell cell = samples::table().cells[0][0];
    cell.bg = FillStyle::solid(col(0.1f));
    cell.row_span = 2;
    cell.valign = richtext::VAlign::Justify;
    check_keys("TableCell", cell, 1,
               {{"content", R}, {"col_span", "1"}, {"row_span", "1"}, {"bg", "null"}, {"valign", "\"Top\""}});
    TableObject table = samples::table();
    table.internal_v = samples::border();
    check_keys("TableObject", table, 14,
               {{"opacity", "1.0"}, {"blend", "0"}, {"shadow", "null"}, {"xform", R}, {"col_widths", R},
                {"row_heights", R}, {"row_min", "[]"}, {"cells", R}, {"internal", R},
                {"internal_h", "null"}, {"internal_v", "null"}, {"external", R}, {"inset", "3.0"},
                {"seq", R}});
    check_keys("ImageDto", samples::image_dto(), 8,
               {{"asset", R}, {"ext", R}, {"xform", R}, {"opacity", "1.0"}, {"blend", "0"},
                {"shadow", "null"}, {"border", "null"}, {"seq", R}});
    // Absent margins read as 6 on each side, although a group built in code and left alone writes
    // 0 for them. The required id at the end keeps the array form at its full length.
    check_keys("GroupDto", samples::group_dto(), 9,
               {{"children", R}, {"clip", "null"}, {"opacity", "1.0"}, {"blend", "0"}, {"shadow", "null"},
                {"wrap", "false"}, {"wrap_margins", "[6.0,6.0,6.0,6.0]"}, {"wrap_box", "false"}, {"seq", R}});
    check_keys("Guide", Guide{true, 100}, 2, {{"vertical", R}, {"pos", R}});
    check_keys("Swatch", Swatch{"Sky", samples::linear_fill()}, 2, {{"name", R}, {"fill", R}});
    // Stroke width, cap and join are required and end at the sixth place. Opacity, blend and
    // shadow after them may be left out of an array.
    check_keys("GraphicStyle", samples::project_dto().gstyles[0], 6,
               {{"name", R}, {"fill", "null"}, {"stroke", "null"}, {"stroke_width", R}, {"cap", R},
                {"join", R}, {"dash", "null"}, {"opacity", "1.0"}, {"blend", "0"}, {"shadow", "null"}});
    check_keys("Margins", page::Margins{1, 2, 3, 4}, 4, {{"top", R}, {"right", R}, {"bottom", R}, {"left", R}});
    check_keys("PageLayout", samples::project_dto().layout, 4,
               {{"size", R}, {"custom", R}, {"margins", R}, {"two_sided", R}});
    check_keys("RelRect", page::RelRect{0.1f, 0.2f, 0.3f, 0.4f}, 4, {{"x", R}, {"y", R}, {"w", R}, {"h", R}});
    check_keys("Blocks", samples::blocks(), 2, {{"n", R}, {"rects", R}});
    // Ten keys are required, but the last of them, "brushes", is the fifteenth, so an array needs
    // fifteen values. The five optional ones among them have to be given in their places.
    check_keys("PageDto", samples::page_dto(), 15,
               {{"objects", R},
                {"guides", R},
                {"guides_visible", R},
                {"margins_visible", "false"},
                {"snap_to_guides", R},
                {"snap_to_margins", "true"},
                {"current_fill", "null"},
                {"current_stroke", "null"},
                {"current_stroke_width", R},
                {"current_brush", "null"},
                {"current_font", R},
                {"current_text_size", R},
                {"current_text_color", R},
                {"next_seq", R},
                {"brushes", R},
                {"named_styles", "[]"},
                {"char_styles", "[]"},
                {"orientation", "\"Portrait\""},
                {"page_size", "null"},
                {"page_custom", "[612.0,792.0]"},
                {"background", "null"},
                {"body_text", "true"},
                {"body_template", "null"},
                {"wrap_objects", "[]"},
                {"body_no_wrap", "null"},
                {"body_wrap_box", "[]"},
                {"body_wrap_margin", "[]"},
                {"wrap_loose", "false"},
                {"kerning", "false"},
                {"embedded_fonts", "[]"},
                {"master", "null"},
                {"layer_names", "{}"}});
    // All three pages are given because the even and first variants are written only when present;
    // the sample would otherwise have two members where the table has four rows.
    file_io::MasterDto master{"M", file_io::PageDto{}, file_io::PageDto{}, file_io::PageDto{}};
    check_keys("MasterDto", master, 2, {{"name", R}, {"page", R}, {"even", kNotWritten}, {"first", kNotWritten}});
    // The seq has a default, but pan and zoom behind it do not, so leaving it out works in the
    // object form only.
    check_keys("Bookmark", samples::project_dto().bookmarks[0], 5,
               {{"name", R}, {"page", R}, {"seq", "0"}, {"pan", R}, {"zoom", R}});
    // An absent list of outlets gives the default outlets, while the other lists become empty.
    // Both id counters start at 1.
    check_keys("ProjectDto", samples::project_dto(), 5,
               {{"format", R}, {"version", R}, {"layout", R}, {"current", R}, {"pages", R},
                {"masters", "[]"}, {"bookmarks", "[]"}, {"font_names", "{}"}, {"doc_fonts", "[]"},
                {"doc_colors", "[]"}, {"swatches", "[]"}, {"gstyles", "[]"}, {"outlets", kDefaultOutlets},
                {"notes", "{}"}, {"next_note_id", "1"}, {"comments", "{}"}, {"next_comment_id", "1"}});
    const notes::NoteOutlet outlet = samples::outlet();
    check_keys("NumberingPolicy", outlet.numbering, 5,
               {{"format", R}, {"restart", R}, {"start", R}, {"prefix", R}, {"suffix", R}});
    check_keys("RuleStyle", outlet.rule, 6,
               {{"visible", R}, {"width_pt", R}, {"length_pt", R}, {"color", R}, {"gap_above", R}, {"gap_below", R}});
    // The style may be absent as a key and then reads as null, but the array form still asks for
    // its place, so the minimum is 8 and not 7.
    check_keys("NoteOutlet", outlet, 8,
               {{"id", R}, {"name", R}, {"scope", R}, {"numbering", R}, {"rule", R}, {"marker_size", R},
                {"marker_raise", R}, {"note_style", "null"}});
    check_keys("Note", notes::Note{samples::text("n"), 2}, 2, {{"content", R}, {"outlet", R}});
    check_keys("Reply", samples::comment().replies[0], 3, {{"author", R}, {"date", R}, {"text", R}});
    // The date is a plain string like the others. Replies and the resolved flag come last, so
    // three values make a complete comment.
    check_keys("Comment", samples::comment(), 3,
               {{"author", R}, {"date", R}, {"text", R}, {"replies", "[]"}, {"resolved", "false"}});

    // The first eight keys are required and have no default; the remaining ones can be cut off the
    // end of an array. The horizontal scale defaults to 1, since 0 would leave text without width.
    check_keys("TextRun", sample_run(), 8,
               {{"text", R},           {"font", R},            {"size", R},
                {"color", R},          {"bold", R},            {"italic", R},
                {"underline", R},      {"strikethrough", R},   {"tracking", "0.0"},
                {"baseline_shift", "0.0"}, {"embedded", "null"}, {"top_align", "false"},
                {"no_line_height", "false"}, {"note", "null"},  {"all_caps", "false"},
                {"small_caps", "false"}, {"hidden", "false"},  {"dstrike", "false"},
                {"underline_style", "0"}, {"underline_color", "null"}, {"highlight", "null"},
                {"scale_x", "1.0"},    {"effect", "0"},        {"char_style", "null"},
                {"comment", "null"}});
    check_keys("TabStop", sample_style().tab_stops[0], 1, {{"pos", R}, {"align", "\"Left\""}, {"leader", "\"None\""}});
    // Seven required numbers and the alignment rule come first, so an array may end before the
    // list kind.
    check_keys("ParagraphStyle", sample_style(), 7,
               {{"align", R},           {"leading", R},             {"space_before", R},
                {"space_after", R},     {"first_indent", R},        {"left_indent", R},
                {"right_indent", R},    {"list", "\"None\""},       {"list_level", "0"},
                {"tab_stops", "[]"},    {"page_break_before", "false"}, {"auto_hyphenate", "false"},
                {"language", "null"},   {"widow_orphan", "false"},  {"keep_lines", "false"},
                {"keep_with_next", "false"}, {"line_exact", "null"}, {"drop_lines", "0"},
                {"drop_chars", "1"},    {"background", "null"}});
    richtext::Paragraph para{sample_style(), {sample_run()}, "Body"};
    check_keys("Paragraph", para, 2, {{"style", R}, {"runs", R}, {"style_name", "null"}});
    check_keys("RichText", samples::text("t"), 1, {{"paragraphs", R}});
    // The values follow the order of the rows below. A style says nothing about a property whose
    // value is null, so the false given here for bold is a value of its own and must not read back
    // as null.
    richtext::CharStyle cs{"All", 3, 9.5, col(0.2f), false, true, false, 2, true, false, 0.5, -1, true, false, 1.25, 1};
    check_keys("CharStyle", cs, 1,
               {{"name", R},           {"font", "null"},     {"size", "null"},
                {"color", "null"},     {"bold", "null"},     {"italic", "null"},
                {"underline", "null"}, {"underline_style", "null"}, {"strikethrough", "null"},
                {"dstrike", "null"},   {"tracking", "null"}, {"baseline_shift", "null"},
                {"all_caps", "null"},  {"small_caps", "null"}, {"scale_x", "null"},
                {"effect", "null"}});
    // The paragraph and the run are whole nested records, so this case also checks that records
    // with many keys read correctly inside another one.
    check_keys("NamedStyle", richtext::NamedStyle{"H", sample_style(), sample_run(), "Body", "Next"}, 3,
               {{"name", R}, {"paragraph", R}, {"run", R}, {"based_on", "null"}, {"next_style", "null"}});
}

// ---- The page record and its neighbours ----------------------------------------------------------

// The ten keys a page record cannot do without.
constexpr std::string_view kTenKeys =
    R"({"objects": [], "guides": [], "guides_visible": true, "snap_to_guides": false, )"
    R"("current_stroke_width": 2, "current_font": 0, "current_text_size": 12, )"
    R"("current_text_color": [0, 0, 0, 1], "next_seq": 0, "brushes": []})";

// Adds members before the closing brace. The base has to end with that brace and to have a member
// already, because a comma goes in front. Naming a key that the base has gives a text with a
// repeated key, which some cases below need.
std::string with(std::string_view base, std::string_view extra) {
    std::string s(base);
    s.insert(s.size() - 1, std::string(", ") + std::string(extra));
    return s;
}

// The text with the value of one member replaced.
std::string replaced_value(std::string_view base, std::string_view key, std::string_view value) {
    // Keeps the key in its place and changes its value only. The key must be present, since the
    // search result is used without a check.
    Members m = members(base);
    std::find_if(m.begin(), m.end(), [&](const auto& x) { return x.first == key; })->second = value;
    return object_text(m);
}

// Removes the first member of that name and leaves the order of the others as it was. Here too the
// key must be present.
std::string without(std::string_view base, std::string_view key) {
    Members m = members(base);
    m.erase(std::find_if(m.begin(), m.end(), [&](const auto& x) { return x.first == key; }));
    return object_text(m);
}

// Reads the shortest page in two steps: first into the record, where absent keys get the defaults
// of the file format, then into a document, where some of those values are replaced by what the
// editor works with.
TEST(FileIoPage, TenRequiredKeysReadAndConvertWithTheirDefaults) {
    const file_io::PageDto dto = read_ok<file_io::PageDto>(kTenKeys);
    // Only the four values that differ from those of a fresh record are set. The comparison below
    // thus also pins a fresh record's other members to the defaults of the format.
    file_io::PageDto expected;
    expected.guides_visible = true;
    expected.current_stroke_width = 2;
    expected.current_text_size = 12;
    expected.current_text_color = color::Hsva{0, 0, 0, 1};
    // Margins hidden, snapping to margins, no fill, stroke or brush, empty registries, Portrait,
    // the layout's size, 612 × 792, no background, body on, no template or wrap lists, no
    // "body_no_wrap", tight wrapping, no kerning, fonts, master or layer names.
    EXPECT_TRUE(dto == expected);
    EXPECT_FALSE(dto.margins_visible);
    EXPECT_TRUE(dto.snap_to_margins);
    EXPECT_EQ(dto.page_custom, (std::pair{612.0, 792.0}));
    EXPECT_TRUE(dto.body_text);
    EXPECT_EQ(dto.body_no_wrap, std::nullopt);

    // The record is copied, as the conversion takes its argument over. There are no assets to hand
    // in, because the page refers to none.
    const document::Document page = file_io::page_from_dto(file_io::PageDto(dto), {});
    // The record has null for the template, and the document gets the one with margins.
    EXPECT_TRUE(std::holds_alternative<page::PageTemplate::Margins>(page.body_template.kind));
    EXPECT_TRUE(page.body_text);
    // An empty list of named styles is filled with the default ones in font 0.
    EXPECT_EQ(page.named_styles, document::default_named_styles(0));
    // The file says 0, and the conversion raises it to 1, the first id given out on a page without
    // objects.
    EXPECT_EQ(page.next_seq, 1u);
    EXPECT_EQ(page.current_stroke, std::nullopt);
    EXPECT_EQ(page.current_fill, std::nullopt);
    EXPECT_EQ(page.current_text_size, 12.0);
    // In the record an absent list and an empty one are different, but the document has only a
    // list, so the absent one becomes empty.
    EXPECT_TRUE(page.body_no_wrap.empty());
}

// A text to read, and either "<read>" or the start of the message it fails with.
struct ReadCase {
    // The name of the type to read the text as. outcome_of() turns it into the template argument,
    // which a table of cases cannot hold itself.
    const char* type;
    std::string text;
    std::string outcome;
};

// Picks the reader by the type's name. A name that is not in the chain gives a text that fits no
// expected outcome, so a misspelled case fails instead of passing unread.
std::string outcome_of(const ReadCase& c) {
    // The view makes each == below compare characters; with the bare pointers it would compare
    // addresses.
    const std::string_view t = c.type;
    using namespace document;
    return t == "PageDto"         ? error_of<file_io::PageDto>(c.text)
           : t == "ProjectDto"    ? error_of<file_io::ProjectDto>(c.text)
           : t == "Bookmark"      ? error_of<file_io::Bookmark>(c.text)
           : t == "Margins"       ? error_of<page::Margins>(c.text)
           : t == "PageLayout"    ? error_of<page::PageLayout>(c.text)
           : t == "MasterDto"     ? error_of<file_io::MasterDto>(c.text)
           : t == "Template"      ? error_of<page::PageTemplate>(c.text)
           : t == "Orientation"   ? error_of<page::Orientation>(c.text)
           : t == "RelRect"       ? error_of<page::RelRect>(c.text)
           : t == "Guide"         ? error_of<Guide>(c.text)
           : t == "VectorPath"    ? error_of<VectorPath>(c.text)
           : t == "LiveShapeKind" ? error_of<LiveShapeKind>(c.text)
           : t == "Shadow"        ? error_of<Shadow>(c.text)
           : t == "BrushDef"      ? error_of<brush::BrushDef>(c.text)
           : t == "TextObject"    ? error_of<TextObject>(c.text)
           : t == "TextFrame"     ? error_of<TextFrame>(c.text)
           : t == "FrameKind"     ? error_of<FrameKind>(c.text)
           : t == "FrameRole"     ? error_of<FrameRole>(c.text)
           : t == "TableCell"     ? error_of<TableCell>(c.text)
           : t == "ObjectDto"     ? error_of<file_io::ObjectDto>(c.text)
           : t == "GroupDto"      ? error_of<file_io::GroupDto>(c.text)
           : t == "ImageDto"      ? error_of<file_io::ImageDto>(c.text)
           : t == "NoteOutlet"    ? error_of<notes::NoteOutlet>(c.text)
           : t == "RuleStyle"     ? error_of<notes::RuleStyle>(c.text)
           : t == "Restart"       ? error_of<notes::NumberRestart>(c.text)
           : t == "Policy"        ? error_of<notes::NumberingPolicy>(c.text)
           : t == "Comment"       ? error_of<comments::Comment>(c.text)
                                  : std::string("unknown type in the test");
}

TEST(FileIoPage, WhatReadsAndWhatFails) {
    const std::string page(kTenKeys);
    // The keys of the sample, in written order, serve to build array forms that are one value
    // short.
    const Members path_keys = members(json::to_text(samples::path()));
    const std::string path = json::to_text(samples::path());
    const std::string text_obj = json::to_text(samples::text_object());
    const Members text_keys = members(text_obj);
    const std::string outlet = json::to_text(samples::outlet());
    const Members outlet_keys = members(outlet);
    const std::string rect = R"({"x": 0, "y": 0, "w": 0.5, "h": 1})";
    // Builds a list of n equal rectangles. The cases use it with 7, 8 and 9, just around the fixed
    // length of eight.
    auto rects = [&](int n) {
        std::string s = "[";
        for (int i = 0; i < n; ++i) s += (i ? ", " : "") + rect;
        return s + "]";
    };
    const std::string cell = R"({"content": {"paragraphs": []}})";
    // The five required keys and nothing else. Cases add a key to it, replace a value or leave a
    // key out.
    const std::string project = R"({"format": "glyphwick", "version": 2, "layout": )" +
                                json::to_text(page::PageLayout{}) + R"(, "current": 0, "pages": []})";
    const std::string comment = R"({"author": "A", "date": "2024-01-01T00:00:00Z", "text": "t"})";
    // A margin is either one number or a list of four. When neither form fits, the message names
    // the pair of forms as a whole and not what was wrong with the last one tried.
    const std::string kClearance = "data did not match any variant of untagged enum Clearance";
    // The expected outcomes are beginnings of messages, so the wording is fixed up to where a case
    // stops. When several required keys are missing, the first in declared order is named: without
    // "guides" and "brushes" it is "guides". A known key may not be repeated, but an unknown one
    // may, even with values of different shapes. Whole numbers are strict: 1.0 is of the wrong
    // type, while -1 is an integer out of range. Map keys must be plain digits that fit 32 bits,
    // so "+7" fails, and so does "4294967296", which is one too many.
    const std::vector<ReadCase> cases = {
        // Required keys, repeated keys, skipped keys.
        {"PageDto", without(without(page, "guides"), "brushes"), "missing field `guides`"},
        {"PageDto", without(page, "snap_to_guides"), "missing field `snap_to_guides`"},
        {"PageDto", without(page, "current_text_color"), "missing field `current_text_color`"},
        {"PageDto", with(page, R"("objects": [])"), "duplicate field `objects`"},
        {"PageDto", with(page, R"("zoom": 2, "zoom": {"a": [1]})"), "<read>"},
        {"PageDto", replaced_value(page, "current_font", "1.0"), "invalid type: floating point `1.0`, expected u64"},
        {"PageDto", replaced_value(page, "next_seq", "-1"), "invalid value: integer `-1`, expected u32"},
        {"PageDto", replaced_value(page, "current_text_color", "null"), "invalid type: null"},
        {"PageDto", with(page, R"("current_brush": null)"), "<read>"},
        {"PageDto", with(page, R"("page_custom": [600])"), "invalid length 1"},
        {"PageDto", with(page, R"("page_custom": [600, 800, 1])"), "invalid length 3"},
        {"PageDto", with(page, R"("page_custom": [600, 800])"), "<read>"},
        {"PageDto", with(page, R"("orientation": "landscape")"), "unknown variant `landscape`"},
        {"PageDto", with(page, R"("orientation": {"Landscape": 1})"), "invalid type: integer `1`, expected unit variant"},
        {"PageDto", with(page, R"("layer_names": {"x": "a"})"), "invalid value: string \"x\", expected u32 as a map key"},
        {"PageDto", with(page, R"("layer_names": {"-1": "a"})"), "invalid value: string \"-1\""},
        {"PageDto", with(page, R"("layer_names": {"4294967296": "a"})"), "invalid value: string \"4294967296\""},
        {"PageDto", with(page, R"("layer_names": {"+7": "a"})"), "invalid value: string \"+7\""},
        {"PageDto", with(page, R"("body_wrap_margin": [[5, [1, 2, 3]]])"), kClearance},
        {"PageDto", with(page, R"("body_wrap_margin": [[5, [1, 2, 3, 4, 5]]])"), kClearance},
        {"PageDto", with(page, R"("body_wrap_margin": [[5, "wide"]])"), kClearance},
        {"PageDto", with(page, R"("body_wrap_margin": [[5, [1, 2, "3", 4]]])"), kClearance},
        {"PageDto", with(page, R"("body_wrap_margin": [[5]])"), "invalid length 1"},
        {"PageDto", with(page, R"("body_wrap_margin": [])"), "<read>"},
        {"PageDto", replaced_value(page, "objects", R"(["Path"])"), "invalid type: unit variant, expected newtype variant"},
        {"Bookmark", R"({"name": "b", "page": 0, "pan": [10, 20], "zoom": 1})", "<read>"},
        {"Bookmark", R"({"name": "b", "page": 0, "zoom": 1})", "missing field `pan`"},
        {"Bookmark", R"({"name": "b", "page": 0, "pan": [10], "zoom": 1})", "invalid length 1"},
        // "seq" has a value for an absent key, but "pan" and "zoom" follow it.
        {"Bookmark", R"(["b", 0, [10, 20], 1])", "invalid type: sequence, expected u32"},
        {"Margins", R"({"top": 36, "right": 36, "bottom": 36})", "missing field `left`"},
        {"PageLayout", R"({"size": "A4", "custom": [1, 2], "margins": [1, 2, 3, 4]})", "missing field `two_sided`"},
        {"PageLayout", R"({"size": "A4", "custom": [1, 2], "margins": [1, 2, 3, 4], "two_sided": false, "orientation": "Landscape"})", "<read>"},
        {"MasterDto", R"({"name": "M", "page": )" + page + "}", "<read>"},
        {"MasterDto", R"({"name": "M", "page": )" + page + R"(, "even": null})", "<read>"},
        {"MasterDto", R"({"page": )" + page + "}", "missing field `name`"},
        {"ProjectDto", project, "<read>"},
        {"ProjectDto", project + "\n\n \t", "<read>"},
        {"ProjectDto", project + " {}", "trailing characters"},
        {"ProjectDto", with(project, R"("outlets": null)"), "invalid type: null, expected a sequence"},
        {"ProjectDto", with(project, R"("notes": {"x": {"content": {"paragraphs": []}, "outlet": 1}})"),
         "invalid value: string \"x\", expected u32 as a map key"},
        {"ProjectDto", replaced_value(project, "current", "-1"), "invalid value: integer `-1`, expected u64"},
        {"ProjectDto", replaced_value(project, "current", "1.5"), "invalid type: floating point `1.5`"},
        {"ProjectDto", replaced_value(project, "version", "99"), "<read>"},
        {"ProjectDto", without(project, "layout"), "missing field `layout`"},
        // Page geometry.
        {"Template", R"("Margins")", "<read>"},
        {"Template", R"({"Magazine": null})", "<read>"},
        {"Template", R"("Columns")", "invalid type: unit variant, expected newtype variant"},
        {"Template", R"("Blocks")", "invalid type: unit variant, expected struct variant"},
        {"Template", R"({"Columns": 0})", "<read>"},
        {"Template", R"({"Columns": 256})", "invalid value: integer `256`, expected u8"},
        {"Template", R"({"Columns": 3, "Blank": null})", "invalid length 2, expected map with a single key"},
        {"Template", R"({"Blank": {}})", "invalid type: map, expected unit variant"},
        {"Template", R"("margins")", "unknown variant `margins`, expected one of `Margins`, `Blank`, `TwoColumn`, `Columns`, `Blocks`, `Magazine`"},
        {"Template", R"({"Blocks": {"n": 2, "rects": )" + rects(8) + "}}", "<read>"},
        {"Template", R"({"Blocks": [2, )" + rects(8) + "]}", "<read>"},
        {"Template", R"({"Blocks": {"n": 2, "rects": )" + rects(7) + "}}", "invalid length 7, expected a sequence of 8 elements"},
        {"Template", R"({"Blocks": {"n": 2, "rects": )" + rects(9) + "}}", "invalid length 9, expected a sequence of 8 elements"},
        {"Template", R"({"Blocks": {"rects": )" + rects(8) + "}}", "missing field `n`"},
        {"Orientation", R"({"Portrait": {}})", "invalid type: map, expected unit variant"},
        {"Orientation", R"("portrait")", "unknown variant `portrait`, expected `Portrait` or `Landscape`"},
        {"RelRect", R"({"x": 0, "y": 0, "w": 1})", "missing field `h`"},
        {"Guide", R"({"pos": 100})", "missing field `vertical`"},
        // Paths, shapes, brushes.
        {"VectorPath", array_text(path_keys, 24), "invalid length 24, expected struct VectorPath with 25 elements"},
        {"VectorPath", without(path, "stroke"), "missing field `stroke`"},
        {"LiveShapeKind", R"({"Star": {}})", "invalid type: map, expected unit variant"},
        {"LiveShapeKind", R"("Circle")", "unknown variant `Circle`, expected one of `Rect`, `Polygon`, `Star`"},
        {"Shadow", R"({"dx": 1, "dy": 1, "color": [0, 0, 0, 1]})", "missing field `blur`"},
        {"BrushDef", R"(["Pen", 0.3, 0.8, [1, 1, 1, 1, 1], 0.2])", "<read>"},
        {"BrushDef", R"(["Pen", 0.3, 0.8, [1, 1, 1, 1, 1]])", "invalid length 4, expected struct BrushDef with 8 elements"},
        {"BrushDef", R"(["Pen", 0.3, 0.8, [1, 1, 1, 1], 0.2])", "invalid length 4, expected a sequence of 5 elements"},
        {"BrushDef", R"(["Pen", 0.3, 0.8, [1, 1, 1, 1, 1, 1], 0.2])", "invalid length 6, expected a sequence of 5 elements"},
        {"BrushDef", R"(["Pen", 0.3, 0.8, [1, 1, 1, 1, 1], 0.2, "Spray"])", "invalid type: unit variant, expected struct variant"},
        {"BrushDef", R"(["Pen", 0.3, 0.8, [1, 1, 1, 1, 1], 0.2, {"Spray": {"spacing": 1, "scatter": 0.5}}])", "missing field `size`"},
        {"BrushDef", R"(["Pen", 0.3, 0.8, [1, 1, 1, 1, 1], 0.2, {"Spray": [0, -1, 1]}])", "<read>"},
        // Text objects, frames, tables.
        {"TextObject", array_text(text_keys, 6), "invalid length 6, expected struct TextObject with 7 elements"},
        {"TextObject", array_text(text_keys, 5, "null, 4"), "<read>"},
        {"TextObject", with(text_obj, R"("seq": 4)"), "duplicate field `seq`"},
        {"TextObject", replaced_value(text_obj, "xform", "[1, 0, 0, 1, 72]"), "invalid length 5, expected a sequence of 6 elements"},
        {"TextObject", replaced_value(text_obj, "xform", "[1, 0, 0, 1, 72, 36, 0]"), "invalid length 7, expected a sequence of 6 elements"},
        {"FrameKind", R"("Box")", "invalid type: unit variant, expected struct variant"},
        {"FrameKind", R"("Circle")", "unknown variant `Circle`, expected one of `Box`, `Page`, `Shape`"},
        {"FrameKind", R"({"Box": [200]})", "<read>"},
        {"FrameKind", R"({"Box": {}})", "missing field `width`"},
        {"FrameKind", R"({"Page": {"width": 200, "height": 10}})", "<read>"},
        {"FrameKind", R"({"Box": {"width": 200}, "Page": {"width": 1}})", "invalid length 2, expected map with a single key"},
        {"FrameRole", R"({"Footer": 1})", "invalid type: integer `1`, expected unit variant"},
        {"TextFrame", R"({"kind": {"Box": [200]}, "columns": 2.0})", "invalid type: floating point `2.0`, expected u32"},
        {"TextFrame", R"({"kind": {"Box": [200]}, "columns": 0})", "<read>"},
        {"TextFrame", R"({"columns": 1})", "missing field `kind`"},
        {"TableCell", R"({"content": {"paragraphs": []}, "col_span": 1.0})", "invalid type: floating point `1.0`, expected u32"},
        {"TableCell", R"([{"paragraphs": []}])", "<read>"},
        {"ObjectDto", R"({"Image": )" + json::to_text(samples::image_dto()) + R"(, "Group": {"children": [], "seq": 1}})",
         "invalid length 2, expected map with a single key"},
        {"ObjectDto", R"("Path")", "invalid type: unit variant, expected newtype variant"},
        {"ObjectDto", R"({"Ellipse": {}})", "unknown variant `Ellipse`, expected one of `Path`, `Text`, `Image`, `Paragraph`, `Group`, `Table`"},
        {"ObjectDto", R"({})", "expected variant identifier"},
        {"GroupDto", R"({"children": [{"Group": {"children": [{"Path": 5}], "seq": 2}}], "seq": 1})", "invalid type: integer `5`, expected struct VectorPath"},
        {"GroupDto", R"({"children": [], "seq": 4, "wrap_margins": [10, 0, 10]})", "invalid length 3, expected a sequence of 4 elements"},
        {"GroupDto", R"({"children": [], "seq": 4, "wrap_margins": 10})", "invalid type: integer `10`, expected a sequence"},
        {"GroupDto", R"([[], {"x": 1}, 1, 0, null, false, [6, 6, 6, 6], false, 1])", "missing field `anchors`"},
        {"ImageDto", R"({"asset": "a", "ext": "png", "xform": [1, 0, 0, 1, 0, 0]})", "missing field `seq`"},
        {"ImageDto", R"({"asset": "a", "ext": "png", "xform": [1, 0, 0, 1, 0, 0], "seq": 1, "wrap": true, "wrap_margins": [1], "wrap_box": 5})", "<read>"},
        // Notes and comments.
        {"NoteOutlet", array_text(outlet_keys, 7), "invalid length 7, expected struct NoteOutlet with 8 elements"},
        {"NoteOutlet", array_text(outlet_keys, 7, "null"), "<read>"},
        {"NoteOutlet", without(outlet, "marker_raise"), "missing field `marker_raise`"},
        {"NoteOutlet", with(without(outlet, "note_style"), R"("from_later_version": {"a": [1, 2]})"), "<read>"},
        {"RuleStyle", R"({"width_pt": 1, "length_pt": 1, "color": [0, 0, 0, 1], "gap_above": -1, "gap_below": 1})", "missing field `visible`"},
        {"Restart", R"({"Section": null})", "<read>"},
        {"Restart", R"("section")", "unknown variant `section`, expected one of `Never`, `Page`, `Section`"},
        {"Restart", R"("Sections")", "unknown variant `Sections`"},
        {"Policy", R"({"format": "Decimal", "restart": "Never", "start": -1, "prefix": "", "suffix": ""})", "invalid value: integer `-1`, expected u32"},
        {"Policy", R"({"format": "Decimal", "restart": "Never", "start": 1.5, "prefix": "", "suffix": ""})", "invalid type: floating point `1.5`, expected u32"},
        {"Comment", with(comment, R"("replies": [{"author": "B", "text": "r"}])"), "missing field `date`"},
        {"Comment", with(comment, R"("replies": null)"), "invalid type: null, expected a sequence"},
        {"Comment", with(comment, R"("resolved": null)"), "invalid type: null, expected a boolean"},
        {"Comment", replaced_value(comment, "date", "1700000000"), "invalid type: integer `1700000000`, expected a string"},
        {"Comment", R"(["A", "", "t"])", "<read>"},
        {"Comment", R"(["A", "", "t", [], false, 1])", "invalid length 6"},
    };
    // The failing case is printed with its text and both outcomes, because the table has many rows
    // and the position of one says little.
    for (const ReadCase& c : cases) {
        const std::string got = outcome_of(c);
        EXPECT_TRUE(starts_with(got, c.outcome)) << c.type << ": " << c.text << "\n  gives: " << got
                                                 << "\n  wanted: " << c.outcome;
        // A message also has to say where the fault is. The start of the message cannot show this,
        // since the position comes at its end.
        if (c.outcome != "<read>") {
            EXPECT_NE(got.find(" at line "), std::string::npos) << got;
        }
    }
}

TEST(FileIoPage, ValuesAsRead) {
    const std::string page(kTenKeys);
    // Reads a page whose only addition is the given list, so that each check below shows nothing
    // but the margins.
    auto margin_of = [&](std::string_view list) {
        return read_ok<file_io::PageDto>(with(page, "\"body_wrap_margin\": " + std::string(list))).body_wrap_margin;
    };
    using WM = std::vector<document::WrapMargin>;
    // One number stands for four equal sides.
    EXPECT_EQ(margin_of("[[5, 6]]"), (WM{{5, {6, 6, 6, 6}}}));
    // A number with an exponent is a single number as well: 12.5e0 is 12.5.
    EXPECT_EQ(margin_of("[[5, 12.5e0]]"), (WM{{5, {12.5f, 12.5f, 12.5f, 12.5f}}}));
    // Both forms may stand in the same list. The values are kept in single precision, so 0.1 has
    // to equal 0.1f.
    EXPECT_EQ(margin_of("[[5, [1, 2, 3, 4]], [6, 0.1]]"), (WM{{5, {1, 2, 3, 4}}, {6, {0.1f, 0.1f, 0.1f, 0.1f}}}));
    EXPECT_TRUE(margin_of("[]").empty());

    // A count of 0 is kept as it is; the reader checks only that the number fits into a byte.
    const auto tmpl = read_ok<page::PageTemplate>(R"({"Columns": 0})");
    EXPECT_EQ(std::get<page::PageTemplate::Columns>(tmpl.kind).n, 0);
    // Rectangles may be given as arrays too, and coordinates outside 0 to 1 are not clamped. The
    // expected value spells out two rectangles; the other six are zero by default.
    EXPECT_EQ(read_ok<page::PageTemplate>(R"({"Blocks": [2, [[0, 0, 0.5, 1], [2, -1, 0, 0], [0,0,0,0], [0,0,0,0], [0,0,0,0], [0,0,0,0], [0,0,0,0], [0,0,0,0]]]})"),
              page::PageTemplate(page::PageTemplate::Blocks{2, {page::RelRect{0, 0, 0.5f, 1}, {2, -1, 0, 0}}}));
    // A variant without data may be written as a map whose value is null, which reads the same as
    // the bare name.
    EXPECT_EQ(read_ok<page::Orientation>(R"({"Landscape": null})"), page::Orientation::Landscape);
    EXPECT_EQ(read_ok<document::Guide>("[true, 100]"), (document::Guide{true, 100}));

    // "auto_grow" is not a key of the frame settings.
    const auto frame = read_ok<document::TextFrame>(R"({"kind": {"Box": [200]}, "auto_grow": true, "columns": 0})");
    // The unknown key is skipped and neither of the two real flags is set from it.
    EXPECT_FALSE(frame.auto_grow_top);
    EXPECT_FALSE(frame.auto_grow_bottom);
    EXPECT_EQ(frame.columns, 0u);
    EXPECT_EQ(frame.kind, document::FrameKind(document::FrameKind::Box{200}));
    // The height is not a setting of this kind of frame, so it is ignored and the result equals a
    // frame with a width alone.
    EXPECT_EQ(read_ok<document::FrameKind>(R"({"Page": {"width": 200, "height": 10}})"),
              document::FrameKind(document::FrameKind::Page{200}));

    const auto text_obj = read_ok<document::TextObject>(
        R"([1.0, 0, null, [1, 0, 0, 1, 72, 36], {"paragraphs": []}, null, 4])");
    EXPECT_EQ(text_obj.path, std::nullopt);
    // The last two numbers of a transform are the offset, so the origin moves to (72, 36).
    EXPECT_EQ(text_obj.xform.apply({0, 0}), (geom::Point{72, 36}));

    // The key "Group" is not one of this record's and is skipped, even though the same word names
    // a variant one level up.
    const auto group = read_ok<file_io::GroupDto>(R"({"Group": 1, "children": [], "seq": 4})");
    EXPECT_EQ(group.wrap_margins, (std::array<double, 4>{6, 6, 6, 6}));
    EXPECT_EQ(group.clip, std::nullopt);
    EXPECT_EQ(group.opacity, 1.0f);
    // Three groups with ids 1, 2 and 3 lie inside one another, and the innermost holds the image.
    // The reader has to come back to the same kind of record while it is still inside one.
    const auto nested = read_ok<file_io::GroupDto>(
        R"({"children": [{"Group": {"children": [{"Group": {"children": [{"Image": )" +
        json::to_text(samples::image_dto()) + R"(}], "seq": 3}}], "seq": 2}}], "seq": 1})");
    // Goes from the outer group through group 2 to group 3, so that the image can be compared with
    // the sample it was written from.
    const auto& inner = std::get<file_io::GroupDto>(std::get<file_io::GroupDto>(nested.children[0].kind).children[0].kind);
    EXPECT_EQ(std::get<file_io::ImageDto>(inner.children[0].kind), samples::image_dto());

    // The kind is given in its map form with null. The two flags are absent, and their defaults
    // differ: built in is false, saved is true.
    const auto brush_def = read_ok<brush::BrushDef>(R"({"name": "Pen", "roundness": 0.3, "angle": 0.8, "profile": [1, 1, 1, 1, 1], "min": 0.2, "kind": {"Calligraphic": null}})");
    EXPECT_TRUE(std::holds_alternative<brush::Calligraphic>(brush_def.kind));
    EXPECT_FALSE(brush_def.builtin);
    EXPECT_TRUE(brush_def.saved);

    // Seven values from the sample with null in the eighth place, where the style goes.
    const std::string outlet_array = array_text(members(json::to_text(samples::outlet())), 7, "null");
    EXPECT_EQ(read_ok<notes::NoteOutlet>(outlet_array).note_style, std::nullopt);
    // A start of 0 is a valid number and is not raised to 1.
    EXPECT_EQ(read_ok<notes::NumberingPolicy>(R"({"format": "Decimal", "restart": "Page", "start": 0, "prefix": "", "suffix": ""})").start, 0u);

    // Projects: defaults only for absent keys; maps keep the later of a repeated key.
    const std::string project = R"({"format": "glyphwick", "version": 99, "layout": )" +
                                json::to_text(page::PageLayout{}) + R"(, "current": 7, "pages": []})";
    // The record keeps a high version and a current page of 7 although there are no pages. Reading
    // does not judge such values; bringing them into range belongs to opening a project.
    const auto bare = read_ok<file_io::ProjectDto>(project);
    EXPECT_EQ(bare.version, 99u);
    EXPECT_EQ(bare.current, 7u);
    // Fatal, because the two names below are read by index.
    ASSERT_EQ(bare.outlets.size(), 2u);
    EXPECT_EQ(bare.outlets[0].name, "Footnotes");
    EXPECT_EQ(bare.outlets[1].name, "Endnotes");
    EXPECT_EQ(bare.next_note_id, 1u);
    EXPECT_EQ(bare.next_comment_id, 1u);
    EXPECT_TRUE(bare.masters.empty() && bare.bookmarks.empty() && bare.notes.empty() && bare.comments.empty());
    // An empty list that is written out stays empty. Only a missing key brings in the default
    // outlets, so a project can go without any.
    EXPECT_TRUE(read_ok<file_io::ProjectDto>(with(project, R"("outlets": [])")).outlets.empty());
    // A counter of 0 reads as 0 here, while opening the whole project raises it above the ids in
    // use.
    EXPECT_EQ(read_ok<file_io::ProjectDto>(with(project, R"("next_note_id": 0)")).next_note_id, 0u);
    const auto notes = read_ok<file_io::ProjectDto>(with(
        project, R"("notes": {"3": {"content": {"paragraphs": []}, "outlet": 1}, "3": {"content": {"paragraphs": []}, "outlet": 77}})"));
    // A repeated map key replaces the earlier entry and is no error, unlike a repeated key of a
    // record.
    ASSERT_EQ(notes.notes.size(), 1u);
    EXPECT_EQ(notes.notes.at(3).outlet, 77u);  // an outlet that does not exist reads too
    EXPECT_EQ(read_ok<file_io::PageDto>(with(page, R"("layer_names": {"7": "a", "7": "b"})")).layer_names.at(7), "b");

    const auto bookmark = read_ok<file_io::Bookmark>(R"({"name": "b", "page": 2, "pan": [10, 20], "zoom": 1.5})");
    // The third value is the absent seq, which reads as 0.
    EXPECT_EQ(bookmark, (file_io::Bookmark{"b", 2, 0, {10, 20}, 1.5}));

    // Each reply is given as an array, inside a comment in the object form. The words used as
    // dates show that a date is not parsed.
    const auto comment = read_ok<comments::Comment>(R"({"author": "A", "date": "", "text": "t", "replies": [["B", "yesterday", "1"], ["C", "", "2"]]})");
    EXPECT_FALSE(comment.resolved);
    ASSERT_EQ(comment.replies.size(), 2u);
    EXPECT_EQ(comment.replies[0], (comments::Reply{"B", "yesterday", "1"}));
    EXPECT_EQ(comment.replies[1].author, "C");
}

// ---- The written text -----------------------------------------------------------------------------

file_io::PageDto golden_page() {
    using namespace document;
    // The pieces below leave most members at the values they are built with, so the golden text
    // also records what a fresh object writes.
    const color::Hsva black{0, 0, 0, 1};
    file_io::PageDto p;
    VectorPath path;
    // One anchor without handles is enough to show that an unset handle is written as null and not
    // left out.
    path.anchors = {Anchor{{1, 2}, std::nullopt, std::nullopt}};
    path.fill = FillStyle(FillStyle::Linear{black, color::Hsva{0, 0, 1, 1}, {}, std::nullopt});
    path.stroke = black;
    path.stroke_on = true;
    path.stroke_width = 1;
    path.seq = 1;
    TextObject text;
    text.seq = 2;
    // The values follow the order of the record, from the asset's name to the id 3. The empty
    // braces give the identity transform, and the two unset options are the shadow and the border.
    file_io::ImageDto image{"assets/img_0.jpeg", "jpeg", {}, 1, 0, std::nullopt, std::nullopt, 3};
    ParagraphText note_area;
    note_area.frame.kind = FrameKind::Box{100};
    // Only this one of the two frames sets the flag, so the text has one frame with the key and
    // one without it.
    note_area.frame.note_area = true;
    note_area.seq = 4;
    ParagraphText body;
    body.frame.kind = FrameKind::Page{200};
    body.seq = 5;
    file_io::GroupDto group;
    group.seq = 6;
    TableObject table;
    table.col_widths = {50};
    table.row_heights = {22};
    table.cells = {{TableCell{}}};
    // The horizontal rule stays unset, so the text shows both a border and a null for the same
    // kind of key.
    table.internal_v = FrameBorder{};
    table.seq = 7;
    p.objects = {file_io::ObjectDto{path},      file_io::ObjectDto{text}, file_io::ObjectDto{image},
                 file_io::ObjectDto{note_area}, file_io::ObjectDto{body}, file_io::ObjectDto{group},
                 file_io::ObjectDto{table}};
    p.current_text_color = black;
    // One past the last of the seven objects, whose ids run from 1 to 7 in the order of the list.
    p.next_seq = 8;
    page::PageTemplate::Blocks blocks;
    // Two of the eight places are in use. The remaining six keep zero rectangles, and they are
    // written as well, since a list of any other length would not read.
    blocks.n = 2;
    blocks.rects[0] = {0, 0, 0.5f, 1};
    blocks.rects[1] = {0.5f, 0, 0.5f, 1};
    p.body_template = page::PageTemplate(blocks);
    // An empty list that is set is written as [], whereas an unset one is written as null. The
    // project skeleton below shows the null.
    p.body_no_wrap = std::vector<std::uint32_t>{};
    return p;
}

TEST(FileIoWriter, GoldenTextOfAPageWithEveryObjectKind) {
    // "note_area" only where it is set, "geom": null and "internal_h": null kept, all eight
    // rectangles of a template using two. Compared without the pretty printer's white space,
    // which the rich-text golden test pins.
    const std::string expected =
        R"({"objects":[{"Path":{"opacity":1.0,"blend":0,"shadow":null,"cap":0,"join":0,"even_odd":false,)"
        R"("arrow_start":0,"arrow_end":0,"gstyle":null,"anchors":[{"point":{"x":1.0,"y":2.0},)"
        R"("handle_in":null,"handle_out":null}],"closed":false,"fill":{"Linear":{"a":{"h":0.0,"s":0.0,)"
        R"("v":0.0,"a":1.0},"b":{"h":0.0,"s":0.0,"v":1.0,"a":1.0},"mid":[],"geom":null}},"stroke":{"h":0.0,)"
        R"("s":0.0,"v":0.0,"a":1.0},"stroke_on":true,"stroke_width":1.0,"dash":null,"brush":null,)"
        R"("scale_stroke":false,"scale_gradient":true,"subpaths":[],"name":null,"shape":null,)"
        R"("orig_anchors":null,"simplify":0.0,"seq":1}},{"Text":{"opacity":1.0,"blend":0,"shadow":null,)"
        R"("xform":[1.0,0.0,0.0,1.0,0.0,0.0],"content":{"paragraphs":[]},"path":null,"seq":2}},)"
        R"({"Image":{"asset":"assets/img_0.jpeg","ext":"jpeg","xform":[1.0,0.0,0.0,1.0,0.0,0.0],)"
        R"("opacity":1.0,"blend":0,"shadow":null,"border":null,"seq":3}},{"Paragraph":{"opacity":1.0,)"
        R"("blend":0,"shadow":null,"xform":[1.0,0.0,0.0,1.0,0.0,0.0],)"
        R"("frame":{"kind":{"Box":{"width":100.0}},"role":"None","inset":0.0,"valign":"Top","columns":1,)"
        R"("column_gap":0.0,"background":null,"height":null,"border":null,"auto_grow_top":false,)"
        R"("auto_grow_bottom":false,"note_area":true},"content":{"paragraphs":[]},"seq":4,"id":0,)"
        R"("flow":null,"next":null,"toc":null}},{"Paragraph":{"opacity":1.0,"blend":0,"shadow":null,)"
        R"("xform":[1.0,0.0,0.0,1.0,0.0,0.0],"frame":{"kind":{"Page":{"width":200.0}},"role":"None",)"
        R"("inset":0.0,"valign":"Top","columns":1,"column_gap":0.0,"background":null,"height":null,)"
        R"("border":null,"auto_grow_top":false,"auto_grow_bottom":false},"content":{"paragraphs":[]},)"
        R"("seq":5,"id":0,"flow":null,"next":null,"toc":null}},{"Group":{"children":[],"clip":null,)"
        R"("opacity":1.0,"blend":0,"shadow":null,"wrap":false,"wrap_margins":[0.0,0.0,0.0,0.0],)"
        R"("wrap_box":false,"seq":6}},{"Table":{"opacity":1.0,"blend":0,"shadow":null,"xform":[1.0,0.0,0.0,)"
        R"(1.0,0.0,0.0],"col_widths":[50.0],"row_heights":[22.0],"row_min":[],)"
        R"("cells":[[{"content":{"paragraphs":[]},"col_span":1,"row_span":1,"bg":null,"valign":"Top"}]],)"
        R"("internal":{"color":{"h":0.0,"s":0.0,"v":0.0,"a":1.0},"width":1.0,"style":0,"corner":0.0},)"
        R"("internal_h":null,"internal_v":{"color":{"h":0.0,"s":0.0,"v":0.0,"a":1.0},"width":1.0,"style":0,)"
        R"("corner":0.0},"external":{"color":{"h":0.0,"s":0.0,"v":0.0,"a":1.0},"width":1.0,"style":0,)"
        R"("corner":0.0},"inset":3.0,"seq":7}}],"guides":[],"guides_visible":false,"margins_visible":false,)"
        R"("snap_to_guides":false,"snap_to_margins":true,"current_fill":null,"current_stroke":null,)"
        R"("current_stroke_width":0.0,"current_brush":null,"current_font":0,"current_text_size":0.0,)"
        R"("current_text_color":{"h":0.0,"s":0.0,"v":0.0,"a":1.0},"next_seq":8,"brushes":[],)"
        R"("named_styles":[],"char_styles":[],"orientation":"Portrait","page_size":null,)"
        R"("page_custom":[612.0,792.0],"background":null,"body_text":true,"body_template":{"Blocks":{"n":2,)"
        R"("rects":[{"x":0.0,"y":0.0,"w":0.5,"h":1.0},{"x":0.5,"y":0.0,"w":0.5,"h":1.0},{"x":0.0,"y":0.0,)"
        R"("w":0.0,"h":0.0},{"x":0.0,"y":0.0,"w":0.0,"h":0.0},{"x":0.0,"y":0.0,"w":0.0,"h":0.0},{"x":0.0,)"
        R"("y":0.0,"w":0.0,"h":0.0},{"x":0.0,"y":0.0,"w":0.0,"h":0.0},{"x":0.0,"y":0.0,"w":0.0,"h":0.0}]}},)"
        R"("wrap_objects":[],"body_no_wrap":[],"body_wrap_box":[],"body_wrap_margin":[],"wrap_loose":false,)"
        R"("kerning":false,"embedded_fonts":[],"master":null,"layer_names":{}})";
    const file_io::PageDto page = golden_page();
    // A new, renamed or moved key changes this text. Files saved before would then have to be
    // considered, so the expected text should not simply be brought into line.
    EXPECT_EQ(compact(json::to_text(page)), expected);
    // Reads the expected text and not the one just written, so the reader is checked against the
    // fixed text even if the writer were wrong in the same way.
    EXPECT_TRUE(read_ok<file_io::PageDto>(expected) == page);
}

TEST(FileIoWriter, GoldenTextOfAProjectSkeleton) {
    file_io::ProjectDto project;
    project.format = "glyphwick";
    project.version = 2;
    project.layout = page::PageLayout{page::PageSize::A4, {612, 792}, {36, 36, 36, 36}, false};
    // A fresh record comes with the default outlets; without them the expected text has an empty
    // list in that place.
    project.outlets.clear();
    file_io::MasterDto master;
    master.name = "Plain";
    // This page comes from the reader and not from a fresh record, so it has the values that the
    // ten required keys give, such as visible guides and a stroke width of 2.
    master.page = read_ok<file_io::PageDto>(kTenKeys);
    project.masters = {master};
    // An A4 layout without an orientation, a master without its variants.
    const std::string expected =
        R"({"format":"glyphwick","version":2,"layout":{"size":"A4","custom":[612.0,792.0],)"
        R"("margins":{"top":36.0,"right":36.0,"bottom":36.0,"left":36.0},"two_sided":false},"current":0,)"
        R"("pages":[],"masters":[{"name":"Plain","page":{"objects":[],"guides":[],"guides_visible":true,)"
        R"("margins_visible":false,"snap_to_guides":false,"snap_to_margins":true,"current_fill":null,)"
        R"("current_stroke":null,"current_stroke_width":2.0,"current_brush":null,"current_font":0,)"
        R"("current_text_size":12.0,"current_text_color":{"h":0.0,"s":0.0,"v":0.0,"a":1.0},"next_seq":0,)"
        R"("brushes":[],"named_styles":[],"char_styles":[],"orientation":"Portrait","page_size":null,)"
        R"("page_custom":[612.0,792.0],"background":null,"body_text":true,"body_template":null,)"
        R"("wrap_objects":[],"body_no_wrap":null,"body_wrap_box":[],"body_wrap_margin":[],)"
        R"("wrap_loose":false,"kerning":false,"embedded_fonts":[],"master":null,"layer_names":{}}}],)"
        R"("bookmarks":[],"font_names":{},"doc_fonts":[],"doc_colors":[],"swatches":[],"gstyles":[],)"
        R"("outlets":[],"notes":{},"next_note_id":1,"comments":{},"next_comment_id":1})";
    EXPECT_EQ(compact(json::to_text(project)), expected);
    // The key for the layout's orientation and those for the master's two variants are missing
    // from this text, and the record must still compare equal.
    EXPECT_TRUE(read_ok<file_io::ProjectDto>(expected) == project);
}

// ---- Many pages ------------------------------------------------------------------------------

// A project long enough that its pages are read in pieces, each page told apart by its number.
file_io::ProjectDto long_project() {
    file_io::ProjectDto p = samples::project_dto();
    p.pages.clear();
    // With 240 pages, 80 of them full samples, the written text passes 1 MiB, which the test below
    // relies on.
    for (std::uint32_t i = 0; i < 240; ++i) {
        file_io::PageDto page = i % 3 == 0 ? samples::page_dto() : file_io::PageDto{};
        // The numbers run from 1000 to 1239. A page that is lost, repeated or put in the wrong
        // place is therefore seen in the comparison, even among the otherwise equal default pages.
        page.next_seq = 1000 + i;
        p.pages.push_back(std::move(page));
    }
    // Masters share the pages' indentation in the written text, after the pages' array.
    for (int i = 0; i < 40; ++i) {
        file_io::MasterDto m;
        // The name numbers the masters, so their order is checked as well, although their pages
        // are equal.
        m.name = "M" + std::to_string(i);
        m.page = samples::page_dto();
        p.masters.push_back(std::move(m));
    }
    return p;
}

// The text with the white space between values taken out: one line, read in order.
std::string one_line(std::string_view text) {
    std::string out;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            out += c;
            // Copies the backslash together with the character behind it, so an escaped quote does
            // not count as the end of the string. The text must be valid JSON, in which a
            // character does follow.
            if (c == '\\')
                out += text[++i];
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
            out += c;
        } else if (c != ' ' && c != '\n') {
            out += c;
        }
    }
    return out;
}

// "line L column C" of a byte offset, as the reader counts them.
std::string place_of(std::string_view text, std::size_t offset) {
    // Lines and columns both count from 1. In "a\nbc" the c has offset 3: one line break lies
    // before it, so the line is 2, and its distance from the start of that line at offset 2 gives
    // column 2.
    const std::size_t line =
        std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n')) + 1;
    // Looks for the last line break before the offset. Starting one position earlier matters when
    // the offset is itself on a line break, which still belongs to the line that it ends.
    const std::size_t start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t column = offset - (start == std::string_view::npos ? 0 : start + 1) + 1;
    return "line " + std::to_string(line) + " column " + std::to_string(column);
}

TEST(FileIoPages, ManyPagesReadAsInOrderWhateverTheLayoutOfTheText) {
    const file_io::ProjectDto want = long_project();
    const std::string pretty = json::to_text(want);
    ASSERT_GT(pretty.size(), std::size_t(1) << 20) << "long enough to be read in pieces";
    // This first check settles what the right answer is: with no line breaks left there is no
    // place to cut, so the text is read from front to back.
    ASSERT_EQ(json::parse<file_io::ProjectDto>(one_line(pretty)), want);

    // Every nested record of a page put on a line at the pages' own indentation: each cut
    // there falls inside a page and must not be trusted.
    std::string misleading;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        // The compared text is ten characters long. The brace goes onto a new line after four
        // spaces, which is how the line of a page begins.
        if (pretty.compare(i, 10, "\"frame\": {") == 0) {
            misleading += "\"frame\": \n    {";
            // Nine here and one from the loop's own step pass over the ten characters just
            // replaced.
            i += 9;
        } else {
            misleading += pretty[i];
        }
    }
    // Makes sure that something was replaced. Otherwise the case would only repeat the text as
    // written and prove nothing.
    ASSERT_NE(misleading, pretty);
    // Each page also holds, under a key the reader skips, a list of two whole pages on lines at
    // the pages' indentation: read from a cut there, they look like the end of the pages.
    const std::string inner = one_line(json::to_text(file_io::PageDto{}));
    std::string nested;
    std::size_t at = 0;
    for (std::size_t key; (key = pretty.find("\"next_seq\": ", at)) != std::string::npos;
         at = key) {
        // Copies what lies between the previous key and this one, then puts the extra member in
        // front of the key. The addition ends with a comma, so the key that follows still makes
        // valid JSON.
        nested += pretty.substr(at, key - at);
        nested += "\"skipped\": [\n    " + inner + ",\n    " + inner + "],\n";
        // Copies the opening quote of the key and steps past it. The next search starts behind
        // that quote and so finds the following page's key, not the same one again.
        nested += pretty[key++];
    }
    // The rest after the last key; without it the text would break off inside the last record.
    nested += pretty.substr(at);

    struct Case {
        const char* what;
        std::string text;
    };
    // The contents are the same in each case and only the layout of the text differs, so one
    // expected project serves for them all.
    const Case cases[] = {
        {"as written", pretty},
        {"nested records at the pages' indentation", misleading},
        {"lists of pages inside pages", nested},
        {"indented with tabs",
         [&] {
             std::string t;
             bool line_start = true;
             for (const char c : pretty) {
                 // Stays true from a line break through the spaces behind it, so only the
                 // indentation turns into tabs and a space after a colon is left alone.
                 line_start = c == '\n' || (line_start && c == ' ');
                 t += line_start && c == ' ' ? '\t' : c;
             }
             return t;
         }()},
        {"no page but the first on a line of its own",
         [&] {
             const std::string first = "\"pages\": [\n    {";
             // The offset just behind the first page's opening brace. From there to the masters
             // the text is put on one line, while the masters keep their lines at the indentation
             // of a page.
             const std::size_t pages = pretty.find(first) + first.size();
             const std::size_t masters = pretty.find("\"masters\": [");
             return pretty.substr(0, pages) + one_line(pretty.substr(pages, masters - pages)) +
                    pretty.substr(masters);
         }()},
    };
    for (const Case& c : cases) {
        const auto got = json::parse<file_io::ProjectDto>(c.text);
        ASSERT_TRUE(got) << c.what << ": " << got.error();
        // The count is checked first because it tells more than a failed comparison of two whole
        // projects.
        EXPECT_EQ(got->pages.size(), want.pages.size()) << c.what;
        EXPECT_TRUE(*got == want) << c.what;
    }
}

TEST(FileIoPages, AFaultInAnyPageIsReportedWhereItStands) {
    // The text is made once and stays unchanged; each case below replaces a single number in a
    // copy of it.
    const std::string pretty = json::to_text(long_project());
    // Page numbers are unique, so each names one page: the first, one in the middle, the last.
    for (const std::uint32_t page : {1000u, 1119u, 1239u}) {
        const std::string key = "\"next_seq\": " + std::to_string(page);
        const std::size_t at = pretty.find(key);
        ASSERT_NE(at, std::string::npos);
        // The key ends with the number's digits, so taking their count off its end gives the
        // offset at which the value begins: for 1119 that is four characters before the end.
        const std::size_t value = at + key.size() - std::to_string(page).size();

        struct Case {
            const char* what;
            std::string text;
            std::size_t fault;  // where the reader must place it
        };
        // A string in place of the number is wrong from its first character. In "1 2" the number 1
        // is fine and the fault lies two characters on, at the 2 that stands where a comma or a
        // brace should be.
        const Case cases[] = {
            {"wrong type", pretty.substr(0, value) + "\"x\"" + pretty.substr(at + key.size()),
             value},
            {"missing comma", pretty.substr(0, value) + "1 2" + pretty.substr(at + key.size()),
             value + 2},
        };
        for (const Case& c : cases) {
            const auto got = json::parse<file_io::ProjectDto>(c.text);
            ASSERT_FALSE(got) << c.what << " in page " << page;
            // The place is worked out from the altered text as a whole. A page that is read as a
            // piece of its own must therefore still report its position in the complete file and
            // not in the piece.
            EXPECT_NE(got.error().find(place_of(c.text, c.fault)), std::string::npos)
                << c.what << " in page " << page << ": " << got.error();
        }
    }
}

}  // namespace
