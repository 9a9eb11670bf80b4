/*
 * Turns each request to the windows into a line of text and answers it from plain fields. A modal
 * question first stores its arguments, then logs its line, then runs `duringModal`, and reads its
 * answer last, so either hook can still change that answer. The other requests only log, except
 * that a hand-over also moves `floatShown`, which decides the frame reported as shown.
 */
#include "FakeUI.h"

namespace {

const char* FrameName(AppFrame frame)
{
    return frame == AppFrame::kFloat ? "float" : "main";
}

std::string Framed(const char* what, AppFrame frame)
{
    return std::string(what) + " " + FrameName(frame);
}

} // namespace

// With `recording` off, `onLog` stays silent too, while `duringModal` still runs.
void FakeUI::Record(const std::string& line)
{
    if (!recording)
        return;
    log.push_back(line);
    // The line is already in `log` here, so the hook can look at it in its place.
    if (onLog)
        onLog(line);
}

void FakeUI::RunModal()
{
    if (duringModal)
        duringModal();
}

// Answers, hooks and `floatShown` keep their values.
void FakeUI::ClearRecords()
{
    log.clear();
    messages.clear();
    fileDialogs.clear();
    nameDialogs.clear();
}

bool FakeUI::ShowMessage(AppFrame parent, MessageForm form, const std::string& text, const std::string& caption)
{
    if (recording)
        messages.push_back({parent, form, text, caption});
    Record("message");
    RunModal();
    return answer;
}

std::optional<std::string> FakeUI::ChooseFile(AppFrame parent, const FileDialogSpec& spec)
{
    if (recording)
        fileDialogs.push_back(spec);
    Record(Framed(spec.save ? "save dialog" : "open dialog", parent));
    RunModal();
    return chosenFile;
}

std::string FakeUI::RunNameDialog(AppFrame parent, const std::string& name)
{
    if (recording)
        nameDialogs.push_back(name);
    Record(Framed("name dialog", parent));
    RunModal();
    // Must hold a callable: an empty `std::function` throws when called.
    return nameDialog(name);
}

void FakeUI::SelectGUI(AppFrame frame, bool attach)
{
    // For the floating frame with `attach` set this gives "select float attach".
    Record(Framed("select", frame) + (attach ? " attach" : ""));
}

void FakeUI::AttachGUI(AppFrame frame)
{
    Record(Framed("attach", frame));
}

void FakeUI::DetachGUI(AppFrame frame)
{
    Record(Framed("detach", frame));
}

void FakeUI::UpdateHardwareMenu(AppFrame frame)
{
    Record(Framed("hardware", frame));
}

void FakeUI::UpdateADATParameters(AppFrame frame)
{
    Record(Framed("adat", frame));
}

void FakeUI::UpdateUnitName(AppFrame frame)
{
    Record(Framed("unit name", frame));
}

void FakeUI::SetUnitName(AppFrame frame, const std::string& name)
{
    Record(Framed("set name", frame) + " " + name);
}

bool FakeUI::IsFrameShown(AppFrame frame)
{
    return frame == AppFrame::kFloat ? floatShown : !floatShown;
}

void FakeUI::HandOver(AppFrame from, AppFrame to)
{
    Record(Framed("hand over", from) + " to " + FrameName(to));
    // Set after the line is logged, so `onLog` still sees the frame shown before.
    floatShown = to == AppFrame::kFloat;
}

void FakeUI::SetTitle(AppFrame frame, const std::string& title)
{
    Record(Framed("title", frame) + " " + title);
}

void FakeUI::ShowConnectionLost(bool show)
{
    Record(show ? "lost shown" : "lost hidden");
}

void FakeUI::DeliverIdle()
{
    Record("idle");
}
