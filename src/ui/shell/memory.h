// Small pieces of interface state that belong to no record: kept beside the toolkit's context
// for the whole run, typed, under fixed identifiers that the code setting a value and the code
// reading it share. Nothing here is saved.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/shell/input.h"

struct ImGuiContext;

namespace ui {

struct StylesDlgState;
struct PassCaches;
class Wake;
struct WordCountCache;
struct LogoTexture;
struct Pass;
struct Theme;
class TextureSink;
struct PreviewRaster;
struct FontPreviews;
struct PreviewBudget;
struct FontOrder;
struct FontDlg;
struct ParaDlg;

// A typed identifier of the memory.
template <class T>
struct Slot {
    std::uint32_t id;
};

// The ribbon tabs, in the order they are shown.
enum class RibbonTab : std::uint8_t { Object = 0, Text = 1, Table = 2, View = 3 };

// The fixed identifiers.
namespace mem {
// "Delete page?" is waiting for an answer (raised by the pages panel).
inline constexpr Slot<bool> kDeletePage{1};
// Open flags of windows opened from menus and ribbons.
inline constexpr Slot<bool> kLayersOpen{2};
inline constexpr Slot<bool> kWrapOpen{3};
inline constexpr Slot<bool> kBordersOpen{4};
inline constexpr Slot<bool> kPageLayoutOpen{5};
inline constexpr Slot<bool> kPageSetupOpen{6};
// The ribbon tab shown, and the one the context chose last.
inline constexpr Slot<RibbonTab> kRibbonTab{7};
inline constexpr Slot<RibbonTab> kRibbonAutoTab{8};
// The Stroke window's tab and the selection it was chosen for.
inline constexpr Slot<std::uint8_t> kStrokeTab{9};
inline constexpr Slot<std::vector<std::size_t>> kStrokeTabFor{10};
// The control offering Insert Character asks for the window.
inline constexpr Slot<bool> kInsertCharRequest{11};
// The Styles dialog, while it is open.
inline constexpr Slot<StylesDlgState> kStylesDialog{12};
// The curated document fonts, for the font pickers.
inline constexpr Slot<std::vector<std::string>> kDocFonts{13};
// What the pass keeps from one frame to the next to save work.
inline constexpr Slot<std::shared_ptr<PassCaches>> kPassCaches{14};
// Asks the event loop for a frame from another thread (the update check).
inline constexpr Slot<std::shared_ptr<Wake>> kWake{40};
// The Word Count window's last count and when it was made.
inline constexpr Slot<WordCountCache> kWordCount{41};
// The start screen's logo, once decoded.
inline constexpr Slot<LogoTexture> kStartLogo{42};
// Makes a toolkit texture of straight RGBA pixels (width, height); its texture id.
inline constexpr Slot<std::function<void*(const std::uint8_t*, int, int)>> kTextureMaker{43};
// The looks the toolkit's style has no role for: dark or light, the link colour, strong and
// italic label faces.
inline constexpr Slot<Theme> kTheme{140};
// Makes and deletes the textures of rendered previews.
inline constexpr Slot<std::shared_ptr<TextureSink>> kTextureSink{141};
// Draws a face's name in that face for the font lists (the rasteriser unless replaced).
inline constexpr Slot<PreviewRaster> kPreviewRaster{142};
// The text ribbon's group: 0 Font, 1 Paragraph, 2 Border, 3 Styles.
inline constexpr Slot<std::uint8_t> kRibbonGroup{143};
// The Tab Stops window's open flag and the position of the next stop to add.
inline constexpr Slot<bool> kTabStopsOpen{144};
inline constexpr Slot<double> kTabStopNewPos{145};
// The working copies of the Font and Paragraph dialogs, while they are open.
inline constexpr Slot<FontDlg> kFontDialog{146};
inline constexpr Slot<ParaDlg> kParagraphDialog{147};
// The font lists' preview textures, the previews rendered in the current pass, and the picker
// order with what it was made from.
inline constexpr Slot<FontPreviews> kFontPreviews{148};
inline constexpr Slot<PreviewBudget> kPreviewBudget{149};
inline constexpr Slot<FontOrder> kFontOrder{150};
// How many passes in a row the canvas's work area has held still while a new document waits to
// be framed at its top.
inline constexpr Slot<std::uint8_t> kReframeStill{151};
// Passes the find field has asked for the keyboard without getting it yet.
inline constexpr Slot<std::uint8_t> kFindFocusTries{270};
}  // namespace mem

// Windows open until closed: Layers, Wrap and Borders; the others start closed.
inline constexpr bool kLayersOpenAtStart = true;
inline constexpr bool kWrapOpenAtStart = true;
inline constexpr bool kBordersOpenAtStart = true;

class Memory {
public:
    template <class T>
    T* find(Slot<T> s) {
        auto it = values_.find(s.id);
        return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <class T>
    const T* find(Slot<T> s) const {
        auto it = values_.find(s.id);
        return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    // The value, or `fallback` when none is stored.
    template <class T>
    T get(Slot<T> s, T fallback = T{}) const {
        const T* v = find(s);
        return v ? *v : fallback;
    }
    // Stores over a value already there in place, so that storing again allocates nothing.
    template <class T>
    void set(Slot<T> s, T value) {
        if (T* v = find(s)) *v = std::move(value);
        else values_.emplace(s.id, std::any(std::move(value)));
    }
    template <class T>
    std::optional<T> take(Slot<T> s) {
        auto it = values_.find(s.id);
        if (it == values_.end()) return std::nullopt;
        std::optional<T> out;
        if (T* v = std::any_cast<T>(&it->second)) out = std::move(*v);
        values_.erase(it);
        return out;
    }
    template <class T>
    void remove(Slot<T> s) {
        values_.erase(s.id);
    }

    // The key presses of the pass under way.
    FrameKeys keys;
    // Its text, key and clipboard events in order, and its wheel.
    FrameEvents events;
    WheelInput wheel;
    // Called before each numbered step of the editor's pass with the step's number, so that a
    // caller can watch the pass or stand in for a panel at its place in the order.
    std::function<void(Pass&, int)> on_step;
    // The measured sides of panels that take the size of their content, from the last pass.
    std::map<std::uint32_t, float> panel_sizes;

private:
    std::map<std::uint32_t, std::any> values_;
};

// The memory of a toolkit context, made on first use and dropped with the context.
Memory& memory(ImGuiContext* ctx);

// The Layers window's open flag, as the window itself reads it: open until closed.
inline bool layers_open(const Memory& m) { return m.get(mem::kLayersOpen, kLayersOpenAtStart); }
inline void set_layers_open(Memory& m, bool open) { m.set(mem::kLayersOpen, open); }

}  // namespace ui
