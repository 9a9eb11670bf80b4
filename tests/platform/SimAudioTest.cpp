// The simulated audio devices share one notification thread: listeners run there for every audio, an
// audio may go with changes still queued, and a forked child still gets its notifications.
#include "sim/SimAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using platform::sim::SimAudio;

namespace {

// Records the threads a hardware listener runs on; while `hold` is set, the first call waits for Release.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> threads;
    bool hold = false;
    bool entered = false;
    const std::atomic<bool>* gone = nullptr;   // the audio is destroyed
    bool late = false;                          // called after that

    static int Proc(platform::AudioPropertyCode, void* clientData)
    {
        auto* self = static_cast<Recorder*>(clientData);
        std::unique_lock<std::mutex> lock(self->mutex);
        self->threads.push_back(std::this_thread::get_id());
        self->late = self->late || (self->gone && *self->gone);
        self->entered = true;
        self->changed.notify_all();
        self->changed.wait(lock, [self] { return !self->hold; });
        return 0;
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        changed.notify_all();
    }
    size_t Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return threads.size();
    }
};

void Listen(SimAudio& audio, Recorder& recorder)
{
    ASSERT_EQ(audio.AddHardwareListener(platform::kAudioPropertyDevices, &Recorder::Proc, &recorder),
              platform::kAudioStatusOK);
}

SimAudio::DeviceSpec Spec()
{
    return SimAudio::DeviceSpec{"dev", "uid", 48000.0, {}, 0};
}

} // namespace

TEST(SimAudioTest, EveryAudiosListenersRunOnTheOneNotificationThread)
{
    SimAudio first;
    SimAudio second;
    Recorder a;
    Recorder b;
    Listen(first, a);
    Listen(second, b);
    first.AddDevice(Spec());
    second.AddDevice(Spec());
    second.AddDevice(Spec());
    first.Flush();
    second.Flush();
    ASSERT_EQ(a.threads.size(), 1u);
    ASSERT_EQ(b.threads.size(), 2u);
    EXPECT_NE(a.threads[0], std::this_thread::get_id());
    EXPECT_EQ(a.threads[0], b.threads[0]);
    EXPECT_EQ(b.threads[0], b.threads[1]);
    EXPECT_FALSE(first.OnNotificationThread());
}

TEST(SimAudioTest, AnAudioGoesWhileItsChangeIsQueuedBehindAnother)
{
    // The first audio's listener holds the thread, so the second's change waits in the queue behind it
    // while the second is destroyed. Whether the change is told before the destructor stops it or dropped,
    // the destructor must wait for the thread and no call may come after it (ASan sees one as a use after
    // free).
    SimAudio first;
    Recorder a;
    a.hold = true;
    Listen(first, a);
    std::atomic<bool> gone = false;
    Recorder b;
    b.gone = &gone;
    auto second = std::make_unique<SimAudio>();
    Listen(*second, b);
    first.AddDevice(Spec());
    a.WaitEntered();
    second->AddDevice(Spec());

    std::thread destroyer([&] {
        second.reset();
        gone = true;
    });
    a.Release();
    destroyer.join();
    first.AddDevice(Spec());
    first.Flush();
    EXPECT_EQ(a.Calls(), 2u) << "the thread goes on for the audio that is left";
    EXPECT_LE(b.Calls(), 1u);
    EXPECT_FALSE(b.late);
}

TEST(SimAudioTest, AForkedChildGetsANotificationThreadOfItsOwn)
{
    {
        // The parent's thread exists before the fork, as it would in a test run.
        SimAudio parent;
        parent.AddDevice(Spec());
        parent.Flush();
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);   // a lost notification would hang Flush; fail instead
        Recorder recorder;
        SimAudio audio;
        if (audio.AddHardwareListener(platform::kAudioPropertyDevices, &Recorder::Proc, &recorder) !=
            platform::kAudioStatusOK)
            ::_exit(2);
        audio.AddDevice(Spec());
        audio.Flush();
        ::_exit(recorder.Calls() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
