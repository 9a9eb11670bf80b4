// A mix file's values applied through the controller's load path: any float at all (NaN, infinities,
// denormals, values far outside 0..1) for any number of parameters, in a file whose checks pass, handed
// over to the headless controller over the simulated world, with the rate question answered either way.
// Afterwards every parameter holds a number within 0..1, its text can be shown, and the heartbeats that
// write the values to the unit run.
#include "app/AppController.h"
#include "app/MixFile.h"
#include "model/CorvanePlugin.h"
#include "model/Parameter.h"
#include "platform/MainThread.h"
#include "sim/SimBus.h"
#include "sim/SimWorld.h"
#include "tests/support/ByteSource.h"
#include "tests/support/FakeUI.h"
#include "tests/support/FuzzedUnit.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SimFixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int kPasses = 4;
constexpr uint64_t kPassUs = 100'000;   // a window's timer tick
constexpr size_t kMaxValues = 181;      // the file may hold fewer values than there are parameters

platform::ManualPoster g_Main;

// The values the input gives: a few the loader must take care over, or any bit pattern.
float Value(fuzzing::ByteSource& in)
{
    static constexpr float kEdges[] = {NAN, -NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1.0f, 1.0000001f,
                                       -1e-45f, 1e-45f, 3.4028235e38f, -3.4028235e38f, 0.5f, 2.0f, -1.0f, 1e9f};
    const uint8_t pick = in.Byte();
    if (pick < 64)
        return kEdges[pick % std::size(kEdges)];
    if (pick < 128)
        return static_cast<float>(pick - 64) / 63.0f;
    return std::bit_cast<float>(in.Word());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::VirtualClock& clock = fuzzing::UseVirtualTime();
    static const std::string folder = [] {
        platform::SetMainThread(&g_Main);
        const std::string made = fuzzing::ScratchFolder("mix-load");
        // Defaults files go here, not into the user's folders.
        fuzzing::KeepXdgFoldersIn(made);
        return made;
    }();
    // No defaults file from an earlier input: each input starts where the first did.
    std::error_code ignored;
    std::filesystem::remove_all(folder + "/corvane-control-deck", ignored);
    fuzzing::ByteSource in(data, size);
    const uint8_t setup = in.Byte();
    platform::sim::SimScenario scenario;
    scenario.units.push_back(fuzzing::PickedUnit(setup, 42));

    std::vector<float> values(in.Byte() % (kMaxValues + 1));
    for (float& value : values)
        value = Value(in);
    const std::string path = folder + "/fuzzed.cvdck";
    const std::vector<uint8_t> file = MixFile::Build(AppController::kMixFileId, AppController::kMixFileVersion, values);
    fuzzing::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));

    platform::sim::SimBus bus;
    platform::sim::SimWorld world(scenario, bus, false);
    platform::sim::ScopedSimWorld scopedWorld(world);
    auto pump = [&world] { PumpWorld(world, g_Main); };
    pump();

    // The rate and ADAT questions are answered as the input says; nothing is recorded.
    FakeUI ui(false);
    ui.answer = (setup & 0x80) != 0;
    {
        AppController app(ui);
        app.CreateModel();
        app.CreateFacade(nullptr);
        app.ShowFirstState();
        auto passes = [&] {
            for (int pass = 0; pass < kPasses; ++pass) {
                app.ProcessIdle();
                clock.Advance(kPassUs);
                pump();
            }
        };
        passes();
        app.OpenMixFileFromDesktop(path);
        passes();
        CorvanePlugin& plugin = *app.GetPlugin();
        for (int i = 0; i < plugin.GetParameterCount(); ++i) {
            Parameter& parameter = *plugin.GetParameterObject(i);
            const float normalised = parameter.GetNormalized();
            if (!(normalised >= 0.0f && normalised <= 1.0f))
                __builtin_trap();
            char text[64];
            std::memset(text, 0x7F, sizeof text);
            parameter.GetValueText(text, sizeof text);
            if (std::memchr(text, '\0', sizeof text) == nullptr)
                __builtin_trap();
        }
        app.DestroyModel();
    }
    pump();
    return 0;
}
