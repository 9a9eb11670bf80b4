// A defaults file belongs to one unit: it gets only values loaded for that unit or set while it was
// current, and a file that was never loaded is never replaced; one declined is kept aside before the
// session takes its place. Played on the real layouts and windows.
#include "PanelRig.h"

#include "app/MixFile.h"
#include "model/CorvanePlugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using platform::sim::SimUnit;
using platform::sim::TransferKind;

namespace {

constexpr int kMarker = 62;      // input 1's level: no handler row, so only the files and the user move it
constexpr int kSampleRate = 41;
constexpr int kLoadSettingsFile = 36;
constexpr std::string_view kExtension = ".cvdck";

// What a unit's defaults file holds before the start.
enum class Before { kNone, kMarker, kMarkerAt48k, kDamaged };

struct UnitFile {
    Before before = Before::kNone;
    float marker = 0.0f;
};

// What it must hold after the quit.
struct Expect {
    enum Kind { kAbsent, kUntouched, kMarker } kind = kAbsent;
    float marker = 0.0f;
    bool declinedAside = false;   // what it held before is kept beside it, as declined
};

// Every parameter at its default, the rate selector at 44.1 kHz (or 48 kHz), the marker set.
std::vector<uint8_t> DefaultsFile(float marker, bool at48k)
{
    // A fresh model supplies the defaults, so a file differs from an untouched session only in the
    // marker and, for 48 kHz, the rate.
    CorvanePlugin model;
    std::vector<float> values;
    for (int i = 0; i < model.GetParameterCount(); ++i)
        values.push_back(model.GetParameter(i));
    values[kSampleRate] = at48k ? 0.125f : 0.0f;
    values[kMarker] = marker;
    // The id 102 and version 1 must match those given to MixFile::Read at the end of the test.
    return MixFile::Build(102, 1, values);
}

// The using lines make inherited members public: the sessions reach them through a
// DefaultsOwnerTest reference, and C++ refuses protected access that way even inside the test
// body, which belongs to a derived class.
class DefaultsOwnerTest : public RigTest {
public:
    // What the table's sessions use.
    using RigTest::mRig;
    using RigTest::Press;
    using AppTest::TempPath;
    float Marker() { return mRig.Get(kMarker); }
    void SetMarker(float value) { mRig.Edit(kMarker, value); }
    // Passes until the current unit is open, as the heartbeat's reconnection does it.
    void UntilOpen()
    {
        // Reconnection is tried on every eighth pass, so 32 passes allow four attempts before the
        // assertion gives up.
        for (int k = 0; k < 32 && !CorvaneHAL::Instance()->IsOpen(); ++k)
            mRig.Passes(1);
        ASSERT_TRUE(CorvaneHAL::Instance()->IsOpen());
    }
    void BreakUnit(size_t unit)
    {
        // Failing these kinds for good is enough to keep the unit from opening, which the first
        // case asserts after its switch.
        for (TransferKind kind : {TransferKind::AVC, TransferKind::QuadletRead, TransferKind::BlockRead})
            World().Unit(unit).Script(kind, kIOReturnError, SimUnit::kAlways);
    }
};

// Each case writes the files, starts the panel, plays its session and quits, and only then
// compares the folder with what is expected, since quitting is what saves the last unit's values.
TEST_F(DefaultsOwnerTest, EachDefaultsFileGetsOnlyItsOwnUnitsValues)
{
    struct Case {
        const char* name;
        std::vector<UnitFile> files;   // units 42 and, when given, 43
        bool arrivesLate;              // unit 42 is plugged in after the start
        std::function<void(DefaultsOwnerTest&)> session;
        std::vector<Expect> after;
    };
    // The markers are multiples of 1/8, which a float holds exactly, so they can be compared for
    // equality after a trip through a file. A case needs as many entries in `after` as in `files`,
    // both in unit order.
    const Case cases[] = {
        {"a failed switch, then quit: the first unit's file was saved at the switch; the second gets nothing",
         {{Before::kMarker, 0.125f}, {Before::kNone}},
         false,
         [](DefaultsOwnerTest& t) {
             // Set while unit 42 is current, so the switch saves 0.375 to its file.
             t.SetMarker(0.375f);
             t.BreakUnit(1);
             t.mRig.App().SelectUnit(1);
             ASSERT_FALSE(CorvaneHAL::Instance()->IsOpen());
             // Unit 43 is selected but never opened, so 0.625 must reach neither file.
             t.SetMarker(0.625f);
             // Seventeen passes in a row include at least two reconnection attempts, which must
             // not make the session count as the unit's either.
             t.mRig.Passes(17);
         },
         {{Expect::kMarker, 0.375f}, {Expect::kAbsent}}},
        {"a unit arriving after the start, then quit: its file was never loaded",
         {{Before::kMarker, 0.125f}},
         true,
         [](DefaultsOwnerTest& t) {
             // 0.5 is the model's default; 0.125 would mean that the file had been read.
             EXPECT_EQ(t.Marker(), 0.5f) << "its defaults are not loaded when it arrives";
             t.SetMarker(0.375f);
         },
         {{Expect::kUntouched}}},
        {"a unit without a defaults file arriving after the start takes the model",
         {{Before::kNone}},
         true,
         [](DefaultsOwnerTest& t) { t.SetMarker(0.375f); },
         {{Expect::kMarker, 0.375f}}},
        {"No to the start-up question, then quit: the session is the unit's, the file declined kept aside",
         {{Before::kMarkerAt48k, 0.125f}, {Before::kNone}},
         false,
         [](DefaultsOwnerTest& t) {
             EXPECT_EQ(t.mRig.messages.size(), 1u) << "the rate question";
             // The unit runs at 44.1 kHz and the file asks for 48 kHz. With No as the answer none
             // of the file is taken, so the marker stays at its default instead of 0.125.
             EXPECT_EQ(t.Marker(), 0.5f);
             t.SetMarker(0.375f);
         },
         {{Expect::kMarker, 0.375f, true}, {Expect::kAbsent}}},
        {"No to the question at a unit switch, then quit: the session goes to the unit switched to, its file "
         "declined kept aside",
         {{Before::kMarker, 0.125f}, {Before::kMarkerAt48k, 0.25f}},
         false,
         [](DefaultsOwnerTest& t) {
             t.SetMarker(0.375f);
             t.mRig.App().SelectUnit(1);
             EXPECT_EQ(t.mRig.messages.size(), 1u) << "the rate question";
             // The declined file holds 0.25, yet the model keeps the 0.375 carried over from unit
             // 42. The next edit therefore belongs to unit 43, and 0.375 stays in the first file.
             EXPECT_EQ(t.Marker(), 0.375f);
             t.SetMarker(0.625f);
         },
         {{Expect::kMarker, 0.375f}, {Expect::kMarker, 0.625f, true}}},
        {"a damaged defaults file at the start, then quit: it was moved aside, so the unit has none",
         {{Before::kDamaged, 0.125f}, {Before::kNone}},
         false,
         [](DefaultsOwnerTest& t) { t.SetMarker(0.375f); },
         {{Expect::kMarker, 0.375f}, {Expect::kAbsent}}},
        {"a mix file loaded after a refused start-up file makes the values the unit's",
         {{Before::kDamaged, 0.125f}, {Before::kNone}},
         false,
         [](DefaultsOwnerTest& t) {
             WriteBytes(t.TempPath("session.cvdck"), DefaultsFile(0.75f, false));
             // The file must be chosen before the press, which loads it at once, as the next check
             // shows.
             t.mRig.chosenFile = t.TempPath("session.cvdck");
             t.Press(kLoadSettingsFile);
             EXPECT_EQ(t.Marker(), 0.75f);
         },
         {{Expect::kMarker, 0.75f}, {Expect::kAbsent}}},
        {"two units alternating",
         {{Before::kMarker, 0.125f}, {Before::kMarker, 0.25f}},
         false,
         [](DefaultsOwnerTest& t) {
             // Each switch saves the unit being left and loads the other. Unit 42 goes from 0.125
             // to 0.375 to 0.625, unit 43 from 0.25 to 0.5, and each return must find the value
             // left there.
             EXPECT_EQ(t.Marker(), 0.125f);
             t.SetMarker(0.375f);
             t.mRig.App().SelectUnit(1);
             EXPECT_EQ(t.Marker(), 0.25f);
             t.SetMarker(0.5f);
             t.mRig.Passes(17);
             t.mRig.App().SelectUnit(0);
             EXPECT_EQ(t.Marker(), 0.375f);
             t.SetMarker(0.625f);
             t.mRig.App().SelectUnit(1);
             EXPECT_EQ(t.Marker(), 0.5f);
             t.mRig.App().SelectUnit(0);
             EXPECT_EQ(t.Marker(), 0.625f);
         },
         {{Expect::kMarker, 0.625f}, {Expect::kMarker, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case, those set aside included, would otherwise be taken for this
        // one's.
        std::filesystem::remove_all(ConfigDir());
        std::vector<platform::sim::SimScenario::Unit> units = {UnitSpec(42), UnitSpec(43, true, 44100, "Booth")};
        // The number of files decides the number of units: with one entry only unit 42 exists.
        units.resize(c.files.size());
        MakeWorld(Scenario(units));
        std::filesystem::create_directories(ConfigDir());
        std::vector<std::vector<uint8_t>> written;
        for (size_t unit = 0; unit < c.files.size(); ++unit) {
            const UnitFile& file = c.files[unit];
            std::vector<uint8_t> bytes;
            if (file.before != Before::kNone)
                bytes = DefaultsFile(file.marker, file.before == Before::kMarkerAt48k);
            // One flipped bit leaves the length right but the contents wrong. It is done before
            // the bytes are remembered, so `written` holds what is really on disk.
            if (file.before == Before::kDamaged)
                bytes[100] ^= 4;
            if (!bytes.empty())
                WriteBytes(DefaultsOf(unit), bytes);
            // A unit without a file still gets an empty entry, so that `written` can be indexed by
            // unit.
            written.push_back(bytes);
        }
        // Taken off the bus before the start, so the controller comes up without it; the cases
        // that do this have only unit 0.
        if (c.arrivesLate)
            World().World().Unplug(0);
        mRig.messages.clear();
        // Set before the start, because the rate question can already come up there.
        mRig.answer = false;   // No to any question
        mRig.Start();
        mRig.Passes(2);
        if (c.arrivesLate) {
            World().World().Replug(0);
            World().Pump();
            UntilOpen();
            mRig.Passes(2);
        }
        c.session(*this);
        mRig.Quit();

        for (size_t unit = 0; unit < c.after.size(); ++unit) {
            SCOPED_TRACE(unit);
            const std::vector<uint8_t> bytes = FileBytes(DefaultsOf(unit));
            // The files set aside as declined, whatever the time in their names; mix files by their names.
            std::vector<std::vector<uint8_t>> declined;
            const std::string defaults = DefaultsOf(unit);
            // For "X.cvdck" this gives "X.declined-", matching "X.declined-<time>.cvdck". In the
            // damaged cases the list must stay empty, so a damaged file has to be moved aside
            // under another kind of name.
            const std::string prefix = defaults.substr(0, defaults.size() - kExtension.size()) + ".declined-";
            for (const auto& entry : std::filesystem::directory_iterator(ConfigDir())) {
                const std::string name = entry.path().string();
                if (name.starts_with(prefix) && name.ends_with(kExtension))
                    declined.push_back(FileBytes(name));
            }
            // Comparing whole lists demands exactly one file set aside, byte for byte what was
            // written before the start.
            if (c.after[unit].declinedAside)
                EXPECT_EQ(declined, std::vector<std::vector<uint8_t>>{written[unit]});
            else
                EXPECT_TRUE(declined.empty());
            switch (c.after[unit].kind) {
            case Expect::kAbsent:
                EXPECT_FALSE(std::filesystem::exists(DefaultsOf(unit)));
                break;
            case Expect::kUntouched:
                EXPECT_EQ(bytes, written[unit]);
                break;
            case Expect::kMarker: {
                std::vector<float> values;
                // An assertion, because the next line indexes the 181 values and needs them to be
                // there.
                ASSERT_EQ(MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values), MixFile::ReadResult::kValues);
                EXPECT_EQ(values[kMarker], c.after[unit].marker);
                break;
            }
            }
        }
        // Drops this world before the next case builds its own.
        mWorld.reset();
    }
}

} // namespace
