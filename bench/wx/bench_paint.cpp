// Painting the full panel, held against one memcpy of its surface measured in the same run: a headless
// redraw of the whole view tree, the surface's conversion to the screen's format, and, on a display, the
// paint events of the real window frame.
#include "tests/support/BenchSupport.h"

#include "ZEL/Bitmap.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/ResourceFile.h"
#include "ZEL/ScreenImage.h"
#include "app/wx/wxPluginGUIFrame.h"
#include "controls/CorvaneGUI.h"
#include "controls/cvRegistry.h"
#include "model/CorvanePlugin.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kOutputLevel = 20;   // the first output's level knob

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::duration spent)
{
    return std::chrono::duration<double, std::nano>(spent).count();
}

// The full panel at its defaults over the generated skin, on a memory window.
struct Panel {
    Panel()
    {
#ifdef CORVANE_SKIN_ARCHIVE
        g_Resources.Load(CORVANE_SKIN_ARCHIVE);
#endif
        RegisterCorvaneControls();
        gui = std::make_unique<CorvaneNormalGUI>(&plugin);
        window = ShowOnMemoryWindow(*gui);
    }
    ~Panel()
    {
        gui->ClosePort();
        gui.reset();
        g_Resources.LoadFromMemory(nullptr, 0);
    }

    CorvanePlugin plugin;
    std::unique_ptr<CorvaneNormalGUI> gui;
    std::unique_ptr<MemoryWindow> window;
};

// A copy of `surface` with every colour inverted, so that a conversion finds every pixel changed.
std::unique_ptr<Bitmap> Negative(const Bitmap& surface)
{
    auto negative = std::make_unique<Bitmap>(surface.GetWidth(), surface.GetHeight());
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
        for (int32_t x = 0; x < surface.GetWidth(); ++x)
            negative->SetPixel(x, y, ~surface.GetPixel(x, y) & 0x00FFFFFF);
    return negative;
}

void BM_MemcpySurface(benchmark::State& state)
{
    std::vector<uint8_t> from(bench::kSurfaceBytes, 0x5A);
    std::vector<uint8_t> to(bench::kSurfaceBytes, 0);
    const auto start = Clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    bench::ReportAgainstMemcpy(state, Nanoseconds(Clock::now() - start) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MemcpySurface);

// Every view drawn, as after any change.
void BM_FullRedraw(benchmark::State& state)
{
    Panel panel;
    const auto start = Clock::now();
    for (auto _ : state)
        panel.gui->Paint();
    bench::ReportAgainstMemcpy(state, Nanoseconds(Clock::now() - start) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FullRedraw);

// The whole surface to the screen's format, every pixel changed (range 1), or compared and found the same
// (range 0), as after a redraw of the tree in which little changed.
void BM_ConvertSurface(benchmark::State& state)
{
    Panel panel;
    const Bitmap& shown = panel.window->Surface();
    const std::unique_ptr<Bitmap> negative = Negative(shown);
    const bool changing = state.range(0) != 0;
    const Rect whole{0, shown.GetWidth(), 0, shown.GetHeight()};
    ScreenImage image;
    image.Resize(shown.GetWidth(), shown.GetHeight());
    image.Update(shown, whole, nullptr);
    std::vector<Rect> changed;
    int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        changed.clear();
        image.Update(changing && ++n % 2 ? *negative : shown, whole, &changed);
        benchmark::DoNotOptimize(changed.data());
    }
    bench::ReportAgainstMemcpy(state, Nanoseconds(Clock::now() - start) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ConvertSurface)->ArgName("changed")->Arg(0)->Arg(1);

// The toolkit on the display, once; false without one.
bool StartToolkit()
{
    static const bool started = [] {
        static int argc = 1;
        static char name[] = "bench_paint";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        return wxEntryStart(argc, argv);
    }();
    return started;
}

// The full panel in the real window frame on the display.
struct PanelWindow {
    PanelWindow()
    {
        frame = new wxPluginGUIFrame(nullptr, wxID_ANY, "bench_paint", wxCAPTION, true);
        frame->SetPluginGUI(panel.gui.get());
        frame->Show();
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < limit && (!frame->IsShownOnScreen() || Stats().paints == 0))
            wxYield();
    }
    ~PanelWindow()
    {
        frame->SetPluginGUI(nullptr);
        frame->Destroy();
        wxYield();
    }
    const WxWindowPort::PaintStats& Stats() { return frame->GetWindowPort().GetPaintStats(); }
    // What follows a tree drawn into the surface: the port's conversion and refresh, then the paint.
    void Show()
    {
        wxTheApp->ProcessPendingEvents();
        frame->GetWindowPort().GetCanvas()->Update();
    }

    Panel panel;
    wxPluginGUIFrame* frame = nullptr;   // owned by the toolkit
};

// Reports the paint handler's own time and the whole cycle, each against the memcpy; the benchmark's
// time is the cycle.
template <class Change>
void RunPaints(benchmark::State& state, PanelWindow& window, Change change)
{
    if (window.Stats().paints == 0) {
        state.SkipWithError("the window was never painted");
        return;
    }
    const WxWindowPort::PaintStats before = window.Stats();
    double cycles = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        change(++n);
        window.Show();
        const double spent = Nanoseconds(Clock::now() - start);
        cycles += spent;
        state.SetIterationTime(spent / 1e9);
    }
    const WxWindowPort::PaintStats& after = window.Stats();
    const double paints = static_cast<double>(after.paints - before.paints);
    if (paints > 0)
        bench::ReportAgainstMemcpy(state, static_cast<double>(after.nanoseconds - before.nanoseconds) / paints,
                                   "paint event x memcpy");
    bench::ReportAgainstMemcpy(state, cycles / static_cast<double>(state.iterations()), "cycle x memcpy");
    state.counters["paints/cycle"] = paints / static_cast<double>(state.iterations());
    state.counters["exposes"] = static_cast<double>(after.exposes - before.exposes);
}

// Every pixel of the window changed: the whole surface converted and put on the window.
void BM_PaintWholeWindow(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    PanelWindow window;
    Bitmap* surface = window.frame->GetWindowPort().GetSurface();
    const std::unique_ptr<Bitmap> pictures[] = {Negative(*surface), Negative(*Negative(*surface))};
    const Rect whole{0, surface->GetWidth(), 0, surface->GetHeight()};
    RunPaints(state, window, [&](int64_t n) {
        pictures[n % 2]->CopyTo(surface, 0, 0, nullptr);
        window.frame->GetWindowPort().SurfaceChanged(whole);
    });
}
BENCHMARK(BM_PaintWholeWindow)->UseManualTime();

// The output knob turned: the whole tree drawn again as the idle handler draws it, then only the knob's
// rectangle converted and painted.
void BM_PaintATurnedKnob(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display");
        return;
    }
    PanelWindow window;
    RunPaints(state, window, [&](int64_t n) {
        window.panel.plugin.SetParameter(kOutputLevel, n % 2 ? 0.25f : 0.75f);
        window.panel.gui->Paint();
    });
}
BENCHMARK(BM_PaintATurnedKnob)->UseManualTime();

} // namespace
