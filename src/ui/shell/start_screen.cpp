/*
 * Draws the start screen and turns its clicks into requests. Each button builds a choice that
 * apply_start_choice acts on at once, by setting the pending file action, changing the shell's
 * flags or opening the web site; the file work itself is left to whoever receives `action`. The
 * screen is laid out anew each frame, while the logo texture is made once and kept in the
 * context's memory. The scrolled column is a child region, and the close button a separate window
 * drawn after it.
 */
#include "ui/shell/start_screen.h"

#include "base/utf8.h"
#include "platform/embedded.h"
#include "render/image_io.h"
#include "ui/menus/menus.h"
#include "ui/shell/memory.h"
#include "ui/shell/slots.h"
#include "ui/windows/update_check.h"
#include "ui/shell/widgets.h"

#include <imgui.h>

#include <array>
#include <cmath>

namespace ui {

namespace {

// The last two values are the kind and the two-sided flag handed on with a new document. The kind
// does not follow the tile order: tile 1, Two Columns, has kind 2.
const std::array<StartTemplate, 4> kTemplates{{
    {"Book", "Facing pages for print \u2014 two-sided, inside/outside margins. For books and booklets.",
     page::PageTemplate::Margins{}, 0, true},
    {"Two Columns", "Two equal columns your text flows through, with a 5% gutter.", page::PageTemplate::TwoColumn{}, 2,
     false},
    {"Magazine", "A banner over two columns, alternating across the spread.", page::PageTemplate::Magazine{}, 3,
     false},
    {"Blank Canvas", "An empty page \u2014 no body text. Place your own text boxes, shapes and images.",
     page::PageTemplate::Blank{}, 1, false},
}};

}  // namespace

std::span<const StartTemplate> start_templates() { return kTemplates; }

void apply_start_choice(const StartChoice& c, Shell& shell, std::optional<FileAction>& action,
                        const ProgramStarter& start) {
    using K = StartChoice::Kind;
    // A case that ends in `break` also closes the start screen; one that returns leaves it up. An
    // index past the end of its list does nothing at all. A recent file follows the same rule as
    // Open, because opening it can fail too.
    switch (c.kind) {
        case K::New: action = file_action::New{}; break;
        // Opening hands over to the editor only when it succeeds: one that fails (or whose
        // chooser is cancelled) leaves the start screen up, with the failure shown on it.
        case K::Open: action = file_action::Open{}; return;
        case K::Template:
            if (c.index >= kTemplates.size()) return;
            action = file_action::NewFromTemplate{kTemplates[c.index].two_sided, kTemplates[c.index].kind};
            break;
        case K::Recent:
            if (c.index >= shell.recent.size()) return;
            action = file_action::OpenPath{shell.recent[c.index]};
            return;
        case K::Close: break;
        case K::About: shell.show_about = true; return;
        case K::WebSite: (void)open_url(kWebSite, start); return;
    }
    shell.show_start = false;
}

// "/docs/a.txt" gives "a.txt", a line feed, eight spaces and "/docs". A path ending in a separator
// has no file name, so both parts stay empty. Names are repaired because ImGui takes its text as
// UTF-8.
std::string recent_label(const std::filesystem::path& p) {
    const bool named = p.has_filename();
    const std::string name = named ? utf8::repair(p.filename().native()) : std::string();
    const std::string folder = named && p.has_parent_path() ? utf8::repair(p.parent_path().native()) : std::string();
    return name + "\n        " + folder;
}

std::optional<LogoTexture> start_logo(ImGuiContext* ctx) {
    Memory& memory = ui::memory(ctx);
    // Made once, or failed once: a texture that could not be made is not tried again every frame.
    if (const LogoTexture* t = memory.find(mem::kStartLogo))
        return t->texture ? std::optional<LogoTexture>(*t) : std::nullopt;
    const auto* maker = memory.find(mem::kTextureMaker);
    // Nothing is stored in this case, so a later frame tries again once a maker is there.
    if (!maker || !*maker) return std::nullopt;
    LogoTexture logo;
    const auto img = image_io::decode(embedded::app_image_png());
    if (img && img->rgba) {
        logo.width = int(img->width);
        logo.height = int(img->height);
        logo.texture = (*maker)(img->rgba->data(), logo.width, logo.height);
    }
    // Stored even when the texture is null: that entry marks the failure and stops further
    // decoding.
    memory.set(mem::kStartLogo, logo);
    if (!logo.texture) return std::nullopt;
    return logo;
}

namespace {

ImU32 rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }

// Each of the four channels halved, to the nearest integer.
ImU32 half_strength(ImU32 c) {
    // Alpha is halved with the colours: 0xFF804020 becomes 0x80402010, with 127.5 rounded up to
    // 128.
    ImU32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const ImU32 ch = (c >> shift) & 0xFF;
        out |= ImU32(std::lround(ch * 0.5)) << shift;
    }
    return out;
}

