/*
 * Turns note references into the labels their markers show. number_notes walks the references in
 * the order given with one counter per outlet id and hands each number to format_number, which
 * picks the letter, roman or symbol form and falls back to decimal digits when a roman or symbol
 * label would be too long. Prefix and suffix go round the result afterwards, outside that length
 * limit.
 */
#include "flow/notes.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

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

namespace {

// Values descend with the subtractive pairs among them, so repeatedly taking the largest that fits
// gives the usual form: 1994 is m, cm, xc, iv.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 13> kRoman{{
    {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
    {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"},
}};

constexpr std::array<std::string_view, 6> kSymbols{"*", "\u2020", "\u2021", "\u00a7", "\u2016", "\u00b6"};

// Roman numerals below 1000 are at most 12 characters ("dccclxxxviii"); each thousand adds one.
std::size_t roman_len(std::uint32_t n) {
    std::size_t len = n / 1000;
    n %= 1000;
    for (const auto& [value, letters] : kRoman)
        while (n >= value) {
            len += letters.size();
            n -= value;
        }
    return len;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

// Digits run from 1 to 26, hence the n - 1 in each round, and come out last first. For 28, c is 27
// and gives 'b', then c is 0 and gives 'a'; reversed, "ab".
std::string to_alpha(std::uint32_t n) {
    if (n == 0) return "0";
    std::string out;
    while (true) {
        const std::uint32_t c = n - 1;
        out.push_back(char('a' + c % 26));
        n = c / 26;
        if (c < 26) break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string to_roman(std::uint32_t n) {
    if (n == 0) return "0";
    std::string out;
    out.reserve(roman_len(n));
    for (const auto& [value, letters] : kRoman)
        while (n >= value) {
            out += letters;
            n -= value;
        }
    return out;
}

std::string format_number(std::uint32_t n, NumberFormat format) {
    switch (format) {
        case NumberFormat::Decimal: break;
        // At most seven letters for any u32.
        case NumberFormat::LowerAlpha: return to_alpha(n);
        case NumberFormat::UpperAlpha: return upper(to_alpha(n));
        case NumberFormat::LowerRoman:
        case NumberFormat::UpperRoman:
            // Measured before the string is built: 32000 takes 32 letters and stays roman, 32001
            // would take 33 and becomes decimal.
            if (roman_len(n) > kMaxLabelChars) break;
            return format == NumberFormat::LowerRoman ? to_roman(n) : upper(to_roman(n));
        case NumberFormat::Symbols: {
            // For 8, k is 7: two copies of the second symbol. 192 is the last number within the
            // limit, and 0 looks like 1.
            const std::uint32_t k = n == 0 ? 0 : n - 1;
            const std::size_t times = k / 6 + 1;
            if (times > kMaxLabelChars) break;
            std::string out;
            for (std::size_t i = 0; i < times; ++i) out += kSymbols[k % 6];
            return out;
        }
    }
    return fmt::format("{}", n);
}

Labels number_notes(std::span<const note_layout::NoteRef> refs, std::span<const NoteOutlet> outlets) {
    struct State {
        std::uint32_t counter = 0;
        // Empty until the outlet's first note, so that note never counts as a change of page or
        // section.
        std::optional<std::size_t> page;
        std::optional<std::uint32_t> section;
    };
    std::map<std::uint32_t, State> states;
    Labels labels;
    for (const note_layout::NoteRef& ref : refs) {
        const auto outlet =
            std::find_if(outlets.begin(), outlets.end(), [&](const NoteOutlet& o) { return o.id == ref.outlet; });
        if (outlet == outlets.end()) continue;
        const NumberingPolicy& policy = outlet->numbering;
        auto [it, fresh] = states.try_emplace(ref.outlet);
        State& st = it->second;
        if (fresh) st.counter = policy.start;
        // Restarting per page from 1, notes on pages 0, 0 and 2 get 1, 2 and 1.
        const bool restart = (policy.restart == NumberRestart::Page && st.page && *st.page != ref.page) ||
                             (policy.restart == NumberRestart::Section && st.section && *st.section != ref.section);
        if (restart) st.counter = policy.start;
        const std::uint32_t number = st.counter;
        // Saturates: a start near the maximum from a file must not wrap round to 0.
        if (st.counter != UINT32_MAX) ++st.counter;
        st.page = ref.page;
        st.section = ref.section;
        labels[ref.note] = policy.prefix + format_number(number, policy.format) + policy.suffix;
    }
    return labels;
}

}  // namespace notes
