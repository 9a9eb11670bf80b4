// A wx program's main(): --help and --version are answered before the toolkit, which needs a display
// to start; anything else starts the application that wxIMPLEMENT_APP_NO_MAIN declared.
#pragma once
#include "platform/CommandLine.h"

int WxProgramMain(int argc, char** argv, const char* program, const platform::ProgramHelp& help);
