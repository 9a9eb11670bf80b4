// The unit-name dialog: what its field lets through, typed for real and as key events, and what it hands back.
#include "GuiTestSupport.h"

#include "app/wx/CNameDialog.h"
#include "app/wx/CNameValidator.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <string>

using gui_test::PumpUntil;

namespace {

constexpr long kStyle = wxCAPTION | wxTAB_TRAVERSAL | wxCLOSE_BOX | wxSYSTEM_MENU;
const wxString kLongName = "ABCDEFGHIJKLMNOPQRST"; // 20 characters: more than can be typed

class NameDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gui_test::HasDisplay())
            GTEST_SKIP() << "no display";
    }

    std::unique_ptr<CNameDialog> MakeDialog(const wxString& name)
    {
        return std::make_unique<CNameDialog>(nullptr, name, CNameDialog::kDialogId, wxDefaultPosition,
                                             wxSize(400, 300), kStyle);
    }

    // A character as the field's handlers see it; true when it is passed on to the field.
    static bool Passes(wxTextCtrl* field, int unicode, int keyCode)
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_uniChar = unicode;
        event.m_keyCode = keyCode;
        event.SetEventObject(field);
        event.Skip(false);
        field->GetValidator()->ProcessEvent(event);
        return event.GetSkipped();
    }

    // Puts the pointer over the field: with no window manager the keys go to the window under it.
    static void PointAt(wxTextCtrl* field)
    {
        const wxPoint centre = field->ClientToScreen(wxPoint(field->GetSize().x / 2, field->GetSize().y / 2));
        wxUIActionSimulator().MouseMove(centre);
        ASSERT_TRUE(PumpUntil([&] { return wxGetMouseState().GetPosition() == centre; }));
    }
};

TEST_F(NameDialogTest, OnlyLettersAndDigitsPassWhileTheFieldHasRoom)
{
    auto dialog = MakeDialog("AB");
    wxTextCtrl* field = dialog->GetTextCtrl();
    struct Case {
        int unicode;
        int keyCode;
        bool passes;
    };
    const Case cases[] = {
        {'a', 'A', true},  {'Z', 'Z', true},   {'0', '0', true},        {'9', '9', true},
        {' ', ' ', false}, {'-', '-', false},  {0xE9, 0xE9, false},     {'_', '_', false},
        {WXK_BACK, WXK_BACK, true}, {WXK_DELETE, WXK_DELETE, true}, {WXK_NONE, WXK_LEFT, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Passes(field, c.unicode, c.keyCode), c.passes) << "character " << c.unicode;
}

TEST_F(NameDialogTest, AFullFieldTakesAKeyOnlyToReplaceASelection)
{
    auto dialog = MakeDialog(kLongName);
    wxTextCtrl* field = dialog->GetTextCtrl();
    EXPECT_EQ(field->GetValue(), kLongName) << "the given name is shown whole";

    field->SetInsertionPointEnd();
    EXPECT_FALSE(Passes(field, 'x', 'X'));
    EXPECT_TRUE(Passes(field, WXK_BACK, WXK_BACK));
    field->SetSelection(0, 3);
    EXPECT_TRUE(Passes(field, 'x', 'X'));
}

TEST_F(NameDialogTest, TypingIntoTheShownDialogKeepsToTheRules)
{
    auto dialog = MakeDialog(kLongName);
    wxTextCtrl* field = dialog->GetTextCtrl();
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    PointAt(field);
    field->SetFocus();
    field->SetInsertionPointEnd();

    wxUIActionSimulator keys;
    keys.Char('x');
    keys.Char(WXK_BACK);
    // The backspace is handled after the refused key, so once it shows the key is known to be dropped.
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue().length() == 19; }));
    EXPECT_EQ(field->GetValue(), kLongName.Left(19));

    field->SetSelection(0, 3);
    keys.Char('q');
    // GTK deletes the selection before it hands the typed text over.
    ASSERT_TRUE(PumpUntil([&] { return field->GetValue().StartsWith("q"); }))
        << "left: " << field->GetValue().utf8_str().data();
    EXPECT_EQ(field->GetValue(), "q" + kLongName.Mid(3, 16));

    dialog->Hide();
}

TEST_F(NameDialogTest, OKTakesTheFieldAndCancelKeepsTheGivenName)
{
    for (const bool ok : {true, false}) {
        auto dialog = MakeDialog("Studio");
        wxTextCtrl* field = dialog->GetTextCtrl();
        int result = 1;
        dialog->CallAfter([&] {
            field->ChangeValue("Booth2");
            wxCommandEvent click(wxEVT_BUTTON, ok ? wxID_OK : wxID_CANCEL);
            dialog->ProcessWindowEvent(click);
        });
        result = dialog->ShowModal();
        EXPECT_EQ(result, ok ? 0 : -1);
        EXPECT_EQ(dialog->GetName(), ok ? "Booth2" : "Studio") << "the unit name, not the window's";
    }
}

} // namespace
