// Starts the toolkit once for every window test, with the control panel as the application object, and
// turns the toolkit's assertions into test failures.
#include "GuiTestSupport.h"

#include "app/wx/CorvaneControlApp.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool g_HasDisplay = false;

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << function.utf8_str().data() << ": " << condition.utf8_str().data() << " "
        << message.utf8_str().data();
}

// Another copy of the program, as the duplicate-instance check sees it: holds the lock until its standard
// input closes.
int HoldInstanceLock()
{
    platform::InstanceLock lock;
    if (lock.Take(CorvaneControlApp::kInstanceLockName) != 0)
        return 1;
    std::printf("%s\n", gui_test::kLockHeld);
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

} // namespace

namespace gui_test {

bool HasDisplay()
{
    return g_HasDisplay;
}

CorvaneControlApp& App()
{
    return *static_cast<CorvaneControlApp*>(wxTheApp);
}

void PumpOnce()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

bool PumpUntil(const std::function<bool()>& done, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpOnce();
        // Waits for the next event, at most a few milliseconds, rather than spinning.
        loop->DispatchTimeout(5);
    }
    return true;
}

DialogRecorder::DialogRecorder(int answer) : mAnswer(answer)
{
    Register();
}

DialogRecorder::~DialogRecorder()
{
    Unregister();
}

int DialogRecorder::Enter(wxDialog* dialog)
{
    Shown shown;
    shown.title = dialog->GetTitle().utf8_str().data();
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        shown.message = box->GetMessage().utf8_str().data();
    mShown.push_back(shown);
    return mAnswer;
}

void DialogRecorder::Exit(wxDialog* /*dialog*/)
{
}

} // namespace gui_test

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], gui_test::kHoldLockSwitch) == 0)
        return HoldInstanceLock();
    if (argc == 4 && std::strcmp(argv[1], gui_test::kSendToPanelSwitch) == 0)
        return gui_test::SendToPanel(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    // The build lists the suites after each link, display or none.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new CorvaneControlApp);
    // gtest took its own flags; the program itself is only told to run on the simulated world.
    char simulate[] = "--simulate";
    int toolkitArgc = 2;
    char* toolkitArgv[] = {argv[0], simulate, nullptr};
    g_HasDisplay = wxEntryStart(toolkitArgc, toolkitArgv);
    if (!g_HasDisplay)
        std::fprintf(stderr, "No display: the window tests are skipped.\n");
    int result = 0;
    if (g_HasDisplay) {
        {
            wxGUIEventLoop loop;
            wxEventLoopActivator active(&loop);
            result = RUN_ALL_TESTS();
        }
        wxEntryCleanup();
    } else {
        result = RUN_ALL_TESTS();
    }
    return result;
}
