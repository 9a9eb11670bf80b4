// Connections to the system bus through GIO's GDBus; tests connect to a private bus by its address.
#pragma once
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace platform::linux_backend {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

// A new reference to the system bus, or to the bus at `address` when it is not empty; null (and a
// line on standard error) when it cannot be reached. Release it with g_object_unref.
GDBusConnection* ConnectBus(const std::string& address);

} // namespace platform::linux_backend
