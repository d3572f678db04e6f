// JSON records of footnotes and endnotes (outlets, numbering, separator rule, notes) and of
// comments with their replies.
#include "file/file_io.h"
#include "file/file_io_codec.h"

namespace file_io {
namespace {

using json::Record;
using namespace notes;

constexpr json::EnumNames kNoteScope{"enum NoteScope", kNoteScopeNames};
constexpr json::EnumNames kNumberFormat{"enum NumberFormat", kNumberFormatNames};
constexpr json::EnumNames kNumberRestart{"enum NumberRestart", kNumberRestartNames};

// No key of these has a value of its own for an absent key: the array forms are whole.
constexpr Record<NumberingPolicy> kNumberingPolicy{"struct NumberingPolicy",
                                                   json::kFieldsOf<NumberingPolicy>, 5};
constexpr Record<RuleStyle> kRuleStyle{"struct RuleStyle", json::kFieldsOf<RuleStyle>, 6};
constexpr Record<NoteOutlet> kNoteOutlet{"struct NoteOutlet", json::kFieldsOf<NoteOutlet>, 8};
constexpr Record<Note> kNote{"struct Note", json::kFieldsOf<Note>, 2};

constexpr Record<comments::Reply> kReply{"struct Reply", json::kFieldsOf<comments::Reply>, 3};
constexpr Record<comments::Comment> kComment{"struct Comment", json::kFieldsOf<comments::Comment>, 3};

}  // namespace
}  // namespace file_io

PAGERA_ENUM_CODEC(notes::NoteScope, file_io::kNoteScope)
PAGERA_ENUM_CODEC(notes::NumberFormat, file_io::kNumberFormat)
PAGERA_ENUM_CODEC(notes::NumberRestart, file_io::kNumberRestart)
PAGERA_RECORD_CODEC(notes::NumberingPolicy, file_io::kNumberingPolicy)
PAGERA_RECORD_CODEC(notes::RuleStyle, file_io::kRuleStyle)
PAGERA_RECORD_CODEC(notes::NoteOutlet, file_io::kNoteOutlet)
PAGERA_RECORD_CODEC(notes::Note, file_io::kNote)
PAGERA_RECORD_CODEC(comments::Reply, file_io::kReply)
PAGERA_RECORD_CODEC(comments::Comment, file_io::kComment)
