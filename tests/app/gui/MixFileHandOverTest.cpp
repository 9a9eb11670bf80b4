// What the panel's socket accepts and where it lives, and its server on a real socket with a clock of the
// test's; no display needed.
#include "RawSocket.h"

#include "app/wx/CorvaneControlApp.h"
#include "app/wx/MixFileHandOver.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

// A folder of the test's own, and $XDG_RUNTIME_DIR as each test sets it, put back afterwards.
class MixFileHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = ::testing::TempDir() + "corvane-handover-" + std::to_string(::getpid());
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            mPrevious = runtime;
    }
    void TearDown() override
    {
        if (mPrevious)
            ::setenv("XDG_RUNTIME_DIR", mPrevious->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(mDir);
    }
    std::string mDir;
    std::optional<std::string> mPrevious;
};

// A listening socket of the test's own that answers every client, on a thread of its own, as a panel that
// takes the file does, and keeps what it was sent.
class AnsweringListener {
public:
    explicit AnsweringListener(const std::string& path)
    {
        mListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        mListening = ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(mListener, 8) == 0 && ::pipe2(mStop, O_CLOEXEC) == 0;
        if (mListening)
            mThread = std::thread([this] { Serve(); });
    }
    ~AnsweringListener()
    {
        Stop();
        ::close(mListener);
        for (int fd : mStop) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    AnsweringListener(const AnsweringListener&) = delete;
    AnsweringListener& operator=(const AnsweringListener&) = delete;

    bool Listening() const { return mListening; }
    // Ends the thread; from then on the counts below hold still.
    void Stop()
    {
        if (mThread.joinable()) {
            EXPECT_EQ(::write(mStop[1], "x", 1), 1);
            mThread.join();
        }
    }
    int Connections() const { return mConnections; }
    const std::string& Received() const { return mReceived; }

private:
    void Serve()
    {
        for (;;) {
            pollfd ready[] = {{mListener, POLLIN, 0}, {mStop[0], POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 && errno != EINTR)
                return;
            if (ready[1].revents != 0)
                return;
            const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++mConnections;
            char bytes[256];
            ssize_t got = ::recv(client, bytes, sizeof bytes, 0);
            if (got > 0) {
                mReceived.append(bytes, size_t(got));
                ::send(client, gui_test::kTakenAnswer.data(), gui_test::kTakenAnswer.size(), MSG_NOSIGNAL);
                while ((got = ::recv(client, bytes, sizeof bytes, 0)) > 0)
                    mReceived.append(bytes, size_t(got));
            }
            ::close(client);
        }
    }

    int mListener = -1;
    int mStop[2] = {-1, -1};
    bool mListening = false;
    int mConnections = 0;
    std::string mReceived;
    std::thread mThread;
};

TEST_F(MixFileHandOverTest, OnlyAnAbsolutePathOfAnExistingRegularFileIsAccepted)
{
    const std::string file = mDir + "/Session.cvdck";
    std::ofstream(file) << "mix";
    std::filesystem::create_symlink(file, mDir + "/link.cvdck");
    struct Case {
        const char* name;
        std::string message;
        bool accepted;
    };
    const Case cases[] = {
        {"the file", file, true},
        {"a link to it", mDir + "/link.cvdck", true},
        {"relative", "Session.cvdck", false},
        {"empty", "", false},
        {"missing", mDir + "/missing.cvdck", false},
        {"a folder", mDir, false},
        {"a device", "/dev/null", false},
        {"a NUL inside", file + std::string(1, '\0'), false},
        {"longer than any path", "/" + std::string(MixFileHandOver::kMaxPathBytes, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> path = MixFileHandOver::AcceptPath(c.message.data(), c.message.size());
        EXPECT_EQ(path.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*path, c.message);
        }
    }
    EXPECT_FALSE(MixFileHandOver::AcceptPath(nullptr, 4));
}

TEST_F(MixFileHandOverTest, TheSecondLaunchSendsAnAbsolutePath)
{
    EXPECT_EQ(MixFileHandOver::AbsolutePath("/a/b.cvdck", "/home/u"), "/a/b.cvdck");
    EXPECT_EQ(MixFileHandOver::AbsolutePath("b.cvdck", "/home/u"), "/home/u/b.cvdck");
    EXPECT_EQ(MixFileHandOver::AbsolutePath("../b.cvdck", "/home/u"), "/home/u/../b.cvdck");
}

TEST_F(MixFileHandOverTest, TheSocketLivesInTheUsersRuntimeFolderOrNowhere)
{
    const size_t room = sizeof(sockaddr_un{}.sun_path) - 1;   // the address keeps its terminating NUL
    const std::string tail = "/corvane-control-deck/panel.socket";
    struct Case {
        std::optional<std::string> runtime;
        std::string socket;
    };
    const Case cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"run/user/1000", ""},
        {"/run/user/1000", "/run/user/1000" + tail},
        {std::string(room - tail.size(), '/'), std::string(room - tail.size(), '/') + tail},
        {std::string(room - tail.size() + 1, '/'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime.value_or("(unset)"));
        if (c.runtime)
            ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(MixFileHandOver::SocketPath(), c.socket);
    }
}

TEST_F(MixFileHandOverTest, TheSocketsFolderIsMadePrivateOrRefused)
{
    auto mode = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 0777;
    };
    const std::string fresh = mDir + "/fresh";
    ASSERT_TRUE(MixFileHandOver::PrepareFolder(fresh));
    EXPECT_EQ(mode(fresh), 0700u);

    const std::string open = mDir + "/open";
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0755);
    ASSERT_TRUE(MixFileHandOver::PrepareFolder(open));
    EXPECT_EQ(mode(open), 0700u);

