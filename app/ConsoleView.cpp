#include "app/ConsoleView.h"

#include <cstdio>
#include <cstdlib>

#include "app/StopSignals.h"
#include "form/ControlOrder.h"
#include "form/TessaroForm.h"

namespace tessaro {

void ConsoleView::Require(std::string_view control) {
    if (frmTessaroHasControl(control))
        return;
    std::fprintf(stderr, "ConsoleView: the main window has no control named \"%.*s\"\n",
                 static_cast<int>(control.size()), control.data());
    std::abort();
}

std::string ConsoleView::Text(std::string_view control) const {
    Require(control);
    auto it = texts_.find(control);
    return it == texts_.end() ? std::string() : it->second;
}

void ConsoleView::SetText(std::string_view control, std::string_view text) {
    Require(control);
    auto& slot = texts_[std::string(control)];
    if (slot == text)
        return;
    slot = std::string(text);
    if (form == nullptr)
        return;
    if (control == "txtCookA")
        form->txtCookA_Change();
    if (control == "txtCookB")
        form->txtCookB_Change();
}

int ConsoleView::Value(std::string_view control) const {
    Require(control);
    auto it = values_.find(control);
    return it == values_.end() ? 0 : it->second;
}

void ConsoleView::SetValue(std::string_view control, int value) {
    Require(control);
    auto& slot = values_[std::string(control)];
    bool changed = slot != value;
    slot = value;
    if (value != 0 && control == "optComport(0)")
        values_["optComport(1)"] = 0;
    if (value != 0 && control == "optComport(1)")
        values_["optComport(0)"] = 0;
    if (changed && form != nullptr && control == "chkCook")
        form->chkCook_Click();
}

int ConsoleView::MsgBox(std::string_view prompt, int style, std::string_view title) {
    std::string_view caption = title.empty() ? std::string_view("Tessaro") : title;
    std::fprintf(err, "%s%.*s: %.*s\n", prefix.c_str(), static_cast<int>(caption.size()),
                 caption.data(), static_cast<int>(prompt.size()), prompt.data());
    return (style & vbYesNo) == vbYesNo ? yesNoAnswer : vbOK;
}

int ConsoleView::MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                                   std::string_view) {
    std::fprintf(err, "%s%.*s\n", prefix.c_str(), static_cast<int>(prompt.size()), prompt.data());
    if (!informative.empty())
        std::fprintf(err, "%s%.*s\n", prefix.c_str(), static_cast<int>(informative.size()),
                     informative.data());
    return (style & vbYesNo) == vbYesNo ? yesNoAnswer : vbOK;
}

void ConsoleView::EndProgram() {
    if (pump != nullptr)
        pump->SetEnding();
}

void ConsolePump::DoEvents() {
    if (!interruptHandled_ && (StopRequested() || (stopWhen && stopWhen()))) {
        interruptHandled_ = true;
        if (onInterrupt)
            onInterrupt();
    }
}

void ConsolePump::WaitForEvents(int maxMs) {
    SleepUnlessStopped(maxMs);  // a stop signal ends the wait: pump it at once
    DoEvents();
}

}  // namespace tessaro
