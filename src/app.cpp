#include "app.h"

#include "flow/document_frame.h"
#include "flow/thread.h"
#include "model/history.h"
#include "platform/cursors.h"
#include "platform/event_loop.h"
#include "platform/gpu.h"
#include "platform/icon.h"
#include "render/image_io.h"
#include "render/scene_build.h"
#include "render/tiles.h"
#include "ui/canvas/canvas_input.h"
#include "ui/shell/clipboard.h"
#include "ui/shell/draw.h"
#include "ui/shell/draw_record.h"
#include "ui/shell/interface_fonts.h"
#include "ui/shell/memory.h"
#include "ui/shell/texture_sink.h"
#include "ui/shell/theme.h"
#include "ui/files/project_files.h"
#include "ui/windows/update_check.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <variant>

namespace app {

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "pagera: %s\n", message.c_str());
    std::exit(1);
}

// The GL back buffer behind the presenter: the canvas kept as tiles that are drawn again only
// where the scene changed.
class GlPresenter final : public Presenter {
public:
    GlPresenter(std::shared_ptr<platform::Window> window, std::unique_ptr<platform::GpuSurface> surface)
        : window_(std::move(window)), surface_(std::move(surface)) {}

    bool acquire() override { return surface_->acquire(); }
    void resize(int w, int h) override { surface_->resize(w, h); }
    int width() const override { return surface_->width(); }
    int height() const override { return surface_->height(); }
    void set_title(const std::string& title) override { window_->set_title(title); }
    void request_redraw() override { window_->request_redraw(); }
    void request_redraw_after(double seconds) override { window_->request_redraw_after(seconds); }
    bool draw_canvas(const vg::Scene& scene, std::uint32_t anchor, double zoom, double scale, geom::Point origin,
                     const vg::Color& base, bool may_skip) override {
        const auto placed = tiles_.frame(anchor, zoom, scale, scene, geom::Affine::identity(), origin,
                                         surface_->width(), surface_->height(), base);
        const int w = surface_->width(), h = surface_->height();
        const std::uint64_t textures = platform::texture_changes();
        if (may_skip && shown_.same(placed, base, w, h, textures)) return false;
        surface_->ready_tiles(placed, base, tile_textures_);
        draw_tiles(placed, w, h);
        shown_.keep(placed, base, w, h, textures);
        return true;
    }
    void present() override { surface_->present(); }

private:
    std::shared_ptr<platform::Window> window_;
    std::unique_ptr<platform::GpuSurface> surface_;
    // The tiles as the interface's textured quads, in device pixels, drawn by the interface's
    // own GL renderer.
    void draw_tiles(std::span<const tiles::Placed> placed, int w, int h) {
        if (!tile_list_) tile_list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        ImDrawList& list = *tile_list_;
        list._ResetForNewFrame();
        list.PushClipRect({0, 0}, {float(w), float(h)});
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (!tile_textures_[i]) continue;
            const tiles::Placed& p = placed[i];
            const ImVec2 a{float(p.x), float(p.y)};
            list.AddImage(reinterpret_cast<ImTextureID>(std::uintptr_t(tile_textures_[i])), a,
                          {a.x + float(p.raster->width), a.y + float(p.raster->height)});
        }
        list.PopClipRect();
        list._PopUnusedDrawCmd();
        ImDrawList* lists[] = {&list};
        ImDrawData data;
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.TotalVtxCount = list.VtxBuffer.Size;
        data.TotalIdxCount = list.IdxBuffer.Size;
        data.DisplayPos = {0, 0};
        data.DisplaySize = {float(w), float(h)};
        data.FramebufferScale = {1, 1};
        ImGui_ImplOpenGL3_RenderDrawData(&data);
    }

    tiles::TileCache tiles_;
    ShownCanvas shown_;
    std::vector<unsigned> tile_textures_;
    std::unique_ptr<ImDrawList> tile_list_;
};

