// The driver helper: only `unbind GUID` and `bind GUID` of a unit on the bus change anything, and
// only that unit's driver files are written.
#include "SysfsTestbed.h"
#include "platform/linux/DriverHelper.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace lb = platform::linux_backend;

namespace {

// Runs the driver helper on a made-up sysfs tree and compares the files before and after, so that
// a write to an unexpected file shows up as well. The fixture puts a unit of the family and
// another maker's device on the bus, both with a driver bound, and takes a snapshot. Tests then
// check the helper's status, its message and the changed files. A test that alters the tree itself
// must take the snapshot again before it asks what was written. The last test starts the built
// program instead of calling the function.
constexpr uint64_t kDeckGuid = 0x0C0A7E0100030312;      // an XL unit, serial 0x0312
constexpr const char* kDeckGuidText = "0c0a7e0100030312";
constexpr uint64_t kOtherDeckGuid = 0x0C0A7E0100060645;  // an SL unit
constexpr uint64_t kForeignGuid = 0x0001F20000112233;    // another maker's device
constexpr const char* kDriver = "snd-fw-audio";
constexpr const char* kOtherDriver = "firewire_net";

class DriverHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bed.AddNode("fw1", kDeckGuid);
        bed.AddUnit("fw1.0", kDriver);
        bed.AddNode("fw2", kForeignGuid);
        bed.AddUnit("fw2.0", kOtherDriver);
        // Taken last, once both devices are in place, or the setup's own files would count as
        // written by the helper.
        before = bed.Files();
    }

    int Run(std::vector<std::string_view> args)
    {
        // The helper writes its messages to a FILE, so a temporary one collects them. It must be
        // rewound before reading, because writing leaves the position at the end. Each run
        // replaces the message, of which at most 1023 bytes are kept.
        std::FILE* errors = std::tmpfile();
        const int status = lb::RunDriverHelper(bed.SysDir(), args, errors);
        std::rewind(errors);
        char buffer[1024] = {};
        message.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, errors));
        std::fclose(errors);
        return status;
    }

    // The files that differ from the testbed as it was set up.
    std::map<std::string, std::string> Written() const
    {
        std::map<std::string, std::string> changed;
        for (const auto& [path, text] : bed.Files()) {
            auto old = before.find(path);
            // A new file counts as well as a changed one. A file that was removed, or rewritten
            // with the same text, is not listed.
            if (old == before.end() || old->second != text)
                changed[path] = text;
        }
        return changed;
    }

    SysfsTestbed bed;
    std::map<std::string, std::string> before;
    std::string message;
};

struct BadInput {
    const char* what;
    std::vector<std::string_view> args;
};

