/*
 * Asks logind over D-Bus to reboot the machine and turns the outcome into 0 or kRestartRefused,
 * blocking the calling thread until the reply or the timeout.
 */
#include "platform/linux/LogindRestart.h"

#include "platform/linux/SystemBus.h"

#include <cstdio>
#include <gio/gio.h>

namespace platform::linux_backend {

namespace {
// Long enough for the user to answer the password dialog.
constexpr int kRebootReplyTimeoutMs = 120 * 1000;
}

LogindRestart::LogindRestart(GDBusConnection* bus) : mBus(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr) {}

LogindRestart::~LogindRestart()
{
    if (mBus)
        g_object_unref(mBus);
}

int LogindRestart::Request()
{
    if (!mBus)
        return kRestartRefused;
    GError* error = nullptr;
    // The call takes over the floating "(b)" variant, so only the reply needs an unref. TRUE is
    // Reboot's interactive argument; the flag below allows the same for the D-Bus message itself.
    GVariant* reply = g_dbus_connection_call_sync(mBus, kLogindName, kLogindPath, kLogindManager, "Reboot",
                                                  g_variant_new("(b)", TRUE), nullptr,
                                                  G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION,
                                                  kRebootReplyTimeoutMs, nullptr, &error);
    if (!reply) {
        std::fprintf(stderr, "The restart was refused: %s\n", error ? error->message : "unknown error");
        g_clear_error(&error);
        return kRestartRefused;
    }
    g_variant_unref(reply);
    return 0;
}

} // namespace platform::linux_backend
