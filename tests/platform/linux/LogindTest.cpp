// The restart request and sleep and wake against python3-dbusmock's logind on a private bus.
#include "app/PowerCallback.h"
#include "platform/MainThread.h"
#include "platform/linux/LogindPower.h"
#include "platform/linux/LogindRestart.h"
#include "platform/linux/SystemBus.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lb = platform::linux_backend;

namespace {

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
// Both limits only bound a wait that goes wrong: the first covers the Python mock coming up, the
// second one signal or one released inhibitor. A wait ends as soon as its condition holds, so
// generous values cost a passing test nothing.
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kEventLimit = std::chrono::seconds(10);
constexpr auto kPollStep = std::chrono::milliseconds(10);

// Polls until `done` holds or the limit passes; waiting on another process has no event to wake on.
bool WaitFor(const std::function<bool()>& done, std::chrono::steady_clock::duration limit)
{
    // The condition is tested before the clock, so one that already holds returns without a sleep,
    // and one that comes true during the last sleep still counts.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

// A private bus with dbusmock's logind on it, started and stopped by each test.
class LogindTest : public ::testing::Test {
protected:
    // The steps depend on each other: the bus gives the address, the mock and our connection need
    // the address, and the tests need the mock's name on the bus. A failed ASSERT here skips the
    // test body but TearDown still runs, so it checks what was started.
    void SetUp() override
    {
        // A bus of the test's own; dbus-daemon prints its address once it listens.
        const gchar* daemonArgv[] = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
        gint daemonOut = -1;
        GError* error = nullptr;
        // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would see to the reaping itself, and the waitpid
        // calls below need a child of this process.
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(daemonArgv), nullptr,
                                             G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &daemon, nullptr,
                                             &daemonOut, nullptr, &error))
            << error->message;
        char buffer[512] = {};
        size_t got = 0;
        // A pipe may hand the line over in pieces, so reading goes on until the newline. If the
        // daemon ends first, read returns 0 and the address stays empty or partial. One byte of
        // the buffer is kept back, so at most 511 are read.
        while (got < sizeof buffer - 1 && !std::memchr(buffer, '\n', got)) {
            const ssize_t n = read(daemonOut, buffer + got, sizeof buffer - 1 - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        close(daemonOut);
        address.assign(buffer, got);
        while (!address.empty() && address.back() == '\n')
            address.pop_back();
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";

        gchar** environment = g_get_environ();
        // g_environ_setenv takes the array over and may return another one, hence the assignment.
        // Only this copy changes: the mock's --session then means the private bus, while the
        // test's own environment stays as it was.
        environment = g_environ_setenv(environment, "DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
        // Debian's interpreter, which has python3-dbusmock, whatever else comes first on PATH.
        const gchar* argv[] = {"/usr/bin/python3", "-m", "dbusmock", "--session", "--template", "logind", nullptr};
        ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), environment, G_SPAWN_DO_NOT_REAP_CHILD,
                                  nullptr, nullptr, &mock, &error))
            << error->message;
        g_strfreev(environment);
        connection = lb::ConnectBus(address);
        ASSERT_NE(connection, nullptr);
        // A started process is not yet a service: calls to logind's name fail until the mock has
        // claimed it. Asking MockEnded as well ends the wait at once when the interpreter exits
        // early, instead of after the full 20 seconds.
        ASSERT_TRUE(WaitFor([this] { return NameHasOwner(lb::kLogindName) || MockEnded(); }, kStartLimit));
        ASSERT_FALSE(MockEnded()) << "python3-dbusmock did not start";
        // From here on, work posted to the main thread queues in `mainThread` until a test pumps
        // it, so a test can look at the state between a signal's arrival and its handling.
        previousPoster = platform::SetMainThread(&mainThread);
    }

    void TearDown() override
    {
        platform::SetMainThread(previousPoster);
        if (connection)
            g_object_unref(connection);
        // Each process is waited for after its signal, so none is left as a zombie or still
        // running when the next test starts its own. A mock that MockEnded has already reaped is 0
        // here and is skipped.
        if (mock > 0) {
            kill(mock, SIGTERM);
            waitpid(mock, nullptr, 0);
        }
        if (daemon > 0) {
            kill(daemon, SIGTERM);
            waitpid(daemon, nullptr, 0);
        }
    }

    bool MockEnded()
    {
        // WNOHANG keeps this from blocking while the mock runs. Once reaped, its pid may be given
        // to another process, so it is set to 0 and TearDown cannot signal a stranger.
        if (mock > 0 && waitpid(mock, nullptr, WNOHANG) == mock)
            mock = 0;
        return mock == 0;
    }

    bool NameHasOwner(const char* name)
    {
        // The question goes to the bus daemon itself, so it can be answered before the mock is
        // there. A failed call reads as not owned, and the caller's polling simply asks again.
        GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned;
    }

