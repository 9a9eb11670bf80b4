// Mix files handed over to the running panel: by a second launch, by careless and hostile clients of its
// socket, several while one is loading, and while the panel is minimised.
#include "PanelWindowTest.h"
#include "RawSocket.h"

#include "ZEL/Bitmap.h"
#include "ZEL/PPlugIn.h"
#include "app/AppController.h"
#include "app/wx/MixFileHandOver.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace panel_test;

constexpr int kLevel = 62;
constexpr int kSampleRate = 41;
constexpr int kInputMute3 = 106;

class HandOverTest : public ControlPanelWindowTest {
protected:
    // The panel runs with a mix file of its own saved (level 0.25, input 3 muted), then set otherwise.
    void StartWithSavedSession()
    {
        Start(OneUnit());
        PPlugIn& facade = Facade();
        // The heartbeat has given the selector the unit's rate, so the file asks no rate question.
        ASSERT_TRUE(PumpUntil([&] { return facade.GetParameterReal(kSampleRate) == 1.0f; }));
        facade.SetParameter(kLevel, 0.25f);
        facade.SetParameter(kInputMute3, 1.0f);
        ASSERT_TRUE(App().GetController()->SaveMixFile(SessionPath(), 102));
        facade.SetParameter(kLevel, 0.75f);
        facade.SetParameter(kInputMute3, 0.0f);
    }
    std::string SessionPath() const { return mHome + "/" + kSessionName; }
    PPlugIn& Facade() { return *App().GetController()->GetFacade(); }
    // The panel here keeps answering while the child runs.
    int UntilExited(Child& child)
    {
        int status = -1;
        EXPECT_TRUE(PumpUntil([&] { return child.HasExited(&status); }, kChildLimitMs));
        return status;
    }

    static constexpr const char* kSessionName = "Desk Session.cvdck";
};

