// Writes the simulated unit's firmware images, one per model, into the folder given: the updater's
// images for the build tree and the installed program. Deterministic.
#include "platform/Paths.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Above the version the simulated unit starts at, so the updater loads it without asking.
constexpr uint32_t kImageVersion = 0x01050000;
constexpr size_t kImageSize = 0x30000;

struct Image {
    const char* file;
    uint32_t modelId;
};
constexpr Image kImages[] = {
    {"DeckXL.bcd", UnitIdentity::kModelIdXL},
    {"DeckSL.bcd", UnitIdentity::kModelIdSL},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argc > 0 ? argv[0] : "corvane_make_sim_firmware");
        return 2;
    }
    const std::string folder = argv[1];
    if (!platform::MakeDirs(folder)) {
        std::fprintf(stderr, "cannot create %s\n", folder.c_str());
        return 1;
    }
    for (const Image& image : kImages) {
        const std::string path = folder + "/" + image.file;
        const int error = platform::sim::WriteSimFirmwareImage(path, image.modelId, kImageVersion, kImageSize);
        if (error != 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(error));
            return 1;
        }
    }
    return 0;
}