// The canvas's cursor wishes of a pass, shown after it in place of the toolkit's own choice; the
// toolkit's stands when the canvas made none.
class PassCursor final : public ui::CursorPort {
public:
    void set(ui::Cursor c) override { wish_ = c; }
    void apply(platform::Cursors& cursors) {
        cursors.show(wish_ ? shape_of(*wish_) : shape_of(ImGui::GetMouseCursor()));
        wish_.reset();
    }

private:
    static platform::CursorShape shape_of(ui::Cursor c) {
        using S = platform::CursorShape;
        switch (c) {
            case ui::Cursor::Arrow: return S::Arrow;
            case ui::Cursor::TextBeam: return S::TextBeam;
            case ui::Cursor::OpenHand: return S::OpenHand;
            case ui::Cursor::ClosedHand: return S::ClosedHand;
            case ui::Cursor::Move: return S::Move;
            case ui::Cursor::Crosshair: return S::Crosshair;
            case ui::Cursor::ResizeHorizontal: return S::ResizeHorizontal;
            case ui::Cursor::ResizeVertical: return S::ResizeVertical;
            case ui::Cursor::ResizeNwSe: return S::ResizeNwSe;
            case ui::Cursor::ResizeNeSw: return S::ResizeNeSw;
        }
        return S::Arrow;
    }
    static platform::CursorShape shape_of(ImGuiMouseCursor c) {
        using S = platform::CursorShape;
        switch (c) {
            case ImGuiMouseCursor_None: return S::Hidden;
            case ImGuiMouseCursor_TextInput: return S::TextBeam;
            case ImGuiMouseCursor_ResizeAll: return S::Move;
            case ImGuiMouseCursor_ResizeNS: return S::ResizeVertical;
            case ImGuiMouseCursor_ResizeEW: return S::ResizeHorizontal;
            case ImGuiMouseCursor_ResizeNESW: return S::ResizeNeSw;
            case ImGuiMouseCursor_ResizeNWSE: return S::ResizeNwSe;
            case ImGuiMouseCursor_Hand: return S::PointingHand;
            case ImGuiMouseCursor_NotAllowed: return S::NotAllowed;
            default: return S::Arrow;
        }
    }
    std::optional<ui::Cursor> wish_;
};

