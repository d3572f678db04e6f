// The frame driven with injected toolkit input and a fake presenter.
#include "app.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/event_loop.h"
#include "ui/fake_window.h"

namespace {

using app::KeyPress;
using tools::Tool;

using app_test::FakePresenter;
using app_test::FakeToolkit;

document::Object rect(double x) {
    return document::Object(document::VectorPath::rect({x, 0}, {x + 10, 10}, std::nullopt, std::nullopt, 1));
}

// An application with a fake window: the presenter and toolkit are the test's.
struct Rig {
    Rig() : app(text::FontLibrary{}, ui::Shell{}) {
        auto a = std::make_unique<app::Active>();
        auto p = std::make_unique<FakePresenter>();
        auto t = std::make_unique<FakeToolkit>();
        presenter = p.get();
        toolkit = t.get();
        a->presenter = std::move(p);
        a->toolkit = std::move(t);
        app.active = std::move(a);
    }

    document::Document& doc() { return app.pages[app.current].doc; }

    // One frame in which the previous pass saw these presses.
    void frame_with(std::vector<KeyPress> keys, bool wants_text = false) {
        toolkit->input = {std::move(keys), wants_text};
        app.render();
        toolkit->input = {};
    }

    // Two recorded steps (one object, then two), then one undone: undo and redo both possible.
    void two_steps_one_undone() {
        doc().push_object(rect(0));
        app.render();
        doc().push_object(rect(20));
        app.render();
        frame_with({{'z', true, false}});
        ASSERT_EQ(doc().objects.size(), 1u);
    }

    bool window_event(platform::WindowEvent::Kind kind, int w = 0, int h = 0) {
        platform::WindowEvent e;
        e.kind = kind;
        e.width = w;
        e.height = h;
        return app.window_event(0, e);
    }

