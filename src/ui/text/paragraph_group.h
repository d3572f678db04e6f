// What the text ribbon's Paragraph and Styles groups and the Tab Stops window decide, apart from
// drawing. Every change of theirs goes to the paragraphs `para_edit::set_para_attr` reaches: those
// of the edited block that the selection meets, both ends inclusive, so that a bare caret changes
// its own paragraph only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/richtext.h"

namespace document {
struct Document;
}

namespace ui {

class Memory;

// ---- Paragraph group ----------------------------------------------------------------------------

struct LanguageChoice {
    const char* label;
    const char* code;  // empty: automatic, stored as none
};
inline constexpr std::array<LanguageChoice, 10> kLanguages = {{{"Auto", ""},
                                                               {"English (US)", "en-us"},
                                                               {"English (UK)", "en-gb"},
                                                               {"German", "de"},
                                                               {"French", "fr"},
                                                               {"Spanish", "es"},
                                                               {"Italian", "it"},
                                                               {"Dutch", "nl"},
                                                               {"Portuguese", "pt"},
                                                               {"Russian", "ru"}}};

// What the closed language box shows: the code itself, or "Auto" without one.
const char* language_face(const std::optional<std::string>& language) noexcept;

// The exact line pitch a value of the "Exact" field stands for: none up to 0.5 (the Leading
// multiple applies), else the value within 4 … 200 points.
std::optional<double> exact_pitch(double shown) noexcept;

// One step of "<<" or ">>": 24 points, never below 0, no upper limit.
inline constexpr double kIndentStep = 24;
double indent_step(double left_indent, int direction) noexcept;

// The toolkit size a named style's button is drawn at: its run's size within 11 … 20.
float style_button_size(double run_size) noexcept;

// Sets the alignment of every paragraph the selection meets.
void set_alignment(document::Document& doc, richtext::Align align);

// ---- Styles group -------------------------------------------------------------------------------

// The page's named styles as the group last copied them; copied again only when the registry
// differs from the copy, so an idle frame neither copies nor allocates.
struct StylesCopy {
    std::vector<richtext::NamedStyle> styles;
    const std::vector<richtext::NamedStyle>& follow(const std::vector<richtext::NamedStyle>& registry);
};

// ---- Tab Stops ----------------------------------------------------------------------------------

struct TabAlignChoice {
    richtext::TabAlign value;
    const char* label;
};
struct TabLeaderChoice {
    richtext::TabLeader value;
    const char* label;
};
inline constexpr std::array<TabAlignChoice, 4> kTabAligns = {{{richtext::TabAlign::Left, "Left"},
                                                              {richtext::TabAlign::Center, "Center"},
                                                              {richtext::TabAlign::Right, "Right"},
                                                              {richtext::TabAlign::Decimal, "Decimal"}}};
inline constexpr std::array<TabLeaderChoice, 4> kTabLeaders = {{{richtext::TabLeader::None, "None"},
                                                                {richtext::TabLeader::Dots, "Dots"},
                                                                {richtext::TabLeader::Dashes, "Dashes"},
                                                                {richtext::TabLeader::Line, "Line"}}};

inline constexpr double kDefaultNewStop = 36;
inline constexpr const char* kNoCustomStops = "No custom stops \u2014 tabs use the fixed default interval.";

// The edits of a row act on the stop at the row's index in every affected paragraph that has
// one; a paragraph with fewer stops is left alone.
void set_tab_align(document::Document& doc, std::size_t index, richtext::TabAlign align);
void set_tab_leader(document::Document& doc, std::size_t index, richtext::TabLeader leader);
void clear_tabs(document::Document& doc);

// The "Tab Stops" window, drawn while its open flag is set; the close button clears the flag.
void tab_stops_window(Memory& memory, document::Document& doc);

}  // namespace ui
