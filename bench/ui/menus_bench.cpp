// The menu bar's costs. An open menu runs its body in every pass, so a pass with a menu open must
// stay within the idle-frame budget and allocate nothing; Delete of a large selection must be
// one pass over the page; the invisibles and margins switches touch flags only.
//
// BM_PassWithMenuOpen: one headless pass (`ui::draw`) over a 50-page book with the pointer
//   resting on an open menu. Arg 0: no menu (the reference), 1: File with Open Recent open on ten
//   recent files, 2: Edit, 3: View, 4: Page with Master Settings open on 200 masters. Counter
//   allocations_per_pass.
// BM_EditDelete: Edit › Delete of every other object of a page (Arg: objects on the page).
// BM_EraseOneByOne: the same removal as a walk from the top erasing one object at a time, the
//   reference Delete is measured against.
// BM_ShowMargins: the "Show Margins" request carried out over Arg pages.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_body.h"
#include "bench_app.h"
#include "bench_main.h"
#include "bench_selection.h"
#include "bench_text.h"

#include <algorithm>
#include <optional>

#include "app.h"
#include "tools/object_list.h"
#include "ui/drawn_at.h"
#include "ui/headless_ui.h"
#include "ui/menus/menus.h"
#include "ui/shell/theme.h"
#include "ui/shell/ui_font.h"

namespace {

using bench_selection::half_selected;

struct OpenMenu {
    ui_test::HeadlessUi gui;
    app::App app;
    ui::MenuServices services;  // nothing is started
    std::uint64_t allocations = 0;
    std::size_t passes = 0;
    bool ok = true;

    explicit OpenMenu(int menu) : app(text::FontLibrary(bench_text::library().faces()), ui::Shell{}) {
        app.shell.show_start = false;
        bench_app::take_pages(app, bench_body::paginated(50));
        app.current = 10;
        for (int i = 0; i < 10; ++i)
            app.shell.recent.emplace_back("/home/someone/projects/folder " + std::to_string(i) + "/report.pgr");
        ImGui::SetCurrentContext(gui.ctx());
        gui.memory().set(ui::mem::kMenuServices, &services);
        if (ui::find_ui_font()) {
            ImGuiIO& io = ImGui::GetIO();
            io.Fonts->Clear();
            gui.memory().set(ui::mem::kTheme, ui::load_interface_fonts(*io.Fonts));
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        }
        pass(ImVec2(-1, -1), false);
        if (menu == 4)
            for (int i = 0; i < 200; ++i) app.shell.masters.emplace_back("Master " + std::to_string(i + 1), document::Master{});
        if (menu == 1) ok = click("File", "##menu_bar") && rest_on("Open Recent", "Clear Menu");
        if (menu == 4) ok = click("Page", "##menu_bar") && rest_on("Master Settings", "Different even pages");
        if (menu == 2) ok = click("Edit", "##menu_bar");
        if (menu == 3) ok = click("View", "##menu_bar");
        for (int i = 0; i < 3; ++i) pass(at_, false);  // settle
        allocations = 0;
        passes = 0;
    }

    std::optional<ImVec2> find(std::string_view text, std::string_view window = {}) {
        for (const ui_test::Drawn& d : ui_test::find_drawn(gui.ctx(), text))
            if (window.empty() || std::string_view(d.window->Name) == window) return d.centre();
        return std::nullopt;
    }
    bool click(std::string_view text, std::string_view window) {
        const auto p = find(text, window);
        if (!p) return false;
        at_ = *p;
        pass(at_, false);
        pass(at_, true);
        pass(at_, false);
        pass(at_, false);
        return !gui.ctx()->OpenPopupStack.empty();
    }
    // Rests on a submenu's title until the submenu shows `inside`.
    bool rest_on(std::string_view text, std::string_view inside) {
        const auto p = find(text);
        if (!p) return false;
        at_ = *p;
        pass(at_, false);
        pass(at_, false);
        return find(inside).has_value();
    }
    void pass(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        const std::uint64_t before = bench_allocations::count.load(std::memory_order_relaxed);
        gui.pass(app);
        allocations += bench_allocations::count.load(std::memory_order_relaxed) - before;
        ++passes;
    }

    ImVec2 at_{-1, -1};
};

void BM_PassWithMenuOpen(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    OpenMenu m(int(state.range(0)));
    if (!m.ok) {
        state.SkipWithError("the menu did not open");
        return;
    }
    for (auto _ : state) m.pass(m.at_, false);
    state.counters["allocations_per_pass"] = double(m.allocations) / double(std::max<std::size_t>(m.passes, 1));
    state.counters["menus_open"] = double(m.gui.ctx()->OpenPopupStack.Size);
}
BENCHMARK(BM_PassWithMenuOpen)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_EditDelete(benchmark::State& state) {
    const document::Document source = half_selected(int(state.range(0)));
    const ui::MenuItem* del = ui::find_item(ui::edit_menu_items(), "Delete");
    app::App a(text::FontLibrary{}, ui::Shell{});
    ui::Memory memory;
    ui::Requests requests;
    ui::MenuServices services;
    for (auto _ : state) {
        state.PauseTiming();
        a.pages[0].doc = source;
        state.ResumeTiming();
        ui::MenuEnv env{nullptr, a.pages, a.current, a.layout, a.tool, a.clipboard, a.view, a.shell, memory, requests,
                        services};
        del->act(env);
        benchmark::DoNotOptimize(a.pages[0].doc.objects.data());
    }
    state.counters["left"] = double(a.pages[0].doc.objects.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EditDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_EraseOneByOne(benchmark::State& state) {
    const document::Document source = half_selected(int(state.range(0)));
    document::Document d;
    for (auto _ : state) {
        state.PauseTiming();
        d = source;
        state.ResumeTiming();
        std::vector<std::size_t> sorted = d.selection;
        std::sort(sorted.begin(), sorted.end());
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            if (*it < d.objects.size()) d.objects.erase(d.objects.begin() + std::ptrdiff_t(*it));
        d.select_none();
        benchmark::DoNotOptimize(d.objects.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EraseOneByOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ShowMargins(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    body::PageList generated = bench_body::paginated(int(state.range(0)));
    std::vector<ui::Page> pages;
    for (document::Document& d : generated.pages()) pages.emplace_back(std::move(d));
    const std::size_t current = pages.size() / 2;
    const std::uint64_t before = bench_allocations::count.load(std::memory_order_relaxed);
    std::size_t runs = 0;
    for (auto _ : state) {
        ui::toggle_view_flags(pages, current, false, true);
        benchmark::DoNotOptimize(pages.data());
        ++runs;
    }
    state.counters["pages"] = double(pages.size());
    state.counters["allocations_per_run"] =
        double(bench_allocations::count.load(std::memory_order_relaxed) - before) / double(std::max<std::size_t>(runs, 1));
}
BENCHMARK(BM_ShowMargins)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
