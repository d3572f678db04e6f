// JSON records of rich text: the text, its paragraphs, runs and styles.
#include "file/file_io.h"
#include "file/file_io_codec.h"

namespace file_io {
namespace {

using json::Record;
using namespace richtext;

// The quoted text is the expected part of error messages, as in "invalid type: integer `3`,
// expected enum Align".
constexpr json::EnumNames kAlign{"enum Align", kAlignNames};
constexpr json::EnumNames kVAlign{"enum VAlign", kVAlignNames};
constexpr json::EnumNames kListKind{"enum ListKind", kListKindNames};
constexpr json::EnumNames kTabAlign{"enum TabAlign", kTabAlignNames};
constexpr json::EnumNames kTabLeader{"enum TabLeader", kTabLeaderNames};

// The last number matches min_len of json::read_fields: the fewest elements a record written as an
// array may have. Array elements are matched by position, so a new field belongs at the end of its
// table, with this number unchanged if shorter arrays are still to be read.
constexpr Record<TextRun> kTextRun{"struct TextRun", json::kFieldsOf<TextRun>, 8};
constexpr Record<TabStop> kTabStop{"struct TabStop", json::kFieldsOf<TabStop>, 1};
constexpr Record<ParagraphStyle> kParagraphStyle{"struct ParagraphStyle", json::kFieldsOf<ParagraphStyle>, 7};
constexpr Record<Paragraph> kParagraph{"struct Paragraph", json::kFieldsOf<Paragraph>, 2};
constexpr Record<RichText> kRichText{"struct RichText", json::kFieldsOf<RichText>, 1};
constexpr Record<CharStyle> kCharStyle{"struct CharStyle", json::kFieldsOf<CharStyle>, 1};
constexpr Record<NamedStyle> kNamedStyle{"struct NamedStyle", json::kFieldsOf<NamedStyle>, 3};

}  // namespace
}  // namespace file_io


// The tables above have internal linkage, so their codecs must be defined in this same source
// file, outside the namespace and with full names.
PAGERA_ENUM_CODEC(richtext::Align, file_io::kAlign)
PAGERA_ENUM_CODEC(richtext::VAlign, file_io::kVAlign)
PAGERA_ENUM_CODEC(richtext::ListKind, file_io::kListKind)
PAGERA_ENUM_CODEC(richtext::TabAlign, file_io::kTabAlign)
PAGERA_ENUM_CODEC(richtext::TabLeader, file_io::kTabLeader)
PAGERA_RECORD_CODEC(richtext::TextRun, file_io::kTextRun)
PAGERA_RECORD_CODEC(richtext::TabStop, file_io::kTabStop)
PAGERA_RECORD_CODEC(richtext::ParagraphStyle, file_io::kParagraphStyle)
PAGERA_RECORD_CODEC(richtext::Paragraph, file_io::kParagraph)
PAGERA_RECORD_CODEC(richtext::RichText, file_io::kRichText)
PAGERA_RECORD_CODEC(richtext::CharStyle, file_io::kCharStyle)
PAGERA_RECORD_CODEC(richtext::NamedStyle, file_io::kNamedStyle)

