/*
 * Answers help and version requests from the raw argv and builds the texts for them.
 * AnswerEarlyRequest runs the steps in order: FindEarlyRequest picks the request, HelpText or
 * VersionText makes the text, and the result is written and flushed to the caller's stream.
 * DroppedFileName makes its own pass over the words, with the same rule that options end at the
 * first "--". Nothing is kept between calls.
 */
#include "platform/CommandLine.h"

#include <cstring>

namespace platform {

namespace {

constexpr const char* kEndOfOptions = "--";
constexpr const char* kHelpLong = "--help";
constexpr const char* kHelpShort = "-h";
constexpr const char* kVersionLong = "--version";
constexpr int kWriteFailedStatus = 1;

constexpr const char* kSharedOptions =
    "Options:\n"
    "      --simulate   run on the simulated unit, not on the real FireWire bus\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n"
    "GTK's own options, such as --display, are accepted too.\n";
constexpr const char* kSharedEnvironment =
    "  CORVANE_SIM      set, even empty, runs on the simulated unit as --simulate\n"
    "                   does; when it names a scenario file, that file says which\n"
    "                   units are on the simulated bus, one a line (blank lines and\n"
    "                   lines starting with '#' are skipped), for example two units:\n"
    "                     unit model=XL serial=3107 rate=48000 name=\"Studio A\"\n"
    "                     unit model=SL serial=12\n"
    "                   A unit needs model=XL or model=SL; serial (0 to 65535),\n"
    "                   rate (44100, 48000, 88200, 96000, 176400 or 192000), node\n"
    "                   (0xFFC0 to 0xFFFE), firmware (0xMMmmbbbb) and name (up to\n"
    "                   16 characters, in double quotes when it has blanks) may\n"
    "                   follow in any order. A line such as\n"
    "                     device name=Speakers uid=speakers0 rate=48000 running=1\n"
    "                   adds an audio device beside the units' own.\n";

} // namespace

std::string ProjectVersion()
{
    return std::string(CORVANE_VERSION_MAJOR_MINOR) + "." + CORVANE_VERSION_BUILD;
}

const char* ProjectVersionMajorMinor()
{
    return CORVANE_VERSION_MAJOR_MINOR;
}

const char* ProjectVersionBuild()
{
    return CORVANE_VERSION_BUILD;
}

EarlyRequest FindEarlyRequest(int argc, const char* const* argv)
{
    // Starts after the program's name and ends at argc or a null word, whichever comes first.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, kEndOfOptions) == 0)
            break;
        // Only whole words count and the first one found decides: "--version --help" gives the
        // version.
        if (std::strcmp(word, kHelpLong) == 0 || std::strcmp(word, kHelpShort) == 0)
            return EarlyRequest::kHelp;
        if (std::strcmp(word, kVersionLong) == 0)
            return EarlyRequest::kVersion;
    }
    return EarlyRequest::kNone;
}

std::string DroppedFileName(int argc, const char* const* argv, const std::function<bool(const char*)>& converts)
{
    bool options = true;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* word = argv[i];
        // Only the first "--" ends the options; a second one is tested like any other file name.
        if (options && std::strcmp(word, kEndOfOptions) == 0) {
            options = false;
            continue;
        }
        // Before "--" a word with a leading dash is skipped without asking converts. With
        // "--simulate -- -x", the first word is skipped as an option, but "-x" goes to converts
        // and is returned if that answers false.
        if ((options && word[0] == '-') || converts(word))
            continue;
        return word;
    }
    return std::string();
}

std::string HelpText(const ProgramHelp& help)
{
    // The shared texts end in a newline, so the one before each later heading makes a blank line.
    // The program's own variables follow the shared ones directly, under the same heading.
    return std::string(help.usage) + "\n" + kSharedOptions + "\nEnvironment:\n" + kSharedEnvironment +
           help.environment + "\nFiles:\n" + help.files;
}

std::string VersionText(const char* program)
{
    return std::string(program) + " " + ProjectVersion() + "\n";
}

std::string HelpHint(const char* program)
{
    return std::string("Try '") + program + " --help' for more information.\n";
}

void PrintHelpHint(const char* program, std::FILE* err)
{
    std::fputs(HelpHint(program).c_str(), err);
}

int AnswerEarlyRequest(int argc, const char* const* argv, const char* program, const ProgramHelp& help,
                       std::FILE* out)
{
    std::string text;
    switch (FindEarlyRequest(argc, argv)) {
    case EarlyRequest::kNone:
        // Negative, so it cannot be mistaken for the exit statuses 0 and kWriteFailedStatus.
        return -1;
    case EarlyRequest::kHelp:
        text = HelpText(help);
        break;
    case EarlyRequest::kVersion:
        text = VersionText(program);
        break;
    }
    // A help that could not be written (a closed or full output) is a failure, not an answer.
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fwrite may only fill the stream's buffer, so a full disk can first show at the flush. After
    // a short write the flush is not tried.
    return written && std::fflush(out) == 0 ? 0 : kWriteFailedStatus;
}

} // namespace platform
