/*
 * Edits character attributes in a working copy and writes them to the document only on Apply or
 * OK. Opening the dialog seeds the copy from the caret's run; each frame then draws the controls
 * over it, a preview of the result and the closing buttons. The preview's text is rasterised from
 * a small description of the sample and kept as a texture found again by a key made from that
 * description. Underline, strike lines, horizontal scale and the dimming of hidden text are
 * applied while drawing, so changing them needs no new texture. The working copy, the texture
 * cache and the sink that makes textures are all kept in the Memory passed in.
 */
#include "ui/text/font_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "editing/para_edit.h"
#include "model/document.h"
#include "render/raster.h"
#include "text/text.h"
#include "ui/shell/color_button.h"
#include "ui/shell/widgets.h"
#include "ui/styles/font_picker.h"
#include "ui/text/dialog_parts.h"
#include "ui/text/ribbon.h"
#include "ui/windows/windows.h"

namespace ui {

// ---- Working copy -------------------------------------------------------------------------------

FontDlg FontDlg::seed(const document::Document& doc) {
    FontDlg d;
    d.color = document::paint_srgb(20, 20, 20);
    // Without a caret run the copy keeps its defaults and the near-black colour set above.
    const richtext::TextRun* r = para_edit::caret_run(doc);
    if (!r) return d;
    // What the ribbon shows of the caret run is every attribute the dialog edits.
    const CharSnapshot s = char_snapshot(r);
    d.font = s.font;
    d.size = s.size;
    d.color = s.color;
    d.tracking = s.tracking;
    d.baseline_shift = s.baseline_shift;
    d.scale_percent = s.scale;
    d.underline_color = s.underline_color;
    d.bold = s.bold;
    d.italic = s.italic;
    d.underline = s.underline;
    d.strikethrough = s.strikethrough;
    d.dstrike = s.dstrike;
    // Both flags come from the sign of the shift: 3 gives superscript, -2 subscript and 0 neither,
    // so a seeded copy never has both.
    d.superscript = s.baseline_shift > 0;
    d.subscript = s.baseline_shift < 0;
    d.top_align = s.top_align;
    d.all_caps = s.all_caps;
    d.small_caps = s.small_caps;
    d.hidden = s.hidden;
    d.underline_style = s.underline_style;
    d.effect = s.effect;
    return d;
}

// An attribute added to the dialog has to be copied both here and in seed(); left out here, its
// control would change the copy but Apply would not write it.
para_edit::change::FontDialog FontDlg::change() const {
    para_edit::change::FontDialog c;
    c.font = font;
    c.size = size;
    c.color = color;
    c.tracking = tracking;
    c.baseline_shift = baseline_shift;
    c.superscript = superscript;
    c.subscript = subscript;
    c.scale_percent = scale_percent;
    c.underline_color = underline_color;
    c.bold = bold;
    c.italic = italic;
    c.underline = underline;
    c.strikethrough = strikethrough;
    c.dstrike = dstrike;
    c.top_align = top_align;
    c.all_caps = all_caps;
    c.small_caps = small_caps;
    c.hidden = hidden;
    c.underline_style = underline_style;
    c.effect = effect;
    return c;
}

// Storing the copy is what opens the window: font_dialog draws nothing while the slot is empty.
void open_font_dialog(Memory& memory, const document::Document& doc) {
    memory.set(mem::kFontDialog, FontDlg::seed(doc));
}

// ---- Preview ------------------------------------------------------------------------------------

namespace {

constexpr std::string_view kFontSampleCaps = "THE QUICK BROWN FOX 123";

// The shortest form of a double takes at most 24 characters, so the buffer always suffices and the
// result's error code need not be looked at. Distinct values give distinct text.
void append_number(std::string& out, auto value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// Replaces what `out` held but reuses its storage. Whatever changes the sample's pixels must be
// part of the key, or an older texture would be shown for it. A key begins like "0 12 [20, 20, 20,
// 255] true false ".
void append_key(std::string& out, const FontSample& s) {
    out.clear();
    append_number(out, s.font);
    out += ' ';
    append_number(out, s.size);
    out += " [";
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) out += ", ";
        append_number(out, unsigned(s.rgba[i]));
    }
    out += "] ";
    out += s.bold ? "true " : "false ";
    out += s.italic ? "true " : "false ";
    out += s.text;
    out += ' ';
    append_number(out, unsigned(s.effect));
}

}  // namespace

