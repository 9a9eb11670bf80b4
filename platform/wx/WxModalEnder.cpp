#include "platform/wx/WxModalEnder.h"

#include <wx/dialog.h>

#include <glib-object.h>

#include <algorithm>

namespace {

// GtkResponseType's GTK_RESPONSE_DELETE_EVENT (gtk/gtkdialog.h): the answer of a dialog closed by its
// window's close button. wxMessageDialog::ShowModal maps it to wxID_CANCEL.
constexpr gint kResponseDeleteEvent = -4;

// A message box runs in gtk_dialog_run, its own loop, which wx's EndModal cannot reach; the dialog's
// "response" signal is what ends that loop (gtk_dialog_response emits just this).
bool EndNativeDialog(wxDialog& dialog)
{
    auto* widget = reinterpret_cast<GObject*>(dialog.GetHandle());
    if (!widget || !G_IS_OBJECT(widget) || g_signal_lookup("response", G_OBJECT_TYPE(widget)) == 0)
        return false;
    g_signal_emit_by_name(widget, "response", kResponseDeleteEvent);
    return true;
}

} // namespace

WxModalEnder::WxModalEnder()
{
    Register();
}

WxModalEnder::~WxModalEnder()
{
    Unregister();
}

void WxModalEnder::EndAll()
{
    mEnding = true;
    // Copied: a dialog may leave the list while it is ended.
    const std::vector<wxDialog*> open = mOpen;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        wxDialog* dialog = *it;
        if (std::find(mOpen.begin(), mOpen.end(), dialog) == mOpen.end())
            continue;
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        else
            EndNativeDialog(*dialog);
    }
}

int WxModalEnder::Enter(wxDialog* dialog)
{
    if (mEnding)
        return wxID_CANCEL;
    // A file dialog's ShowModal calls its base class's, so the same dialog can enter twice; it is one box.
    if (std::find(mOpen.begin(), mOpen.end(), dialog) == mOpen.end())
        mOpen.push_back(dialog);
    return wxID_NONE;
}

void WxModalEnder::Exit(wxDialog* dialog)
{
    const auto it = std::find(mOpen.begin(), mOpen.end(), dialog);
    if (it != mOpen.end())
        mOpen.erase(it);
}