    std::filesystem::create_symlink(fresh, mDir + "/link");
    EXPECT_FALSE(MixFileHandOver::PrepareFolder(mDir + "/link"));
    std::ofstream(mDir + "/file") << "x";
    EXPECT_FALSE(MixFileHandOver::PrepareFolder(mDir + "/file"));
    EXPECT_FALSE(MixFileHandOver::PrepareFolder(mDir + "/missing/deeper"));
}

// What a second launch says when its file does not reach a running panel: what is wrong with the file,
// as a load says it; that no panel could be reached from here, when nothing of a panel of this user's
// listens where the launch looks; that the panel did not answer, when one was reached and stayed silent.
// Without a file, that a copy already runs.
TEST_F(MixFileHandOverTest, ASecondLaunchSaysWhyItsFileWasNotHandedOver)
{
    const std::string file = mDir + "/Session.cvdck";
    std::ofstream(file) << "mix";
    const std::string fifo = mDir + "/pipe.cvdck";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string runtime = mDir + "/run";
    const std::string folder = runtime + "/corvane-control-deck";
    const std::string socket = folder + "/panel.socket";
    const std::string noAnswer = "Another copy of CorvaneControl Deck is already running, but it did not answer, so "
                                 "the mix file \"" + file + "\" was not opened.";
    const std::string notReached = "Another copy of CorvaneControl Deck is already running, but it cannot be reached "
                                   "from here (it may run in another session, or still be starting), so the mix file "
                                   "\"" + file + "\" was not opened.";

    enum class Panel {
        kNoRuntimeFolder,   // $XDG_RUNTIME_DIR unset
        kNoFolder,
        kOpenFolder,        // a socket in a folder others may enter: not one of this user's panel
        kNoSocket,          // a panel that has none, or has not made it yet
        kStaleSocket,       // nobody listens on it
        kNotASocket,
        kLinkToListener,    // a link to a socket elsewhere that answers: followed, it would take the file
        kDatagramSocket,
        kOthersSocket,      // another user's socket
        kNotReading,        // a panel that does not read: stopped, or its slots full
        kFullBacklog,       // a panel that takes no more connections
    };
    struct Case {
        const char* name;
        std::string file;
        Panel panel;
        std::string text;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"no file", "", Panel::kNotReading, "Another copy of CorvaneControl Deck is already running."},
        {"no file, no panel reached", "", Panel::kNoSocket, "Another copy of CorvaneControl Deck is already running."},
        {"a missing file", mDir + "/missing.cvdck", Panel::kNotReading,
         "The mix file \"" + mDir + "/missing.cvdck\" could not be read: No such file or directory."},
        {"a relative name, as given", "missing.cvdck", Panel::kNotReading,
         "The mix file \"missing.cvdck\" could not be read: No such file or directory."},
        {"a folder", mDir, Panel::kNotReading,
         "The mix file \"" + mDir + "\" could not be read: Is a directory."},
        {"a FIFO, never waited on", fifo, Panel::kNotReading,
         "The mix file \"" + fifo + "\" could not be read: Not a regular file."},
        {"no runtime folder", file, Panel::kNoRuntimeFolder, notReached},
        {"no socket's folder", file, Panel::kNoFolder, notReached},
        {"a socket's folder others may enter", file, Panel::kOpenFolder, notReached},
        {"no socket", file, Panel::kNoSocket, notReached},
        {"a socket nobody listens on", file, Panel::kStaleSocket, notReached},
        {"a file in the socket's place", file, Panel::kNotASocket, notReached},
        {"a link in the socket's place", file, Panel::kLinkToListener, notReached},
        {"a datagram socket in its place", file, Panel::kDatagramSocket, notReached},
        {"another user's socket", file, Panel::kOthersSocket, notReached, true},
        {"a panel that does not read", file, Panel::kNotReading, noAnswer},
        {"a panel whose backlog is full", file, Panel::kFullBacklog, noAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        std::filesystem::remove_all(runtime);
        std::filesystem::create_directories(runtime);
        if (c.panel == Panel::kNoRuntimeFolder)
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (c.panel != Panel::kNoRuntimeFolder && c.panel != Panel::kNoFolder) {
            ASSERT_TRUE(MixFileHandOver::PrepareFolder(folder));
        }
        if (c.panel == Panel::kOpenFolder) {
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        }
        if (c.panel == Panel::kNotASocket)
            std::ofstream(socket) << "";
        std::optional<AnsweringListener> elsewhere;
        if (c.panel == Panel::kLinkToListener) {
            elsewhere.emplace(runtime + "/elsewhere.socket");
            ASSERT_TRUE(elsewhere->Listening());
            std::filesystem::create_symlink(runtime + "/elsewhere.socket", socket);
        }
        int listener = -1;
        std::vector<int> waiting;
        const bool bound = c.panel == Panel::kOpenFolder || c.panel == Panel::kStaleSocket ||
                           c.panel == Panel::kDatagramSocket || c.panel == Panel::kOthersSocket ||
                           c.panel == Panel::kNotReading || c.panel == Panel::kFullBacklog;
        if (bound) {
            listener = ::socket(AF_UNIX, c.panel == Panel::kDatagramSocket ? SOCK_DGRAM : SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
            ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            if (c.panel == Panel::kOthersSocket) {
                ASSERT_EQ(::chown(socket.c_str(), 65534, 65534), 0);
            }
            // Listening, but never accepting: a connection waits in the backlog and no answer comes.
            if (c.panel != Panel::kStaleSocket && c.panel != Panel::kDatagramSocket) {
                ASSERT_EQ(::listen(listener, c.panel == Panel::kFullBacklog ? 0 : 8), 0);
            }
            // Clients of another's that fill the backlog: the next connect(2) gets EAGAIN.
            while (c.panel == Panel::kFullBacklog && waiting.size() < 64) {
                const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    ASSERT_EQ(errno, EAGAIN);
                    ::close(client);
                    break;
                }
                waiting.push_back(client);
            }
        }
        EXPECT_EQ(CorvaneControlApp::SecondLaunchRefusal(c.file, std::chrono::milliseconds(50)), c.text);
        if (elsewhere) {
            elsewhere->Stop();
            EXPECT_EQ(elsewhere->Connections(), 0);
            EXPECT_EQ(elsewhere->Received(), "");
        }
        for (int client : waiting)
            ::close(client);
        if (listener >= 0)
            ::close(listener);
    }
}