    app::App app;
    FakePresenter* presenter = nullptr;
    FakeToolkit* toolkit = nullptr;
};

class Frame : public ::testing::Test, public Rig {};

TEST_F(Frame, PenUndoTakesBackAnAnchorInsteadOfAPageStep) {
    doc().push_object(rect(0));
    app.render();  // one recorded step
    app.tool = Tool::Pen;
    document::VectorPath path;
    path.anchors = {{{0, 0}}, {{10, 0}}, {{10, 10}}};
    app.pen.path = path;

    frame_with({{'z', true, false}});
    ASSERT_TRUE(app.pen.path);
    EXPECT_EQ(app.pen.path->anchors.size(), 2u);
    EXPECT_EQ(doc().objects.size(), 1u);
    EXPECT_EQ(app.pages[0].history.redo_stack().size(), 0u);

    // With the pen idle the page is undone.
    app.pen.path.reset();
    frame_with({{'z', true, false}});
    EXPECT_TRUE(doc().objects.empty());
}

TEST_F(Frame, LinePenUndoesAnchorsToTheEnd) {
    app.tool = Tool::LinePen;
    document::VectorPath path;
    path.anchors = {{{0, 0}}, {{10, 0}}};
    app.pen.path = path;
    frame_with({{'z', true, false}});
    ASSERT_TRUE(app.pen.path);
    frame_with({{'z', true, false}});
    EXPECT_FALSE(app.pen.path);  // the last anchor ends the path, uncommitted
    EXPECT_TRUE(doc().objects.empty());
}

TEST_F(Frame, RedoAndUndoKeys) {
    struct Case {
        std::vector<KeyPress> keys;
        std::size_t objects;
    };
    const Case cases[] = {
        {{{'z', true, true}}, 2},                     // Ctrl+Shift+Z redoes
        {{{'y', true, false}}, 2},                    // Ctrl+Y redoes
        {{{'z', true, false}, {'y', true, false}}, 0},  // both: undo only
        {{{'z', false, false}}, 1},                   // no command modifier
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Rig fresh;
        fresh.two_steps_one_undone();
        fresh.frame_with(cases[i].keys);
        EXPECT_EQ(fresh.doc().objects.size(), cases[i].objects) << "case " << i;
    }
}

TEST_F(Frame, ToolKeys) {
    frame_with({{'p'}});
    EXPECT_EQ(app.tool, Tool::Pen);
    frame_with({{'v'}});
    EXPECT_EQ(app.tool, Tool::Select);
    frame_with({{'b', true, false}});  // Ctrl+B is not a tool key
    EXPECT_EQ(app.tool, Tool::Select);
}

TEST_F(Frame, KeysAreIgnoredWhileThePageEditsText) {
    app.tool = Tool::Type;
    doc().push_object(rect(0));
    app.render();
    doc().edit_text = 0;
    frame_with({{'v'}});
    EXPECT_EQ(app.tool, Tool::Type);
    frame_with({{'z', true, false}});
    EXPECT_EQ(doc().objects.size(), 1u);
    doc().edit_text.reset();
    frame_with({{'v'}});
    EXPECT_EQ(app.tool, Tool::Select);
}

// Typing into a field of the interface (the find bar) is not a shortcut: "page" switches no
// tool and Ctrl+Z there leaves the page alone.
TEST_F(Frame, KeysAreIgnoredWhileAnInterfaceFieldTakesText) {
    app.tool = Tool::Brush;
    doc().push_object(rect(0));
    app.render();
    for (char c : std::string("page")) frame_with({{c}}, true);
    EXPECT_EQ(app.tool, Tool::Brush);
    frame_with({{'z', true, false}}, true);
    EXPECT_EQ(doc().objects.size(), 1u);
    frame_with({{'y', true, false}}, true);
    EXPECT_EQ(doc().objects.size(), 1u);

    frame_with({{'v'}}, false);
    EXPECT_EQ(app.tool, Tool::Select);
    frame_with({{'z', true, false}}, false);
    EXPECT_TRUE(doc().objects.empty());
}

TEST_F(Frame, CheckpointWaitsForTheButtonRelease) {
    toolkit->pointer = true;
    toolkit->on_pass = [](app::App& a) { a.page().doc.push_object(rect(0)); };
    app.render();
    toolkit->on_pass = nullptr;
    app.render();
    EXPECT_FALSE(app.pages[0].history.can_undo());
    EXPECT_FALSE(app.shell.unsaved);

    toolkit->pointer = false;
    app.render();
    EXPECT_EQ(app.pages[0].history.undo_stack().size(), 1u);
    EXPECT_TRUE(app.shell.unsaved);
    app.render();
    EXPECT_EQ(app.pages[0].history.undo_stack().size(), 1u);  // nothing new, nothing recorded
}

TEST_F(Frame, DirtyLinesOnlyWhileThePageDiffersFromItsStep) {
    setenv("PAGERA_DIRTY", "1", 1);
    doc().push_object(rect(0));
    app.render();  // recorded: the baseline now holds the square
    testing::internal::CaptureStderr();
    app.render();
    app.render();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A change made during the pass shows in the same frame, before its step is recorded.
    toolkit->on_pass = [](app::App& a) { a.page().doc.guides.push_back({false, 100}); };
    testing::internal::CaptureStderr();
    app.render();
    toolkit->on_pass = nullptr;
    app.render();
    unsetenv("PAGERA_DIRTY");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[PAGERA_DIRTY] page 0 differs from baseline: [\"guides\"]\n");
}

TEST_F(Frame, ProfiledPhasesInFrameOrder) {
    app.render();
    EXPECT_TRUE(app.last_phases.empty());  // not profiling: nothing is measured
    setenv("PAGERA_PROFILE", "1", 1);
    app.render();
    unsetenv("PAGERA_PROFILE");
    std::vector<std::string> names;
    for (const auto& [name, d] : app.last_phases) names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"pre_ui", "ui_draw(canvas+panels)", "tessellate", "history.checkpoint",
                                               "reflow+relayout", "scene_build", "render", "gpu_submit+present"}));
}

TEST_F(Frame, FailedAcquireSkipsTheFrame) {
    presenter->acquire_ok = false;
    app.render();
    EXPECT_EQ(presenter->acquired, 1);
    EXPECT_EQ(toolkit->passes, 0);
    EXPECT_EQ(presenter->canvases, 0);
    EXPECT_EQ(presenter->presented, 0);
    EXPECT_EQ(presenter->redraws, 0);

    // The next key press asks for a frame again; once acquiring works, frames follow.
    EXPECT_FALSE(window_event(platform::WindowEvent::Kind::Other));
    EXPECT_EQ(presenter->redraws, 1);
    EXPECT_EQ(toolkit->events, 1);
    presenter->acquire_ok = true;
    EXPECT_FALSE(window_event(platform::WindowEvent::Kind::RedrawRequested));
    EXPECT_EQ(presenter->presented, 1);
    EXPECT_EQ(presenter->redraws, 2);
    EXPECT_EQ(presenter->bases.back(), app::kBaseDark);
}