// Dear ImGui with its SDL and OpenGL back ends. Key presses are gathered from the window events
// by key code, so that shortcuts follow the keyboard layout.
class ImGuiToolkit final : public Toolkit {
public:
    ImGuiToolkit(std::shared_ptr<platform::Window> window, void* gl_context, std::shared_ptr<ui::InterfaceFonts> fonts)
        : window_(std::move(window)), fonts_(std::move(fonts)) {
        IMGUI_CHECKVERSION();
        // A shared atlas stays the caller's: it must outlive the context (the member does).
        ImGui::CreateContext(fonts_ ? &fonts_->atlas : nullptr);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing of the interface is kept between runs
        // The canvas needs cursors the toolkit lacks: the pass's cursor is shown by PassCursor.
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
        ui::dark_style(ImGui::GetStyle());
        ui::Memory& memory = ui::memory(ImGui::GetCurrentContext());
        ui::Theme theme = fonts_ ? fonts_->theme : ui::load_interface_fonts(*io.Fonts);
        theme.dark = true;  // the dark style above
        memory.set(ui::mem::kTheme, theme);
        memory.set(ui::mem::kTextureSink, ui::gl_texture_sink());
        ImGui_ImplSDL2_InitForOpenGL(window_->sdl(), gl_context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        // Threads wake the loop with an event of the program's own; any event asks for a frame.
        if (const Uint32 type = SDL_RegisterEvents(1); type != Uint32(-1)) {
            wake_ = std::make_shared<ui::Wake>([type] {
                SDL_Event e{};
                e.type = type;
                SDL_PushEvent(&e);
            });
            ui::set_wake(ImGui::GetCurrentContext(), wake_);
        }
        memory.set(ui::mem::kTextureMaker, std::function<void*(const std::uint8_t*, int, int)>(
                                             platform::upload_rgba_texture));
        ui::set_cursor_port(&cursor_);
    }
    ~ImGuiToolkit() override {
        ui::set_cursor_port(nullptr);
        // A thread still running must not reach the event queue once the window is gone.
        if (wake_) wake_->retire();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }

    void on_event(const platform::WindowEvent& e) override {
        if (!e.sdl) return;
        ImGui_ImplSDL2_ProcessEvent(e.sdl);
        switch (e.sdl->type) {
            case SDL_KEYDOWN: {
                const SDL_Keysym& k = e.sdl->key.keysym;
                pending_.push_back({std::int32_t(k.sym), (k.mod & KMOD_CTRL) != 0, (k.mod & KMOD_SHIFT) != 0,
                                    (k.mod & KMOD_ALT) != 0});
                pending_events_.push_back(ui::event_of(pending_.back()));
                break;
            }
            case SDL_TEXTINPUT: pending_events_.push_back(ui::FrameEvent::typed(e.sdl->text.text)); break;
            case SDL_MOUSEWHEEL: {
                const SDL_MouseWheelEvent& w = e.sdl->wheel;
                const double flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                // Positive dy scrolls towards the top, positive dx towards the left.
                pending_wheel_.dx -= flip * w.preciseX * ui::kWheelNotch;
                pending_wheel_.dy += flip * w.preciseY * ui::kWheelNotch;
                break;
            }
            case SDL_MULTIGESTURE: pending_wheel_.pinch *= 1 + e.sdl->mgesture.dDist; break;
            case SDL_MOUSEMOTION: {
                const ImVec2 at(float(e.sdl->motion.x), float(e.sdl->motion.y));
                // A move after a press or release waits for the next pass: the button acts where
                // it went down or up, however slow the frames are.
                if (button_seen_) next_pointer_ = at;
                else pointer_ = at;
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (button_seen_) break;  // a second one is taken in the next pass's polling
                pointer_ = ImVec2(float(e.sdl->button.x), float(e.sdl->button.y));
                next_pointer_.reset();
                button_seen_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.sdl->window.event == SDL_WINDOWEVENT_LEAVE && !ImGui::IsAnyMouseDown()) pointer_.reset();
                break;
            default: break;
        }
    }
    const FrameInput& previous_input() const override { return last_; }
    double now() const override { return ImGui::GetTime(); }
    void run_pass(App& a) override {
        last_.pressed.swap(pending_);
        pending_.clear();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        // The back end reads the pointer only while the window has the keyboard or SDL's mouse
        // focus, which a session without a window manager may never give: the motion events say
        // where the pointer is in any case.
        if (pointer_) ImGui::GetIO().MousePos = *pointer_;
        ImGui::NewFrame();
        ui::Memory& memory = ui::memory(ImGui::GetCurrentContext());
        memory.keys.assign(last_.pressed);
        memory.events.swap(pending_events_);
        pending_events_.clear();
        ui::read_paste_texts(memory.events);
        memory.wheel = std::exchange(pending_wheel_, ui::WheelInput{});
        ui::draw(ImGui::GetCurrentContext(), a.pages, a.current, a.layout, a.tool, a.pen, a.ellipse_drag, a.shape,
                 a.table_tool, a.brush, a.select_drag, a.direct_drag, a.gradient_drag, a.clipboard,
                 a.text_clipboard, a.fonts, a.view, a.ruler_grab, a.shell);
        ImGui::EndFrame();
        button_seen_ = false;
        if (next_pointer_) pointer_ = *std::exchange(next_pointer_, std::nullopt);
        if (!cursors_) cursors_.emplace();
        cursor_.apply(*cursors_);
        // The io flag follows the widgets one pass late; the context's own flag is this pass's.
        last_.wants_text_input = ImGui::GetIO().WantTextInput || GImGui->WantTextInputNextFrame > 0;
    }
    bool tessellate() override {
        ImGui::Render();
        return drawn_.same_as_last(*ImGui::GetDrawData());
    }
    bool pointer_down() const override { return ImGui::IsAnyMouseDown(); }
    float pixels_per_point() const override { return window_->scale_factor(); }
    bool dark() const override { return ui::theme(ui::memory(ImGui::GetCurrentContext())).dark; }
    void draw(int, int) override { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); }

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<ui::InterfaceFonts> fonts_;  // null: the context's own atlas
    std::shared_ptr<ui::Wake> wake_;
    FrameInput last_;
    std::vector<KeyPress> pending_;
    ui::FrameEvents pending_events_;
    ui::WheelInput pending_wheel_;
    PassCursor cursor_;
    ui::DrawRecord drawn_;
    std::optional<platform::Cursors> cursors_;
    std::optional<ImVec2> pointer_;
    std::optional<ImVec2> next_pointer_;
    bool button_seen_ = false;
};

// Marks the phases of one frame when profiling; costs one clock read per mark otherwise not.
class Phaser {
public:
    // Reuses the list of the last frame, so that profiling allocates nothing per frame.
    Phaser(bool on, Phases& reuse) : on_(on) {
        if (!on_) return;
        phases_.swap(reuse);
        phases_.clear();
        last_ = std::chrono::steady_clock::now();
    }
    void mark(const char* name) {
        if (!on_) return;
        const auto t = std::chrono::steady_clock::now();
        phases_.emplace_back(name, t - last_);
        last_ = t;
    }
    // Writes the slow-frame report and hands the phases over.
    void report(Phases& out) {
        if (!on_) return;
        if (auto r = slow_frame_report(phases_)) std::fputs(r->c_str(), stderr);
        out.swap(phases_);
    }
    // Said once, so that a start can be timed from outside to the moment the window shows.
    void first_frame() {
        if (on_) std::fputs("[PAGERA_PROFILE] first frame\n", stderr);
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point last_;
    Phases phases_;
};

}  // namespace

