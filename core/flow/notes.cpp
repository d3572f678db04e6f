#include "flow/notes.h"

namespace notes {

std::vector<NoteOutlet> default_outlets() {
    NoteOutlet foot;
    foot.id = 1;
    foot.name = "Footnotes";
    foot.scope = NoteScope::Page;
    foot.numbering.format = NumberFormat::Decimal;

    NoteOutlet end = foot;
    end.id = 2;
    end.name = "Endnotes";
    end.scope = NoteScope::Document;
    end.numbering.format = NumberFormat::LowerRoman;
    return {std::move(foot), std::move(end)};
}

}  // namespace notes