void centred(float width) {
    // With a content edge at 800, an item 600 wide starts at 100; one wider than the window starts
    // at 0 rather than off the left edge.
    ImGui::SetCursorPosX(std::max(0.0f, (ImGui::GetWindowContentRegionMax().x - width) * 0.5f));
}

}  // namespace

// One template as a page thumbnail with its body blocks; true when clicked in this frame.
bool template_tile(const StartTemplate& t) {
    const ImVec2 size(140, 168);
    // The button label is the same for every tile, so the template's name is what keeps their IDs
    // apart.
    ImGui::PushID(t.name);
    const bool clicked = ImGui::InvisibleButton("##tile", size);
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 p0 = ImGui::GetItemRectMin();
    const ImVec2 p1(p0.x + size.x, p0.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hovered) dl->AddRectFilled(p0, p1, half_strength(ImGui::GetColorU32(ImGuiCol_ButtonHovered)), 8);
    dl->AddRect(p0, p1, ImGui::GetColorU32(ImGuiCol_Border), 8, 0, 1);

    const float area_top = p0.y + 10, area_h = size.y - 10 - 30;
    // The height of 128 is the limit, since 140 / 0.773 is about 181, so the page is 128 high and
    // about 99 wide.
    const float page_h = std::min(size.x / 0.773f, area_h), page_w = 0.773f * page_h;
    const ImVec2 q0(p0.x + (size.x - page_w) * 0.5f, area_top + (area_h - page_h) * 0.5f);
    const ImVec2 q1(q0.x + page_w, q0.y + page_h);
    dl->AddRectFilled(q0, q1, rgb(252, 252, 252), 2);
    dl->AddRect(q0, q1, rgb(170, 170, 170), 2, 0, 1);
    // Body blocks come in units of a 612 by 792 page. The scale is about 0.162 both ways, so a
    // block 100 wide is drawn about 16 wide.
    const float sx = page_w / 612.0f, sy = page_h / 792.0f;
    for (const page::BodyRect& b : t.thumbnail.body_blocks({54, 54, 54, 54}, 0, 612, 792)) {
        const ImVec2 b0(q0.x + float(b.x) * sx, q0.y + float(b.y) * sy);
        const ImVec2 b1(b0.x + float(b.w) * sx, b0.y + float(b.h) * sy);
        dl->AddRectFilled(b0, b1, rgb(210, 222, 245), 1);
        // Lines standing for text: a block 20 high gets them at 4, 9 and 14, and one of 6 or less
        // gets none.
        for (float y = b0.y + 4; y < b1.y - 2; y += 5)
            dl->AddLine(ImVec2(b0.x + 3, y), ImVec2(b1.x - 3, y), rgb(150, 168, 200), 0.8f);
    }
    const ImVec2 ts = ImGui::CalcTextSize(t.name);
    // CalcTextSize measures at the current font size, so its result is scaled to the 13 used for
    // drawing: at size 26 a name 80 wide counts as 40 and starts 50 in from the tile's left edge.
    const float text_scale = 13.0f / ImGui::GetFontSize();
    dl->AddText(ImGui::GetFont(), 13.0f, ImVec2(p0.x + (size.x - ts.x * text_scale) * 0.5f,
                                               p1.y - 16 - ts.y * text_scale * 0.5f),
                ImGui::GetColorU32(ImGuiCol_Text), t.name);
    // The "%s" matters: one description holds "5% gutter", whose percent sign would otherwise be
    // read as a format.
    if (hovered) ImGui::SetTooltip("%s", t.description);
    ImGui::PopID();
    return clicked;
}