// Takes only what the raster depends on. Tracking, baseline shift and scale are left out, so
// dragging them keeps the same texture.
FontSample font_sample(const FontDlg& d) {
    FontSample s;
    s.font = d.font;
    // Small caps are shown as capitals at four fifths of the size: 20 pt is drawn at 16 pt.
    s.size = d.small_caps ? 0.8 * d.size : d.size;
    s.rgba = d.color.to_srgba_unmultiplied();
    s.bold = d.bold;
    s.italic = d.italic;
    s.text = d.all_caps || d.small_caps ? kFontSampleCaps : kFontSample;
    s.effect = d.effect;
    return s;
}

// Builds a new string on each call; sample_texture runs every frame and so fills the cache's own
// string through append_key.
std::string font_sample_key(const FontSample& s) {
    std::string out;
    append_key(out, s);
    return out;
}

std::optional<RgbaPixels> render_font_sample(const text::FontLibrary& lib, const FontSample& s) {
    const std::optional<text::FontData> data = lib.font_data(std::size_t(s.font));
    if (!data) return std::nullopt;
    // Bounds the work of a preview: a 200 pt run is rasterised at 72 pt and a 4 pt one at 6 pt.
    const double size = std::clamp(s.size, 6.0, 72.0);
    const std::string sample(s.text);
    // The conversion takes three channels, so the alpha is carried over by hand, from 0 to 255
    // down to 0 to 1.
    color::Hsva c = color::Hsva::from_srgb(s.rgba[0], s.rgba[1], s.rgba[2]);
    c.a = float(s.rgba[3]) / 255.0f;
    document::TextObject t;
    t.content = richtext::RichText::plain(sample, s.font, size, c);
    // Relies on plain() giving a first paragraph with a run; the sample text is that run.
    richtext::TextRun& run = t.content.paragraphs[0].runs[0];
    run.bold = s.bold;
    run.italic = s.italic;
    run.effect = s.effect;
    // The rasteriser measures the object by these, as layout leaves them on a point text.
    const text::ShapedRun shaped = text::layout(*data, sample, float(size));
    t.width = shaped.advance;
    t.ascent = shaped.ascent;
    t.descent = shaped.descent;
    // The pixels go to the texture as they are: coding them as a PNG and back took half the time
    // of a new preview.
    std::optional<raster::Pixels> pixels = raster::rasterize_pixels(document::Object(std::move(t)), lib, {}, 2.0);
    // The product is taken in 64 bits, so two large 32-bit sides cannot wrap round and slip under
    // the limit.
    if (!pixels || std::uint64_t{pixels->width} * pixels->height > kMaxPreviewPixels) return std::nullopt;
    return RgbaPixels{std::move(pixels->rgba), int(pixels->width), int(pixels->height)};
}

// Centres the sample in the box. Width grows with the scale and height with its square root, so
// wide text looks wider without growing as tall. An image of 200 by 88 is drawn 100 by 44 at 100
// %, and 225 by 66 at 225 % if the box has room.
SampleBox sample_rect(const SampleBox& box, int w, int h, double scale_percent) {
    const double s = std::clamp(scale_percent / 100.0, 0.25, 3.0);
    // Images are only ever shrunk to 44 high before the scale is applied, never enlarged; the
    // inner max keeps a height of 0 from dividing.
    const double k = std::min(44.0 / std::max(h, 1), 1.0) * std::sqrt(s);
    const double height = h * k;
    // The cap leaves at least 6 free at either side, since the result is centred. Height has no
    // such cap; the caller's clip rectangle cuts what sticks out.
    const double width = std::min(w * k * std::sqrt(s), double(box.x1 - box.x0) - 12);
    const double cx = (box.x0 + box.x1) / 2.0, cy = (box.y0 + box.y1) / 2.0;
    return {float(cx - width / 2), float(cy - height / 2), float(cx + width / 2), float(cy + height / 2)};
}

