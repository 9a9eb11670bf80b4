/*
 * Checks what a program does with its command line around the toolkit's own parser: spotting a
 * request for help or the version, answering it on a stream, pointing at the help after an unknown
 * option, and recovering a file name the toolkit dropped. Printed answers go to temporary files,
 * which are read back and compared whole, so a change of wording or spacing in the program's text
 * has to be made here too.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::EarlyRequest;

// A unique_ptr calls its deleter only for a non-null pointer, so a tmpfile() or fopen() that
// failed never reaches fclose().
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Returns all that was written to the stream, from its start, and leaves the position at the end.
std::string Contents(std::FILE* file)
{
    // A stream open for both may not go straight from writing to reading: the flush and the rewind
    // must come between.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    // The buffer has no closing null, so the count read says how much to append; a count of 0, at
    // the end or on an error, ends the loop.
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, got);
    return text;
}

// Takes the words by copy, since it puts a program name in front of them as argv[0]. An empty list
// thus becomes a count of 1. No null follows the last word, so the count alone marks the end.
EarlyRequest Find(std::vector<const char*> words)
{
    words.insert(words.begin(), "program");
    return platform::FindEarlyRequest(static_cast<int>(words.size()), words.data());
}

} // namespace

TEST(CommandLine, HelpAndVersionAreFoundAmongTheOptionsButNotAfterTheirEnd)
{
    const struct {
        std::vector<const char*> words;
        EarlyRequest expected;
    } cases[] = {
        {{}, EarlyRequest::kNone},
        {{"--simulate", "mix.cvdck"}, EarlyRequest::kNone},
        {{"--help"}, EarlyRequest::kHelp},
        {{"-h"}, EarlyRequest::kHelp},
        {{"--simulate", "-h"}, EarlyRequest::kHelp},
        {{"--version"}, EarlyRequest::kVersion},
        {{"mix.cvdck", "--version"}, EarlyRequest::kVersion},
        // The first one asked for is the one answered.
        {{"--version", "--help"}, EarlyRequest::kVersion},
        {{"-h", "--version"}, EarlyRequest::kHelp},
        // After "--" every word is a file name, however it looks.
        {{"--", "--help"}, EarlyRequest::kNone},
        {{"--", "-h", "--version"}, EarlyRequest::kNone},
        // Near misses are left to the toolkit's parser, which calls them unknown.
        {{"--helpme"}, EarlyRequest::kNone},
        {{"-help"}, EarlyRequest::kNone},
        {{"--Version"}, EarlyRequest::kNone},
        {{"-hv"}, EarlyRequest::kNone},
        {{"--version=1"}, EarlyRequest::kNone},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* word : c.words)
            line += std::string(word) + " ";
        // A failing row is named by its words, such as "--version --help ".
        SCOPED_TRACE(line);
        EXPECT_EQ(Find(c.words), c.expected);
    }
}

TEST(CommandLine, TheHelpPutsTheSharedOptionsAndVariableBetweenTheProgramsOwnParts)
{
    // The three parts are the text before the options, the program's own variables and its own
    // files. The headings and the blank lines between the sections are expected from HelpText
    // itself, as none of the parts holds them.
    const platform::ProgramHelp help{"Usage: prog [OPTION]...\nDoes things.\n", "  PROG_VAR  its own\n",
                                     "  ~/prog\n      its files\n"};
    EXPECT_EQ(platform::HelpText(help),
              "Usage: prog [OPTION]...\n"
              "Does things.\n"
              "\n"
              "Options:\n"
              "      --simulate   run on the simulated unit, not on the real FireWire bus\n"
              "  -h, --help       show this help and exit\n"
              "      --version    show the version and exit\n"
              "GTK's own options, such as --display, are accepted too.\n"
              "\n"
              "Environment:\n"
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
              "                   adds an audio device beside the units' own.\n"
              "  PROG_VAR  its own\n"
              "\n"
              "Files:\n"
              "  ~/prog\n"
              "      its files\n");
}

TEST(CommandLine, TheAnswerIsPrintedWholeAndEndsTheProgramWithSuccess)
{
    const platform::ProgramHelp help{"Usage: prog\n", "", "  ~/prog\n"};
    const std::string helpText = platform::HelpText(help);
    // Status 0 means the request was answered, and -1 that there was none, in which case nothing
    // may be printed. The version is spelled out in its row, so a new version number needs a
    // change there.
    const struct {
        std::vector<const char*> argv;
        int status;
        std::string output;
    } cases[] = {
        {{"prog", "--help"}, 0, helpText},
        {{"prog", "-h", "file"}, 0, helpText},
        {{"prog", "--version"}, 0, "prog 2.3.8404\n"},
        {{"prog"}, -1, ""},
        {{"prog", "--simulate"}, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        // Each row gets a new file, so the output of one cannot pass for that of the next.
        File out(std::tmpfile());
        ASSERT_TRUE(out);
        EXPECT_EQ(platform::AnswerEarlyRequest(static_cast<int>(c.argv.size()), c.argv.data(), "prog", help, out.get()),
                  c.status);
        EXPECT_EQ(Contents(out.get()), c.output);
    }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAFailure)
{
    // /dev/full takes nothing: every write fails with ENOSPC (full(4)).
    File full(std::fopen("/dev/full", "w"));
    ASSERT_TRUE(full);
    const char* argv[] = {"prog", "--version"};
    // A line this short normally waits in the stream's buffer, and the write error shows only when
    // that is flushed. Status 1 therefore needs the flush to come before the status is chosen.
    EXPECT_EQ(platform::AnswerEarlyRequest(2, argv, "prog", platform::ProgramHelp{"", "", ""}, full.get()), 1);
}

TEST(CommandLine, AnUnknownOptionIsFollowedByOneLinePointingAtTheHelp)
{
    EXPECT_EQ(platform::HelpHint("corvane-deck-updater"),
              "Try 'corvane-deck-updater --help' for more information.\n");
    File err(std::tmpfile());
    ASSERT_TRUE(err);
    // The printed hint must be the same line HelpHint() returns, with only the program's name
    // differing.
    platform::PrintHelpHint("corvane-control-deck", err.get());
    EXPECT_EQ(Contents(err.get()), "Try 'corvane-control-deck --help' for more information.\n");
}

// The toolkit drops, with a warning, every word it cannot convert in the locale; a file name among them is
// still the user's file, as bytes.
TEST(CommandLine, AFileNameTheLocaleCannotReadIsFoundAmongTheWordsTheToolkitDrops)
{
    // As in a UTF-8 locale: a word converts unless it holds a byte above 0x7F (these rows hold no other).
    const auto converts = [](const char* word) {
        for (const char* c = word; *c; ++c) {
            // Where plain char is signed, the byte 0xE4 reads as -28 and would never be above
            // 0x7F, so the cast is needed.
            if (static_cast<unsigned char>(*c) > 0x7F)
                return false;
        }
        return true;
    };
    // The expected file is the first dropped word that is no option, or an empty string when there
    // is none. After "--" a leading dash no longer makes an option, and of two dropped names the
    // first is taken. In the literals a hex escape runs on over every hex digit that follows, so
    // the dot after \xE4 is what ends it.
    const struct {
        std::vector<const char*> argv;
        std::string file;
    } cases[] = {
        {{"prog"}, ""},
        {{"prog", "Session.cvdck"}, ""},   // converted: the parser has it
        {{"prog", "Sitzung \xE4.cvdck"}, "Sitzung \xE4.cvdck"},
        {{"prog", "--simulate", "/tmp/\xFF\xFE.cvdck"}, "/tmp/\xFF\xFE.cvdck"},
        {{"prog", "--\xE4"}, ""},   // an option the parser never saw: no file
        {{"prog", "--", "-\xE4.cvdck"}, "-\xE4.cvdck"},
        {{"prog", "\xE4.cvdck", "\xF6.cvdck"}, "\xE4.cvdck"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(platform::DroppedFileName(static_cast<int>(c.argv.size()), c.argv.data(), converts), c.file);
    }
}
