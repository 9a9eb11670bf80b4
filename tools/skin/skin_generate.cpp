// Draws the skin and writes ProjectResources.res; run by the build.
#include "tools/skin/SkinArchive.h"
#include "tools/skin/SkinBook.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: skin-generate ARCHIVE\n");
        return 2;
    }
    std::vector<SkinEntry> book;
    if (const int err = BuildSkinBook(book))
    {
        std::fprintf(stderr, "skin-generate: the skin could not be drawn: %s\n", std::strerror(err));
        return 1;
    }
    if (const int err = WriteSkinArchive(book, argv[1]))
    {
        std::fprintf(stderr, "skin-generate: %s could not be written: %s\n", argv[1], std::strerror(err));
        return 1;
    }
    return 0;
}