    // Calls a method of the mock's logind object; the reply, or null.
    GVariant* Call(const char* iface, const char* method, GVariant* args)
    {
        // The call consumes `args` when they are fresh from g_variant_new. A D-Bus error also
        // comes back as null, so callers check first, and they own the reply they get.
        return g_dbus_connection_call_sync(connection, lb::kLogindName, lb::kLogindPath, iface, method, args,
                                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    }

    // The arguments of every call of `method` so far, each printed as GVariant text.
    std::vector<std::string> CallsOf(const char* method)
    {
        std::vector<std::string> calls;
        GVariant* reply = Call(kMockInterface, "GetMethodCalls", g_variant_new("(s)", method));
        if (!reply)
            return calls;
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(a(tav))", &iter);
        guint64 time = 0;
        GVariantIter* args = nullptr;
        // g_variant_iter_loop frees the previous round's values itself, here and in the inner
        // loop. Leaving either loop early would leak them, and freeing them by hand would free
        // them twice.
        while (g_variant_iter_loop(iter, "(tav)", &time, &args)) {
            GVariant* arg = nullptr;
            std::string text;
            while (g_variant_iter_loop(args, "v", &arg)) {
                // Printed without type annotations and joined by commas: a call with the one
                // argument true becomes "true", and one with true and false becomes "true,false".
                // A call without arguments gives an empty string, so it still counts as a call.
                gchar* printed = g_variant_print(arg, FALSE);
                text += (text.empty() ? "" : ",") + std::string(printed);
                g_free(printed);
            }
            calls.push_back(text);
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return calls;
    }

    size_t InhibitorCount()
    {
        GVariant* reply = Call(lb::kLogindManager, "ListInhibitors", nullptr);
        if (!reply)
            return 0;
        // The reply is a tuple whose only member is the array of inhibitors, so the array has to
        // be taken out before counting. A call that fails counts as none.
        GVariant* list = g_variant_get_child_value(reply, 0);
        const size_t count = g_variant_n_children(list);
        g_variant_unref(list);
        g_variant_unref(reply);
        return count;
    }

    void EmitPrepareForSleep(bool sleeping)
    {
        // The mock takes the signal's arguments as an array of variants beside their signature
        // "b"; g_variant_new uses up the builder. The reply says only that the mock has sent the
        // signal, so callers still wait for it to reach `mainThread`.
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&args, "v", g_variant_new_boolean(sleeping));
        GVariant* reply = Call(kMockInterface, "EmitSignal",
                               g_variant_new("(sssav)", lb::kLogindManager, "PrepareForSleep", "b", &args));
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

    GPid daemon = 0;
    std::string address;
    GPid mock = 0;
    GDBusConnection* connection = nullptr;
    platform::ManualPoster mainThread;
    platform::MainThreadPoster* previousPoster = nullptr;
};

TEST_F(LogindTest, RestartAsksLogindToRebootInteractively)
{
    lb::LogindRestart restart(connection);
    EXPECT_EQ(restart.Request(), 0);
    EXPECT_EQ(CallsOf("Reboot"), std::vector<std::string>{"true"});
}

TEST_F(LogindTest, ARefusedRestartIsReportedAsAFailure)
{
    // This replaces the template's Reboot with a Python body that raises. The strings are
    // interface, method, input signature, output signature and code. The reply is checked because
    // without the replacement the request would succeed.
    GVariant* added = Call(kMockInterface, "AddMethod",
                           g_variant_new("(sssss)", lb::kLogindManager, "Reboot", "b", "",
                                         "raise dbus.exceptions.DBusException('Not authorised', "
                                         "name='org.freedesktop.DBus.Error.AccessDenied')"));
    ASSERT_NE(added, nullptr);
    g_variant_unref(added);
    lb::LogindRestart restart(connection);
    EXPECT_EQ(restart.Request(), lb::LogindRestart::kRestartRefused);
}

// Records what reached the main thread, then answers as the control panel does.
struct Recorder {
    std::vector<platform::PowerMessage> messages;
    static void Callback(void* self, platform::PowerMessage message, intptr_t argument)
    {
        static_cast<Recorder*>(self)->messages.push_back(message);
        PowerCallback(nullptr, message, argument);
    }
};

TEST_F(LogindTest, SleepIsAllowedAtOnceAndWakeHoldsTheNextSleepBackAgain)
{
    lb::LogindPower power(connection);
    // PowerCallback is handed no object of ours, so its answer to the sleep goes through the
    // process's notifications, which must be `power` while messages are pumped.
    platform::PowerNotifications* previous = platform::SetPowerNotifications(&power);
    Recorder recorder;
    ASSERT_EQ(power.Register(&Recorder::Callback, &recorder), 0);
    EXPECT_TRUE(power.HoldsInhibitor());
    EXPECT_EQ(InhibitorCount(), 1u);

    EmitPrepareForSleep(true);
    ASSERT_TRUE(WaitFor([&] { return mainThread.Pending() > 0; }, kEventLimit));
    EXPECT_TRUE(power.HoldsInhibitor()) << "nothing is decided off the main thread";
    mainThread.Pump();
    EXPECT_EQ(recorder.messages, std::vector{platform::PowerMessage::SystemWillSleep});
    EXPECT_FALSE(power.HoldsInhibitor());
    // Polled, unlike the count after Register: letting go closes a descriptor, and the mock
    // notices that in its own time.
    EXPECT_TRUE(WaitFor([&] { return InhibitorCount() == 0; }, kEventLimit));

    EmitPrepareForSleep(false);
    ASSERT_TRUE(WaitFor([&] { return mainThread.Pending() > 0; }, kEventLimit));
    mainThread.Pump();
    EXPECT_EQ(recorder.messages,
              (std::vector{platform::PowerMessage::SystemWillSleep, platform::PowerMessage::SystemHasPoweredOn}));
    EXPECT_TRUE(power.HoldsInhibitor());
    EXPECT_EQ(InhibitorCount(), 1u);
    platform::SetPowerNotifications(previous);
}

// Records what reached the main thread and answers nothing: the test answers, late or on time.
struct SilentRecorder {
    std::vector<std::pair<platform::PowerMessage, intptr_t>> messages;
    static void Callback(void* self, platform::PowerMessage message, intptr_t argument)
    {
        static_cast<SilentRecorder*>(self)->messages.emplace_back(message, argument);
    }
    intptr_t SleepArgument(size_t sleep) const
    {
        // The && counts sleeps only, as a wake never reaches `seen++`. After sleep, wake, sleep,
        // asking for sleep 1 passes the first message with `seen` 0, skips the wake, and returns
        // the third message's argument.
        size_t seen = 0;
        for (const auto& [message, argument] : messages)
            if (message == platform::PowerMessage::SystemWillSleep && seen++ == sleep)
                return argument;
        ADD_FAILURE() << "no sleep " << sleep;
        return 0;
    }
};

// The answer to a sleep releases the inhibitor only while that sleep is under way; one that comes after
// the wake, or after the next sleep began, must leave the inhibitor that holds the next sleep back.
TEST_F(LogindTest, OnlyTheAnswerToTheSleepUnderWayReleasesTheInhibitor)
{
    struct Row {
        const char* name;
        std::vector<bool> signals;   // PrepareForSleep's argument: true going to sleep, false woken
        size_t answered;             // the sleep, counted from 0, whose answer comes after all signals
        bool holds;
    };
    const Row rows[] = {
        {"answered while it sleeps", {true}, 0, false},
        {"answered after the wake", {true, false}, 0, true},
        {"answered during the next sleep", {true, false, true}, 0, true},
        {"the next sleep answered", {true, false, true}, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lb::LogindPower power(connection);
        SilentRecorder recorder;
        ASSERT_EQ(power.Register(&SilentRecorder::Callback, &recorder), 0);
        ASSERT_TRUE(power.HoldsInhibitor());
        // Each signal must be queued before the next is sent, which fixes their order, and nothing
        // is pumped in between. For true, false, true the queue grows to 1, 2, 3; one pump then
        // delivers all three, and the answer to sleep 0 comes while sleep 1 is under way.
        for (size_t i = 0; i < row.signals.size(); ++i) {
            EmitPrepareForSleep(row.signals[i]);
            ASSERT_TRUE(WaitFor([&] { return mainThread.Pending() == i + 1; }, kEventLimit));
        }
        mainThread.Pump();
        ASSERT_EQ(recorder.messages.size(), row.signals.size());
        power.AllowPowerChange(recorder.SleepArgument(row.answered));
        EXPECT_EQ(power.HoldsInhibitor(), row.holds);
    }
}

// Ended at once, the bus thread has mostly not reached its loop yet: a stop it misses hangs the join,
// and the test binary's ctest TIMEOUT reports it.
TEST_F(LogindTest, EndingRightAfterRegisterStopsTheBusThread)
{
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // `power` goes out of scope right after Register, so every round ends a thread that has
        // just started. Where the stop lands varies from run to run, hence many rounds.
        lb::LogindPower power(connection);
        ASSERT_EQ(power.Register(PowerCallback, nullptr), 0);
    }
    EXPECT_TRUE(WaitFor([&] { return InhibitorCount() == 0; }, kEventLimit)) << "each end lets its inhibitor go";
}

// A plain TEST, as it needs neither bus nor mock. With a null connection the restart gives the
// same code as a refusal by logind, while Register has a code of its own.
TEST(LogindWithoutBus, RestartAndSleepNotificationsRefuse)
{
    lb::LogindRestart restart(nullptr);
    EXPECT_EQ(restart.Request(), lb::LogindRestart::kRestartRefused);
    lb::LogindPower power(nullptr);
    EXPECT_EQ(power.Register(PowerCallback, nullptr), lb::LogindPower::kNoBus);
}

} // namespace