Active::Active() = default;
Active::~Active() {
    // The toolkit's GL objects must go while the context is current.
    if (presenter) presenter->acquire();
    toolkit.reset();
    presenter.reset();
}

App::App(text::FontLibrary f, ui::Shell s) : fonts(std::move(f)), shell(std::move(s)) {
    // The baseline keeps the default current font; the library's default comes after it.
    pages.emplace_back(document::Document{});
    pages.front().doc.current_font = fonts.default_index();
}

App::~App() = default;

void App::resumed(platform::EventLoop& loop) {
    if (active) return;
    const std::vector<std::uint8_t> icon = platform::icon_rgba(kIconSize);
    const platform::WindowAttributes attrs{"Pagera", kWindowWidth, kWindowHeight, "pagera",
                                           icon.size() == std::size_t(kIconSize) * kIconSize * 4 ? icon.data() : nullptr,
                                           kIconSize};
    auto window = loop.create_window(attrs);
    if (!window) fail("create window: " + window.error());
    int w = 1, h = 1;
    (*window)->drawable_size(w, h);
    auto surface = platform::GpuSurface::create(**window, w, h);
    if (!surface) fail("create surface: " + surface.error());
    void* gl = (*surface)->gl_context();

    auto a = std::make_unique<Active>();
    a->window = std::move(*window);
    a->presenter = std::make_unique<GlPresenter>(a->window, std::move(*surface));
    // Rasterised beside the window's making; waited for only if that thread is still at it.
    std::shared_ptr<ui::InterfaceFonts> prepared = interface_fonts.valid() ? interface_fonts.get() : nullptr;
    a->toolkit = std::make_unique<ImGuiToolkit>(a->window, gl, std::move(prepared));
    a->presenter->request_redraw();
    settle_frames = kSettleFrames;
    active = std::move(a);
}

bool App::window_event(std::uint32_t, const platform::WindowEvent& event) {
    if (!active) return false;
    active->toolkit->on_event(event);
    using Kind = platform::WindowEvent::Kind;
    if (event.kind != Kind::RedrawRequested) settle_frames = kSettleFrames;
    // Shown, uncovered, resized, restored: the window system may have dropped what was drawn.
    if (event.kind == Kind::Resized || (event.sdl && event.sdl->type == SDL_WINDOWEVENT)) must_present = true;
    switch (event.kind) {
        case Kind::Resized:
            if (event.width > 0 && event.height > 0) {
                active->presenter->resize(event.width, event.height);
                active->presenter->request_redraw();
            }
            return false;
        case Kind::CloseRequested:
            if (!shell.unsaved) return true;
            shell.confirm_close = true;
            active->presenter->request_redraw();
            return false;
        case Kind::RedrawRequested:
            render();
            return shell.quit;
        case Kind::Other:
            active->presenter->request_redraw();
            return false;
    }
    return false;
}

void App::history_keys(const FrameInput& input) {
    ui::Page& p = page();
    switch (history_key(input.pressed)) {
        case HistoryKey::Undo:
            if ((tool == tools::Tool::Pen || tool == tools::Tool::LinePen) && pen.path)
                pen.undo_point();
            else
                p.history.undo(p.doc);
            break;
        case HistoryKey::Redo: p.history.redo(p.doc); break;
        case HistoryKey::None: break;
    }
}

void App::page_changed(double now) {
    document::Document& doc = pages[current].doc;
    image_io::refresh_image_ids(doc.objects);
    if (previous < pages.size()) document::carry_tool_attrs(pages[previous].doc, doc);
    // The view's offset belongs to the page it was last based on.
    const std::size_t from = shell.view_page.value_or(previous);
    if (!doc.full_text && from != current) {
        const auto [w, h] = doc.page_dims(layout);
        if (auto flip = bring_into_view(view, current, from, pages.size(), w, h, shell.spread_view, now))
            page_flip = flip;
    }
    if (tool != tools::Tool::BodyText) {
        const bool keep = std::exchange(shell.keep_editing, false);
        if (!keep) end_text_editing(doc);
    }
}

