// Ending the boxes that are up when the program is told to end: each kind the panel shows, on the
// display for real, returns as if its window was closed, and no new one opens afterwards.
#include "GuiTestSupport.h"
#include "ProcessWindows.h"

#include "app/wx/CNameDialog.h"
#include "platform/wx/WxModalEnder.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

constexpr int kTickMs = 20;
// A box that is not up by then is ended anyway, so a failing test cannot hang.
constexpr int kShowLimitMs = 10000;
constexpr long kNameDialogStyle = wxCAPTION | wxTAB_TRAVERSAL | wxCLOSE_BOX | wxSYSTEM_MENU;

// Runs `then` from inside the modal loops, once `count` boxes are open and a box titled `title` is on
// the display.
class WhenShown : public wxEvtHandler {
public:
    WhenShown(WxModalEnder& ender, size_t count, std::string title, std::function<void()> then)
        : mEnder(ender), mCount(count), mTitle(std::move(title)), mThen(std::move(then)),
          mEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowLimitMs))
    {
        mTimer.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
        mTimer.Start(kTickMs);
    }
    ~WhenShown() override { mTimer.Stop(); }
    bool SawIt() const { return mSawIt; }

private:
    void OnTick()
    {
        const bool shown = mEnder.OpenCount() == mCount && gui_test::WaitForProcessWindow(::getpid(), mTitle, 0);
        if (!shown && std::chrono::steady_clock::now() < mEnd)
            return;
        mTimer.Stop();
        mSawIt = shown;
        mThen();
    }

    WxModalEnder& mEnder;
    size_t mCount;
    std::string mTitle;
    std::function<void()> mThen;
    std::chrono::steady_clock::time_point mEnd;
    wxTimer mTimer;
    bool mSawIt = false;
};

class ModalEnderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gui_test::HasDisplay())
            GTEST_SKIP() << "no display";
    }
};

} // namespace

TEST_F(ModalEnderTest, EveryKindOfBoxTheUserCanBeShownEndsAsIfItsWindowWasClosed)
{
    const struct {
        const char* name;
        const char* title;
        std::function<int()> show;
        int answer;
    } cases[] = {
        {"question", "Question", [] { return wxMessageBox("Load it?", "Question", wxYES_NO); }, wxCANCEL},
        {"error", "Error", [] { return wxMessageBox("Broken.", "Error", wxOK | wxICON_ERROR); }, wxCANCEL},
        {"file dialog", "Open Mix",
         [] { return wxFileDialog(nullptr, "Open Mix", "", "", "*.cvdck", wxFD_OPEN | wxFD_FILE_MUST_EXIST).ShowModal(); },
         wxID_CANCEL},
        {"name dialog", "CorvaneControl Deck",
         [] {
             CNameDialog dialog(nullptr, "Unit A", CNameDialog::kDialogId, wxDefaultPosition, wxSize(400, 300),
                                kNameDialogStyle);
             const int answer = dialog.ShowModal();
             // Ended, the dialog keeps the name it was given.
             return dialog.GetName() == "Unit A" ? answer : -1;
         },
         wxID_CANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WxModalEnder ender;
        WhenShown end(ender, 1, c.title, [&] { ender.EndAll(); });
        EXPECT_EQ(c.show(), c.answer);
        EXPECT_TRUE(end.SawIt()) << "the box never came up";
        EXPECT_EQ(ender.OpenCount(), 0u);
        // Once ending, a box asks nothing: it returns at once, cancelled.
        EXPECT_EQ(c.show(), c.answer);
        EXPECT_EQ(ender.OpenCount(), 0u);
    }
}

TEST_F(ModalEnderTest, ABoxOpenedFromInsideAnotherEndsWithIt)
{
    WxModalEnder ender;
    int inner = 0;
    WhenShown end(ender, 2, "Error", [&] { ender.EndAll(); });
    WhenShown openInner(ender, 1, "CorvaneControl Deck",
                        [&] { inner = wxMessageBox("Broken.", "Error", wxOK | wxICON_ERROR); });
    CNameDialog dialog(nullptr, "Unit A", CNameDialog::kDialogId, wxDefaultPosition, wxSize(400, 300),
                       kNameDialogStyle);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(openInner.SawIt());
    EXPECT_TRUE(end.SawIt());
    EXPECT_EQ(inner, wxCANCEL);
    EXPECT_EQ(ender.OpenCount(), 0u);
}
