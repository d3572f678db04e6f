// Footnotes and endnotes: the notes of the project, keyed by note id, and the note outlets that
// say where the notes of each class are collected, how they are numbered and how their markers
// and separator rule look. A run of text refers to its note through the run's `note` id.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/color.h"
#include "base/saved.h"
#include "text/richtext.h"

namespace notes {

// Where an outlet's notes are collected.
enum class NoteScope : std::uint8_t { Column, Page, Section, Document };
enum class NumberFormat : std::uint8_t { Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman, Symbols };
// When numbering starts again.
enum class NumberRestart : std::uint8_t { Never, Page, Section };

// Variant names as stored in files, in enumerator order.
inline constexpr std::array<std::string_view, 4> kNoteScopeNames{"Column", "Page", "Section", "Document"};
inline constexpr std::array<std::string_view, 6> kNumberFormatNames{
    "Decimal", "LowerAlpha", "UpperAlpha", "LowerRoman", "UpperRoman", "Symbols"};
inline constexpr std::array<std::string_view, 3> kNumberRestartNames{"Never", "Page", "Section"};

struct Note {
    richtext::RichText content;  // without its marker
    std::uint32_t outlet = 0;    // the id of the outlet it belongs to
    friend bool operator==(const Note&, const Note&) = default;
};

struct NumberingPolicy {
    NumberFormat format = NumberFormat::Decimal;
    NumberRestart restart = NumberRestart::Never;
    std::uint32_t start = 1;  // the first number, and the number after each restart
    std::string prefix;
    std::string suffix;
    friend bool operator==(const NumberingPolicy&, const NumberingPolicy&) = default;
};

// The separator rule above a note area; kept and edited with its outlet.
struct RuleStyle {
    bool visible = true;
    double width_pt = 0.5;
    double length_pt = 72.0;
    color::Hsva color{0.0f, 0.0f, 0.0f, 1.0f};
    double gap_above = 6.0;
    double gap_below = 3.0;
    friend bool operator==(const RuleStyle&, const RuleStyle&) = default;
};

struct NoteOutlet {
    std::uint32_t id = 0;  // referenced by Note::outlet
    std::string name;
    NoteScope scope = NoteScope::Page;
    NumberingPolicy numbering;
    RuleStyle rule;
    double marker_size = 0.75;   // the marker's size as a factor of the text size beside it
    double marker_raise = 0.33;  // its raise above the baseline, the same way
    std::optional<std::string> note_style;
    friend bool operator==(const NoteOutlet&, const NoteOutlet&) = default;
};

// The outlets of a new document: "Footnotes" (id 1, per page, decimal) and "Endnotes" (id 2,
// for the whole document, lower-case roman).
std::vector<NoteOutlet> default_outlets();

// The project's notes by note id.
using NoteMap = std::map<std::uint32_t, Note>;

// Note id → the label its references and its marker show.
using Labels = std::map<std::uint32_t, std::string>;

}  // namespace notes

namespace note_layout {

// One note reference found in the text, in reading order, each note once.
struct NoteRef {
    std::size_t page = 0;
    std::uint32_t note = 0;
    std::uint32_t outlet = 0;   // the note's outlet id
    std::uint32_t section = 0;  // the flow id of the page's first body frame, 0 without one
    friend bool operator==(const NoteRef&, const NoteRef&) = default;
};

}  // namespace note_layout

namespace notes {

// Labels longer than this many characters are written in decimal digits instead: a `start` read
// from a file could otherwise ask for millions of roman "m"s or repeated symbols.
inline constexpr std::size_t kMaxLabelChars = 32;

// Numbers the references per outlet through the document in reading order, starting again per
// page or section as the outlet says (compared with that outlet's previous note only). A
// reference whose outlet is not in the list gets no label. Counters stop at the u32 maximum.
Labels number_notes(std::span<const note_layout::NoteRef> refs, std::span<const NoteOutlet> outlets);

// n in the format; Symbols repeat * † ‡ § ‖ ¶ once more for every six. A label that would pass
// kMaxLabelChars characters is written in decimal digits.
std::string format_number(std::uint32_t n, NumberFormat format);

// Bijective base 26: 1 "a", 26 "z", 27 "aa"; "0" for 0.
std::string to_alpha(std::uint32_t n);
// Lower-case roman numerals without an upper bound (4000 is "mmmm"); "0" for 0.
std::string to_roman(std::uint32_t n);

}  // namespace notes

template <>
struct saved::Fields<notes::Note> {
    using N = notes::Note;
    static constexpr std::tuple list{
        key<&N::content>("content", kRequired),
        key<&N::outlet>("outlet", kRequired),
    };
};

template <>
struct saved::Fields<notes::NumberingPolicy> {
    using P = notes::NumberingPolicy;
    static constexpr std::tuple list{
        key<&P::format>("format", kRequired),
        key<&P::restart>("restart", kRequired),
        key<&P::start>("start", kRequired),
        key<&P::prefix>("prefix", kRequired),
        key<&P::suffix>("suffix", kRequired),
    };
};

template <>
struct saved::Fields<notes::RuleStyle> {
    using R = notes::RuleStyle;
    static constexpr std::tuple list{
        key<&R::visible>("visible", kRequired),
        key<&R::width_pt>("width_pt", kRequired),
        key<&R::length_pt>("length_pt", kRequired),
        key<&R::color>("color", kRequired),
        key<&R::gap_above>("gap_above", kRequired),
        key<&R::gap_below>("gap_below", kRequired),
    };
};

template <>
struct saved::Fields<notes::NoteOutlet> {
    using O = notes::NoteOutlet;
    static constexpr std::tuple list{
        key<&O::id>("id", kRequired),
        key<&O::name>("name", kRequired),
        key<&O::scope>("scope", kRequired),
        key<&O::numbering>("numbering", kRequired),
        key<&O::rule>("rule", kRequired),
        key<&O::marker_size>("marker_size", kRequired, 0.75),
        key<&O::marker_raise>("marker_raise", kRequired, 0.33),
        key<&O::note_style>("note_style"),
    };
};
