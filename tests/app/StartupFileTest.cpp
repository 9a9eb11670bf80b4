// The file a start begins from: a file named on the command line whose values are not taken leaves the
// start to the unit's defaults file; a defaults file that cannot be read, that the checks refuse, or that
// is declined for not fitting the unit, is kept aside, said on standard error, and the session is the unit's
// again and saved; one declined is kept as a mix file to load, and only if it is still the file read. One
// that is left in place is never saved over, whatever is loaded later. Played on the real layouts and
// windows.
#include "PanelRig.h"

#include "app/MixFile.h"
#include "model/CorvanePlugin.h"
#include "model/ParameterIds.h"
#include "platform/WallClock.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/UserIds.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

constexpr int kMarker = Param::kInput1MixLevel;   // no handler row: only the files and the user move it
constexpr float kFactory = 0.5f;
constexpr float kInDefaults = 0.125f;
constexpr float kEdited = 0.375f;
// 2026-12-17 22:50:42 UTC: date -u -d @1797547842
constexpr int64_t kNow = 1797547842;
constexpr const char* kNowStamp = "20261217T225042Z";
constexpr std::string_view kExtension = ".cvdck";

// Where a defaults file declined now is kept: beside it, the time before the extension, so that it is
// still a mix file to load; `k` from 2 on for a name already taken.
std::string DeclinedAs(const std::string& path, int k = 1)
{
    return path.substr(0, path.size() - kExtension.size()) + ".declined-" + kNowStamp +
           (k == 1 ? "" : "-" + std::to_string(k)) + std::string(kExtension);
}

// Every parameter at its default, the rate selector at 44.1 kHz (or 48 kHz), the marker set.
std::vector<uint8_t> MixFileWith(float marker, bool at48k = false)
{
    CorvanePlugin model;
    std::vector<float> values;
    for (int i = 0; i < model.GetParameterCount(); ++i)
        values.push_back(model.GetParameter(i));
    values[Param::kSampleRate] = at48k ? 0.125f : 0.0f;
    values[kMarker] = marker;
    return MixFile::Build(102, 1, values);
}

// The marker of a file the program wrote; NaN when there is none or the checks refuse it.
float MarkerIn(const std::string& path)
{
    if (!fs::is_regular_file(path))
        return NAN;
    const std::vector<uint8_t> bytes = FileBytes(path);
    std::vector<float> values;
    if (MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values) != MixFile::ReadResult::kValues)
        return NAN;
    return values[kMarker];
}

const std::string kNotKept = " The unit's settings are not kept: nothing is saved for it until the panel is "
                             "started again.\n";
const std::string kNotAFile = " It is not a file, so it is left as it is." + kNotKept;
struct NoFileCase {
    const char* name;
    std::function<void(const std::string& path, const std::string& elsewhere)> make;
    std::string said;   // after "could not be read: "
};
std::vector<NoFileCase> NoFileCases()
{
    return {
        {"a link to a folder of the user's",
         [](const std::string& path, const std::string& elsewhere) {
             fs::create_directories(elsewhere + "/Music");
             WriteBytes(elsewhere + "/Music/song.wav", {1, 2, 3});
             fs::create_directory_symlink(elsewhere + "/Music", path);
         },
         "Is a directory." + kNotAFile},
        {"a folder",
         [](const std::string& path, const std::string&) {
             fs::create_directories(path + "/inner");
             WriteBytes(path + "/inner/kept", {1});
         },
         "Is a directory." + kNotAFile},
        {"a FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Not a regular file." + kNotAFile},
        {"a link to nothing in a folder that is there: a save would put a file where it leads",
         [](const std::string& path, const std::string& elsewhere) {
             fs::create_symlink(elsewhere + "/deck.cvdck", path);
         },
         "No such file or directory. It could not be moved aside: No such file or directory, so it is left as it "
         "is." + kNotKept},
        {"a link to nothing in a folder that is not",
         [](const std::string& path, const std::string& elsewhere) {
             fs::create_symlink(elsewhere + "/unmounted/deck.cvdck", path);
         },
         "No such file or directory. It could not be moved aside: No such file or directory, so it is left as it "
         "is." + kNotKept},
        {"a link loop",
         [](const std::string& path, const std::string&) {
             fs::create_symlink(path + ".other", path);
             fs::create_symlink(path, path + ".other");
         },
         "Too many levels of symbolic links. It could not be moved aside: Too many levels of symbolic links, so it "
         "is left as it is." + kNotKept},
    };
}

