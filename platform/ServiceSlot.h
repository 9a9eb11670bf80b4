// The process-wide slot of one platform service: the program's start-up installs the service, tests
// install their own. Asking an empty slot is a wiring fault, so it stops the program at once with the
// service's name instead of running on something nobody chose.
#pragma once
#include <atomic>

namespace platform {

// Says on standard error that `service` was asked for before anything installed it, then aborts.
[[noreturn]] void MissingService(const char* service);

template <class Service>
class ServiceSlot {
public:
    explicit constexpr ServiceSlot(const char* name) : mName(name) {}

    Service& Get() const
    {
        if (Service* installed = mInstalled.load())
            return *installed;
        MissingService(mName);
    }
    // Returns the service installed before, nullptr for none.
    Service* Set(Service* service) { return mInstalled.exchange(service); }

private:
    const char* mName;
    std::atomic<Service*> mInstalled{nullptr};
};

// Installs a service for the lifetime of a scope (a test, a program's start-up) and puts back the one before.
template <class Service, Service* (*Set)(Service*)>
class ScopedService {
public:
    explicit ScopedService(Service& service) : mPrevious(Set(&service)) {}
    ~ScopedService() { Set(mPrevious); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Service* mPrevious;   // not owned
};

} // namespace platform