void App::render() {
    Phaser phases(std::getenv("PAGERA_PROFILE") != nullptr, last_phases);
    if (!active) return;
    Active& a = *active;
    if (!a.presenter->acquire()) return;  // skipped; the next window event asks again
    Toolkit& tk = *a.toolkit;

    // Keys of the previous pass. Neither the history keys nor the tool keys act while the page
    // edits text, nor while a text field of the interface has the keyboard: the typing is meant
    // for that field.
    const FrameInput& input = tk.previous_input();
    if (!editing_text(page().doc) && !input.wants_text_input) history_keys(input);
    phases.mark("pre_ui");
    if (!editing_text(page().doc) && !input.wants_text_input)
        if (auto t = tool_key(input.pressed)) tool = *t;

    tk.run_pass(*this);
    // The title is made again only when what it shows changed: making it allocates.
    const bool same_path = shell.path ? titled_path && titled_path->native() == shell.path->native() : !titled_path;
    if (!titled || titled_unsaved != shell.unsaved || !same_path) {
        titled = true;
        titled_unsaved = shell.unsaved;
        titled_path = shell.path;
        if (std::string t = shell.window_title(); t != shell.title) {
            a.presenter->set_title(t);
            shell.title = std::move(t);
        }
    }
    phases.mark("ui_draw(canvas+panels)");
    const bool same_shapes = tk.tessellate();
    phases.mark("tessellate");

    const bool pointer_down = tk.pointer_down();
    if (current >= pages.size()) current = pages.size() - 1;
    ui::Page& cur = pages[current];
    if (std::getenv("PAGERA_DIRTY")) {
        const std::string dirty = dirty_report(current, cur.doc, cur.history.baseline());
        if (!dirty.empty()) std::fputs(dirty.c_str(), stderr);
    }
    if (cur.history.checkpoint(cur.doc, pointer_down)) shell.unsaved = true;
    phases.mark("history.checkpoint");

    const double now = tk.now();
    if (current != previous || (shell.view_page && *shell.view_page != current)) page_changed(now);
    shell.view_page.reset();
    previous = current;

    document::Document& doc = cur.doc;
    doc.body_outlines = shell.master_edit.has_value() || (tool == tools::Tool::BodyText && shell.show_columns);
    {
        const std::vector<text::FontData> embedded = doc.embedded_font_data();
        std::size_t lone = 0;
        document::mark_editing(doc.objects, immersive::editing_path_view(doc, lone));
        thread::reflow_threads(doc, fonts, embedded);
        document::relayout_doc_body(doc, fonts, embedded);
    }
    phases.mark("reflow+relayout");

    geom::Point origin;
    std::uint32_t anchor = 0;
    double scale = 1;
    const float ppp = tk.pixels_per_point();
    build_scene(now, ppp, a.presenter->width(), a.presenter->height(), origin, anchor, scale);
    phases.mark("scene_build");

    // A frame that draws what the window shows already is not drawn again: after input the window
    // keeps drawing for a while, and most of those frames repeat the last one.
    const bool drawn = a.presenter->draw_canvas(scene, anchor, view.zoom, scale, origin,
                                                tk.dark() ? kBaseDark : kBaseLight, same_shapes && !must_present);
    phases.mark("render");
    if (drawn) {
        tk.draw(a.presenter->width(), a.presenter->height());
        a.presenter->present();
        must_present = false;
    }
    phases.mark("gpu_submit+present");
    phases.report(last_phases);
    if (!first_frame_shown) phases.first_frame();
    first_frame_shown = true;
    request_next_frame(*a.presenter, pointer_down);
}

void App::request_next_frame(Presenter& presenter, bool pointer_down) {
    bool checking = false;
    if (shell.update) {
        std::lock_guard lock(shell.update->mutex);
        checking = std::holds_alternative<ui::UpdateCheck::Checking>(shell.update->value.state);
    }
    if (settle_frames > 0) --settle_frames;
    if (settle_frames > 0 || pointer_down || page_flip || checking) {
        presenter.request_redraw();
        return;
    }
    presenter.request_redraw_after(std::min(caret_repaint_after.value_or(kIdleHeartbeat), kIdleHeartbeat));
}

