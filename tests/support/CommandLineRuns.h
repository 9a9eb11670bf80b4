// Runs a program with command lines as a user types them, with or without a display, and checks what
// it prints and how it ends.
#pragma once
#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

struct CommandLineCase {
    std::vector<std::string> args;
    bool display;                       // without one, DISPLAY and WAYLAND_DISPLAY are unset
    bool succeeds;                      // exit status 0, else any other exit status
    std::vector<std::string> outHas;    // fragments of standard output; none: it is empty
    std::vector<std::string> errHas;    // fragments of standard error; none: it is empty
};

// A child under the sanitizers starts the toolkit slowly.
constexpr int kCommandLineLimitMs = 60000;

inline void RunCommandLineCases(const char* program, const std::vector<CommandLineCase>& cases)
{
    const std::string path = ProgramBesideTest(program);
    for (const CommandLineCase& c : cases) {
        std::string line = program;
        for (const std::string& arg : c.args)
            line += " " + arg;
        SCOPED_TRACE(line + (c.display ? " (display)" : " (no display)"));
        // Nothing of the user's own is read or written, whatever the program does.
        ScratchDir home;
        ScopedEnv homeVar("HOME", home.Path().c_str());
        ScopedEnv config("XDG_CONFIG_HOME", home.File("config").c_str());
        ScopedEnv state("XDG_STATE_HOME", home.File("state").c_str());
        ScopedEnv runtime("XDG_RUNTIME_DIR", home.Path().c_str());
        std::optional<ScopedEnv> display;
        std::optional<ScopedEnv> wayland;
        if (!c.display) {
            display.emplace("DISPLAY", nullptr);
            wayland.emplace("WAYLAND_DISPLAY", nullptr);
        }
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProgram child(argv, home.File("out"), home.File("err"));
        ASSERT_TRUE(child.Started());
        int status = -1;
        ASSERT_TRUE(child.WaitForEnd(kCommandLineLimitMs, &status)) << "still running";
        const std::string out = ReadAll(home.File("out"));
        const std::string err = ReadAll(home.File("err"));
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << err;
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.succeeds) << "exit status " << WEXITSTATUS(status) << "\n" << err;
        if (c.outHas.empty()) {
            EXPECT_EQ(out, "");
        }
        for (const std::string& fragment : c.outHas)
            EXPECT_NE(out.find(fragment), std::string::npos) << "no \"" << fragment << "\" in:\n" << out;
        if (c.errHas.empty()) {
            EXPECT_EQ(err, "");
        }
        for (const std::string& fragment : c.errHas)
            EXPECT_NE(err.find(fragment), std::string::npos) << "no \"" << fragment << "\" in:\n" << err;
    }
}