// An idle window must not draw frame after frame: after the frames that settle an input it
// sleeps until the next event, the heartbeat or, with a caret, the caret's next blink.
TEST_F(Frame, FramesFollowInputThenTheWindowSleeps) {
    EXPECT_FALSE(window_event(platform::WindowEvent::Kind::Other));
    ASSERT_EQ(presenter->redraws, 1);
    int frames = 0;
    while (presenter->timed.empty() && frames < 10 * app::kSettleFrames) {
        app.render();
        ++frames;
    }
    EXPECT_EQ(frames, app::kSettleFrames);
    EXPECT_EQ(presenter->redraws, app::kSettleFrames);  // the event's, then all but the last frame's
    EXPECT_EQ(presenter->timed, (std::vector<double>{app::kIdleHeartbeat}));

    // The heartbeat's frame sleeps again; a new event starts the settling frames over.
    app.render();
    EXPECT_EQ(presenter->timed.size(), 2u);
    EXPECT_EQ(presenter->redraws, app::kSettleFrames);
    window_event(platform::WindowEvent::Kind::Other);
    app.render();
    EXPECT_EQ(presenter->redraws, app::kSettleFrames + 2);
    EXPECT_EQ(presenter->timed.size(), 2u);
}

// A frame that draws what the window shows already is neither drawn nor presented; the first
// frame, and the first after the window system may have dropped the pixels, always are.
TEST_F(Frame, AFrameRepeatingTheLastIsNotPresented) {
    using Kind = platform::WindowEvent::Kind;
    presenter->skip_same = true;
    toolkit->same_shapes = true;
    app.render();  // the window's first frame
    EXPECT_EQ(presenter->skippable, (std::vector<bool>{false}));
    EXPECT_EQ(presenter->presented, 1);

    app.render();
    EXPECT_EQ(presenter->skippable.back(), true);
    EXPECT_EQ(presenter->presented, 1);

    toolkit->same_shapes = false;  // the interface changed
    app.render();
    EXPECT_EQ(presenter->skippable.back(), false);
    EXPECT_EQ(presenter->presented, 2);

    // An uncovered window: its next frame is presented although nothing changed.
    toolkit->same_shapes = true;
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    platform::WindowEvent e;
    e.kind = Kind::RedrawRequested;
    e.sdl = &exposed;
    app.window_event(0, e);
    EXPECT_EQ(presenter->skippable.back(), false);
    EXPECT_EQ(presenter->presented, 3);
    // A redraw the program asked for itself forces nothing.
    window_event(Kind::RedrawRequested);
    EXPECT_EQ(presenter->skippable.back(), true);
    EXPECT_EQ(presenter->presented, 3);

    // A resized window is presented; the skipped frames did not clear the demand.
    window_event(Kind::Resized, 640, 480);
    app.render();
    EXPECT_EQ(presenter->skippable.back(), false);
    EXPECT_EQ(presenter->presented, 4);
}

TEST_F(Frame, AHeldButtonAndARunningUpdateCheckKeepFramesComing) {
    app.render();
    ASSERT_EQ(presenter->timed.size(), 1u);
    const int before = presenter->redraws;
    toolkit->pointer = true;  // a press held still: the tool flyout opens after a while
    app.render();
    EXPECT_EQ(presenter->redraws, before + 1);
    toolkit->pointer = false;
    app.shell.update->value.state = ui::UpdateCheck::Checking{};  // its spinner turns
    app.render();
    EXPECT_EQ(presenter->redraws, before + 2);
    app.shell.update->value.state = ui::UpdateCheck::Idle{};
    app.render();
    EXPECT_EQ(presenter->redraws, before + 2);
    EXPECT_EQ(presenter->timed.size(), 2u);
}

TEST_F(Frame, TitleIsSetOnlyWhenItChanges) {
    app.render();
    app.render();
    app.shell.unsaved = true;
    app.render();
    app.render();
    app.shell.unsaved = false;
    app.render();
    EXPECT_EQ(presenter->titles, (std::vector<std::string>{"Pagera", "\u2022 Pagera", "Pagera"}));
}

