#include "model/CLocale.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace CLocale {

namespace {

locale_t CLocaleObject()
{
    // Made once and kept for the life of the process; the formatting itself allocates nothing.
    static const locale_t g_C = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return g_C;
}

} // namespace

int FormatV(char* buffer, size_t size, const char* format, va_list args)
{
    const locale_t c = CLocaleObject();
    // Without a C locale object the thread's own locale is the best there is.
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    const int length = std::vsnprintf(buffer, size, format, args);
    if (c)
        uselocale(previous);
    return length;
}

int Format(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = FormatV(buffer, size, format, args);
    va_end(args);
    return length;
}

} // namespace CLocale