// What must stay as it was: everything under `root` but `skip`.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip = "")
{
    std::map<std::string, std::string> entries = FolderSnapshot(root);
    if (!skip.empty())
        entries.erase(fs::path(skip).lexically_relative(root).string());
    return entries;
}

// Where the kernel itself must refuse, root runs `session` on a thread of its own that works on files as
// nobody (AsNobodyOnThisThread); anyone else runs it as they are.
void AsNobodyWhenRoot(bool needed, const std::function<void()>& session)
{
    if (!needed || ::geteuid() != 0) {
        session();
        return;
    }
    std::thread thread([&] {
        ::pthread_setname_np(::pthread_self(), "as-nobody");
        const AsNobodyOnThisThread asNobody(true);
        // An id that is no valid one changes nothing, and both calls answer the id in force.
        ASSERT_EQ(::syscall(SYS_setfsuid, -1), static_cast<long>(kNobodyId));
        ASSERT_EQ(::syscall(SYS_setfsgid, -1), static_cast<long>(kNobodyId));
        session();
    });
    thread.join();
}

class ScopedWallClock {
public:
    ScopedWallClock() : mPrevious(platform::SetWallClockSource([] { return kNow; })) {}
    ~ScopedWallClock() { platform::SetWallClockSource(mPrevious); }

private:
    platform::WallClockSource mPrevious;
};

// The three ways a defaults file is declined for not fitting the unit.
enum class Decline {
    kAtStart,      // No to the start-up question
    kNamedFirst,   // No to a named start-up file's question declines the defaults file too, unasked
    kAtSwitch,     // No to the question at a unit switch: the second unit's file would get the first's session
};

class StartupFileTest : public RigTest {
public:
    // What the tables' sessions use.
    using AppTest::TempPath;
    using RigTest::mRig;
    using RigTest::Press;

protected:
    void SetUp() override
    {
        NewWorld();
        fs::create_directories(ConfigDir());
    }
    // Units 42 and 43, as fresh as at power-up. The old world goes first: it puts back what it replaced.
    void NewWorld()
    {
        mWorld.reset();
        MakeWorld(Scenario({UnitSpec(42), UnitSpec(43, true, 44100, "Booth")}));
    }
    float Marker() { return mRig.Get(kMarker); }
    // In a configuration folder of its own, a defaults file saved at 48 kHz, which the 44.1 kHz unit's
    // question asks about, for the unit that
    // `way` declines it at (unit 43 at a switch, else unit 42); unit 42's own file at a switch; a file
    // at 48 kHz to name at the start.
    struct Planted {
        size_t unit;
        std::string path;
        std::vector<uint8_t> declined;
        std::string named;
    };
    // `c`'s object in unit 42's defaults file's place, in a configuration folder of its own; a folder of
    // the user's for it to lead to; a mix file at 0.75 to load later.
    struct NoFilePlanted {
        std::string path;
        std::string elsewhere;
        std::string file;
    };
    NoFilePlanted PlantNoFile(const NoFileCase& c)
    {
        fs::remove_all(ConfigDir());
        fs::create_directories(ConfigDir());
        NoFilePlanted planted{DefaultsOf(0), TempPath("home"), TempPath("session.cvdck")};
        fs::remove_all(planted.elsewhere);
        fs::create_directories(planted.elsewhere);
        c.make(planted.path, planted.elsewhere);
        WriteBytes(planted.file, MixFileWith(0.75f));
        return planted;
    }
    Planted PlantDeclined(Decline way)
    {
        fs::remove_all(ConfigDir());
        fs::create_directories(ConfigDir());
        const size_t unit = way == Decline::kAtSwitch ? 1 : 0;
        Planted planted{unit, DefaultsOf(unit), MixFileWith(kInDefaults, true), TempPath("48k.cvdck")};
        WriteBytes(planted.path, planted.declined);
        if (way == Decline::kAtSwitch)
            WriteBytes(DefaultsOf(0), MixFileWith(0.25f));
        WriteBytes(planted.named, MixFileWith(0.75f, true));
        return planted;
    }

    ScopedWallClock mClock;
};