TEST_F(DriverHelperTest, RefusesAnyOtherInputWithStatusTwoAndWritesNothing)
{
    // The newline and non-hex rows are sixteen characters long, so a check of length alone would
    // let them through. The other maker's device is on the bus with a driver bound, yet its GUID
    // is refused as bad input before any question of whether it is present.
    const BadInput cases[] = {
        {"no arguments", {}},
        {"a verb alone", {"unbind"}},
        {"an extra argument", {"unbind", kDeckGuidText, "fw1.0"}},
        {"an unknown verb", {"remove", kDeckGuidText}},
        {"a verb in capitals", {"UNBIND", kDeckGuidText}},
        {"the arguments swapped", {kDeckGuidText, "unbind"}},
        {"a short GUID", {"unbind", "0c0a7e010003031"}},
        {"a long GUID", {"unbind", "0c0a7e01000303120"}},
        {"a 0x prefix", {"unbind", "0x0c0a7e0100030312"}},
        {"a non-hex digit", {"unbind", "0c0a7e010003031g"}},
        {"a trailing newline", {"bind", "0c0a7e010003031\n"}},
        {"a path", {"unbind", "/sys/bus/firewire"}},
        {"a device name", {"unbind", "fw1.0"}},
        {"dots in the name", {"bind", "../../../../etc/x"}},
        {"a driver path", {"unbind", "../drivers/snd/unbind"}},
        {"an empty GUID", {"bind", ""}},
        {"another maker's GUID", {"unbind", "0001f20000112233"}},
        {"a model outside the family", {"unbind", "0c0a7e0100040312"}},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.what);
        EXPECT_EQ(Run(bad.args), lb::kHelperBadInput);
        EXPECT_NE(message.find("usage:"), std::string::npos) << message;
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(DriverHelperTest, UnbindWritesTheUnitsNameToItsOwnDriverOnly)
{
    EXPECT_EQ(Run({"unbind", kDeckGuidText}), lb::kHelperDone) << message;
    // What is written is the unit's name, fw1.0, not the node's name, fw1, and it goes to the
    // driver that the unit is linked to.
    const std::map<std::string, std::string> expected = {
        {"bus/firewire/drivers/snd-fw-audio/unbind", "fw1.0"},
    };
    EXPECT_EQ(Written(), expected);
}

TEST_F(DriverHelperTest, UnbindOfANodeWithOnlyOneOfItsUnitsBoundUnbindsThatOne)
{
    // An empty driver name adds a unit with no driver link. It is passed over, and the status
    // stays done because its sibling had something to unbind.
    bed.AddUnit("fw1.1", "");
    before = bed.Files();
    EXPECT_EQ(Run({"unbind", kDeckGuidText}), lb::kHelperDone) << message;
    const std::map<std::string, std::string> expected = {
        {"bus/firewire/drivers/snd-fw-audio/unbind", "fw1.0"},
    };
    EXPECT_EQ(Written(), expected);
}

TEST_F(DriverHelperTest, TheGuidMayBeWrittenInEitherCase)
{
    EXPECT_EQ(Run({"unbind", "0C0A7E0100030312"}), lb::kHelperDone) << message;
    // The count is enough here: one file changed, as with the lower-case spelling.
    EXPECT_EQ(Written().size(), 1u);
}

TEST_F(DriverHelperTest, BindAsksTheKernelToMatchTheUnboundUnitAgain)
{
    SysfsTestbed fresh;
    fresh.AddNode("fw3", kOtherDeckGuid);
    fresh.AddUnit("fw3.0", "");
    // The driver is present but not linked to the unit, so its bind file exists and can be seen to
    // stay empty. The helper writes the unit's name to drivers_probe and leaves the choice of
    // driver to the kernel.
    fresh.AddDriver(kDriver);
    std::FILE* errors = std::tmpfile();
    const std::string_view args[] = {"bind", "0c0a7e0100060645"};
    EXPECT_EQ(lb::RunDriverHelper(fresh.SysDir(), args, errors), lb::kHelperDone);
    std::fclose(errors);
    EXPECT_EQ(fresh.Read("bus/firewire/drivers_probe"), "fw3.0");
    EXPECT_EQ(fresh.Read("bus/firewire/drivers/snd-fw-audio/bind"), "");
}

TEST_F(DriverHelperTest, BindOfABoundUnitWritesNothing)
{
    // A unit that already has its driver is the state asked for, so the helper reports done
    // without probing again.
    EXPECT_EQ(Run({"bind", kDeckGuidText}), lb::kHelperDone) << message;
    EXPECT_TRUE(Written().empty());
}

TEST_F(DriverHelperTest, ReportsEachOutcomeByItsOwnStatus)
{
    // A unit of the family that is not on the bus.
    EXPECT_EQ(Run({"unbind", "0c0a7e0100060699"}), lb::kHelperNoUnit);
    EXPECT_NE(message.find("no unit with GUID 0c0a7e0100060699"), std::string::npos) << message;
    EXPECT_TRUE(Written().empty());

    // A unit without a driver link.
    bed.AddNode("fw4", kOtherDeckGuid);
    bed.AddUnit("fw4.0", "");
    // Without a new snapshot the files just added for fw4 would appear as the helper's writes.
    before = bed.Files();
    EXPECT_EQ(Run({"unbind", "0c0a7e0100060645"}), lb::kHelperNoDriver);
    EXPECT_NE(message.find("no driver is bound"), std::string::npos) << message;
    EXPECT_TRUE(Written().empty());

    // The kernel refusing the only write.
    bed.BreakFile("bus/firewire/drivers/snd-fw-audio/unbind");
    before = bed.Files();
    // Nothing had been written when this write failed, which separates this status from the
    // partial one.
    EXPECT_EQ(Run({"unbind", kDeckGuidText}), lb::kHelperWriteFailed);
    EXPECT_NE(message.find("unbinding fw1.0 from snd-fw-audio failed"), std::string::npos) << message;
}

TEST_F(DriverHelperTest, AFailureAfterAnEarlierWriteIsPartial)
{
    // The node now has two bound units. The write for fw1.0 goes through and the one for fw1.1
    // fails; the first is not undone, so the caller has to learn that the node is half unbound.
    bed.AddUnit("fw1.1", "snd-second");
    bed.BreakFile("bus/firewire/drivers/snd-second/unbind");
    before = bed.Files();
    EXPECT_EQ(Run({"unbind", kDeckGuidText}), lb::kHelperPartial);
    const std::map<std::string, std::string> expected = {
        {"bus/firewire/drivers/snd-fw-audio/unbind", "fw1.0"},
    };
    EXPECT_EQ(Written(), expected);
}

// The installed program itself, its sysfs redirected to the testbed by umockdev's preload library.
int RunProgram(const SysfsTestbed& bed, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string program = CORVANE_DRIVER_HELPER_BINARY;
    argv.push_back(program.data());
    // posix_spawn wants pointers to writable characters, and args is const. The copies must not be
    // resized or destroyed while argv points into them.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string preload = "LD_PRELOAD=libumockdev-preload.so.0";
    std::string root = "UMOCKDEV_DIR=" + bed.RootDir();
    // The preload library comes before the sanitizer's runtime here; leaks are the in-process tests' job.
    std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    // This replaces the test's own environment instead of adding to it, so the program sees these
    // three variables only.
    char* environment[] = {preload.data(), root.data(), sanitizer.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environment) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program that could not start or was ended by a signal gives -1, which no exit status can
    // equal, as those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DriverHelperTest, TheProgramActsOnTheRealSysfsPaths)
{
    // The refused call comes first, while the tree is untouched, so the write found at the end can
    // only be the second call's.
    EXPECT_EQ(RunProgram(bed, {"unbind", kDeckGuidText, "extra"}), lb::kHelperBadInput);
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(RunProgram(bed, {"unbind", kDeckGuidText}), lb::kHelperDone);
    EXPECT_EQ(bed.Read("bus/firewire/drivers/snd-fw-audio/unbind"), "fw1.0");
}

} // namespace
