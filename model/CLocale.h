// Formatting that reads numbers the same whatever locale the toolkit has set for the process.
#pragma once
#include <cstddef>

namespace CLocale {

// snprintf under the "C" locale for the calling thread only; same result and bounds as snprintf.
int Format(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace CLocale
