// Firmware image files come from outside: the checks and the downloader's copy must take any bytes.
#include "updater/FirmwareImage.h"
#include "updater/MacDownloader.h"

#include <cstdint>
#include <cstdlib>

// Gives the same bytes to the checker and to the downloader, and aborts when the two disagree on
// whether the image is valid or when an accepted image's size differs from the input's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const firmware::Verdict verdict = firmware::Check(data, size);
    if (verdict == firmware::Verdict::Valid) {
        // These reads wait for a Valid verdict because HeaderWord gets only a pointer and an
        // offset, with no length to check against.
        for (size_t offset : firmware::kStartOperandOffsets)
            (void)firmware::HeaderWord(data, offset);
        (void)firmware::HeaderVersionSupported(firmware::HeaderWord(data, firmware::kHeaderVersionOffset));
        (void)firmware::HeaderWord(data, firmware::kSecondStartOffsets[1]);
    }
    MacDownloader downloader;
    unsigned long version = 0;
    const SWDownloadError result = downloader.OpenBcdFile(data, static_cast<long>(size), &version);
    if ((result == kSWDownloadSuccess) != (verdict == firmware::Verdict::Valid))
        std::abort();
    if (result == kSWDownloadSuccess && downloader.GetDownloadSize() != size)
        std::abort();
    return 0;
}
