// Fakes of everything the Tessaro engine talks to: KORDEL with scripted bytes and a virtual
// millisecond clock, an event pump that runs scripted user actions at chosen pumps, a view that
// keeps the controls' state and raises their handlers, and a clipboard. FakeWorld wires them to
// one TessaroForm.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "form/ControlOrder.h"
#include "form/TessaroForm.h"
#include "reader/ByteMonitor.h"
#include "reader/Interfaces.h"

namespace tessaro::testing {

// READBYTE takes its results from `bytes`; -1 in the queue is a time-out. With the queue empty
// the meter is silent: every READBYTE is a time-out. A time-out costs `timeoutMs` of virtual
// time on an open port and nothing on a closed one (the library answers at once); a received
// byte costs `byteMs`.
class FakeKordel : public KordelFunctions {
  public:
    int openResult = 1;
    bool portOpen = false;
    std::vector<std::string> opened;     // every OPENCOM settings text, in order
    std::vector<std::int64_t> openedAt;  // the virtual time of each
    int closeCount = 0;
    int reads = 0;
    std::deque<int> bytes;
    std::function<int()> whenEmpty;  // optional source once `bytes` is empty (a sending meter)
    std::int64_t now = 0;            // virtual milliseconds
    std::int64_t t0 = 0;
    int byteMs = 4;
    int timeoutMs = 101;
    std::function<void(int value)> afterRead;  // runs after every READBYTE with its result
    std::string errorText;                     // what LastErrorText reports
    // Every SENDSTRING, with the number of READBYTEs before it; `onSend` runs after each.
    struct Sent {
        std::string text;
        int afterReads;
    };
    std::vector<Sent> sent;
    std::function<void(const std::string& text)> onSend;

    void Feed(std::initializer_list<int> values) { bytes.insert(bytes.end(), values); }
    template <typename Range>
    void FeedRange(const Range& values) {
        for (auto v : values)
            bytes.push_back(static_cast<int>(v));
    }

    int OPENCOM(const std::string& settings) override {
        opened.push_back(settings);
        openedAt.push_back(now);
        portOpen = openResult != 0;
        return openResult;
    }
    int READBYTE() override {
        ++reads;
        int v = -1;
        if (portOpen) {
            if (!bytes.empty()) {
                v = bytes.front();
                bytes.pop_front();
            } else if (whenEmpty) {
                v = whenEmpty();
            }
            now += v < 0 ? timeoutMs : byteMs;
        }
        if (afterRead)
            afterRead(v);
        return v;
    }
    void CLOSECOM() override {
        ++closeCount;
        portOpen = false;
    }
    void TIMEINIT() override { t0 = now; }
    std::int32_t TIMEREAD() override { return static_cast<std::int32_t>(now - t0); }
    std::string LastErrorText() override { return errorText; }
    int SENDSTRING(const std::string& text) override {
        sent.push_back({text, reads});
        if (onSend)
            onSend(text);
        return portOpen ? static_cast<int>(text.size()) : 0;
    }
};

// Counts pumps; `at[n]` runs inside the n-th DoEvents (1-based), `each` inside every one.
// WaitForEvents counts as a pump too and advances `waitedMs`.
class FakePump : public EventPump {
  public:
    int pumps = 0;
    int waits = 0;
    std::int64_t waitedMs = 0;
    bool ending = false;
    std::map<int, std::function<void()>> at;
    std::function<void(int pump)> each;
    std::function<void(int ms)> onWait;  // e.g. advance a virtual clock

    void DoEvents() override {
        ++pumps;
        if (each)
            each(pumps);
        auto it = at.find(pumps);
        if (it != at.end()) {
            auto action = std::move(it->second);
            at.erase(it);
            action();
        }
    }
    void WaitForEvents(int maxMs) override {
        ++waits;
        waitedMs += maxMs;
        if (onWait)
            onWait(maxMs);
        DoEvents();
    }
    bool Ending() const override { return ending; }
};

// The controls of frmTessaro with their design values. Setting a text box's text or a check
// box's state raises its handler on `form`, as the real window does. A name that is not one
// of the window's controls ends the test program naming it, as the window's own view does, so
// that a misspelt name in the code or in a test is never taken for a control. As a byte
// monitor it keeps the text of every byte read in txtLink, as the form's own monitor does.
class FakeView : public FormView, public ByteMonitor {
  public:
    struct Message {
        std::string prompt;
        int style;
        std::string title;
        std::string informative{};
    };

    TessaroForm* form = nullptr;
    FakePump* pump = nullptr;
    std::map<std::string, std::string, std::less<>> texts{
        {"lblValue", "0"},    {"lblConnection", "DISCONNECTED"},
        {"txtLink", ""},      {"txtInterval", "1"},
        {"txttmax", "10000"}, {"txtCookA", "1"},
        {"txtCookB", "0"},    {"lbli", "i = 0"},
        {"lblt", "t = 0"},    {"lbly", "y ="},
        {"lbldy", "dy ="},    {"lblMin", "MIN ="},
        {"lblMax", "MAX ="},
    };
    std::map<std::string, int, std::less<>> values{
        {"chkCook", 0},
        {"optComport(0)", 1},
        {"optComport(1)", 0},
        {"mnuDecSeparatorIsComma", 0},
    };
    std::map<std::string, Rgb, std::less<>> foreColours{{"lblConnection", {192, 0, 0}}};
    std::vector<Message> messages;  // every message box shown
    std::deque<int> answers;        // buttons pressed, in order; vbOK / vbNo when empty
    std::function<void(const Message&)> onMessage;
    std::vector<std::string> viewerTexts;  // every ShowClipboardViewer
    bool ended = false;
    int textWrites = 0;
    // Told every SetText, before the control changes.
    std::function<void(std::string_view control, std::string_view text)> onSetText;
    struct Status {
        std::string text;
        std::string folder;
    };
    std::vector<Status> statuses;           // every status bar message
    std::deque<std::string> saveFileNames;  // answers of the save dialog; cancelled when empty
    // Background work shown with its progress; with `holdBackground` it is left running (the
    // test finishes it), else it is waited for as a view without a window does.
    bool holdBackground = false;
    std::shared_ptr<BackgroundWork> background;
    std::vector<std::string> progressTexts;

