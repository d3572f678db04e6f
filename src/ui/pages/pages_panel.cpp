/*
 * Holds the rules and the drawing of the page strip, the delete question, Page Setup and Page
 * Layout. The rules are plain functions over the page list and the current index, and the drawing
 * functions call them when a widget is used. Moving between pages, inserting, and removing a blank
 * page take effect at once. Deleting a page with content and opening Page Setup are handed back to
 * the caller as requests. Page Setup writes straight into the page's document, while Page Layout
 * edits the shared layout.
 */
#include "ui/pages/pages_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>  // the vertical separator

#include "model/document.h"
#include "model/document_object.h"
#include "ui/shell/widgets.h"

namespace ui {

using document::Document;

namespace {

// These bounds keep a very long or very wide page from becoming a sliver or a banner in the strip.
constexpr double kMinAspect = 0.4, kMaxAspect = 2.5;
constexpr double kMinThumbnail = 18.0;
constexpr float kDotRadius = 2.5f, kDotInset = 4.0f;
constexpr double kMinSide = 36.0, kMaxSide = 5000.0;
constexpr double kMaxMargin = 600.0;
constexpr float kMarginSpeed = 0.5f;

bool blank(const std::string& s) {
    // The cast matters because isspace is undefined for negative values, which the bytes of
    // non-ASCII text can have. An empty string counts as blank.
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// What a new page takes over from the page it follows.
Document page_after(const Document& from) {
    // Whatever is not copied below keeps a default document's value. That includes the objects and
    // the master, so a new page does not start the master again.
    Document d;
    d.orientation = from.orientation;
    d.page_size = from.page_size;
    d.page_custom = from.page_custom;
    d.background = from.background;
    d.current_font = from.current_font;
    d.current_text_size = from.current_text_size;
    d.current_text_color = from.current_text_color;
    d.body_template = from.body_template;
    d.wrap_loose = from.wrap_loose;
    d.kerning = from.kerning;
    return d;
}

void tooltip(const char* text) {
    // ImGui answers for the item submitted last, so this has to follow its widget directly.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// "W" and "H" drag values on a custom size.
void custom_size_row(std::pair<double, double>& size) {
    // DragScalar takes its bounds by address, hence the local copies. The clamp flag applies them
    // to typed numbers as well as to dragging.
    const double lo = kMinSide, hi = kMaxSide;
    ImGui::TextUnformatted("W");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    ImGui::DragScalar("##w", ImGuiDataType_Double, &size.first, 1.0f, &lo, &hi, "%.0f pt",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::SameLine();
    ImGui::TextUnformatted("H");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    ImGui::DragScalar("##h", ImGuiDataType_Double, &size.second, 1.0f, &lo, &hi, "%.0f pt",
                      ImGuiSliderFlags_AlwaysClamp);
}

// The page-navigation glyphs of the shared icon button.
std::uint8_t nav_icon(PageNav nav) {
    switch (nav) {
        case PageNav::Previous: return 7;
        case PageNav::Next: return 8;
        case PageNav::First: return 9;
        case PageNav::Last: return 10;
    }
    // Reached only by a value outside the enum; it gives the same glyph as Previous.
    return 7;
}

void navigator(std::size_t& current, std::size_t count) {
    for (PageNav nav : {PageNav::First, PageNav::Previous, PageNav::Next, PageNav::Last}) {
        // The page count is placed between the two backward and the two forward buttons.
        if (nav == PageNav::Next) {
            ImGui::TextUnformatted(navigator_label(current, count).c_str());
            ImGui::SameLine();
        }
        // The names are looked up by the enum's number, so that table has to stay in the enum's
        // order.
        const std::string name(kPageNavNames[static_cast<std::size_t>(nav)]);
        ImGui::BeginDisabled(!page_nav_enabled(nav, current, count));
        // The index changes at once, so buttons drawn later in this loop are already enabled and
        // aimed by the new page.
        if (ribbon_icon_button(false, nav_icon(nav), name.c_str())) current = page_nav_target(nav, current, count);
        ImGui::EndDisabled();
        // The line is left open after the last button too, so the caller's "+" lands on the same
        // row.
        ImGui::SameLine();
    }
}

void thumbnails(const std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout) {
    const ImGuiStyle& style = ImGui::GetStyle();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto [w, h] = pages[i].doc.page_dims(layout);
        const ImVec2 size(static_cast<float>(thumbnail_width(w, h)), static_cast<float>(kThumbnailHeight));
        // All thumbnails use the button name "page", and the page index keeps their ids apart.
        ImGui::PushID(static_cast<int>(i));
        // Taken before the button moves the cursor, since the thumbnail is painted over the
        // button's area afterwards.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("page", size)) current = i;
        const std::string tip = thumbnail_tooltip(i, pages[i].doc.master);
        tooltip(tip.c_str());
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 end(at.x + size.x, at.y + size.y);
        if (i == current) {
            ImVec4 fill = style.Colors[ImGuiCol_Header];
            fill.w *= 0.35f;
            dl->AddRectFilled(at, end, ImGui::GetColorU32(fill), 2.0f);
            dl->AddRect(at, end, ImGui::GetColorU32(ImGuiCol_HeaderActive), 2.0f, 0, 1.5f);
        } else {
            dl->AddRectFilled(at, end, ImGui::GetColorU32(ImGuiCol_FrameBg), 2.0f);
            dl->AddRect(at, end, ImGui::GetColorU32(ImGuiCol_TextDisabled), 2.0f, 0, 1.0f);
        }
        const std::string number = std::to_string(i + 1);
        const ImVec2 ts = ImGui::CalcTextSize(number.c_str());
        // The number was measured at the current font size but is drawn at 12, so its width is
        // scaled before centring: 20 wide at size 16 becomes 15.
        dl->AddText(ImGui::GetFont(), 12.0f, ImVec2(at.x + (size.x - ts.x * 12.0f / ImGui::GetFontSize()) / 2,
                                                    at.y + (size.y - 12.0f) / 2),
                    ImGui::GetColorU32(ImGuiCol_Text), number.c_str());
        // The dot in the upper right corner marks a page with a master set on it, the same pages
        // whose tooltip names the master.
        if (pages[i].doc.master)
            dl->AddCircleFilled(ImVec2(end.x - kDotInset, at.y + kDotInset), kDotRadius, IM_COL32(210, 150, 40, 255));
        ImGui::PopID();
        ImGui::SameLine();
    }
}

}  // namespace

// A count equal to the limit still gets thumbnails; the navigator starts one page later.
bool pages_use_navigator(std::size_t count) { return count > kMaxThumbnails; }

double thumbnail_width(double page_width, double page_height) {
    // A page without height would divide by zero, so it is treated as square.
    const double aspect = page_height > 0 ? page_width / page_height : 1.0;
    // A 612 by 792 page keeps its 0.77, and a 100 by 1000 one is raised from 0.1 to 0.4. The
    // finite check comes first because clamping would let a NaN through.
    const double a = std::isfinite(aspect) ? std::clamp(aspect, kMinAspect, kMaxAspect) : 1.0;
    return std::max(kThumbnailHeight * a, kMinThumbnail);
}

// Reserves room for the full number of thumbnails, however many pages there are.
double page_strip_width(double thumbnail, double spacing) { return double(kMaxThumbnails) * (thumbnail + spacing); }

std::string navigator_label(std::size_t current, std::size_t count) {
    return fmt::format("Page {} / {}", current + 1, count);
}

std::string thumbnail_tooltip(std::size_t index, const std::optional<std::string>& master) {
    if (master) return fmt::format("Page {} — master “{}” starts here", index + 1, *master);
    return fmt::format("Page {}", index + 1);
}

bool page_nav_enabled(PageNav nav, std::size_t current, std::size_t count) {
    switch (nav) {
        case PageNav::First:
        case PageNav::Previous: return current > 0;
        case PageNav::Next:
        // Written as a sum because count - 1 would wrap around for an empty list.
        case PageNav::Last: return current + 1 < count;
    }
    return false;
}

std::size_t page_nav_target(PageNav nav, std::size_t current, std::size_t count) {
    // This check also guards the arithmetic below: Previous is reached only with current above 0,
    // and Last only with at least two pages.
    if (!page_nav_enabled(nav, current, count)) return current;
    switch (nav) {
        case PageNav::First: return 0;
        case PageNav::Previous: return current - 1;
        case PageNav::Next: return current + 1;
        case PageNav::Last: return count - 1;
    }
    return current;
}

void insert_page_after(std::vector<Page>& pages, std::size_t& current, bool& unsaved) {
    if (pages.empty()) return;
    // An index past the end is taken as the last page, so the new page goes to the end.
    current = std::min(current, pages.size() - 1);
    // The history is made from the page as inserted: its baseline holds the copied settings.
    Page page(page_after(pages[current].doc));
    // The new page was built beforehand, since the insertion may move the pages it was copied
    // from. With three pages and the last one current, the position is the end of the list, which
    // insert accepts.
    pages.insert(pages.begin() + std::ptrdiff_t(current + 1), std::move(page));
    ++current;
    unsaved = true;
}

// A page without objects passes, and so does one whose body frames hold only white space. Any
// drawing, any separate text frame or a single visible character means asking first.
bool page_removable_at_once(const Document& page) {
    return std::all_of(page.objects.begin(), page.objects.end(), [](const document::Object& o) {
        const auto* f = o.get_if<document::ParagraphText>();
        return f && f->frame.kind.is_page() && blank(f->content.plain_text());
    });
}

// True means that the user has to be asked. False covers both a page already removed and a request
// that cannot be met, such as removing the only page.
bool remove_page_clicked(std::vector<Page>& pages, std::size_t& current, bool& unsaved) {
    if (pages.size() < 2 || current >= pages.size()) return false;
    if (!page_removable_at_once(pages[current].doc)) return true;
    delete_current_page(pages, current, unsaved);
    return false;
}

void delete_current_page(std::vector<Page>& pages, std::size_t& current, bool& unsaved) {
    // Checked again here because the delete question can be answered in a later frame than the
    // click, and a document keeps at least one page.
    if (pages.size() < 2) return;
    pages.erase(pages.begin() + std::ptrdiff_t(std::min(current, pages.size() - 1)));
    // The index normally stays and so shows the page that followed. Only when the last page went
    // does it step back, from 2 to 1 with three pages.
    if (current >= pages.size()) current = pages.size() - 1;
    unsaved = true;
}

std::string delete_prompt(std::size_t current) {
    return fmt::format("Delete page {} and everything on it?", current + 1);
}

// The order has to match the value pointers in draw_page_layout. With facing pages, the left
// margin is edited as "Inside" and the right one as "Outside".
std::array<std::string_view, 4> margin_labels(bool two_sided) {
    if (two_sided) return {"Top", "Bottom", "Inside", "Outside"};
    return {"Top", "Bottom", "Left", "Right"};
}

std::string_view setup_size_label(const std::optional<page::PageSize>& size) {
    return size ? page::label(*size) : std::string_view("Document default");
}

// Works both ways: a set background is dropped, and a page without one takes the colour passed in.
void toggle_no_background(Document& page, const color::Hsva& shown) {
    if (page.background) page.background.reset();
    else page.background = shown;
}

PagesPanelRequests draw_pages_panel(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                                    bool& unsaved) {
    PagesPanelRequests asked;
    if (pages.empty()) return asked;
    ImGui::PushID("pages_panel");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Pages:");
    ImGui::SameLine();
    const float strip = ImGui::GetCursorPosX();
    // The strip is sized by the current page's shape, with the index clamped so that a stale one
    // cannot read past the list.
    const auto [w, h] = pages[std::min(current, pages.size() - 1)].doc.page_dims(layout);
    const float strip_end = strip + float(page_strip_width(thumbnail_width(w, h), ImGui::GetStyle().ItemSpacing.x));
    if (pages_use_navigator(pages.size())) navigator(current, pages.size());
    else thumbnails(pages, current, layout);
    // Moves on to the end of the reserved strip, so "+" stays put while pages are added. If the
    // pages take more room than was reserved, the larger position wins and nothing overlaps.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), strip_end));
    // Pages are added or removed only after the thumbnails are drawn, so the loop over them sees
    // an unchanged list.
    if (ImGui::Button("+")) insert_page_after(pages, current, unsaved);
    tooltip("Insert a page after this one — body text flows through it");
    ImGui::SameLine();
    ImGui::BeginDisabled(pages.size() < 2);
    // The removal rule runs only on a press. A blank page is gone when it returns, and a true
    // result becomes the request for the question.
    if (ImGui::Button("-") && remove_page_clicked(pages, current, unsaved)) asked.delete_page = true;
    ImGui::EndDisabled();
    // A disabled button shows no tooltip here, since ImGui by default does not report disabled
    // items as hovered.
    tooltip("Remove current page");
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    if (ImGui::Button("Page Setup")) asked.page_setup = true;
    tooltip("Orientation & background for this page");
    ImGui::PopID();
    return asked;
}

// Called for each frame the question is open; None means that neither button has been pressed yet.
DeleteChoice draw_delete_page_prompt(std::size_t current) {
    ImGui::TextUnformatted(delete_prompt(current).c_str());
    ImGui::Dummy(ImVec2(0, 10));
    DeleteChoice choice = DeleteChoice::None;
    if (ImGui::Button("Delete")) choice = DeleteChoice::Delete;
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) choice = DeleteChoice::Cancel;
    return choice;
}

void draw_page_setup(Document& page) {
    ImGui::PushID("page_setup");
    {
        // ImGui needs a terminated string, which a string_view does not promise, so the label is
        // copied.
        const std::string preview(setup_size_label(page.page_size));
        if (ImGui::BeginCombo("Size", preview.c_str())) {
            // The default is stored as no size at all, not as a copy of the layout's present size.
            if (ImGui::Selectable("Document default", !page.page_size)) page.page_size.reset();
            for (page::PageSize s : page::k_all_sizes) {
                const std::string label(page::label(s));
                if (ImGui::Selectable(label.c_str(), page.page_size == s)) page.page_size = s;
            }
            ImGui::EndCombo();
        }
        // A page without a size of its own compares unequal to Custom, so the fields stay hidden
        // for it.
        if (page.page_size == page::PageSize::Custom) custom_size_row(page.page_custom);
        ImGui::TextUnformatted("Orientation");
        for (page::Orientation o : {page::Orientation::Portrait, page::Orientation::Landscape}) {
            ImGui::SameLine();
            const std::string label(page::name(o));
            // The width is set to the text's because a selectable otherwise fills the row and
            // leaves no room for the second choice beside it.
            if (ImGui::Selectable(label.c_str(), page.orientation == o, 0, ImGui::CalcTextSize(label.c_str())))
                page.orientation = o;
        }
        ImGui::TextUnformatted("Background");
        ImGui::SameLine();
        // White is only what the picker shows for a page without a background; nothing is written
        // to the page until a colour is edited or the button is pressed.
        color::Hsva shown = page.background.value_or(color::Hsva::from_srgb(255, 255, 255));
        const auto rgba = shown.to_srgba_unmultiplied();
        float c[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
        if (ImGui::ColorEdit4("page_bg", c, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) {
            // Clamps first and then rounds to the nearest step, so 0.5 gives 127.5 and is stored
            // as 128.
            auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
            shown = color::Hsva::from_srgb(byte(c[0]), byte(c[1]), byte(c[2]));
            // Alpha is set separately, since the conversion takes only red, green and blue.
            shown.a = std::clamp(c[3], 0.0f, 1.0f);
            page.background = shown;
        }
        ImGui::SameLine();
        const bool pressed = page.background.has_value();
        if (pressed) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        const bool clicked = ImGui::Button("None");
        if (pressed) ImGui::PopStyleColor();
        tooltip("No background (white)");
        if (clicked) toggle_no_background(page, shown);
    }
    ImGui::PopID();
}

void draw_page_layout(page::PageLayout& layout, bool& unsaved) {
    // The copy lets one comparison at the end cover every field, so the widgets need not report
    // their own changes. A value put back within the same frame does not count as a change.
    const page::PageLayout before = layout;
    ImGui::PushID("page_layout");
    {
        const std::string preview(page::label(layout.size));
        if (ImGui::BeginCombo("Size", preview.c_str())) {
            for (page::PageSize s : page::k_all_sizes) {
                const std::string label(page::label(s));
                if (ImGui::Selectable(label.c_str(), layout.size == s)) layout.size = s;
            }
            ImGui::EndCombo();
        }
        if (layout.size == page::PageSize::Custom) custom_size_row(layout.custom);
        ImGui::Checkbox("Two-sided (facing pages)", &layout.two_sided);
        ImGui::TextDisabled("Orientation & background are per-page (Page Setup).");
        ImGui::Separator();
        ImGui::TextUnformatted("Margins (pt)");
        const std::array<std::string_view, 4> labels = margin_labels(layout.two_sided);
        // Listed in the order of margin_labels, as the table below pairs both by index.
        double* values[4] = {&layout.margins.top, &layout.margins.bottom, &layout.margins.left, &layout.margins.right};
        const double lo = 0, hi = kMaxMargin;
        if (ImGui::BeginTable("margins", 2)) {
            for (std::size_t i = 0; i < 4; ++i) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                // Passing both ends prints the label without needing a terminator.
                ImGui::TextUnformatted(labels[i].data(), labels[i].data() + labels[i].size());
                ImGui::TableNextColumn();
                // The four fields share the name "##margin", and the row number keeps their ids
                // apart.
                ImGui::PushID(static_cast<int>(i));
                // The grid's columns fit their content: a field of no set width shrank to its
                // first digit.
                ImGui::SetNextItemWidth(80);
                // A typed value is held within the range too: a negative margin or one past the
                // page has no meaning.
                ImGui::DragScalar("##margin", ImGuiDataType_Double, values[i], kMarginSpeed, &lo, &hi, "%.1f",
                                  ImGuiSliderFlags_AlwaysClamp);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    ImGui::PopID();
    // The layout belongs to no page and has no undo step: only the flag keeps it from being lost.
    if (!(layout == before)) unsaved = true;
}

void draw_hide_body_toggle(Document& page, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    // Kept from before the button because a click flips hide_body: testing the flag again
    // afterwards would leave the colour push and pop unmatched.
    const bool pressed = page.hide_body;
    if (pressed) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button("Hide Body")) page.hide_body = !page.hide_body;
    if (pressed) ImGui::PopStyleColor();
    ImGui::EndDisabled();
    // The flag makes the explanation appear even while the button is disabled.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("Hide the page body text (show only drawings / graphics)");
}

}  // namespace ui