// The server listening in the test's runtime folder on the main loop, with a clock the test sets.
class HandOverServerTest : public MixFileHandOverTest {
protected:
    void SetUp() override
    {
        MixFileHandOverTest::SetUp();
        ::setenv("XDG_RUNTIME_DIR", mDir.c_str(), 1);
        mFile = mDir + "/Session.cvdck";
        std::ofstream(mFile) << "mix";
        mServer = std::make_unique<MixFileHandOver::Server>([this](const std::string& path) { mOpened.push_back(path); },
                                                            [this] { return mNow; });
        ASSERT_TRUE(mServer->Start());
    }
    void TearDown() override
    {
        mServer.reset();
        MixFileHandOverTest::TearDown();
    }
    // Runs the main loop's ready sources until `done` holds; the bound is real time, never waited out
    // when the server answers.
    static bool Pump(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            g_main_context_iteration(nullptr, FALSE);
        }
        return true;
    }

    std::string mFile;
    std::vector<std::string> mOpened;
    MixFileHandOver::Server::Clock::time_point mNow{};
    std::unique_ptr<MixFileHandOver::Server> mServer;
};

TEST_F(HandOverServerTest, ALengthOverItsLimitEndsTheConnectionAtOnceAndNothingIsHeld)
{
    using gui_test::ConnectFrame;
    using gui_test::Word;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"five bytes: a topic of 0xFFFFFFF0 bytes", std::string("\x0a\xf0\xff\xff\xff", 5)},
        {"a poke's item of 0x7FFFFFFF bytes", ConnectFrame(MixFileHandOver::kTopic) + "\x03" + Word(0x7FFFFFFF)},
        {"a path of 4097 bytes", ConnectFrame(MixFileHandOver::kTopic) + "\x03" + Word(4) + "open\x14" + Word(4097)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::RawSocket client(MixFileHandOver::SocketPath());
        ASSERT_TRUE(client.Send(c.bytes));
        EXPECT_TRUE(Pump([&] { return client.Closed(); }));
        EXPECT_EQ(mServer->Connections(), 0u);
        EXPECT_EQ(mServer->Held(), 0u);
    }
    EXPECT_TRUE(mOpened.empty());
}