    static void Require(std::string_view control) {
        if (frmTessaroHasControl(control))
            return;
        std::fprintf(stderr, "FakeView: the main window has no control named \"%.*s\"\n",
                     static_cast<int>(control.size()), control.data());
        std::abort();
    }

    std::string Text(std::string_view control) const override {
        Require(control);
        auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetText(std::string_view control, std::string_view text) override {
        Require(control);
        ++textWrites;
        if (onSetText)
            onSetText(control, text);
        auto& slot = texts[std::string(control)];
        bool changed = slot != text;
        slot = std::string(text);
        if (!changed || form == nullptr)
            return;
        if (control == "txtCookA")
            form->txtCookA_Change();
        if (control == "txtCookB")
            form->txtCookB_Change();
    }
    int Value(std::string_view control) const override {
        Require(control);
        auto it = values.find(control);
        return it == values.end() ? 0 : it->second;
    }
    void SetValue(std::string_view control, int value) override {
        Require(control);
        auto& slot = values[std::string(control)];
        bool changed = slot != value;
        slot = value;
        if (value != 0 && control == "optComport(0)")
            values["optComport(1)"] = 0;
        if (value != 0 && control == "optComport(1)")
            values["optComport(0)"] = 0;
        if (changed && form != nullptr && control == "chkCook")
            form->chkCook_Click();
    }
    void SetForeColor(std::string_view control, Rgb colour) override {
        Require(control);
        foreColours[std::string(control)] = colour;
    }
    Rgb ForeColor(std::string_view control) const {
        Require(control);
        auto it = foreColours.find(control);
        return it == foreColours.end() ? Rgb{} : it->second;
    }
    int MsgBox(std::string_view prompt, int style, std::string_view title) override {
        return MsgBoxInformative(prompt, {}, style, title);
    }
    int MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                          std::string_view title) override {
        messages.push_back(
            {std::string(prompt), style, std::string(title), std::string(informative)});
        if (onMessage)
            onMessage(messages.back());
        int answer = (style & vbYesNo) == vbYesNo ? vbNo : vbOK;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        return answer;
    }
    void ShowClipboardViewer(std::string_view text) override { viewerTexts.emplace_back(text); }
    void ShowByte(int value) override { texts["txtLink"] = ByteMonitorText(value); }
    // Changes every control whose state the settings keep away from its design value: COM2,
    // dt 0.5, tmax 60, the correction on with a = 2 and b = -1, and the byte monitor's text.
    void ChangeKeptControls(std::string_view byteMonitor) {
        SetValue("optComport(1)", 1);
        SetText("txtInterval", "0.5");
        SetText("txttmax", "60");
        SetValue("chkCook", 1);
        SetText("txtCookA", "2");
        SetText("txtCookB", "-1");
        SetText("txtLink", byteMonitor);
    }
    void EndProgram() override {
        ended = true;
        if (pump != nullptr)
            pump->ending = true;
    }
    void ShowStatus(std::string_view text, std::string_view folder) override {
        statuses.push_back({std::string(text), std::string(folder)});
    }
    std::string LastStatus() const {
        return statuses.empty() ? std::string() : statuses.back().text;
    }
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const auto& status : statuses)
            texts.push_back(status.text);
        return texts;
    }
    std::string AskSaveFileName(std::string_view, std::string_view) override {
        if (saveFileNames.empty())
            return {};
        std::string name = saveFileNames.front();
        saveFileNames.pop_front();
        return name;
    }
    void ShowProgress(std::string_view text, std::shared_ptr<BackgroundWork> work) override {
        progressTexts.emplace_back(text);
        if (holdBackground) {
            background = std::move(work);
            return;
        }
        FormView::ShowProgress(text, std::move(work));
    }
    // Waits for the held background work and finishes it.
    void FinishBackground() {
        if (!background)
            return;
        auto work = std::move(background);
        while (!work->Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        work->Finish();
    }
};

class FakeClipboard : public Clipboard {
  public:
    std::string text;
    int clears = 0;
    void Clear() override {
        ++clears;
        text.clear();
    }
    std::string GetText() override { return text; }
    void SetText(const std::string& t) override { text = t; }
};

// One main-window engine wired to the fakes above.
struct FakeWorld {
    FakeKordel kordel;
    FakePump pump;
    FakeView view;
    FakeClipboard clipboard;
    TessaroForm form{view, pump, kordel, clipboard};

    FakeWorld() {
        view.form = &form;
        view.pump = &pump;
    }
};

}  // namespace tessaro::testing
