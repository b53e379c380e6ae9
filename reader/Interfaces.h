// The small interfaces through which the Tessaro engine reaches the outside world.
// The Qt window, tessaro-cli and the tests each implement them; the engine never
// includes a window toolkit header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Message box styles and results, with the values of the classic message box API.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbYesNo = 4,
    vbCritical = 16,
    vbInformation = 64,
};
enum MsgBoxResult : int {
    vbOK = 1,
    vbYes = 6,
    vbNo = 7,
};

// The KORDEL exports the program calls: the five of today's meter, and SENDSTRING for a meter
// that must be asked for each reading. Only integers and 8-bit zero-terminated strings cross;
// the caller owns the string it passes.
class KordelFunctions {
  public:
    virtual ~KordelFunctions() = default;
    virtual int OPENCOM(const std::string& settings) = 0;  // 0 = not opened
    virtual int READBYTE() = 0;                            // 0..255, or -1 on time-out
    virtual void CLOSECOM() = 0;
    virtual void TIMEINIT() = 0;
    virtual std::int32_t TIMEREAD() = 0;  // milliseconds since the last TIMEINIT
    // Writes the text (up to its terminator) to the open port; the number of bytes written,
    // 0 with no port open. A source that cannot send (today's meter never needs it) keeps
    // this default, which sends nothing.
    virtual int SENDSTRING(const std::string& text) {
        (void)text;
        return 0;
    }
};

// The event pump. Other handlers (DISCONNECT, STOP, a second CONNECT, menus) run only inside it.
class EventPump {
  public:
    virtual ~EventPump() = default;
    // Dispatches every waiting event and returns without waiting.
    virtual void DoEvents() = 0;
    // Dispatches events, waiting at most maxMs for one to arrive. Used where a loop would
    // otherwise go round without waiting (port not open: every read fails at once).
    virtual void WaitForEvents(int maxMs) = 0;
    // True once the program is ending (Form_Unload ran inside a pump). Every loop checks it
    // after each pump and returns at once: no further read, display, message box or INI write.
    virtual bool Ending() const = 0;
};

// The main window's controls, addressed by their names: "lblValue", "txtCookA", "chkCook",
// "optComport(0)", "mnuDecSeparatorIsComma", ...
class FormView {
  public:
    virtual ~FormView() = default;
    // Text of a text box, caption of a label, frame or button.
    virtual std::string Text(std::string_view control) const = 0;
    // Sets it. For a text box whose text changes this raises its Change handler, as a user's
    // edit does.
    virtual void SetText(std::string_view control, std::string_view text) = 0;
    // Check box state 0 clear, 1 checked, 2 greyed; option button or menu check mark 0/1.
    virtual int Value(std::string_view control) const = 0;
    // Sets it; a check box whose state changes raises its Click handler.
    virtual void SetValue(std::string_view control, int value) = 0;
    virtual void SetForeColor(std::string_view control, Rgb colour) = 0;
    // A modal message box; returns the button pressed (vbOK, vbYes, vbNo). An empty title means
    // the application title "Tessaro".
    virtual int MsgBox(std::string_view prompt, int style, std::string_view title = {}) = 0;
    // Shows the clipboard viewer window (created on first use) holding the given text.
    virtual void ShowClipboardViewer(std::string_view text) = 0;
    // Ends the program at once: no suspended loop resumes its work.
    virtual void EndProgram() = 0;
    // Why the connection shows what it shows, for the window's status bar ("no valid frame for
    // meter fs9922"); the empty text clears it. Called when the reason changes. A view without
    // a status line keeps this default, which shows nothing.
    virtual void ShowStatus(std::string_view text) { (void)text; }
};

// The system clipboard, plain text.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void Clear() = 0;
    virtual std::string GetText() = 0;  // the empty text when the clipboard holds no text
    virtual void SetText(const std::string& text) = 0;
};

}  // namespace tessaro
