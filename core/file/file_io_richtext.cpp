// JSON records of rich text: the text, its paragraphs, runs and styles.
#include "file/file_io.h"
#include "file/file_io_codec.h"

namespace file_io {
namespace {

using json::Field;
using json::field;
using json::Need;
using json::Record;
using namespace richtext;

constexpr json::EnumNames kAlign{"enum Align", kAlignNames};
constexpr json::EnumNames kVAlign{"enum VAlign", kVAlignNames};
constexpr json::EnumNames kListKind{"enum ListKind", kListKindNames};
constexpr json::EnumNames kTabAlign{"enum TabAlign", kTabAlignNames};
constexpr json::EnumNames kTabLeader{"enum TabLeader", kTabLeaderNames};

constexpr Field kTextRunFields[] = {
    field<&TextRun::text>("text", Need::Required),
    field<&TextRun::font>("font", Need::Required),
    field<&TextRun::size>("size", Need::Required, 16.0),
    field<&TextRun::color>("color", Need::Required),
    field<&TextRun::bold>("bold", Need::Required),
    field<&TextRun::italic>("italic", Need::Required),
    field<&TextRun::underline>("underline", Need::Required),
    field<&TextRun::strikethrough>("strikethrough", Need::Required),
    field<&TextRun::tracking>("tracking"),
    field<&TextRun::baseline_shift>("baseline_shift"),
    field<&TextRun::embedded>("embedded"),
    field<&TextRun::top_align>("top_align"),
    field<&TextRun::no_line_height>("no_line_height"),
    field<&TextRun::note>("note"),
    field<&TextRun::all_caps>("all_caps"),
    field<&TextRun::small_caps>("small_caps"),
    field<&TextRun::hidden>("hidden"),
    field<&TextRun::dstrike>("dstrike"),
    field<&TextRun::underline_style>("underline_style"),
    field<&TextRun::underline_color>("underline_color"),
    field<&TextRun::highlight>("highlight"),
    field<&TextRun::scale_x>("scale_x", Need::Optional, 1.0),
    field<&TextRun::effect>("effect"),
    field<&TextRun::char_style>("char_style"),
    field<&TextRun::comment>("comment"),
};
constexpr Record<TextRun> kTextRun{"struct TextRun", kTextRunFields, 8};

constexpr Field kTabStopFields[] = {
    field<&TabStop::pos>("pos", Need::Required),
    field<&TabStop::align>("align"),
    field<&TabStop::leader>("leader"),
};
constexpr Record<TabStop> kTabStop{"struct TabStop", kTabStopFields, 1};

constexpr Field kParagraphStyleFields[] = {
    field<&ParagraphStyle::align>("align", Need::Required),
    field<&ParagraphStyle::leading>("leading", Need::Required, 1.2),
    field<&ParagraphStyle::space_before>("space_before", Need::Required),
    field<&ParagraphStyle::space_after>("space_after", Need::Required),
    field<&ParagraphStyle::first_indent>("first_indent", Need::Required),
    field<&ParagraphStyle::left_indent>("left_indent", Need::Required),
    field<&ParagraphStyle::right_indent>("right_indent", Need::Required),
    field<&ParagraphStyle::list>("list"),
    field<&ParagraphStyle::list_level>("list_level"),
    field<&ParagraphStyle::tab_stops>("tab_stops"),
    field<&ParagraphStyle::page_break_before>("page_break_before"),
    field<&ParagraphStyle::auto_hyphenate>("auto_hyphenate"),
    field<&ParagraphStyle::language>("language"),
    field<&ParagraphStyle::widow_orphan>("widow_orphan"),
    field<&ParagraphStyle::keep_lines>("keep_lines"),
    field<&ParagraphStyle::keep_with_next>("keep_with_next"),
    field<&ParagraphStyle::line_exact>("line_exact"),
    field<&ParagraphStyle::drop_lines>("drop_lines"),
    field<&ParagraphStyle::drop_chars>("drop_chars"),
    field<&ParagraphStyle::background>("background"),
};
constexpr Record<ParagraphStyle> kParagraphStyle{"struct ParagraphStyle", kParagraphStyleFields, 7};

constexpr Field kParagraphFields[] = {
    field<&Paragraph::style>("style", Need::Required),
    field<&Paragraph::runs>("runs", Need::Required),
    field<&Paragraph::style_name>("style_name"),
};
constexpr Record<Paragraph> kParagraph{"struct Paragraph", kParagraphFields, 2};

constexpr Field kRichTextFields[] = {
    field<&RichText::paragraphs>("paragraphs", Need::Required),
};
constexpr Record<RichText> kRichText{"struct RichText", kRichTextFields, 1};

constexpr Field kCharStyleFields[] = {
    field<&CharStyle::name>("name", Need::Required),
    field<&CharStyle::font>("font"),
    field<&CharStyle::size>("size", Need::Optional, 16.0),
    field<&CharStyle::color>("color"),
    field<&CharStyle::bold>("bold"),
    field<&CharStyle::italic>("italic"),
    field<&CharStyle::underline>("underline"),
    field<&CharStyle::underline_style>("underline_style"),
    field<&CharStyle::strikethrough>("strikethrough"),
    field<&CharStyle::dstrike>("dstrike"),
    field<&CharStyle::tracking>("tracking"),
    field<&CharStyle::baseline_shift>("baseline_shift"),
    field<&CharStyle::all_caps>("all_caps"),
    field<&CharStyle::small_caps>("small_caps"),
    field<&CharStyle::scale_x>("scale_x", Need::Optional, 1.0),
    field<&CharStyle::effect>("effect"),
};
constexpr Record<CharStyle> kCharStyle{"struct CharStyle", kCharStyleFields, 1};

constexpr Field kNamedStyleFields[] = {
    field<&NamedStyle::name>("name", Need::Required),
    field<&NamedStyle::paragraph>("paragraph", Need::Required),
    field<&NamedStyle::run>("run", Need::Required),
    field<&NamedStyle::based_on>("based_on"),
    field<&NamedStyle::next_style>("next_style"),
};
constexpr Record<NamedStyle> kNamedStyle{"struct NamedStyle", kNamedStyleFields, 3};

}  // namespace
}  // namespace file_io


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

