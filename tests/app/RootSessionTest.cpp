// Run as root with the user's configuration folder (sudo keeping the user's environment), no way a session
// reaches the defaults files reads or writes the user's: the start, a named start-up file, a unit switch, a
// mix file handed over or loaded from the dialog, and the quit. Root's session is kept in root's own folder.
// Played on the real layouts and windows.
#include "PanelRig.h"

#include "app/MixFile.h"
#include "model/CorvanePlugin.h"
#include "model/ParameterIds.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMarker = Param::kInput1MixLevel;   // no handler row: only the files and the user move it
constexpr float kFactory = 0.5f;
constexpr float kUsers = 0.25f;
constexpr float kEdited = 0.375f;
constexpr float kInFile = 0.75f;

// Every parameter at its default, the rate selector at 44.1 kHz, the marker set.
std::vector<uint8_t> MixFileWith(float marker)
{
    CorvanePlugin model;
    std::vector<float> values;
    for (int i = 0; i < model.GetParameterCount(); ++i)
        values.push_back(model.GetParameter(i));
    values[Param::kSampleRate] = 0.0f;
    values[kMarker] = marker;
    return MixFile::Build(102, 1, values);
}

float MarkerIn(const std::string& path)
{
    const std::vector<uint8_t> bytes = FileBytes(path);
    std::vector<float> values;
    if (MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values) != MixFile::ReadResult::kValues)
        return NAN;
    return values[kMarker];
}

class RootSessionTest : public RigTest {
public:
    using AppTest::TempPath;
    using RigTest::mRig;
    using RigTest::Press;
    float Marker() { return mRig.Get(kMarker); }
};

struct Way {
    const char* name;
    // The session after the start; what its quit saves for unit 42, or for unit 43 where `unit` is 1.
    std::function<void(RootSessionTest&, const std::string& file)> run;
    size_t unit;
    float saved;
    bool namesTheFile;   // the file is named at the start
};

TEST_F(RootSessionTest, RunAsRootNoWayOfTheSessionReadsOrWritesTheUsersConfigurationFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can stand for root and give a folder to another user";
    const Way ways[] = {
        {"the start, an edit and the quit", [](RootSessionTest& t, const std::string&) { t.mRig.Edit(kMarker, kEdited); },
         0, kEdited, false},
        {"a named start-up file", [](RootSessionTest&, const std::string&) {}, 0, kInFile, true},
        {"a unit switch",
         [](RootSessionTest& t, const std::string&) {
             t.mRig.Edit(kMarker, kEdited);
             t.mRig.App().SelectUnit(1);
         },
         1, kEdited, false},
        {"a mix file handed over",
         [](RootSessionTest& t, const std::string& file) { t.mRig.App().OpenMixFileFromDesktop(file); }, 0, kInFile,
         false},
        {"a mix file loaded from the dialog",
         [](RootSessionTest& t, const std::string& file) {
             t.mRig.chosenFile = file;
             t.Press(Param::kLoadSettingsFile);
         },
         0, kInFile, false},
    };
    const std::string usersConfig = TempPath("config");
    const std::string rootsHome = TempPath("roots-home");
    // The configuration folder the fixture names, as the user's own panel left it.
    const std::string usersFolder = ConfigDir();
    const std::string file = TempPath("session.cvdck");
    ScopedEnv home("HOME", rootsHome.c_str());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        mWorld.reset();
        MakeWorld(Scenario({UnitSpec(42), UnitSpec(43, true, 44100, "Booth")}));
        fs::remove_all(usersConfig);
        fs::remove_all(rootsHome);
        fs::create_directories(usersFolder);
        fs::create_directories(rootsHome);
        WriteBytes(file, MixFileWith(kInFile));
        const std::string usersFiles[] = {usersFolder + "/" + fs::path(DefaultsOf(0)).filename().string(),
                                          usersFolder + "/" + fs::path(DefaultsOf(1)).filename().string()};
        // One file readable by all, one the user's alone (umask 077).
        WriteBytes(usersFiles[0], MixFileWith(kUsers));
        WriteBytes(usersFiles[1], MixFileWith(kUsers));
        ASSERT_EQ(::chmod(usersFiles[0].c_str(), 0644), 0);
        ASSERT_EQ(::chmod(usersFiles[1].c_str(), 0600), 0);
        for (const std::string& path : {usersConfig, usersFolder, usersFiles[0], usersFiles[1]})
            ASSERT_EQ(::chown(path.c_str(), kNobodyId, kNobodyId), 0) << path;
        const auto before = FolderListing(usersConfig);

        mRig.Start(way.namesTheFile ? file : std::string());
        EXPECT_EQ(Marker(), way.namesTheFile ? kInFile : kFactory) << "the user's defaults file was read";
        way.run(*this, file);
        if (way.unit == 1) {
            EXPECT_NE(Marker(), kUsers) << "the user's defaults file was read at the switch";
            mRig.Edit(kMarker, kEdited);
        }
        mRig.Quit();

        EXPECT_EQ(FolderListing(usersConfig), before) << "root's session changed the user's configuration folder";
        const std::string roots = DefaultsOf(way.unit);
        EXPECT_TRUE(roots.starts_with(rootsHome + "/.config/corvane-control-deck/")) << roots;
        EXPECT_EQ(MarkerIn(roots), way.saved) << "root's session was not kept in root's own folder";
    }
}

} // namespace