TEST_F(HandOverServerTest, SilentAndHalfSentConnectionsNeitherHoldUpAHandOverNorOutliveTheLimit)
{
    gui_test::RawSocket silent(MixFileHandOver::SocketPath());
    gui_test::RawSocket half(MixFileHandOver::SocketPath());
    const std::string frames = gui_test::HandOverFrames(mFile);
    ASSERT_TRUE(half.Send(frames.substr(0, frames.size() / 2)));
    ASSERT_TRUE(Pump([&] { return mServer->Connections() == 2 && mServer->Held() > 0; }));

    gui_test::RawSocket good(MixFileHandOver::SocketPath());
    ASSERT_TRUE(good.Send(frames));
    EXPECT_TRUE(Pump([&] { return good.Closed() && !mOpened.empty(); }));
    EXPECT_EQ(good.Answer(), gui_test::kTakenAnswer);
    EXPECT_EQ(mOpened, std::vector<std::string>{mFile});

    mNow += HandOverSession::kSilenceLimit - std::chrono::seconds(1);
    mServer->DropExpired();
    EXPECT_EQ(mServer->Connections(), 2u);
    mNow += std::chrono::seconds(1);
    mServer->DropExpired();
    EXPECT_EQ(mServer->Connections(), 0u);
    EXPECT_TRUE(silent.Closed());
    EXPECT_TRUE(half.Closed());
    EXPECT_EQ(half.Answer(), std::string(1, '\x0a')) << "connected, then nothing";
}