void start_screen(Pass& pass, std::optional<FileAction>& action) {
    Shell& shell = pass.shell;
    // The last choice of the frame wins; only one action is pending.
    const ProgramStarter& start = menu_services(pass.memory).start;
    auto choose = [&](StartChoice c) { apply_start_choice(c, shell, action, start); };
    using K = StartChoice::Kind;

    // Taken before the child region moves the cursor, because the close button is placed from it
    // at the end.
    const ImVec2 avail_min = ImGui::GetCursorScreenPos();
    const float avail_right = avail_min.x + ImGui::GetContentRegionAvail().x;
    // The central panel lets the canvas show through; the start screen covers it.
    {
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        bg.w = 1;
        ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y),
                                                  ImGui::ColorConvertFloat4ToU32(bg));
    }
    ImGui::BeginChild("##start_scroll", ImVec2(0, 0), false);
    ImGui::Dummy(ImVec2(0, 28));
    if (const auto logo = start_logo(pass.ctx)) {
        centred(88);
        ImGui::Image(logo->texture, ImVec2(88, 88));
        ImGui::Dummy(ImVec2(0, 6));
    }
    ImGui::Dummy(ImVec2(0, 6));
    {
        // At a font size of 16 the scale is 2.5. It is set before measuring so that the title is
        // centred by its enlarged width, and reset so that the text below keeps its size.
        const float scale = 40.0f / ImGui::GetFontSize();
        ImGui::SetWindowFontScale(scale);
        centred(ImGui::CalcTextSize("Pagera").x);
        bold_text("Pagera");
        ImGui::SetWindowFontScale(1.0f);
    }
    const char* subtitle = "A page-oriented text & vector document editor";
    centred(ImGui::CalcTextSize(subtitle).x);
    ImGui::TextColored(ImVec4(160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1), "%s", subtitle);
    ImGui::Dummy(ImVec2(0, 24));

    // The group keeps this left edge for the lines inside it. Two buttons of 292 and a gap of 16
    // fill the 600; four tiles of 140 with gaps of 12 take 596.
    centred(600);
    ImGui::BeginGroup();
    ImGui::PushItemWidth(600);
    bold_text("Start");
    ImGui::Dummy(ImVec2(0, 6));
    if (ImGui::Button("New Document", ImVec2(292, 44))) choose({K::New});
    ImGui::SameLine(0, 16);
    if (ImGui::Button("Open Document\u2026", ImVec2(292, 44))) choose({K::Open});
    if (!shell.file_failure.empty()) failure_line(shell.file_failure);
    ImGui::Dummy(ImVec2(0, 24));
    bold_text("New from Template");
    ImGui::Dummy(ImVec2(0, 6));
    const auto templates = start_templates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (i) ImGui::SameLine(0, 12);
        if (template_tile(templates[i])) choose({K::Template, i});
    }
    if (!shell.recent.empty()) {
        ImGui::Dummy(ImVec2(0, 24));
        bold_text("Recent");
        ImGui::Dummy(ImVec2(0, 6));
        // With a spacing of 4, three entries need 132; six would need 264, so the list stops at
        // 260 and scrolls.
        const float list_h = std::min(260.0f, float(shell.recent.size()) * (40 + ImGui::GetStyle().ItemSpacing.y));
        ImGui::BeginChild("##recent", ImVec2(600, list_h), false);
        for (std::size_t i = 0; i < shell.recent.size(); ++i) {
            ImGui::PushID(int(i));
            const std::string label = recent_label(shell.recent[i]);
            if (ImGui::Button(label.c_str(), ImVec2(548, 40))) choose({K::Recent, i});
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    ImGui::Dummy(ImVec2(0, 28));
    {
        // A separator as wide as the column.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x + 600, at.y), ImGui::GetColorU32(ImGuiCol_Separator));
        ImGui::Dummy(ImVec2(600, 1));
    }
    if (ImGui::Button("About")) choose({K::About});
    ImGui::SameLine();
    const std::string site(kWebSiteLabel);
    if (ImGui::Button(site.c_str())) choose({K::WebSite});
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImGui::EndChild();

    // The close button in the panel's top right corner, in a layer of its own over the scrolled
    // column so that the column does not take its clicks.
    ImGui::SetNextWindowPos(ImVec2(avail_right - 8 - 26, avail_min.y + 8));
    constexpr ImGuiWindowFlags kOverlay = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoFocusOnAppearing;
    // Without padding the window is just the button's 26 wide, matching the 8 + 26 subtracted from
    // the right edge above.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::Begin("##start_close", nullptr, kOverlay)) {
        if (ImGui::Button("x", ImVec2(26, 26))) choose({K::Close});
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Continue to the editor");
    }
    // ImGui wants End even when Begin returned false, so it stands outside the test.
    ImGui::End();
    ImGui::PopStyleVar();
}

}  // namespace ui
