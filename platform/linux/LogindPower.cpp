#include "platform/linux/LogindPower.h"

#include "platform/MainThread.h"
#include "platform/linux/SystemBus.h"

#include <cstdio>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace platform::linux_backend {

namespace {

constexpr const char* kInhibitWhat = "sleep";
constexpr const char* kInhibitWho = "CorvaneControl Deck";
constexpr const char* kInhibitWhy = "Lets the control panel answer the sleep";
constexpr const char* kInhibitMode = "delay";
constexpr int kInhibitTimeoutMs = 5000;

} // namespace

LogindPower::LogindPower(GDBusConnection* bus) : mBus(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr) {}

LogindPower::~LogindPower()
{
    if (mThread.joinable()) {
        StopLoop();
        mThread.join();
    }
    if (mSubscription)
        g_dbus_connection_signal_unsubscribe(mBus, mSubscription);
    if (mLoop)
        g_main_loop_unref(mLoop);
    if (mContext)
        g_main_context_unref(mContext);
    {
        std::lock_guard lock(mMutex);
        if (mInhibitor >= 0)
            close(mInhibitor);
    }
    if (mBus)
        g_object_unref(mBus);
}

int LogindPower::Register(PowerCallbackProc proc, void* refCon)
{
    if (!mBus)
        return kNoBus;
    mCallback.Set(proc, refCon);
    if (mThread.joinable())
        return 0;
    mContext = g_main_context_new();
    mLoop = g_main_loop_new(mContext, FALSE);
    // Subscribed with the thread's context as the default, so the signal is handled on that thread.
    g_main_context_push_thread_default(mContext);
    Subscribe();
    g_main_context_pop_thread_default(mContext);
    TakeInhibitor();
    mThread = std::thread([this] { Run(); });
    return 0;
}

void LogindPower::Subscribe()
{
    mSubscription = g_dbus_connection_signal_subscribe(mBus, kLogindName, kLogindManager, "PrepareForSleep",
                                                       kLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &LogindPower::OnPrepareForSleep, this, nullptr);
}

void LogindPower::Run()
{
    g_main_context_push_thread_default(mContext);
    g_main_loop_run(mLoop);
    g_main_context_pop_thread_default(mContext);
}

void LogindPower::StopLoop()
{
    // g_main_loop_run marks the loop running when it starts, so a g_main_loop_quit made before the bus
    // thread gets there is lost. A source of the loop's own context waits until the loop runs it.
    GSource* stop = g_idle_source_new();
    g_source_set_callback(
        stop,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        mLoop, nullptr);
    g_source_attach(stop, mContext);
    g_source_unref(stop);
}

void LogindPower::TakeInhibitor()
{
    GUnixFDList* fds = nullptr;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        mBus, kLogindName, kLogindPath, kLogindManager, "Inhibit",
        g_variant_new("(ssss)", kInhibitWhat, kInhibitWho, kInhibitWhy, kInhibitMode), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, kInhibitTimeoutMs, nullptr, &fds, nullptr, &error);
    if (!reply) {
        // Without the inhibitor the sleep simply does not wait for us.
        std::fprintf(stderr, "Sleep notifications without a delay: %s\n", error ? error->message : "unknown error");
        g_clear_error(&error);
        return;
    }
    int32_t index = -1;
    g_variant_get(reply, "(h)", &index);
    const int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
    g_variant_unref(reply);
    if (fds)
        g_object_unref(fds);
    std::lock_guard lock(mMutex);
    if (mInhibitor >= 0)
        close(mInhibitor);
    mInhibitor = fd;
}

void LogindPower::OnPrepareForSleep(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                                    const char* /*iface*/, const char* /*signal*/, GVariant* parameters, void* self)
{
    auto* power = static_cast<LogindPower*>(self);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean sleeping = FALSE;
    g_variant_get(parameters, "(b)", &sleeping);
    if (sleeping) {
        intptr_t serial = 0;
        {
            std::lock_guard lock(power->mMutex);
            serial = ++power->mSleepSerial;
        }
        power->Deliver(PowerMessage::SystemWillSleep, serial);
    } else {
        {
            // The sleep is over: an answer to it that comes only now leaves the next inhibitor alone.
            std::lock_guard lock(power->mMutex);
            ++power->mSleepSerial;
        }
        // Ready for the next sleep before the control panel hears of the wake.
        power->TakeInhibitor();
        power->Deliver(PowerMessage::SystemHasPoweredOn, 0);
    }
}

void LogindPower::Deliver(PowerMessage message, intptr_t argument)
{
    if (const PowerCallbackSlot::Callback callback = mCallback.Get(); callback.proc)
        platform::GetMainThread().Post([callback, message, argument] {
            callback.proc(callback.refCon, message, argument);
        });
}

void LogindPower::AllowPowerChange(intptr_t argument)
{
    std::lock_guard lock(mMutex);
    // Only the sleep under way: a late answer must not drop the inhibitor taken after the wake.
    if (argument != mSleepSerial || mInhibitor < 0)
        return;
    close(mInhibitor);
    mInhibitor = -1;
}

bool LogindPower::HoldsInhibitor() const
{
    std::lock_guard lock(mMutex);
    return mInhibitor >= 0;
}

} // namespace platform::linux_backend
