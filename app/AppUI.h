// What the control panel's logic asks of its windows: message boxes, file and name dialogs, the two control
// windows and the connection-lost window. The wx implementation lives in app/wx; tests record the calls.
#pragma once
#include <optional>
#include <string>

// The two control windows. The active one (floating while "Float Window Mode" is on, else main) parents
// the message boxes and dialogs; a window that does not exist yet is skipped, and a box then has no parent.
enum class AppFrame { kMain, kFloat };

// The forms of message box the control panel shows.
enum class MessageForm {
    kError,     // caption "Error", OK with the error icon: file errors
    kRefusal,   // caption the program's name, OK, centred: refusals while several units are connected
    kQuestion,  // caption the program's name, Yes and No: the mix-file mismatch question
    kNotice,    // the unit manager's notice: its own caption, OK
};

// A file dialog's texts. Open dialogs ask for an existing file; save dialogs ask before overwriting.
struct FileDialogSpec {
    bool save = false;
    const char* message = "";
    const char* defaultFile = "";
    const char* wildcard = "";
};

class AppUI {
public:
    virtual ~AppUI() = default;

    // Runs a modal box (a nested event loop: the heartbeat may run inside it). True for OK or Yes.
    virtual bool ShowMessage(AppFrame parent, MessageForm form, const std::string& text,
                             const std::string& caption) = 0;
    // Runs a modal file dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> ChooseFile(AppFrame parent, const FileDialogSpec& spec) = 0;
    // Runs the unit-name dialog modally with the unit's present name (8-bit text) and returns the name
    // it holds afterwards: the edited text after OK, the name as given after Cancel.
    virtual std::string RunNameDialog(AppFrame parent, const std::string& name) = 0;

    // The control windows' layout operations.
    virtual void SelectGUI(AppFrame frame, bool attach) = 0;
    virtual void AttachGUI(AppFrame frame) = 0;
    virtual void DetachGUI(AppFrame frame) = 0;
    // The windows' refreshes after the unit or its settings changed.
    virtual void UpdateHardwareMenu(AppFrame frame) = 0;
    virtual void UpdateADATParameters(AppFrame frame) = 0;
    virtual void UpdateUnitName(AppFrame frame) = 0;
    // Shows `name` (8-bit text, as the unit holds it) in the window's current layout.
    virtual void SetUnitName(AppFrame frame, const std::string& name) = 0;

    virtual bool IsFrameShown(AppFrame frame) = 0;
    // Moves the mixer's window: `to` takes the place of `from` (left edge, size, client size, bottom edges
    // lined up; see HandOverPlacement), then `from` is hidden and `to` shown. Attaches nothing.
    virtual void HandOver(AppFrame from, AppFrame to) = 0;
    virtual void SetTitle(AppFrame frame, const std::string& title) = 0;
    // Shows (centred when it comes up) or hides the "FireWire Connection Lost" window.
    virtual void ShowConnectionLost(bool show) = 0;

    // The toolkit's own idle processing: idle events to the windows (they track the mouse and repaint).
    virtual void DeliverIdle() = 0;
};
