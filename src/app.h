// The application object: owns everything for the whole run and reacts to the windowing layer's
// calls (resume, window events, redraws). One frame is `App::render`.
#pragma once

#include "app_frame.h"
#include "base/geom.h"
#include "base/vg.h"
#include "flow/page_fields.h"
#include "model/document.h"
#include "model/page.h"
#include "model/view.h"
#include "render/immersive.h"
#include "text/richtext.h"
#include "text/text.h"
#include "tools/tool_states.h"
#include "ui/canvas/canvas_input.h"
#include "ui/canvas/fulltext.h"
#include "ui/shell/shell.h"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class EventLoop;
class Window;
struct WindowEvent;
}  // namespace platform

namespace ui {
struct InterfaceFonts;
}  // namespace ui

namespace app {

inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
inline constexpr int kIconSize = 256;
inline constexpr vg::Color kBaseDark = vg::Color::rgb8(46, 46, 48);
inline constexpr vg::Color kBaseLight = vg::Color::rgb8(222, 222, 224);

class App;

// The window's surface as the frame uses it: acquired at the start of a frame, drawn into, then
// presented. A failed acquisition skips the frame.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual bool acquire() = 0;
    virtual void resize(int width, int height) = 0;
    // Physical pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual void request_redraw() = 0;
    // A redraw once `seconds` have passed, unless an event asks for one first.
    virtual void request_redraw_after(double seconds) = 0;
    // Draws the scene, built in canvas space (device pixels, the current page's corner at the
    // origin), with that origin at `origin` in the window, over `base`. `anchor` names the canvas:
    // what was kept of another canvas, zoom or scale is not reused. With `may_skip`, a canvas that
    // would show what the window shows already is not drawn; false then, and the frame is not
    // to be presented.
    virtual bool draw_canvas(const vg::Scene& scene, std::uint32_t anchor, double zoom, double scale,
                             geom::Point origin, const vg::Color& base, bool may_skip) = 0;
    virtual void present() = 0;
};

// The user-interface toolkit as the frame uses it.
class Toolkit {
public:
    virtual ~Toolkit() = default;
    // Every window event is given to the toolkit first.
    virtual void on_event(const platform::WindowEvent& event) = 0;
    // The key presses of the previous pass and whether a text field had the keyboard.
    virtual const FrameInput& previous_input() const = 0;
    // Seconds on the toolkit's input clock.
    virtual double now() const = 0;
    // One pass with the input gathered since the last: the user interface drawn from the app.
    virtual void run_pass(App& app) = 0;
    // The shapes of the pass, tessellated; true when they are those of the pass before.
    virtual bool tessellate() = 0;
    virtual bool pointer_down() const = 0;
    virtual float pixels_per_point() const = 0;
    virtual bool dark() const = 0;
    // Draws the tessellated shapes over what the surface holds.
    virtual void draw(int width, int height) = 0;
};

// Window and GPU state, made on the first resume. Released in reverse order of declaration: the
// toolkit first, while the surface it draws on still exists.
struct Active {
    std::shared_ptr<platform::Window> window;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<Toolkit> toolkit;

    Active();
    ~Active();
    Active(Active&&) = delete;
};

class App {
public:
    App(text::FontLibrary fonts, ui::Shell shell);
    ~App();

    // The first call makes the window and its state; later ones do nothing.
    void resumed(platform::EventLoop& loop);
    // True when the event loop is to end.
    bool window_event(std::uint32_t window_id, const platform::WindowEvent& event);
    // One frame.
    void render();

    // The current page, clamped to the list.
    ui::Page& page() { return pages[std::min(current, pages.size() - 1)]; }

    std::unique_ptr<Active> active;
    // Taken by the window's toolkit when it is made; without it the toolkit rasterises its own.
    std::future<std::shared_ptr<ui::InterfaceFonts>> interface_fonts;
    vg::Scene scene;
    std::vector<ui::Page> pages;
    tools::PenState pen;
    tools::BrushState brush;
    std::optional<tools::SelectDrag> select_drag;
    std::optional<tools::DirectDrag> direct_drag;
    std::vector<document::Object> clipboard;
    std::optional<richtext::RichText> text_clipboard;
    text::FontLibrary fonts;
    ui::Shell shell;
    std::size_t current = 0;
    std::size_t previous = 0;
    page::PageLayout layout;
    view::Viewport view;
    tools::Tool tool = tools::Tool::Select;
    tools::EllipseDrag ellipse_drag;
    tools::ShapeState shape;
    tools::TableDrag table_tool;
    std::optional<tools::GradientDrag> gradient_drag;
    ui::RulerGrab ruler_grab;
    CaretKey caret_key;
    double caret_blink_start = 0;
    std::optional<PageFlip> page_flip;
    // Frames still drawn back to back after the last input; then the window sleeps until an
    // event, the caret's next blink or the idle heartbeat.
    int settle_frames = 0;
    // The window's pixels were lost or never drawn (made, resized, uncovered): the next frame is
    // presented even when it draws what the last one drew.
    bool must_present = true;
    std::optional<double> caret_repaint_after;

    // Kept between frames to save work: the master objects shown behind pages, and the column
    // of the full-text view.
    document::MasterObjectCache master_cache;
    ui::FullTextColumn fulltext;
    std::vector<std::uint32_t> visible_pages;  // the frame's working list, kept for its memory
    // The phases of the last frame, while PAGERA_PROFILE is set.
    Phases last_phases;
    // What the window's title was last made from.
    bool titled = false, titled_unsaved = false;
    std::optional<std::filesystem::path> titled_path;
    bool first_frame_shown = false;

private:
    void history_keys(const FrameInput& input);
    void request_next_frame(Presenter& presenter, bool pointer_down);
    void page_changed(double now);
    void build_scene(double now, float ppp, int surface_w, int surface_h, geom::Point& origin,
                     std::uint32_t& anchor, double& scale);
};

}  // namespace app
