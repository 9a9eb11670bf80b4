// The runner's statuses: what the caller reads back must tell a program that ran and was ended by a
// signal from one that never started.
#include "platform/linux/CommandRunner.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lb = platform::linux_backend;

namespace {

struct RunRow {
    const char* what;
    std::vector<std::string> argv;
    int status;
};

void PrintTo(const RunRow& row, std::ostream* out)
{
    *out << row.what;
}

class CommandRunnerRows : public ::testing::TestWithParam<RunRow> {};

TEST_P(CommandRunnerRows, ReportsHowTheProgramEnded)
{
    lb::SpawnRunner runner;
    EXPECT_EQ(runner.Run(GetParam().argv), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandRunnerRows,
    ::testing::Values(RunRow{"its exit status", {"/bin/sh", "-c", "exit 5"}, 5},
                      RunRow{"ended by a signal", {"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
                      RunRow{"a path that is not absolute is not started", {"sh", "-c", "exit 0"}, -1},
                      RunRow{"a missing program is not started", {"/nonexistent/program"}, -1}));

} // namespace