TEST_F(Frame, CloseRequests) {
    using Kind = platform::WindowEvent::Kind;
    // Without unsaved changes: the loop ends at once, without another frame.
    EXPECT_TRUE(window_event(Kind::CloseRequested));
    EXPECT_EQ(toolkit->passes, 0);

    app.shell.unsaved = true;
    EXPECT_FALSE(window_event(Kind::CloseRequested));
    EXPECT_TRUE(app.shell.confirm_close);
    EXPECT_EQ(presenter->redraws, 1);
    EXPECT_FALSE(window_event(Kind::CloseRequested));  // the same again
    EXPECT_TRUE(app.shell.confirm_close);
    EXPECT_TRUE(app.shell.unsaved);
    EXPECT_FALSE(app.shell.quit);
    EXPECT_EQ(toolkit->passes, 0);

    // A frame that sets quit ends the loop after it.
    toolkit->on_pass = [](app::App& a) { a.shell.quit = true; };
    EXPECT_TRUE(window_event(Kind::RedrawRequested));
    EXPECT_EQ(presenter->presented, 1);
}

TEST_F(Frame, ResizeToNothingIsIgnored) {
    using Kind = platform::WindowEvent::Kind;
    EXPECT_FALSE(window_event(Kind::Resized, 0, 0));
    EXPECT_FALSE(window_event(Kind::Resized, 800, 0));
    EXPECT_TRUE(presenter->resized.empty());
    EXPECT_EQ(presenter->redraws, 0);
    EXPECT_FALSE(window_event(Kind::Resized, 800, 600));
    EXPECT_EQ(presenter->resized, (std::vector<std::pair<int, int>>{{800, 600}}));
    EXPECT_EQ(presenter->redraws, 1);
}

TEST_F(Frame, EventsWithoutAWindowAreDropped) {
    app.active.reset();
    app.render();
    platform::WindowEvent e;
    e.kind = platform::WindowEvent::Kind::CloseRequested;
    EXPECT_FALSE(app.window_event(0, e));
}

// Starts SDL's video subsystem: suites named so run with the leak suppressions for the libraries
// under it (CMakeLists.txt).
class FrameSdlVideo : public Frame {};

TEST_F(FrameSdlVideo, SecondResumeMakesNoWindow) {
    // The dummy video driver gives an event loop without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto loop = platform::EventLoop::create();
    ASSERT_TRUE(loop) << loop.error();
    const app::Active* before = app.active.get();
    app.resumed(**loop);
    EXPECT_EQ(app.active.get(), before);
    EXPECT_EQ(presenter->redraws, 0);
    unsetenv("SDL_VIDEODRIVER");
}

// Three pages; page 1 has a body frame and an image.
class PageChange : public Frame {
protected:
    PageChange() {
        app.pages.emplace_back(document::Document{});
        app.pages.emplace_back(document::Document{});
        document::ImageObject img;
        img.image.width = img.image.height = 1;
        img.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(4, std::uint8_t(200));
        img.image.id = 77;
        document::ParagraphText body;
        body.frame.kind = document::FrameKind::Page{400};
        document::Document& d = app.pages[1].doc;
        d.objects.push_back(document::Object(body));
        d.objects.push_back(document::Object(img));
        app.pages[1].history = history::History(d);
        app.pages[0].doc.current_stroke_width = 7;
        app.render();
    }

    static void edit_body(document::Document& d) {
        d.edit_para = 0;
        d.edit_path = {0};
        d.select_only(0);
    }

    void go_to(std::size_t page) {
        toolkit->on_pass = [page](app::App& a) { a.current = page; };
        app.render();
        toolkit->on_pass = nullptr;
    }

    document::Document& page(std::size_t i) { return app.pages[i].doc; }
};

TEST_F(PageChange, RefreshesImagesCarriesAttributesAndEndsEditing) {
    edit_body(page(1));
    go_to(1);
    EXPECT_EQ(app.previous, 1u);
    EXPECT_NE(page(1).objects[1].get_if<document::ImageObject>()->image.id, 77u);
    EXPECT_EQ(page(1).current_stroke_width, 7);
    EXPECT_FALSE(page(1).edit_para);
    EXPECT_TRUE(page(1).edit_path.empty());
    EXPECT_FALSE(page(1).primary);  // the body frame was the primary selection
    EXPECT_TRUE(page(1).selection.empty());
    // The change itself is no edit of the page.
    EXPECT_FALSE(app.pages[1].history.can_undo());
}

