/*
 * Puts the font faces in order and draws them as rows showing each name in its own face.
 * font_order keeps two lists in Memory: the usable faces, remade when the library's id changes,
 * and those the document's font list lets through, remade when either changes. The combos call
 * font_picker_body, which lays out the rows in view through font_preview_row. That takes a texture
 * from the cache or has one rendered, decoded and given to the TextureSink, and otherwise shows
 * the plain name. Renders are limited per frame, and the textures longest unused make way for new
 * ones.
 */
#include "ui/styles/font_picker.h"

#include <imgui.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cfloat>

#include <fmt/format.h>

#include "model/document.h"
#include "render/raster.h"
#include "text/richtext.h"
#include "text/text.h"
#include "ui/shell/theme.h"

namespace ui {

// ---- Order ------------------------------------------------------------------------------------

namespace {

// Bytes outside A to Z pass unchanged, so the multi-byte characters of a UTF-8 name are left
// whole.
char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Full case mapping in the root locale, never the process's: a Turkish locale would put the
// dotted and dotless i elsewhere.
std::string lower_case(const std::string& name) {
    std::string out;
    icu::UnicodeString::fromUTF8(name).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Puts the common families first, in the order of their table, and then the other usable faces by
// lower-case name.
void make_unfiltered(FontOrder& o, const text::FontLibrary& lib) {
    const std::vector<text::FontFace>& faces = lib.faces();
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (lib.usable(i)) candidates.push_back(i);
    // Indexed by face in the library, not by position among the candidates.
    std::vector<bool> taken(faces.size(), false);
    o.unfiltered.clear();
    for (std::string_view family : kCommonFamilies) {
        for (std::size_t i : candidates) {
            if (!same_font_name(faces[i].name, family)) continue;
            if (!taken[i]) {
                taken[i] = true;
                o.unfiltered.push_back(i);
            }
            // Stands outside the test, so a family takes its first matching face at most. Further
            // faces of that name go with the rest, and a family named twice adds nothing.
            break;
        }
    }
    // The key is made once per face; lower-casing inside the comparison would repeat it many times
    // during the sort.
    struct Keyed {
        std::string key;
        std::size_t face;
    };
    std::vector<Keyed> rest;
    for (std::size_t i : candidates)
        if (!taken[i]) rest.push_back({lower_case(faces[i].name), i});
    // Stable, so faces whose names differ in case alone keep the library's order.
    std::stable_sort(rest.begin(), rest.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (const Keyed& k : rest) o.unfiltered.push_back(k.face);
    o.library = lib.id();
    o.made = true;
    // The filtered list holds indices into the former library, so it has to be made again.
    o.filtered = false;
}

void filter(FontOrder& o, const text::FontLibrary& lib) {
    o.order.clear();
    for (std::size_t i : o.unfiltered) {
        const std::string& name = lib.faces()[i].name;
        // An empty list lets every face through. The order of `unfiltered` is kept, whatever the
        // order of the document's list.
        const bool listed = o.doc_fonts.empty() || std::any_of(o.doc_fonts.begin(), o.doc_fonts.end(),
                                                               [&](const std::string& d) { return same_font_name(name, d); });
        if (listed) o.order.push_back(i);
    }
    o.filtered = true;
}

}  // namespace

// Ignores case for ASCII letters alone: "ARIAL" equals "Arial", but "É" and "é" differ.
bool same_font_name(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The reference points into Memory and its contents change when a later call finds another library
// or document list, so use it within the frame.
const std::vector<std::size_t>& font_order(Memory& memory, const text::FontLibrary& lib) {
    FontOrder* o = memory.find(mem::kFontOrder);
    if (!o) {
        memory.set(mem::kFontOrder, FontOrder{});
        o = memory.find(mem::kFontOrder);
    }
    if (!o->made || o->library != lib.id()) make_unfiltered(*o, lib);
    // Gives `docs` something lasting to refer to when no list is stored.
    static const std::vector<std::string> kNoList;
    const std::vector<std::string>* listed = memory.find(mem::kDocFonts);
    const std::vector<std::string>& docs = listed ? *listed : kNoList;
    if (!o->filtered || o->doc_fonts != docs) {
        // Copied, as the next call compares this with the list of that time to see whether it
        // changed.
        o->doc_fonts = docs;
        filter(*o, lib);
    }
    return o->order;
}

// ---- Preview rows -----------------------------------------------------------------------------

std::optional<raster::Picture> render_face_name(const text::FontLibrary& lib, std::size_t face, bool dark) {
    const std::optional<text::FontData> data = lib.font_data(face);
    if (!data) return std::nullopt;
    const std::string& name = lib.faces()[face].name;
    // Light text for the dark theme and dark text for the light one; this is why previews are kept
    // per theme.
    const std::uint8_t c = dark ? 235 : 20;
    document::TextObject t;
    t.content = richtext::RichText::plain(name, face, kPreviewTextSize, color::Hsva::from_srgb(c, c, c));
    // The rasteriser measures the object by these, as layout leaves them on a point text.
    const text::ShapedRun run = text::layout(*data, name, kPreviewTextSize);
    t.width = run.advance;
    t.ascent = run.ascent;
    t.descent = run.descent;
    return raster::rasterize(document::Object(std::move(t)), lib, {}, kPreviewScale);
}

// Face 7 gives 14 for the light theme and 15 for the dark one, so no two previews share a key.
std::uint64_t preview_key(std::size_t face, bool dark) noexcept { return std::uint64_t(face) * 2 + (dark ? 1 : 0); }

std::string preview_name(std::size_t face, bool dark) { return fmt::format("font_preview_{}_{}", face, dark); }

namespace {

template <class T>
T& slot(Memory& memory, Slot<T> s) {
    if (T* v = memory.find(s)) return *v;
    memory.set(s, T{});
    return *memory.find(s);
}

// Whether the pass may render one more preview; counts it when it may.
bool take_render(Memory& memory) {
    PreviewBudget& b = slot(memory, mem::kPreviewBudget);
    const int pass = ImGui::GetFrameCount();
    // The first request in a new frame starts the count again.
    if (b.pass != pass) b = {pass, 0};
    if (b.count >= kPreviewsPerPass) return false;  // the list fills in over the next passes
    ++b.count;
    return true;
}

void make_room(FontPreviews& cache, TextureSink& sink) {
    // Stops one below the limit, leaving room for the texture about to be added.
    while (cache.textures.size() >= kMaxPreviewTextures) {
        auto oldest = cache.textures.begin();
        for (auto it = cache.textures.begin(); it != cache.textures.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        // The texture goes before its entry, which holds the only id used here to drop it.
        sink.drop(oldest->second.texture);
        cache.textures.erase(oldest);
    }
}

// Returns the new cache entry, or null when the row has to show the plain name for now.
FontPreviews::Entry* make_preview(Memory& memory, FontPreviews& cache, const text::FontLibrary& lib,
                                        std::size_t face, bool dark, std::uint64_t key) {
    const std::shared_ptr<TextureSink>* sink = memory.find(mem::kTextureSink);
    // Not noted as a failure, so previews start as soon as a sink is there.
    if (!sink || !*sink) return nullptr;
    const double now = ImGui::GetTime();
    // A face that failed waits before the next try. This comes before take_render, so a waiting
    // face uses up none of the frame's renders.
    if (auto f = cache.failed.find(key); f != cache.failed.end() && now - f->second < kPreviewRetrySeconds)
        return nullptr;
    if (!take_render(memory)) return nullptr;
    const PreviewRaster* raster = memory.find(mem::kPreviewRaster);
    // A renderer stored in Memory takes the place of the built-in one.
    std::optional<raster::Picture> picture =
        raster && raster->render ? raster->render(lib, face, dark) : render_face_name(lib, face, dark);
    std::optional<RgbaPixels> pixels;
    if (picture) pixels = decode_png_rgba(picture->png);
    TextureId texture = 0;
    if (pixels) texture = (*sink)->make(preview_name(face, dark), pixels->rgba, pixels->width, pixels->height);
    // Rendering, decoding and making the texture all end here when they fail. Past this point
    // `pixels` is set.
    if (!texture) {
        cache.failed.insert_or_assign(key, now);
        return nullptr;
    }
    cache.failed.erase(key);
    // Done before the insertion: the new entry has `used` at 0 and would otherwise be the first to
    // go.
    make_room(cache, **sink);
    return &cache.textures.insert_or_assign(key, FontPreviews::Entry{texture, pixels->width, pixels->height, 0})
                .first->second;
}

// Shared by picture rows and name rows, because the clipper in font_picker_body relies on one
// height.
float row_height() { return std::max(kPreviewHeight, ImGui::GetTextLineHeight()); }

bool image_row(const FontPreviews::Entry& e, const char* name, bool selected) {
    const float h = row_height();
    // Scales the picture to the preview height. If that were 20, a picture of 400 by 80 would be
    // 100 wide. A longer one is squeezed to the maximum width, and a height of 0 does not divide.
    const float w = std::min(float(e.width) / float(std::max(e.height, 1)) * kPreviewHeight, kPreviewMaxWidth);
    const bool clicked = ImGui::Selectable("##face", selected, 0, {std::max(w, 1.0f), h});
    const ImVec2 a = ImGui::GetItemRectMin();
    const float top = a.y + (h - kPreviewHeight) / 2;
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(e.texture), {a.x, top},
                                         {a.x + w, top + kPreviewHeight});
    // Passed through "%s" so that a percent sign in a name is not read as a format.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", name);
    return clicked;
}

// The name is drawn rather than given as the label, so that no name is read as an id.
bool name_row(const char* name, bool selected) {
    const float h = row_height();
    const bool clicked = ImGui::Selectable("##face", selected, 0, {0, h});
    const ImVec2 a = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddText({a.x, a.y + (h - ImGui::GetTextLineHeight()) / 2},
                                        ImGui::GetColorU32(ImGuiCol_Text), name);
    return clicked;
}

}  // namespace

bool font_preview_row(Memory& memory, const text::FontLibrary& lib, std::size_t face, bool selected) {
    const bool dark = theme(memory).dark;
    FontPreviews& cache = slot(memory, mem::kFontPreviews);
    const std::uint64_t key = preview_key(face, dark);
    FontPreviews::Entry* entry = nullptr;
    if (auto it = cache.textures.find(key); it != cache.textures.end()) entry = &it->second;
    else entry = make_preview(memory, cache, lib, face, dark, key);
    const char* name = face < lib.faces().size() ? lib.faces()[face].name.c_str() : "";
    // The rows share the label "##face", so the face number is what tells them apart.
    ImGui::PushID(static_cast<int>(face));
    bool clicked = false;
    if (entry) {
        // Stamped whenever the row is laid out, so make_room drops the previews that have been out
        // of view longest.
        entry->used = std::uint64_t(ImGui::GetFrameCount());
        clicked = image_row(*entry, name, selected);
    } else {
        clicked = name_row(name, selected);
    }
    ImGui::PopID();
    return clicked;
}

// ---- Pickers ----------------------------------------------------------------------------------

bool font_picker_body(Memory& memory, const text::FontLibrary& lib, std::size_t& face) {
    const std::vector<std::size_t>& order = font_order(memory, lib);
    bool picked = false;
    ImGuiListClipper clipper;
    // The row height is given, spacing included, so rows out of view are neither measured nor
    // rendered.
    clipper.Begin(static_cast<int>(order.size()), row_height() + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            if (font_preview_row(memory, lib, order[std::size_t(i)], order[std::size_t(i)] == face)) {
                face = order[std::size_t(i)];
                picked = true;
            }
    return picked;
}

bool font_combo(Memory& memory, const char* id, const text::FontLibrary& lib, std::size_t& face, float width,
                float max_height) {
    const char* shown = face < lib.faces().size() ? lib.faces()[face].name.c_str() : "";
    ImGui::SetNextItemWidth(width);
    // Applies to the next window, which is the combo's popup, so it has to come before BeginCombo.
    ImGui::SetNextWindowSizeConstraints({0, 0}, {FLT_MAX, max_height});
    // A closed combo ends here, so it renders no previews. EndCombo may be called only after
    // BeginCombo returned true.
    if (!ImGui::BeginCombo(id, shown)) return false;
    const bool picked = font_picker_body(memory, lib, face);
    ImGui::EndCombo();
    return picked;
}

// The salt lets several combos in one window use the same "##font" id.
bool dialog_font_combo(Memory& memory, const char* salt, const text::FontLibrary& lib, std::size_t& face) {
    ImGui::PushID(salt);
    const bool picked = font_combo(memory, "##font", lib, face, kDialogFontComboWidth, kDialogFontListHeight);
    ImGui::PopID();
    return picked;
}

}  // namespace ui