TEST_F(HandOverServerTest, ConnectionsBeyondTheLimitAreClosedAsTheyCome)
{
    std::vector<std::unique_ptr<gui_test::RawSocket>> clients;
    for (size_t i = 0; i < MixFileHandOver::kMaxConnections; ++i)
        clients.push_back(std::make_unique<gui_test::RawSocket>(MixFileHandOver::SocketPath()));
    ASSERT_TRUE(Pump([&] { return mServer->Connections() == MixFileHandOver::kMaxConnections; }));
    gui_test::RawSocket extra(MixFileHandOver::SocketPath());
    EXPECT_TRUE(Pump([&] { return extra.Closed(); }));
    clients.clear();
    EXPECT_TRUE(Pump([&] { return mServer->Connections() == 0; })) << "a client's end closes its connection";
}

TEST_F(HandOverServerTest, FilesTakenBeforeTheMainLoopDeliversThemLeaveOnlyTheNewest)
{
    const std::string other = mDir + "/Other.cvdck";
    std::ofstream(other) << "mix";
    gui_test::RawSocket client(MixFileHandOver::SocketPath());
    ASSERT_TRUE(client.Send(gui_test::ConnectFrame(MixFileHandOver::kTopic) +
                            gui_test::PokeFrame(MixFileHandOver::kOpenItem, mFile) +
                            gui_test::RequestFrame(MixFileHandOver::kResultItem) +
                            gui_test::PokeFrame(MixFileHandOver::kOpenItem, other) +
                            gui_test::RequestFrame(MixFileHandOver::kResultItem) + gui_test::GoodbyeFrame()));
    EXPECT_TRUE(Pump([&] { return client.Closed() && !mOpened.empty(); }));
    for (int i = 0; i < 10; ++i)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(mOpened, std::vector<std::string>{other});
}

// A file is opened only once its client has the answer that it is: a client that is gone, or has shut its
// end for reading (as the second launch does when it gives up), was never told, and nothing is opened.
TEST_F(HandOverServerTest, AFileIsOpenedOnlyOnceItsAnswerReachedTheClient)
{
    const std::string poke =
        gui_test::ConnectFrame(MixFileHandOver::kTopic) + gui_test::PokeFrame(MixFileHandOver::kOpenItem, mFile);
    struct Case {
        const char* name;
        std::string frames;
        int (*beforeTheServerReads)(int fd);
        bool opened;
    };
    const Case cases[] = {
        {"still there", gui_test::HandOverFrames(mFile), [](int) { return 0; }, true},
        {"shut for reading", gui_test::HandOverFrames(mFile), [](int fd) { return ::shutdown(fd, SHUT_RD); }, false},
        {"closed", gui_test::HandOverFrames(mFile), [](int fd) { return ::close(fd); }, false},
        {"asked nothing", poke + gui_test::GoodbyeFrame(), [](int) { return 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mOpened.clear();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, MixFileHandOver::SocketPath().c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(fd, c.frames.data(), c.frames.size(), MSG_NOSIGNAL), ssize_t(c.frames.size()));
        // The server has not run yet: it reads the frames only now, as a panel resumed from a stop does.
        ASSERT_EQ(c.beforeTheServerReads(fd), 0);
        // A later client waits behind this one in the backlog, so once it is answered these frames were
        // read; a few more passes deliver whatever they made ready.
        gui_test::RawSocket later(MixFileHandOver::SocketPath());
        ASSERT_TRUE(later.Send(gui_test::ConnectFrame(MixFileHandOver::kTopic)));
        ASSERT_TRUE(Pump([&] { return !later.Answer().empty(); }));
        for (int i = 0; i < 10; ++i)
            g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(mOpened, c.opened ? std::vector<std::string>{mFile} : std::vector<std::string>{});
        if (std::string(c.name) != "closed")
            ::close(fd);   // the case's own close took the descriptor
    }
}

} // namespace