namespace {

// One twentieth of the size but never under 1: 12 pt gives 1 and 40 pt gives 2.
float thickness(double size) { return float(std::max(0.05 * size, 1.0)); }

// Dashes of `length` every `period` from the left edge, the last cut at the right edge.
void dashes(float left, float right, float y, float length, float period, float width, std::vector<Stroke>& out) {
    // `period` must be above zero or the loop never ends. From 0 to 8, a length of 3.5 and a
    // period of 5.5 give 0 to 3.5 and 5.5 to 8.
    for (float x = left; x < right; x += period) out.push_back({x, y, std::min(x + length, right), y, width});
}

}  // namespace

// Style 1 is a double line, 2 dots, 3 dashes and 4 a zigzag; any other code gives a single line.
// Strokes are appended, so the caller clears the list.
void underline_segments(std::uint8_t style, double size, float left, float right, float y,
                        std::vector<Stroke>& out) {
    const float t = thickness(size);
    switch (style) {
        case 1:
            out.push_back({left, y, right, y, 0.7f * t});
            out.push_back({left, y + 1.8f * t, right, y + 1.8f * t, 0.7f * t});
            return;
        case 2: dashes(left, right, y, t, 2.6f * t, t, out); return;
        case 3: dashes(left, right, y, 3.5f * t, 5.5f * t, t, out); return;
        case 4: {
            const float step = std::max(2.4f * t, 2.0f);
            bool down = true;  // the first stroke climbs from below the line
            // Each stroke starts at the height where the last one ended, which keeps the zigzag
            // joined: with t = 1 and y = 20 it runs 21 to 19, then 19 to 21.
            for (float x = left; x < right; x += step, down = !down) {
                const float to = std::min(x + step, right);
                out.push_back({x, down ? y + t : y - t, to, down ? y - t : y + t, 0.8f * t});
            }
            return;
        }
        default: out.push_back({left, y, right, y, t}); return;
    }
}

void strike_segments(bool dstrike, double size, float left, float right, float ym, std::vector<Stroke>& out) {
    const float t = thickness(size);
    // Double wins when both kinds of strike are set.
    if (dstrike) {
        out.push_back({left, ym - t, right, ym - t, 0.75f * t});
        out.push_back({left, ym + t, right, ym + t, 0.75f * t});
    } else {
        out.push_back({left, ym, right, ym, t});
    }
}

