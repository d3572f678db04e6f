// Footnotes and endnotes: the notes of the project, keyed by note id, and the note outlets that
// say where the notes of each class are collected, how they are numbered and how their markers
// and separator rule look. A run of text refers to its note through the run's `note` id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
