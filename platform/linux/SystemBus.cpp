/*
 * Opens a GDBus connection synchronously, to the system bus or to a message bus at a given
 * address, and turns a failure into a line on standard error and a null result.
 */
#include "platform/linux/SystemBus.h"

#include <cstdio>
#include <gio/gio.h>

namespace platform::linux_backend {

GDBusConnection* ConnectBus(const std::string& address)
{
    GError* error = nullptr;
    GDBusConnection* connection = nullptr;
    if (address.empty()) {
        connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    } else {
        // A message bus needs both flags: one runs the client side of authentication, the other
        // sends the Hello call that gets the unique name.
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        connection = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    }
    if (!connection) {
        std::fprintf(stderr, "The system bus cannot be reached: %s\n", error ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return connection;
}

} // namespace platform::linux_backend