namespace {

// Creates the cache on first use. The second lookup is there to return the stored object and not
// the temporary.
FontSampleTextures& textures_of(Memory& memory) {
    if (FontSampleTextures* t = memory.find(mem::kFontSampleTextures)) return *t;
    memory.set(mem::kFontSampleTextures, FontSampleTextures{});
    return *memory.find(mem::kFontSampleTextures);
}

// Gives null when there is no sink, no pixels or no texture. Failures are not cached, so the next
// frame tries again.
const FontSampleTextures::Entry* sample_texture(Memory& memory, const text::FontLibrary& fonts, const FontDlg& d) {
    FontSampleTextures& cache = textures_of(memory);
    const FontSample sample = font_sample(d);
    append_key(cache.key, sample);
    const std::uint64_t id = std::hash<std::string_view>{}(cache.key);
    // Counts lookups rather than time; the entry with the smallest `used` is the one not shown for
    // longest.
    ++cache.clock;
    if (auto it = cache.textures.find(id); it != cache.textures.end()) {
        it->second.used = cache.clock;
        return &it->second;
    }
    const std::shared_ptr<TextureSink>* sink = memory.find(mem::kTextureSink);
    if (!sink || !*sink) return nullptr;
    // A renderer kept in the memory takes the place of the built-in one.
    const FontSampleRaster* raster = memory.find(mem::kFontSampleRaster);
    const std::optional<RgbaPixels> pixels =
        raster && raster->render ? raster->render(fonts, sample) : render_font_sample(fonts, sample);
    if (!pixels || pixels->width <= 0 || pixels->height <= 0) return nullptr;
    // Room first, so that no more than the cap is ever alive on the GPU.
    while (cache.textures.size() >= kMaxFontDialogTextures) {
        // The cap must be at least 1, since an empty cache has no oldest entry to read. The
        // texture is dropped before the erase because its id is lost with the entry.
        auto oldest = cache.textures.begin();
        for (auto it = cache.textures.begin(); it != cache.textures.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        (*sink)->drop(oldest->second.texture);
        cache.textures.erase(oldest);
    }
    const TextureId texture = (*sink)->make("font_dlg_preview", pixels->rgba, pixels->width, pixels->height);
    if (!texture) return nullptr;
    return &cache.textures.insert_or_assign(id, FontSampleTextures::Entry{texture, pixels->width, pixels->height,
                                                                          cache.clock})
                .first->second;
}

// Opacity scales the alpha alone, as the colour is not premultiplied: 255 at 0.25 gives 64.
ImU32 straight(const std::array<std::uint8_t, 4>& c, float opacity) {
    return IM_COL32(c[0], c[1], c[2], int(std::lround(c[3] * opacity)));
}

void preview(Memory& memory, const text::FontLibrary& fonts, const FontDlg& d) {
    const float w = std::max(ImGui::GetContentRegionAvail().x, kFontPreviewMinWidth);
    // The invisible button reserves the area in the layout and supplies the rectangle everything
    // below is drawn in.
    ImGui::InvisibleButton("##fd_preview", {w, kFontPreviewHeight}, ImGuiButtonFlags_None);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_FrameBg), 3);
    dl->PushClipRect(a, b, true);
    const FontSampleTextures::Entry* e = sample_texture(memory, fonts, d);
    // An ellipsis stands in for the sample while there is no texture. This early return has to pop
    // the clip rectangle as well.
    if (!e) {
        const char* dots = "\u2026";
        const float size = 13;
        const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, dots);
        dl->AddText(ImGui::GetFont(), size, {(a.x + b.x - extent.x) / 2, (a.y + b.y - extent.y) / 2},
                    ImGui::GetColorU32(ImGuiCol_TextDisabled), dots);
        dl->PopClipRect();
        return;
    }
    const SampleBox r = sample_rect({a.x, a.y, b.x, b.y}, e->width, e->height, d.scale_percent);
    // Hidden text is shown at a quarter of its opacity, lines included, so that it can still be
    // judged here.
    const float o = d.hidden ? 0.25f : 1.0f;
    const int tint = int(std::lround(255 * o));
    dl->AddImage(reinterpret_cast<ImTextureID>(e->texture), {r.x0, r.y0}, {r.x1, r.y1}, {0, 0}, {1, 1},
                 IM_COL32(255, 255, 255, tint));
    // Kept between frames for its storage only, hence the clear before use; it is cleared again
    // after the underline, whose strokes may have another colour than the strike's.
    static thread_local std::vector<Stroke> strokes;
    strokes.clear();
    const auto text_rgba = d.color.to_srgba_unmultiplied();
    if (d.underline) {
        const auto rgba = d.underline_color ? d.underline_color->to_srgba_unmultiplied() : text_rgba;
        // The line lies 12 % of the drawn height above the bottom edge: for a sample from 10 to 60
        // that is 54.
        underline_segments(d.underline_style, d.size, r.x0, r.x1, r.y1 - 0.12f * (r.y1 - r.y0), strokes);
        for (const Stroke& s : strokes) dl->AddLine({s.x0, s.y0}, {s.x1, s.y1}, straight(rgba, o), s.width);
        strokes.clear();
    }
    if (d.strikethrough || d.dstrike) {
        strike_segments(d.dstrike, d.size, r.x0, r.x1, (r.y0 + r.y1) / 2, strokes);
        for (const Stroke& s : strokes) dl->AddLine({s.x0, s.y0}, {s.x1, s.y1}, straight(text_rgba, o), s.width);
    }
    dl->PopClipRect();
}