TEST_F(PageChange, BodyTextToolKeepsEditing) {
    app.tool = Tool::BodyText;
    app.shell.keep_editing = true;
    edit_body(page(1));
    go_to(1);
    EXPECT_EQ(page(1).edit_para, 0u);
    EXPECT_EQ(page(1).primary, 0u);
    EXPECT_TRUE(app.shell.keep_editing);  // not touched in body text mode
}

TEST_F(PageChange, GoingToAMatchKeepsEditingOnce) {
    app.shell.keep_editing = true;  // a find match on the current page was gone to
    edit_body(page(1));
    go_to(1);
    EXPECT_EQ(page(1).edit_para, 0u);
    EXPECT_FALSE(app.shell.keep_editing);

    edit_body(page(2));
    page(2).objects.push_back(page(1).objects[0]);
    go_to(2);
    EXPECT_FALSE(page(2).edit_para);  // the next change ends editing as usual
}

TEST_F(PageChange, StaysOnThePageWithoutAChange) {
    edit_body(page(0));
    page(0).objects.push_back(page(1).objects[0]);
    app.render();
    app.render();
    EXPECT_EQ(page(0).edit_para, 0u);
}

TEST_F(PageChange, OutOfRangePageIsClamped) {
    go_to(9);
    EXPECT_EQ(app.current, 2u);
    EXPECT_EQ(app.previous, 2u);
    EXPECT_EQ(page(2).current_stroke_width, 7);
}

TEST_F(PageChange, OffScreenPageFlipsForAQuarterSecond) {
    toolkit->time = 10;
    go_to(2);
    ASSERT_TRUE(app.page_flip);
    EXPECT_EQ(*app.page_flip, (app::PageFlip{10, 1, 0}));
    toolkit->time = 10.2;
    app.render();
    EXPECT_TRUE(app.page_flip);
    toolkit->time = 10.25;
    app.render();
    EXPECT_FALSE(app.page_flip);
}

TEST_F(PageChange, FrameMarksFollowTheBodyTool) {
    struct Case {
        Tool tool;
        bool show_columns;
        bool master_edit;
        bool marks;
    };
    const Case cases[] = {
        {Tool::BodyText, true, false, true},  {Tool::BodyText, false, false, false},
        {Tool::Select, true, false, false},   {Tool::BodyText, false, true, true},
        {Tool::Select, false, true, true},
    };
    for (const Case& c : cases) {
        app.tool = c.tool;
        app.shell.show_columns = c.show_columns;
        if (c.master_edit)
            app.shell.master_edit = std::pair<std::size_t, std::uint8_t>{0, 0};
        else
            app.shell.master_edit.reset();
        app.render();
        EXPECT_EQ(page(0).body_outlines, c.marks) << int(c.tool) << c.show_columns << c.master_edit;
    }
}

TEST_F(PageChange, CaretBlinkRestartsWhenTheCaretMoves) {
    edit_body(page(0));
    page(0).objects.push_back(page(1).objects[0]);
    toolkit->time = 5;
    app.render();
    EXPECT_EQ(app.caret_blink_start, 5);
    toolkit->time = 5.6;
    app.render();
    EXPECT_EQ(app.caret_blink_start, 5);  // unmoved: the blink runs on
    page(0).caret = 1;
    app.render();
    EXPECT_EQ(app.caret_blink_start, 5.6);
}

TEST_F(PageChange, AnIdleCaretWakesTheWindowAtItsBlinksAndAFlipRunsOnEveryFrame) {
    edit_body(page(0));
    page(0).objects.push_back(page(1).objects[0]);
    toolkit->time = 5;
    app.render();
    ASSERT_FALSE(presenter->timed.empty());
    EXPECT_NEAR(presenter->timed.back(), app::kBlinkPeriod / 2, 0.01);  // shown, then hidden at 0.53 s
    toolkit->time = 5.6;
    app.render();
    EXPECT_NEAR(presenter->timed.back(), app::kBlinkPeriod - 0.6, 1e-9);  // hidden until 1.06 s

    const int before = presenter->redraws;
    toolkit->time = 10;
    go_to(2);  // off screen: the page flips in over a quarter second
    ASSERT_TRUE(app.page_flip);
    EXPECT_EQ(presenter->redraws, before + 1);
    toolkit->time = 10.3;
    app.render();  // the flip ends in this frame, and with it the run of frames
    EXPECT_EQ(presenter->redraws, before + 1);
}

}  // namespace
