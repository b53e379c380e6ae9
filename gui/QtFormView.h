// The engine's view of the main window: its controls addressed by name, message boxes, the
// clipboard viewer and the program's end.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>

#include "reader/Interfaces.h"

namespace tessaro {

class frmTessaro;
class frmClipboard;
class QtEventPump;

class QtFormView : public FormView {
  public:
    QtFormView(frmTessaro& window, QtEventPump& pump);
    ~QtFormView() override;

    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, std::string_view text) override;
    int Value(std::string_view control) const override;
    void SetValue(std::string_view control, int value) override;
    void SetForeColor(std::string_view control, Rgb colour) override;
    int MsgBox(std::string_view prompt, int style, std::string_view title) override;
    int MsgBoxInformative(std::string_view prompt, std::string_view informative, int style,
                          std::string_view title) override;
    void ShowClipboardViewer(std::string_view text) override;
    void EndProgram() override;
    // The message goes to the status bar, with a link that opens `folder` when one is given.
    void ShowStatus(std::string_view text, std::string_view folder) override;
    std::string AskSaveFileName(std::string_view title, std::string_view suggested) override;
    // A progress dialog (not modal: the window goes on) with Cancel; the work is looked at ten
    // times a second from the event pump and finished there.
    void ShowProgress(std::string_view text, std::shared_ptr<BackgroundWork> work) override;

    frmClipboard* ClipboardViewer() const { return viewer_.get(); }

    // Nobody is there to answer (the program ends on a signal): from now on a message box is
    // not shown; its text goes to standard error and the status bar, and it gives its default
    // answer (OK, No). The boxes already open are closed by the end itself.
    void SetUnattended() { unattended_ = true; }

  private:
    // The window's control of that name; ends the program (qFatal) when there is none.
    QObject* Find(std::string_view control) const;

    frmTessaro& window_;
    QtEventPump& pump_;
    std::unique_ptr<frmClipboard> viewer_;
    bool unattended_ = false;
    mutable std::unordered_map<std::string, QObject*> cache_;
};

}  // namespace tessaro