// ---- Window -------------------------------------------------------------------------------------

// Below the ribbon, so that it leaves the ribbon's controls in view.
constexpr WindowPlace kPlace{"Font", 300, 170, 0, 0, false, false, true};
constexpr float kWidth = 430;
constexpr float kGap = 10;

constexpr DragLimits kSize{.min = 4, .max = 400, .speed = 0.5f, .format = "%.1f pt", .width = 70};
constexpr DragLimits kTracking{.min = -20, .max = 100, .speed = 0.1f, .format = "%.1f pt", .width = 70};
constexpr DragLimits kPosition{.min = -200, .max = 200, .speed = 0.1f, .format = "%.1f pt", .width = 70};
// The preview stops stretching at 300 %, so larger values look alike there, though the copy keeps
// the number set.
constexpr DragLimits kScale{.min = 25, .max = 600, .speed = 1, .format = "%.0f %%", .width = 70};

// The order is that of the code first_row builds, italic * 2 + bold: 2 is Italic and 3 is both.
constexpr std::array<const char*, 4> kStyles = {"Regular", "Bold", "Italic", "Bold Italic"};

void gap() { ImGui::SameLine(0, kGap); }

// A code past the end shows the last label but is left as it is until the user picks another.
// EndCombo may only be called when BeginCombo returned true.
template <std::size_t N>
void choice(const char* id, float width, const std::array<const char*, N>& labels, std::uint8_t& code) {
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo(id, labels[std::min<std::size_t>(code, N - 1)])) return;
    for (std::size_t i = 0; i < N; ++i)
        if (ImGui::Selectable(labels[i], code == i)) code = std::uint8_t(i);
    ImGui::EndCombo();
}

void first_row(Memory& memory, const text::FontLibrary& fonts, FontDlg& d) {
    labeled("Font", [&] {
        // The combo works on a copy, which reaches the dialog only when a face was picked.
        std::size_t face = std::size_t(d.font);
        if (dialog_font_combo(memory, "fd_font", fonts, face)) d.font = face;
    });
    gap();
    labeled("Style", [&] {
        std::uint8_t style = std::uint8_t(d.italic * 2 + d.bold);
        choice("##fd_style", 100, kStyles, style);
        d.bold = style & 1;
        d.italic = style & 2;
    });
    gap();
    labeled("Size", [&] { drag_value("##fd_size", d.size, kSize, DragMode::ClampOnDraw); });
    gap();
    labeled("Color", [&] { color_button("fd_color", d.color); });
}

void underline_row(FontDlg& d) {
    ImGui::Dummy({0, 4});
    ImGui::Separator();
    section("Underline");
    labeled("Underline", [&] { ImGui::Checkbox("On", &d.underline); });
    gap();
    ImGui::BeginGroup();
    // Greyed out while the underline is off, but style and colour keep their values for when it is
    // ticked again.
    ImGui::BeginDisabled(!d.underline);
    labeled("Style", [&] { choice("##fd_ustyle", 90, kUnderlineStyles, d.underline_style); });
    gap();
    labeled("Underline color", [&] {
        // Ticking starts from the present text colour, which then no longer follows changes to the
        // text; unticking forgets the own colour.
        bool own = d.underline_color.has_value();
        if (ImGui::Checkbox("Own", &own)) {
            if (own) d.underline_color = d.color;
            else d.underline_color.reset();
        }
        hover_text("Underline in its own colour (off = the text colour)");
        // Asked afresh, since the checkbox above may just have set or cleared the colour.
        if (d.underline_color) {
            ImGui::SameLine();
            color_button("fd_ucolor", *d.underline_color);
        }
    });
    ImGui::EndDisabled();
    ImGui::EndGroup();
}

