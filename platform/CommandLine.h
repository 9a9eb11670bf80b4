// The part of a program's command line that is answered before the toolkit starts, so `--help` and
// `--version` work without a display; everything else is left to the toolkit's parser.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// The project's version, "2.3.8404": its major and minor numbers, and its build number.
std::string ProjectVersion();
const char* ProjectVersionMajorMinor();
const char* ProjectVersionBuild();

enum class EarlyRequest { kNone, kHelp, kVersion };

// A program's own parts of its help; the options and the simulated world's variable, which every program
// shares, go between them.
struct ProgramHelp {
    const char* usage;        // the synopsis and what the program does
    const char* environment;  // the program's own variables, after CORVANE_SIM
    const char* files;        // where its files are, and anything after that
};
std::string HelpText(const ProgramHelp& help);

// The first of `--help`, `-h` or `--version` among the options, or kNone. Words after `--` are file
// names, not options.
EarlyRequest FindEarlyRequest(int argc, const char* const* argv);

// The first word after the program's name that the toolkit drops for not converting to text in the locale
// (`converts` answers false) and that is no option (or comes after `--`): a file name given as bytes the
// locale cannot read. Empty when there is none.
std::string DroppedFileName(int argc, const char* const* argv, const std::function<bool(const char*)>& converts);

// "<program> <version>" and a newline; the version is the project's.
std::string VersionText(const char* program);
// The one line after an unknown option's error, saying where to look instead.
std::string HelpHint(const char* program);
void PrintHelpHint(const char* program, std::FILE* err);

// Prints the help or the version on `out` and returns the exit status: 0, or 1 when `out` took less than
// the whole text. Returns -1 when neither was asked for and the program goes on.
int AnswerEarlyRequest(int argc, const char* const* argv, const char* program, const ProgramHelp& help,
                       std::FILE* out);

} // namespace platform
