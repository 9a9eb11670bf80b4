// Formatting that reads numbers the same whatever locale the toolkit has set for the process.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace CLocale {

// snprintf under the "C" locale for the calling thread only; same result and bounds as snprintf.
int Format(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same for a caller that forwards its own arguments; `args` is used up as by vsnprintf.
int FormatV(char* buffer, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

} // namespace CLocale
