/*
 * Gives early requests the first chance, then hands control to wxEntry.
 */
#include "platform/wx/WxProgramMain.h"

#include "platform/CommandLine.h"

#include <wx/init.h>

#include <cstdio>

int WxProgramMain(int argc, char** argv, const char* program, const platform::ProgramHelp& help)
{
    // Zero or more is the exit code; negative means carry on.
    if (const int status = platform::AnswerEarlyRequest(argc, argv, program, help, stdout); status >= 0)
        return status;
    return wxEntry(argc, argv);
}
