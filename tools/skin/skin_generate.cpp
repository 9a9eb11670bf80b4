// Draws the skin and writes ProjectResources.res, and the application's icons below a theme folder; run by
// the build.
#include "tools/skin/AppIcon.h"
#include "tools/skin/SkinArchive.h"
#include "tools/skin/SkinBook.h"

#include <cstdio>
#include <cstring>

// Draws everything before the archive is written, so a drawing error leaves the archive path
// untouched. Exit code 2 means wrong usage, 1 a failed step.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: skin-generate ARCHIVE [ICON_THEME_FOLDER]\n");
        return 2;
    }
    std::vector<SkinEntry> book;
    if (const int err = BuildSkinBook(book))
    {
        std::fprintf(stderr, "skin-generate: the skin could not be drawn: %s\n", std::strerror(err));
        return 1;
    }
    // The step returns 0 or an errno-style code, which strerror turns into the message.
    if (const int err = WriteSkinArchive(book, argv[1]))
    {
        std::fprintf(stderr, "skin-generate: %s could not be written: %s\n", argv[1], std::strerror(err));
        return 1;
    }
    // The icons come last and are optional; if they fail, the archive is already written but the
    // exit code is still 1.
    if (argc == 3)
    {
        if (const int err = app_icon::WriteAll(argv[2]))
        {
            std::fprintf(stderr, "skin-generate: the icons could not be written below %s: %s\n", argv[2],
                         std::strerror(err));
            return 1;
        }
    }
    return 0;
}
