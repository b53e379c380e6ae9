// The small interfaces through which the Tessaro engine reaches the outside world.
// The Qt window, tessaro-cli and the tests each implement them; the engine never
// includes a window toolkit header.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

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

// The KORDEL exports the program calls: the five of today's meter, SENDSTRING for a meter that
// must be asked for each reading, and the reason text of a failed open. Only integers and 8-bit
// zero-terminated strings cross; the caller owns the string it passes.
class KordelFunctions {
  public:
    virtual ~KordelFunctions() = default;
    virtual int OPENCOM(const std::string& settings) = 0;  // 0 = not opened
    virtual int READBYTE() = 0;                            // 0..255, or -1 on time-out
    virtual void CLOSECOM() = 0;
    virtual void TIMEINIT() = 0;
    virtual std::int32_t TIMEREAD() = 0;  // milliseconds since the last TIMEINIT
    // KORDEL_LastErrorText: why the last open failed, or that the open port's device went away
    // ("COM1 (/dev/ttyUSB0): device gone: ..."); empty when there is nothing to report or the
    // library is too old to say.
    virtual std::string LastErrorText() { return {}; }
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

// Work that runs on a thread of its own while the window goes on (the chart export's workbook
// write): its progress and end are asked from the window's thread.
class BackgroundWork {
  public:
    virtual ~BackgroundWork() = default;
    virtual double Progress() const = 0;  // 0 to 1; from any thread
    virtual bool Finished() const = 0;    // from any thread
    virtual void Cancel() = 0;            // from any thread; the work ends soon after
    // On the window's thread, once Finished() is true: takes the result. Called once.
    virtual void Finish() = 0;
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
    // The same box with an informative text below the prompt (the reason of a failure, "COM1
    // (/dev/ttyUSB0): busy: held by pid 4711 (tessaro-cli)"); an empty one shows none. A view
    // that has no place for it shows the prompt alone.
    virtual int MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                                  std::string_view title = {}) {
        (void)informative;
        return MsgBox(prompt, style, title);
    }
    // Shows the clipboard viewer window (created on first use) holding the given text.
    virtual void ShowClipboardViewer(std::string_view text) = 0;
    // Ends the program at once: no suspended loop resumes its work. Closes every open dialog
    // (a message box then returns No or OK).
    virtual void EndProgram() = 0;

    // The status bar's message. `folder`, when given, is the folder of a file the message names,
    // offered to be opened. A view without a status bar ignores it.
    virtual void ShowStatus(std::string_view text, std::string_view folder = {}) {
        (void)text;
        (void)folder;
    }
    // Asks for the name of a file to write (a standard save dialog) and returns it; empty when
    // the user cancels or there is nobody to ask.
    virtual std::string AskSaveFileName(std::string_view title, std::string_view suggested) {
        (void)title;
        (void)suggested;
        return {};
    }
    // Shows `text` with the progress of `work` and a Cancel button (which cancels the work)
    // until the work has finished, then calls work->Finish() on this thread. A window returns
    // at once and finishes the work from its event pump; a view without a window waits here.
    virtual void ShowProgress(std::string_view text, std::shared_ptr<BackgroundWork> work) {
        (void)text;
        while (!work->Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        work->Finish();
    }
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