void App::build_scene(double now, float ppp, int surface_w, int surface_h, geom::Point& origin,
                      std::uint32_t& anchor, double& scale) {
    document::Document& doc = pages[current].doc;
    const auto [w, h] = doc.page_dims(layout);
    const page::Margins margins = shown_margins(layout, current);
    const MasterBehind behind = master_behind_for(pages, shell, layout.two_sided, fonts, current, master_cache);

    // Caret blink: restarted whenever the caret moves, so that it shows right after every move.
    const CaretKey key = caret_key_of(doc, current);
    if (key != caret_key) {
        caret_key = key;
        caret_blink_start = now;
    }
    const Blink blink = caret_blink(caret_shown(doc), now - caret_blink_start);
    scene_build::set_caret_visible(blink.visible);
    caret_repaint_after = blink.repaint_after;

    // The page flip moves the current page on screen; the page it leaves follows one surface
    // height away, so the scene itself stays the same while the flip runs.
    double flip_dy = 0, flip_dir = 0;
    std::optional<double> remaining;
    if (page_flip) {
        remaining = view::page_flip_remaining(now - page_flip->start);
        if (remaining) {
            flip_dir = page_flip->direction;
            flip_dy = flip_dir * *remaining * surface_h;
        } else {
            page_flip.reset();
        }
    }

    // The canvas: device pixels with the current page's corner at the origin. The full-text view
    // is drawn in window pixels and takes the whole window as its canvas.
    const double zs = view.zoom * ppp;
    geom::Affine canvas = geom::Affine::scale(zs);
    origin = {view.offset.x * ppp, view.offset.y * ppp + flip_dy};
    anchor = std::uint32_t(std::min<std::size_t>(current, UINT32_MAX - 1));
    scale = ppp;
    if (doc.full_text) {
        canvas = geom::Affine::translate(origin.x, origin.y) * canvas;
        origin = {0, 0};
        anchor = UINT32_MAX;
    }

    auto masters_of = [](const MasterBehind& m) {
        scene_build::MasterObjects out;
        if (m.empty()) return out;
        out.objects = *m.objects;
        out.embedded = m.embedded;
        out.brushes = m.master->brushes;
        return out;
    };
    const scene_build::ToolStates states{tool, &pen, &ellipse_drag, &brush, &shape,
                                         select_drag ? &*select_drag : nullptr,
                                         direct_drag ? &*direct_drag : nullptr};
    scene_build::build(scene, states, doc, {canvas, view.zoom, w, h}, fonts, margins, masters_of(behind));

    if (remaining && page_flip->from != current && page_flip->from < pages.size()) {
        const MasterBehind m = master_behind_for(pages, shell, layout.two_sided, fonts, page_flip->from, master_cache);
        scene_build::append_page(scene, pages[page_flip->from].doc, fonts,
                                 {geom::Affine::translate(0, -flip_dir * surface_h) * canvas, view.zoom, w, h},
                                 masters_of(m));
    }

    if (!doc.full_text && !doc.focus && !shell.master_edit) {
        std::vector<std::uint32_t>& others = visible_pages;
        view::stack_visible_pages(visible_page_rect(view), std::uint32_t(current), std::uint32_t(pages.size()),
                                  shell.spread_view, w, h, others);
        std::erase(others, std::uint32_t(current));
        for (std::uint32_t p : others) {
            document::Document& other = pages[p].doc;
            if (document::any_layout_missing(other.objects))
                document::relayout_doc_body(other, fonts, other.embedded_font_data());
        }
        for (std::uint32_t p : others) {
            const geom::Point at = view::stack_page_origin(p, std::uint32_t(current), shell.spread_view, w, h);
            const MasterBehind m = master_behind_for(pages, shell, layout.two_sided, fonts, p, master_cache);
            scene_build::append_page(scene, pages[p].doc, fonts,
                                     {canvas * geom::Affine::translate(at.x, at.y), view.zoom, w, h}, masters_of(m));
        }
        scene_build::draw_active_page_outline(scene, canvas, w, h, view.zoom);
    }

    fulltext.begin_pass();
    if (doc.full_text) {
        const double W = surface_w / double(ppp), H = surface_h / double(ppp);
        const std::span<const immersive::Placed> blocks = fulltext.blocks(pages, current, layout, fonts, W);
        const double s = fulltext.last_scale();
        const std::span<const document::Document* const> views = fulltext.views();
        const immersive::Current editing{current, immersive::editing_path(doc)};
        scene_build::immersive_stack(scene, views, blocks, editing, doc.full_text_scroll, doc.full_text_inset + 28, W,
                                     H, s, ppp, doc.caret, std::min(doc.caret, doc.anchor),
                                     std::max(doc.caret, doc.anchor), immersive::theme_of(doc.full_text_theme), fonts);
        immersive::follow_caret(doc, blocks, editing, W, H, s);
    }
}

}  // namespace app
