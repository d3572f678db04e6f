/*
 * Lets the user pick a character of the page's current font and puts it at the caret. On each pass
 * the body draws the filter field, brings the CharGrid kept in Memory up to date with the page's
 * font and the filter, then draws the matching characters as buttons and inserts the one clicked.
 * The grid compares a key of the font and a copy of the filter text to decide what to work out
 * again. Filtering looks characters up by binary search, so the coverage must stay in ascending
 * order.
 */
#include "ui/text/insert_character.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "base/utf8.h"
#include "editing/para_edit.h"
#include "model/document.h"
#include "text/text.h"
#include "ui/shell/memory.h"
#include "ui/shell/slots.h"

namespace ui {

namespace mem {
// The Insert Character window's characters and what its filter shows.
inline constexpr Slot<CharGrid> kCharGrid{153};
}  // namespace mem

namespace {

// Matches ASCII whitespace only, so no byte of a multi-byte UTF-8 character is taken for a space
// and trimming can't cut into one.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_character(std::uint32_t v) { return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

}  // namespace

std::optional<char32_t> code_point_query(std::string_view filter) {
    const std::string_view q = trimmed(filter);
    if (q.size() < 2 || (q[0] != 'u' && q[0] != 'U') || q[1] != '+') return std::nullopt;
    // For example " U++41 " is trimmed to "U++41", which leaves "+41" here, then "41", and names
    // U+0041.
    std::string_view digits = q.substr(2);
    // `from_chars` takes no sign: the one "+" allowed is taken here.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t v = 0;
    // A value over 32 bits sets `err`, and a stray character stops `end` early, so "u+41g" names
    // nothing rather than U+0041.
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (err != std::errc{} || end != digits.data() + digits.size() || !is_character(v)) return std::nullopt;
    return char32_t(v);
}

void filter_chars(std::span<const char32_t> coverage, std::string_view filter, std::vector<char32_t>& out) {
    out.clear();
    const std::string_view q = trimmed(filter);
    if (q.empty()) {
        out.assign(coverage.begin(), coverage.end());
        return;
    }
    // A filter that starts with "u+" is never read as typed characters: "u+" alone shows nothing
    // until a digit follows, while a lone "u" goes on to the search below.
    if (q.size() > 1 && (q[0] == 'u' || q[0] == 'U') && q[1] == '+') {
        const std::optional<char32_t> c = code_point_query(q);
        if (c && std::binary_search(coverage.begin(), coverage.end(), *c)) out.push_back(*c);
        return;
    }
    // The untrimmed filter is used, so a space typed beside other characters counts: "a b" shows
    // the space, a and b where the font has them. A character typed twice still shows once,
    // because the loop runs over the coverage.
    std::u32string typed = utf8::to_u32(filter);
    std::ranges::sort(typed);
    for (char32_t c : coverage)
        if (std::binary_search(typed.begin(), typed.end(), c)) out.push_back(c);
}

std::array<char, 12> code_point_label(char32_t c) noexcept {
    // The longest result, eight digits for a full 32-bit value, takes 10 characters and the
    // terminator, so 12 bytes are enough for any input.
    std::array<char, 12> out{};
    std::snprintf(out.data(), out.size(), "U+%04X", unsigned(c));
    return out;
}

void CharGrid::follow(const document::Document& doc, const text::FontLibrary& fonts, const std::string& filter_text) {
    Key k;
    if (doc.current_embedded) {
        k.embedded = true;
        k.face = *doc.current_embedded;
        // An index past the page's embedded fonts leaves `blob` null; no face is then looked up
        // and the coverage ends up empty.
        if (k.face < doc.embedded_fonts.size()) k.blob = doc.embedded_fonts[k.face].get();
    } else {
        k.library = fonts.id();
        k.face = doc.current_font;
    }
    const bool font_changed = key != k;
    if (font_changed) {
        key = k;
        held.reset();
        // Emptied before the lookup, so a face that is absent or holds no font shows an empty
        // grid, not the previous font's characters.
        coverage.clear();
        std::optional<text::FontData> face;
        if (k.embedded && k.blob) {
            // Sharing ownership keeps the blob's address from being reused by another font, which
            // would then compare equal to the stored key.
            held = doc.embedded_fonts[k.face];
            const std::vector<text::FontData> handle = document::embedded_font_handles(std::span<const document::FontBlob>(&held, 1));
            face = handle.front();
        } else if (!k.embedded) {
            face = fonts.font_data(k.face);
        }
        if (face && face->holds_font()) {
            const std::u32string chars = utf8::to_u32(text::font_char_coverage(*face, kCharLimit));
            coverage.assign(chars.begin(), chars.end());
        }
    }
    // A new font needs the filter applied again even when its text is the same, since `shown` was
    // picked from the old coverage.
    if (font_changed || filter != filter_text) {
        filter = filter_text;
        filter_chars(coverage, filter, shown);
    }
}

namespace {

constexpr float kFilterWidth = 110;
constexpr float kGridWidth = 360;
constexpr float kGridMaxHeight = 240;
constexpr float kCell = 22;
constexpr float kGap = 1;
// The interface's characters are 16-bit: a character beyond them is shown by this box.
constexpr const char* kPlaceholder = "\u25A1";

// The grid's rows, only those in view drawn; the character clicked, if any.
std::optional<char32_t> grid(const std::vector<char32_t>& shown) {
    // (360 + 1) / (22 + 1) gives 15 cells a row; the extra gap stands in for the one the last cell
    // doesn't need. The row count rounds up, so 31 characters make 3 rows.
    const int per_row = int((kGridWidth + kGap) / (kCell + kGap));
    const int rows = (int(shown.size()) + per_row - 1) / per_row;
    if (rows == 0) return std::nullopt;
    std::optional<char32_t> clicked;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kGap, kGap});
    // Ten rows take 229 pixels and fit into 240; eleven take 252 and scroll. The scrollbar's width
    // is then added to the child, so the cells keep their room.
    const float content = float(rows) * (kCell + kGap) - kGap;
    const bool scrolls = content > kGridMaxHeight;
    const float width = kGridWidth + (scrolls ? ImGui::GetStyle().ScrollbarSize : 0);
    if (ImGui::BeginChild("##char_grid", {width, std::min(content, kGridMaxHeight)})) {
        ImGuiListClipper clipper;
        clipper.Begin(rows, kCell + kGap);
        while (clipper.Step()) {
            for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                for (int col = 0; col < per_row; ++col) {
                    const std::size_t i = std::size_t(r) * std::size_t(per_row) + std::size_t(col);
                    if (i >= shown.size()) break;
                    if (col > 0) ImGui::SameLine();
                    const char32_t c = shown[i];
                    char text[8] = {};
                    // Up to U+FFFF the UTF-8 form has at most 3 bytes, so the zeroed buffer still
                    // ends the label with a null.
                    if (c <= 0xFFFF) {
                        std::string one;
                        utf8::append(one, c);
                        std::copy_n(one.begin(), std::min<std::size_t>(one.size(), 4), text);
                    } else {
                        std::copy_n(kPlaceholder, 3, text);
                    }
                    // Several buttons can bear the same placeholder, so the index keeps their ids
                    // apart.
                    ImGui::PushID(int(i));
                    if (ImGui::Button(text, {kCell, kCell})) clicked = c;
                    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", code_point_label(c).data());
                    ImGui::PopID();
                }
            }
        }
    }
    // ImGui wants EndChild whatever BeginChild returned, so it stands outside the condition.
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return clicked;
}

}  // namespace

void insert_character_body(Memory& memory, document::Document& doc, const text::FontLibrary& fonts,
                           std::string& filter, bool& unsaved) {
    if (!memory.find(mem::kCharGrid)) memory.set(mem::kCharGrid, CharGrid{});
    CharGrid& g = *memory.find(mem::kCharGrid);
    ImGui::TextUnformatted("Filter");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kFilterWidth);
    ImGui::InputTextWithHint("##char_filter", "char or U+hex", &filter);
    // Runs after the field, so text typed in this pass already narrows the grid drawn below.
    g.follow(doc, fonts, filter);
    const std::optional<char32_t> clicked = grid(g.shown);
    ImGui::TextDisabled("Click a character to insert it at the caret.");
    if (!clicked) return;
    // Without text being edited the insertion does nothing, and nothing is left to save.
    const bool editing = para_edit::block_ref(doc) != nullptr;
    std::string one;
    utf8::append(one, *clicked);
    para_edit::insert(doc, one);
    if (editing) unsaved = true;
}

void insert_character_window(Pass& pass) {
    insert_character_body(pass.memory, pass.page(), pass.fonts, pass.shell.char_search, pass.shell.unsaved);
}

}  // namespace ui