// A checkbox of a pair: ticking one unticks the other.
void paired(const char* label, bool& on, bool& other, const char* hover = nullptr) {
    // Checkbox returns true only on a change, so unticking leaves the other alone and both may be
    // off.
    if (ImGui::Checkbox(label, &on) && on) other = false;
    if (hover) hover_text(hover);
}

void effects(FontDlg& d) {
    ImGui::Dummy({0, 4});
    ImGui::Separator();
    section("Effects");
    // Stands in as the partner of the boxes that exclude nothing.
    bool none = false;
    if (ImGui::BeginTable("##fd_effects", 2)) {
        ImGui::TableNextColumn();
        paired("Strikethrough", d.strikethrough, d.dstrike);
        ImGui::TableNextColumn();
        paired("Double strikethrough", d.dstrike, d.strikethrough);
        ImGui::TableNextColumn();
        paired("Superscript", d.superscript, d.subscript);
        ImGui::TableNextColumn();
        paired("Subscript", d.subscript, d.superscript);
        ImGui::TableNextColumn();
        paired("All caps", d.all_caps, d.small_caps);
        ImGui::TableNextColumn();
        paired("Small caps", d.small_caps, d.all_caps);
        ImGui::TableNextColumn();
        paired("Hidden", d.hidden, none, "Keeps its place but neither shows nor prints");
        ImGui::TableNextColumn();
        paired("Top-align", d.top_align, none);
        ImGui::EndTable();
    }
    ImGui::Dummy({0, 4});
    labeled("Text effect", [&] { choice("##fd_effect", 100, kEffects, d.effect); });
}

void advanced(FontDlg& d) {
    ImGui::Dummy({0, 4});
    ImGui::Separator();
    section("Advanced");
    labeled("Spacing", [&] {
        drag_value("##fd_tracking", d.tracking, kTracking, DragMode::ClampOnDraw);
        hover_text("Letter tracking");
    });
    gap();
    labeled("Position", [&] {
        // The number is kept while the field is disabled, and change() passes it on together with
        // the two flags.
        ImGui::BeginDisabled(d.superscript || d.subscript);
        drag_value("##fd_position", d.baseline_shift, kPosition, DragMode::ClampOnDraw);
        hover_text("Baseline shift (disabled while super/subscript)");
        ImGui::EndDisabled();
    });
    gap();
    labeled("Scale", [&] { drag_value("##fd_scale", d.scale_percent, kScale, DragMode::ClampOnDraw); });
}

// The preview and the buttons come after the controls, so both work on the values as edited in
// this same frame.
void body(Memory& memory, document::Document& doc, const text::FontLibrary& fonts, FontDlg& d, bool& done) {
    first_row(memory, fonts, d);
    underline_row(d);
    effects(d);
    advanced(d);
    ImGui::Dummy({0, 8});
    preview(memory, fonts, d);
    ImGui::Dummy({0, 4});
    ImGui::Separator();
    // OK and Apply both write here. Only OK and Cancel set `done`, on which the window drops the
    // copy; after Apply it stays open with the same values.
    if (dialog_end_buttons(done)) para_edit::set_run_attr(doc, d.change());
}

}  // namespace

void font_dialog(Memory& memory, document::Document& doc, const text::FontLibrary& fonts) {
    working_copy_window(memory, mem::kFontDialog, doc, kPlace, kWidth,
                        [&](FontDlg& d, bool& done) { body(memory, doc, fonts, d, done); });
}

}  // namespace ui