TEST_F(HandOverTest, ASecondLaunchHandsItsMixFileToTheRunningPanelAndEndsQuietly)
{
    StartWithSavedSession();
    const std::string socket = mHome + "/run/corvane-control-deck/panel.socket";
    struct stat info {};
    ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat((mHome + "/run/corvane-control-deck").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Named relative to the second launch's working folder, as a file manager may.
    gui_test::DialogRecorder dialogs(wxID_YES);
    Child second({Program(), kSessionName}, mHome);
    ASSERT_TRUE(second.Started());
    const int status = UntilExited(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
    EXPECT_EQ(Facade().GetParameter(kInputMute3), 1.0f);
    EXPECT_EQ(Main().GetPluginGUI(), App().GetNormalGUI()) << "the mixer is back in the window in use";
    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs()[0].message;

    App().OnExit();
    mStarted = false;
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the panel";
}

// The toolkit drops a command-line word that does not convert in a UTF-8 locale; the file is still handed over.
TEST_F(HandOverTest, ASecondLaunchHandsOverAFileWhoseNameIsNoUTF8)
{
    StartWithSavedSession();
    const std::string latin1 = mHome + "/Sitzung \xE4.cvdck";
    std::filesystem::copy_file(SessionPath(), latin1);
    const char* previous = std::getenv("LC_ALL");
    const std::string kept = previous ? previous : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    gui_test::DialogRecorder dialogs(wxID_YES);
    Child second({Program(), latin1});
    if (previous)
        ::setenv("LC_ALL", kept.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    ASSERT_TRUE(second.Started());
    const int status = UntilExited(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
    EXPECT_EQ(Facade().GetParameter(kInputMute3), 1.0f);
    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs()[0].message;
}

TEST_F(HandOverTest, ThePanelDropsMalformedHandOversAndTakesOnlyAnExistingFile)
{
    StartWithSavedSession();
    gui_test::DialogRecorder dialogs(wxID_YES);
    Child client({Self(), gui_test::kSendToPanelSwitch, SessionPath(), mHome});
    ASSERT_TRUE(client.Started());
    const int status = UntilExited(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // A wrong topic is refused; relative, with a NUL, missing, a folder, as text, under another item and as
    // a command are dropped; the file itself is taken.
    EXPECT_EQ(client.Output(), "x00000001\n");
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
    EXPECT_TRUE(Main().IsShown());
}

// Each of these would have kept the panel's main thread reading for ever.
TEST_F(HandOverTest, HostileClientsNeitherFreezeThePanelNorKeepOutTheNextHandOver)
{
    StartWithSavedSession();
    const std::string socket = MixFileHandOver::SocketPath();
    const std::string connect = gui_test::ConnectFrame(MixFileHandOver::kTopic);
    gui_test::RawSocket hugeTopic(socket);
    gui_test::RawSocket hugeItem(socket);
    gui_test::RawSocket silent(socket);
    gui_test::RawSocket half(socket);
    ASSERT_TRUE(hugeTopic.Send(std::string("\x0a\xf0\xff\xff\xff", 5)));
    ASSERT_TRUE(hugeItem.Send(connect + "\x03" + gui_test::Word(0x7FFFFFFF)));
    ASSERT_TRUE(half.Send(connect + "\x03" + gui_test::Word(4) + "op"));
    EXPECT_TRUE(PumpUntil([&] { return hugeTopic.Closed() && hugeItem.Closed(); }));
    EXPECT_EQ(hugeTopic.Answer(), "");

    gui_test::DialogRecorder dialogs(wxID_YES);
    Child second({Program(), SessionPath()});
    ASSERT_TRUE(second.Started());
    const int status = UntilExited(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // Neither the silent nor the half-sent connection holds it up (their drop past the time limit is the
    // server test's, on a clock of its own).
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
}

// A panel that is stopped (SIGSTOP, a debugger) reads nothing: the second launch's connection and frames
// wait in the kernel until it runs again. Here the panel's main loop stands still while the launch talks
// to it, as a stopped panel's would, and resumes once the launch has given up and told its user.
TEST_F(HandOverTest, AFileTheSecondLaunchGaveUpOnIsNeverOpenedWhenThePanelResumes)
{
    StartWithSavedSession();
    gui_test::DialogRecorder dialogs(wxID_YES);
    EXPECT_EQ(CorvaneControlApp::SecondLaunchRefusal(SessionPath(), std::chrono::milliseconds(50)),
              "Another copy of CorvaneControl Deck is already running, but it did not answer, so the mix file \"" +
                  SessionPath() + "\" was not opened.");

    // Resumed. The launch's connection waited first in the backlog, so its frames are read before a later
    // client is answered; whatever follows from them has happened a few passes after that.
    gui_test::RawSocket later(MixFileHandOver::SocketPath());
    ASSERT_TRUE(later.Send(gui_test::ConnectFrame(MixFileHandOver::kTopic)));
    ASSERT_TRUE(PumpUntil([&] { return !later.Answer().empty(); }));
    for (int i = 0; i < 10; ++i)
        gui_test::PumpOnce();
    EXPECT_EQ(Facade().GetParameter(kLevel), 0.75f) << "the file was opened after all";
    EXPECT_EQ(Facade().GetParameter(kInputMute3), 0.0f);
    EXPECT_TRUE(dialogs.Dialogs().empty()) << dialogs.Dialogs()[0].message;

    // A launch that waits for the answer has its file opened.
    Child second({Program(), SessionPath()});
    ASSERT_TRUE(second.Started());
    const int status = UntilExited(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
}

// Answers every box after running the main loop as the box's own modal loop would, with `whileUp` run
// first inside the first box; counts how deep boxes lie inside each other.
class ModalLoopRecorder : public wxModalDialogHook {
public:
    explicit ModalLoopRecorder(std::function<void()> whileUp) : mWhileUp(std::move(whileUp)) { Register(); }
    ~ModalLoopRecorder() override { Unregister(); }
    std::vector<std::string> messages;
    int deepest = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++mDepth;
        deepest = std::max(deepest, mDepth);
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            messages.push_back(box->GetMessage().utf8_str().data());
        if (messages.size() == 1 && mWhileUp)
            mWhileUp();
        --mDepth;
        return wxID_OK;
    }
    void Exit(wxDialog* /*dialog*/) override {}

private:
    std::function<void()> mWhileUp;
    int mDepth = 0;
};

TEST_F(HandOverTest, FilesHandedOverWhileABoxIsUpWaitAndOnlyTheNewestFollows)
{
    StartWithSavedSession();
    // Files that are no mix files: loading each shows an error box.
    const std::string first = mHome + "/first.cvdck";
    const std::string second = mHome + "/second.cvdck";
    std::ofstream(first) << "mix";
    std::ofstream(second) << "mix";
    const std::string socket = MixFileHandOver::SocketPath();
    ModalLoopRecorder boxes([&] {
        gui_test::RawSocket during(socket);
        gui_test::RawSocket newest(socket);
        ASSERT_TRUE(during.Send(gui_test::HandOverFrames(second)));
        ASSERT_TRUE(PumpUntil([&] { return during.Closed(); }));
        ASSERT_TRUE(newest.Send(gui_test::HandOverFrames(SessionPath())));
        ASSERT_TRUE(PumpUntil([&] { return newest.Closed(); }));
        EXPECT_EQ(during.Answer(), gui_test::kTakenAnswer);
        EXPECT_EQ(newest.Answer(), gui_test::kTakenAnswer);
        // Whatever the main loop does with them happens while this box is up.
        for (int i = 0; i < 10; ++i)
            gui_test::PumpOnce();
        EXPECT_NE(Facade().GetParameter(kLevel), 0.25f) << "loaded inside the box";
    });
    gui_test::RawSocket client(socket);
    ASSERT_TRUE(client.Send(gui_test::HandOverFrames(first)));
    EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
    EXPECT_EQ(boxes.messages.size(), 1u) << "the file handed over in between is never loaded";
    EXPECT_EQ(boxes.deepest, 1) << "no box inside another";
}

// Loading detaches and attaches the layout; a minimised window must come back with it, at its size.
TEST_F(HandOverTest, AMinimisedPanelComesBackShowingItsLayoutAtItsSize)
{
    gui_test::WindowManager manager;
    ASSERT_TRUE(manager.Running()) << "openbox is needed (scripts/install-deps)";
    StartWithSavedSession();
    CorvaneGUI* layout = Main().GetCurrentLayout();
    ASSERT_NE(layout, nullptr);
    int width = 0;
    int height = 0;
    layout->GetSize(&width, &height);
    const wxSize size(width, height);
    ASSERT_TRUE(PumpUntil([&] { return Main().GetClientSize() == size; }));

    // The panel restores itself when a second launch hands a file over; the load path alone leaves the
    // window minimised until the user restores it.
    for (const bool secondLaunch : {true, false}) {
        SCOPED_TRACE(secondLaunch ? "a second launch" : "the load path, then the user restores");
        Facade().SetParameter(kLevel, 0.75f);
        Main().Iconize(true);
        ASSERT_TRUE(PumpUntil([&] { return Main().IsIconized(); }));
        if (secondLaunch) {
            gui_test::DialogRecorder dialogs(wxID_YES);
            Child second({Program(), SessionPath()});
            ASSERT_TRUE(second.Started());
            const int status = UntilExited(second);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        } else {
            App().GetController()->OpenMixFileFromDesktop(SessionPath());
            for (int i = 0; i < 10; ++i)
                gui_test::PumpOnce();
            EXPECT_TRUE(Main().IsIconized());
            Main().Iconize(false);
        }
        EXPECT_TRUE(PumpUntil([&] { return Facade().GetParameter(kLevel) == 0.25f; }));
        EXPECT_TRUE(PumpUntil([&] { return !Main().IsIconized() && Main().IsShownOnScreen(); }));
        EXPECT_TRUE(PumpUntil([&] { return Main().GetClientSize() == size; }))
            << Main().GetClientSize().x << "x" << Main().GetClientSize().y;
        EXPECT_EQ(Main().GetPluginGUI(), layout);
        ASSERT_TRUE(PumpUntil([&] { return !layout->IsDirty(); }));

        // The layout's own pixels, as its surface holds them, are what the screen shows.
        Bitmap* surface = Main().GetWindowPort().GetSurface();
        ASSERT_NE(surface, nullptr);
        wxWindow* canvas = Main().GetWindowPort().GetCanvas();
        int matching = 0;
        int samples = 0;
        const bool shown = PumpUntil([&] {
            matching = 0;
            samples = 0;
            for (int y = height / 10; y < height; y += height / 5) {
                for (int x = width / 10; x < width; x += width / 5) {
                    const wxPoint at = canvas->ClientToScreen(wxPoint(x, y));
                    matching += gui_test::ScreenPixel(at.x, at.y) == (surface->GetPixel(x, y) & 0xFFFFFF);
                    ++samples;
                }
            }
            return matching == samples;
        });
        EXPECT_TRUE(shown) << matching << " of " << samples << " pixels";
    }
}

} // namespace