// What a session does before the quit, given a mix file to load.
struct Later {
    const char* name;
    std::function<void(StartupFileTest&, const std::string& file)> run;
};
const Later kHandedOver{"a mix file handed over", [](StartupFileTest& t, const std::string& file) {
                            t.mRig.App().OpenMixFileFromDesktop(file);
                        }};
const Later kLoadedFromDialog{"a mix file loaded from the dialog", [](StartupFileTest& t, const std::string& file) {
                                  t.mRig.chosenFile = file;
                                  t.Press(Param::kLoadSettingsFile);
                              }};

TEST_F(StartupFileTest, ANamedFileWhoseValuesAreNotTakenLeavesTheStartToTheUnitsDefaults)
{
    struct Case {
        const char* name;
        std::function<std::string(StartupFileTest&)> named;   // makes the file and gives its path
        std::string box;                                      // the one box the start shows; "@" for the path
        float marker;                                         // after the start
    };
    const Case cases[] = {
        {"missing", [](StartupFileTest& t) { return t.TempPath("missing.cvdck"); },
         "The mix file \"@\" could not be read: No such file or directory.", kInDefaults},
        {"a folder",
         [](StartupFileTest& t) {
             fs::create_directories(t.TempPath("folder.cvdck"));
             return t.TempPath("folder.cvdck");
         },
         "The mix file \"@\" could not be read: Is a directory.", kInDefaults},
        {"corrupt",
         [](StartupFileTest& t) {
             std::vector<uint8_t> bytes = MixFileWith(0.75f);
             bytes[100] ^= 4;
             WriteBytes(t.TempPath("corrupt.cvdck"), bytes);
             return t.TempPath("corrupt.cvdck");
         },
         "This file is corrupt.", kInDefaults},
        {"saved at another rate, and the user says No",
         [](StartupFileTest& t) {
             WriteBytes(t.TempPath("48k.cvdck"), MixFileWith(0.75f, true));
             return t.TempPath("48k.cvdck");
         },
         "The session you are trying to load was originally saved at 48 kHz, but your Corvane Deck is currently "
         "set to 44.1 kHz.\n\nChoose \"Yes\" to continue loading the session and keep your current settings.  "
         "Otherwise, choose \"No\" and change the sample rate and/or ADAT settings to match session before loading.",
         kInDefaults},
        {"loaded: the defaults file is not read",
         [](StartupFileTest& t) {
             WriteBytes(t.TempPath("good.cvdck"), MixFileWith(0.75f));
             return t.TempPath("good.cvdck");
         },
         "", 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewWorld();
        WriteBytes(DefaultsOf(0), MixFileWith(kInDefaults));
        const std::string named = c.named(*this);
        mRig.messages.clear();
        mRig.answer = false;

        mRig.Start(named);

        EXPECT_EQ(Marker(), c.marker);
        std::vector<std::string> boxes;
        for (const ShownMessage& message : mRig.messages)
            boxes.push_back(message.text);
        std::string box = c.box;
        if (const size_t at = box.find('@'); at != std::string::npos)
            box.replace(at, 1, named);
        EXPECT_EQ(boxes, box.empty() ? std::vector<std::string>{} : std::vector<std::string>{box});
        // The session is the unit's: a change with the mouse is saved at quit.
        mRig.Edit(kMarker, kEdited);
        mRig.Quit();
        EXPECT_EQ(MarkerIn(DefaultsOf(0)), kEdited);
    }
}

const char* DeclineName(Decline way)
{
    return way == Decline::kAtStart ? "the defaults file declined at the start"
           : way == Decline::kNamedFirst ? "a named file declined, and with it the defaults file"
                                         : "the second unit's defaults file declined at a unit switch";
}

// The question whether to load a file that does not fit the unit comes once per start, and a No leaves
// the session the unit's, saved at quit; the file declined is kept aside beside itself first, for the
// user to load once the unit matches it, and standard error says where.
TEST_F(StartupFileTest, ADeclinedDefaultsFileIsKeptAsideSaidOnStandardErrorAndTheSessionSavedAtQuit)
{
    for (const Decline way : {Decline::kAtStart, Decline::kNamedFirst, Decline::kAtSwitch}) {
        SCOPED_TRACE(DeclineName(way));
        NewWorld();
        const auto [unit, path, declined, named] = PlantDeclined(way);
        const bool atSwitch = way == Decline::kAtSwitch;
        mRig.messages.clear();
        mRig.answer = false;

        ::testing::internal::CaptureStderr();
        mRig.Start(way == Decline::kNamedFirst ? named : std::string());
        if (atSwitch) {
            EXPECT_EQ(Marker(), 0.25f);
            mRig.Edit(kMarker, 0.625f);   // unit 42's, saved at the switch
            mRig.App().SelectUnit(1);
        }
        const std::string said = ::testing::internal::GetCapturedStderr();

        ASSERT_EQ(mRig.messages.size(), 1u) << "one question, whichever file it was about";
        EXPECT_THAT(mRig.messages[0].text, HasSubstr("originally saved at 48 kHz, but your Corvane Deck is "
                                                     "currently set to 44.1 kHz."));
        const std::string aside = DeclinedAs(path);
        EXPECT_THAT(said, HasSubstr(": The defaults file \"" + path +
                                    "\" was not loaded: it does not fit the unit as it is set now. It was kept as \"" +
                                    aside +
                                    "\", and the unit's settings are saved anew. The mixer's LOAD button opens it "
                                    "once the unit is set to match it.\n"));
        EXPECT_EQ(FileBytes(aside), declined);
        EXPECT_EQ(mRig.App().GetValuesOwner(), GuidOf(unit));
        EXPECT_EQ(Marker(), atSwitch ? 0.625f : kFactory);
        mRig.Edit(kMarker, kEdited);
        mRig.Quit();
        EXPECT_EQ(MarkerIn(path), kEdited);
        EXPECT_EQ(FileBytes(aside), declined);
        EXPECT_EQ(MarkerIn(named), 0.75f);
        if (atSwitch) {
            EXPECT_EQ(MarkerIn(DefaultsOf(0)), 0.625f);
        }

        // The file now fits the unit: the next start asks nothing.
        mRig.messages.clear();
        mRig.Start();
        if (atSwitch)
            mRig.App().SelectUnit(1);
        EXPECT_THAT(mRig.messages, IsEmpty());
        EXPECT_EQ(Marker(), kEdited);
        // The file kept is one the LOAD button's dialog offers, and loads back what was declined: Yes to
        // the question, as the unit still runs at 44.1 kHz.
        mRig.chosenFile = aside;
        mRig.answer = true;
        Press(Param::kLoadSettingsFile);
        ASSERT_EQ(mRig.fileDialogs.size(), 1u);
        const std::string wildcard = mRig.fileDialogs[0].wildcard;
        const std::string pattern = wildcard.substr(wildcard.rfind('|') + 1);
        EXPECT_EQ(::fnmatch(pattern.c_str(), fs::path(aside).filename().c_str(), 0), 0) << pattern;
        ASSERT_EQ(mRig.messages.size(), 1u);
        EXPECT_THAT(mRig.messages[0].text, HasSubstr("originally saved at 48 kHz"));
        EXPECT_EQ(Marker(), kInDefaults);
        mRig.Quit();
        mRig.fileDialogs.clear();
        mRig.chosenFile.reset();
    }
}

// A declined file that cannot be moved aside stays as it was: nothing is adopted, nothing is saved over
// it, not even a file loaded later, and standard error says why, once.
TEST_F(StartupFileTest, ADeclinedDefaultsFileThatCannotBeMovedAsideIsLeftAndNeverSavedOver)
{
    enum class Block { kEveryNameTaken, kReadOnlyFolder };
    for (const Block block : {Block::kEveryNameTaken, Block::kReadOnlyFolder}) {
        for (const Decline way : {Decline::kAtStart, Decline::kNamedFirst, Decline::kAtSwitch}) {
            const bool readOnly = block == Block::kReadOnlyFolder;
            SCOPED_TRACE(std::string(DeclineName(way)) + (readOnly ? ", in a read-only folder"
                                                                   : ", every name to keep it under taken"));
            NewWorld();
            fs::permissions(ConfigDir(), fs::perms::owner_all, fs::perm_options::add);
            const auto [unit, path, declined, named] = PlantDeclined(way);
            const bool atSwitch = way == Decline::kAtSwitch;
            const std::string aside = DeclinedAs(path);
            if (!readOnly) {
                for (int k = 1; k <= 100; ++k)
                    WriteBytes(DeclinedAs(path, k), {1});
            }
            const std::string later = TempPath("later.cvdck");
            WriteBytes(later, MixFileWith(0.875f));
            if (readOnly) {
                // Everyone may reach and read what the session reads, whatever the umask: only the writes in
                // the folder, which root owns when it runs the tests, are refused.
                constexpr fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec;
                for (const std::string& folder : {TempPath(""), TempPath("config"), ConfigDir()})
                    fs::permissions(folder, kOpenFolder);
                for (const std::string& file : {path, named, later, DefaultsOf(0)})
                    fs::permissions(file, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
                fs::permissions(ConfigDir(), fs::perms::owner_write, fs::perm_options::remove);
            }
            const auto entries = std::distance(fs::directory_iterator(ConfigDir()), fs::directory_iterator());
            mRig.messages.clear();
            mRig.answer = false;

            ::testing::internal::CaptureStderr();
            uint64_t owner = 0;
            float loaded = 0.0f;
            AsNobodyWhenRoot(readOnly, [&] {
                mRig.Start(way == Decline::kNamedFirst ? named : std::string());
                if (atSwitch) {
                    mRig.Edit(kMarker, 0.625f);
                    mRig.App().SelectUnit(1);
                }
                owner = mRig.App().GetValuesOwner();
                // A file handed over later is loaded, but is not the unit's to keep either.
                mRig.App().OpenMixFileFromDesktop(later);
                loaded = Marker();
                mRig.Edit(kMarker, kEdited);
                mRig.Quit();
            });
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(owner, GuidOf(unit)) << "nothing adopted";
            EXPECT_EQ(loaded, 0.875f);

            std::vector<std::string> boxes;
            for (const ShownMessage& message : mRig.messages)
                boxes.push_back(message.text);
            // In a read-only folder unit 42's own save at the switch fails too, and says so.
            ASSERT_EQ(boxes.size(), atSwitch && readOnly ? 2u : 1u);
            if (boxes.size() == 2) {
                EXPECT_EQ(boxes[0],
                          "The defaults file \"" + DefaultsOf(0) + "\" could not be saved: Permission denied.");
            }
            EXPECT_THAT(boxes.back(), HasSubstr("originally saved at 48 kHz"));
            const std::string left = ": The defaults file \"" + path +
                                     "\" was not loaded: it does not fit the unit as it is set now. It could not be "
                                     "moved aside: " +
                                     (readOnly ? "Permission denied" : "File exists") +
                                     ", so it is left as it is. The unit's settings are not kept: nothing is saved "
                                     "for it until the panel is started again.\n";
            EXPECT_THAT(said, HasSubstr(left));
            EXPECT_EQ(said.find(left), said.rfind(left)) << "said once";
            EXPECT_EQ(FileBytes(path), declined);
            EXPECT_EQ(std::distance(fs::directory_iterator(ConfigDir()), fs::directory_iterator()), entries)
                << "nothing new beside it";
            if (!readOnly) {
                EXPECT_EQ(FileBytes(aside), std::vector<uint8_t>{1});
            }
            fs::permissions(ConfigDir(), fs::perms::owner_all, fs::perm_options::add);
        }
    }
}

// Runs `change` once, at the first question, before the modal loop that the question runs; puts the rig's
// own loop back when it goes.
class AtTheQuestion {
public:
    AtTheQuestion(PanelRig& rig, std::function<void()> change) : mRig(rig), mLoop(rig.duringModal)
    {
        rig.duringModal = [this, change = std::move(change)] {
            if (!mDone && !mRig.messages.empty() && mRig.messages.back().form == MessageForm::kQuestion) {
                mDone = true;
                change();
            }
            if (mLoop)
                mLoop();
        };
    }
    ~AtTheQuestion() { mRig.duringModal = mLoop; }
    AtTheQuestion(const AtTheQuestion&) = delete;
    AtTheQuestion& operator=(const AtTheQuestion&) = delete;
    bool Done() const { return mDone; }

private:
    PanelRig& mRig;
    std::function<void()> mLoop;
    bool mDone = false;
};

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A file put in the defaults file's place, or the file written, while the question about it is up was
// never asked about: a No moves nothing, adopts nothing and saves nothing over it for the run, and
// standard error says that it changed, not that it does not fit. After a No to a named file the defaults
// file is read only then, so what lies there then is what is loaded.
TEST_F(StartupFileTest, ADefaultsFileChangedWhileTheQuestionIsUpIsNeitherMovedNorSavedOver)
{
    struct Change {
        const char* name;
        std::function<void(const std::string& path, const std::vector<uint8_t>& bytes)> make;
    };
    const Change changes[] = {
        {"replaced: a new file renamed over it",
         [](const std::string& path, const std::vector<uint8_t>& bytes) {
             WriteBytes(path + ".new", bytes);
             fs::rename(path + ".new", path);
         }},
        {"rewritten in place, to the same size",
         [](const std::string& path, const std::vector<uint8_t>& bytes) {
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
             // A write is stamped from the kernel's coarse clock, so one this soon after the read may keep
             // the stamp it had, where a person's answer takes far longer; a nanosecond apart is a change.
             timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             times[1].tv_nsec += times[1].tv_nsec < 999'999'999 ? 1 : -1;
             ASSERT_EQ(::futimens(fd, times), 0);
             ::close(fd);
             struct stat after {};
             ASSERT_EQ(::stat(path.c_str(), &after), 0);
             ASSERT_EQ(after.st_ino, before.st_ino);
             ASSERT_EQ(after.st_size, before.st_size);
         }},
    };
    const std::vector<uint8_t> fits = MixFileWith(0.8125f);
    for (const Change& change : changes) {
        for (const Decline way : {Decline::kAtStart, Decline::kNamedFirst, Decline::kAtSwitch}) {
            SCOPED_TRACE(std::string(DeclineName(way)) + ", " + change.name);
            NewWorld();
            const auto [unit, path, declined, named] = PlantDeclined(way);
            const bool atSwitch = way == Decline::kAtSwitch;
            const bool namedFirst = way == Decline::kNamedFirst;
            const std::set<std::string> files = Names(ConfigDir());
            const std::string later = TempPath("later.cvdck");
            WriteBytes(later, MixFileWith(0.875f));
            mRig.messages.clear();
            mRig.answer = false;

            ::testing::internal::CaptureStderr();
            {
                AtTheQuestion hook(mRig, [&] { change.make(path, fits); });
                mRig.Start(namedFirst ? named : std::string());
                if (atSwitch) {
                    mRig.Edit(kMarker, 0.625f);   // unit 42's, saved at the switch
                    mRig.App().SelectUnit(1);
                }
                EXPECT_TRUE(hook.Done());
            }
            const uint64_t owner = mRig.App().GetValuesOwner();
            const float marker = Marker();
            // A file handed over later is loaded, but is not the unit's to keep either.
            mRig.App().OpenMixFileFromDesktop(later);
            EXPECT_EQ(Marker(), 0.875f);
            mRig.Edit(kMarker, kEdited);
            mRig.Quit();
            const std::string said = ::testing::internal::GetCapturedStderr();

            ASSERT_EQ(mRig.messages.size(), 1u);
            EXPECT_THAT(said, Not(HasSubstr("does not fit")));
            EXPECT_EQ(Names(ConfigDir()), files) << "nothing kept aside";
            if (namedFirst) {
                EXPECT_THAT(said, Not(HasSubstr(path)));
                EXPECT_EQ(owner, GuidOf(unit));
                EXPECT_EQ(marker, 0.8125f);
                EXPECT_EQ(MarkerIn(path), kEdited);
            } else {
                const std::string left = ": The defaults file \"" + path +
                                         "\" changed while the question whether to load it was up, so it is left "
                                         "as it is." + kNotKept;
                EXPECT_THAT(said, HasSubstr(left));
                EXPECT_EQ(said.find(left), said.rfind(left)) << "said once";
                EXPECT_NE(owner, GuidOf(unit)) << "nothing adopted";
                EXPECT_EQ(marker, atSwitch ? 0.625f : kFactory);
                EXPECT_EQ(FileBytes(path), fits) << "never saved over";
            }
            if (atSwitch) {
                EXPECT_EQ(MarkerIn(DefaultsOf(0)), 0.625f);
            }
        }
    }
}

// What a defaults file is before the start, and what the message says of it.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
    bool evenForRoot;   // root reads whatever the modes say (capabilities(7), CAP_DAC_OVERRIDE)
};

std::vector<Damage> Damages()
{
    return {
        {"zero length", [](const std::string& path) { WriteBytes(path, {}); }, "Not a mix file of this format", true},
        {"one bit flipped",
         [](const std::string& path) {
             std::vector<uint8_t> bytes = MixFileWith(kInDefaults);
             bytes[100] ^= 4;
             WriteBytes(path, bytes);
         },
         "Corrupt", true},
        {"four bytes too long",
         [](const std::string& path) {
             std::vector<uint8_t> bytes = MixFileWith(kInDefaults);
             bytes.resize(bytes.size() + 4);
             WriteBytes(path, bytes);
         },
         "Wrong length", true},
        {"mode 000",
         [](const std::string& path) {
             WriteBytes(path, MixFileWith(kInDefaults));
             ASSERT_EQ(::chmod(path.c_str(), 0), 0);
         },
         "Permission denied", false},
    };
}

TEST_F(StartupFileTest, ADamagedOrUnreadableDefaultsFileIsKeptAsideSaidOnStandardErrorAndTheSessionSaved)
{
    for (const bool atSwitch : {false, true}) {
        for (const Damage& damage : Damages()) {
            if (!damage.evenForRoot && ::geteuid() == 0)
                continue;
            SCOPED_TRACE(std::string(damage.name) + (atSwitch ? ", at a unit switch" : ", at the start"));
            NewWorld();
            fs::remove_all(ConfigDir());
            fs::create_directories(ConfigDir());
            const size_t unit = atSwitch ? 1 : 0;
            const std::string path = DefaultsOf(unit);
            damage.make(path);
            const fs::file_type type = fs::symlink_status(path).type();
            // Only a regular file is read: a FIFO would wait for a writer.
            const bool regular = type == fs::file_type::regular;
            const std::vector<uint8_t> bytes = regular ? FileBytes(path) : std::vector<uint8_t>{};
            mRig.messages.clear();

            ::testing::internal::CaptureStderr();
            mRig.Start();
            if (atSwitch) {
                mRig.Edit(kMarker, 0.625f);   // unit 42's, saved at the switch
                mRig.App().SelectUnit(1);
            }
            const std::string said = ::testing::internal::GetCapturedStderr();

            const std::string aside = path + ".damaged-" + kNowStamp;
            EXPECT_THAT(said, HasSubstr(": The defaults file \"" + path + "\" could not be read: " + damage.reason +
                                        ". It was kept as \"" + aside +
                                        "\", and the unit's settings are saved anew.\n"));
            EXPECT_THAT(mRig.messages, IsEmpty());
            EXPECT_EQ(fs::symlink_status(aside).type(), type);
            if (regular) {
                EXPECT_EQ(FileBytes(aside), bytes);
            }
            // As a unit without a file: the model as it is, the factory's at the start.
            EXPECT_EQ(Marker(), atSwitch ? 0.625f : kFactory);
            mRig.Edit(kMarker, kEdited);
            mRig.Quit();
            EXPECT_EQ(MarkerIn(path), kEdited);
            if (atSwitch) {
                EXPECT_EQ(MarkerIn(DefaultsOf(0)), 0.625f);
            }
        }
    }
}

TEST_F(StartupFileTest, ADamagedFileBehindALinkIsKeptBesideItselfAndTheLinkSavedThrough)
{
    const std::string path = DefaultsOf(0);
    fs::create_directories(TempPath("dotfiles"));
    const std::string target = TempPath("dotfiles/deck.cvdck");
    WriteBytes(target, {});
    fs::create_symlink(target, path);

    ::testing::internal::CaptureStderr();
    mRig.Start();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(said, HasSubstr("It was kept as \"" + target + ".damaged-" + kNowStamp + "\""));
    EXPECT_TRUE(fs::is_regular_file(target + ".damaged-" + kNowStamp));
    mRig.Edit(kMarker, kEdited);
    mRig.Quit();
    EXPECT_EQ(fs::read_symlink(path), target);
    EXPECT_EQ(MarkerIn(target), kEdited);
}

// What is no file in the defaults file's place, or leads to none, is the user's and stays as it is: nothing
// is moved, nothing is saved over it or where it leads, whatever is loaded later, and standard error says
// why, once.
TEST_F(StartupFileTest, WhatIsNoFileInTheDefaultsFilesPlaceIsLeftAsItIsSaidAndNeverSavedOver)
{
    const std::vector<NoFileCase> cases = NoFileCases();
    // What the session does before the quit: a defaults save is owed to no file left in place, whatever
    // makes the values the unit's.
    const Later laters[] = {
        {"nothing loaded", [](StartupFileTest&, const std::string&) {}},
        kHandedOver,
        kLoadedFromDialog,
        {"a unit switch away and back, then a mix file handed over",
         [](StartupFileTest& t, const std::string& file) {
             t.mRig.App().SelectUnit(1);
             t.mRig.App().SelectUnit(0);
             t.mRig.App().OpenMixFileFromDesktop(file);
         }},
        {"a mix file handed over, a unit switch away and back",
         [](StartupFileTest& t, const std::string& file) {
             t.mRig.App().OpenMixFileFromDesktop(file);
             t.mRig.App().SelectUnit(1);
             t.mRig.App().SelectUnit(0);
         }},
    };
    for (const NoFileCase& c : cases) {
        for (const Later& later : laters) {
            SCOPED_TRACE(std::string(c.name) + ", then " + later.name);
            NewWorld();
            const NoFilePlanted planted = PlantNoFile(c);
            const std::string& elsewhere = planted.elsewhere;
            const std::string& path = planted.path;
            const std::string& file = planted.file;
            // Unit 43, switched to and from, has no defaults file: it takes the session and keeps it.
            const std::string other = DefaultsOf(1);
            const auto config = Snapshot(ConfigDir(), other);
            const auto home = Snapshot(elsewhere, other);
            mRig.messages.clear();

            ::testing::internal::CaptureStderr();
            mRig.Start();
            later.run(*this, file);
            if (std::string(later.name) != "nothing loaded") {
                EXPECT_EQ(Marker(), 0.75f);
            }
            mRig.Edit(kMarker, kEdited);
            mRig.Quit();
            const std::string said = ::testing::internal::GetCapturedStderr();

            const std::string left = ": The defaults file \"" + path + "\" could not be read: " + c.said;
            EXPECT_THAT(said, HasSubstr(left));
            EXPECT_EQ(said.find(kNotKept), said.rfind(kNotKept)) << "said once";
            EXPECT_THAT(mRig.messages, IsEmpty()) << "no save was tried over it";
            EXPECT_EQ(Snapshot(ConfigDir(), other), config);
            EXPECT_EQ(Snapshot(elsewhere, other), home);
        }
    }
}

TEST_F(StartupFileTest, AUnitArrivingLateWithNoFileInItsDefaultsPlaceGetsNoSaveThroughIt)
{
    // Its file was never read at the start, so only the save finds what lies there.
    const Later laters[] = {
        kHandedOver,
        kLoadedFromDialog,
    };
    for (const NoFileCase& c : NoFileCases()) {
        for (const Later& later : laters) {
            SCOPED_TRACE(std::string(c.name) + ", then " + later.name);
            mWorld.reset();
            MakeWorld(Scenario({UnitSpec(42)}));
            const NoFilePlanted planted = PlantNoFile(c);
            const std::string& elsewhere = planted.elsewhere;
            const std::string& path = planted.path;
            const std::string& file = planted.file;
            const auto config = Snapshot(ConfigDir());
            const auto home = Snapshot(elsewhere);
            mRig.messages.clear();

            World().World().Unplug(0);
            ::testing::internal::CaptureStderr();
            mRig.Start();
            mRig.Passes(2);
            World().World().Replug(0);
            World().Pump();
            for (int k = 0; k < 32 && !CorvaneHAL::Instance()->IsOpen(); ++k)
                mRig.Passes(1);
            ASSERT_TRUE(CorvaneHAL::Instance()->IsOpen());
            mRig.Passes(2);
            later.run(*this, file);
            EXPECT_EQ(Marker(), 0.75f);
            mRig.Edit(kMarker, kEdited);
            mRig.Quit();
            const std::string said = ::testing::internal::GetCapturedStderr();

            EXPECT_THAT(said, HasSubstr(": The defaults file \"" + path + "\" was not saved." + kNotAFile));
            EXPECT_EQ(said.find(kNotKept), said.rfind(kNotKept)) << "said once";
            EXPECT_THAT(mRig.messages, IsEmpty()) << "no save was tried over it";
            EXPECT_EQ(Snapshot(ConfigDir()), config);
            EXPECT_EQ(Snapshot(elsewhere), home);
        }
    }
}

} // namespace
