// The console's stand-ins for the window: a view that keeps the controls' state (and raises
// their handlers as the window does), an event pump that turns a stop signal (app/StopSignals.h)
// into a clean stop, and an in-memory clipboard. tessaro-cli's subcommands share them.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "reader/Interfaces.h"

namespace tessaro {

class TessaroForm;
class ConsolePump;

class ConsoleView : public FormView {
  public:
    TessaroForm* form = nullptr;  // whose Change and Click handlers the controls raise
    ConsolePump* pump = nullptr;  // told when the program ends
    int yesNoAnswer = vbNo;       // the answer to every Yes/No question (nobody is asked)
    std::FILE* err = stderr;      // where message boxes are written
    // Before every line written to err: "bench2: " where several meters are read; empty for one.
    std::string prefix;

    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, std::string_view text) override;
    int Value(std::string_view control) const override;
    void SetValue(std::string_view control, int value) override;
    void SetForeColor(std::string_view control, Rgb) override { Require(control); }
    // Writes the prompt to standard error and answers OK, or yesNoAnswer for a question.
    int MsgBox(std::string_view prompt, int style, std::string_view title = {}) override;
    // A failure with its reason: the prompt and the reason, one line each, as they stand
    // ("Could not open COM port!", then "COM1 (/dev/ttyUSB0): busy: held by pid 4711
    // (tessaro-cli)"); the answer as MsgBox gives it.
    int MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                          std::string_view title = {}) override;
    void ShowClipboardViewer(std::string_view) override {}
    void EndProgram() override;

  private:
    // The console holds the main window's controls, by their names (frmTessaroHasControl); any
    // other name is a fault of the code that names it (a misspelt control), and ends the
    // program with a message naming it, as the window does.
    static void Require(std::string_view control);

    std::map<std::string, std::string, std::less<>> texts_{
        {"lblValue", "0"},    {"lblConnection", "DISCONNECTED"},
        {"txtInterval", "1"}, {"txttmax", "10000"},
        {"txtCookA", "1"},    {"txtCookB", "0"},
    };
    std::map<std::string, int, std::less<>> values_{
        {"chkCook", 0},
        {"optComport(0)", 1},
        {"optComport(1)", 0},
    };
};

class ConsolePump : public EventPump {
  public:
    // Run once, by the first pump after a stop signal came (or stopWhen said true).
    std::function<void()> onInterrupt;
    // A stop asked for by the program itself (the others' series ended), asked at every pump.
    std::function<bool()> stopWhen;

    void DoEvents() override;
    // Sleeps up to maxMs (a signal ends the wait early), then pumps.
    void WaitForEvents(int maxMs) override;
    bool Ending() const override { return ending_; }
    void SetEnding() { ending_ = true; }

  private:
    bool ending_ = false;
    bool interruptHandled_ = false;
};

class ConsoleClipboard : public Clipboard {
  public:
    void Clear() override { text_.clear(); }
    std::string GetText() override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }

  private:
    std::string text_;
};

}  // namespace tessaro
