// The spreadsheet of the chart export as .xlsx files: an automation server whose one running
// instance holds the workbooks of the program run in memory and writes each to its own file
// (a native chart included) whenever screen updating is turned back on, as a spreadsheet's
// window then shows the finished work. A visible instance then shows the file through the
// viewer, unless TESSARO_WORKBOOK_VIEWER is "none".
//
// A workbook is written only over the file its last write left: when that file was changed
// since (its size, time or identity differ) or another program holds it (a lock file beside
// it), the sheets not yet written go to a new workbook beside it instead.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "logger/Spreadsheet.h"
#include "logger/WorkbookFolder.h"
#include "logger/WorkbookViewer.h"
#include "reader/Interfaces.h"

namespace tessaro::spreadsheet {

// What became of the write of a workbook.
struct WriteOutcome {
    enum class Result { Written, Failed, Cancelled };
    Result result = Result::Written;
    std::filesystem::path file;  // the workbook's file, written or (Failed, Cancelled) as it was
    // Not empty: the workbook of the earlier exports, which is not written to because it was
    // changed since (by the user or another program) or is open in another program (`why`);
    // `file` is a new workbook beside it.
    std::filesystem::path instead;
    std::string why;
    std::string reason;    // Failed: why
    std::string sheet;     // the newest sheet the write puts in the file
    bool earlier = false;  // Failed, Cancelled: an earlier version of `file` is there, whole
};

// One write of a workbook to its file. Run() may go on a thread of its own; everything else is
// for the spreadsheet's thread.
class WorkbookWrite {
  public:
    virtual ~WorkbookWrite() = default;
    virtual void Run() = 0;               // once, on any thread
    virtual void Cancel() = 0;            // from any thread: the file stays as it was
    virtual double Progress() const = 0;  // 0 to 1, from any thread
    virtual bool Finished() const = 0;    // Run has returned; from any thread
    virtual std::filesystem::path File() const = 0;
    // Once Finished: the sheets written count as written; those of a failed or cancelled write
    // are taken back out of the workbook; a visible spreadsheet shows the written file.
    virtual WriteOutcome Complete() = 0;
};

class XlsxSpreadsheet : public AutomationServer {
  public:
    // clipboard: what Paste pastes. runStart names the files. folder: where they go; by
    // default WorkbookFolder(), asked when a workbook is added.
    XlsxSpreadsheet(
        Clipboard& clipboard, WorkbookViewer& viewer,
        std::chrono::system_clock::time_point runStart = std::chrono::system_clock::now(),
        std::function<std::filesystem::path()> folder = WorkbookFolder);
    ~XlsxSpreadsheet() override;

    ApplicationPtr GetObject() override;     // the instance started by CreateObject
    ApplicationPtr CreateObject() override;  // a new instance, with no workbook

    // With `start`, each write is handed to it (to run on a thread of its own and be completed
    // later) instead of being done at once, where a failure throws AutomationError.
    void WriteInBackground(std::function<void(std::shared_ptr<WorkbookWrite>)> start);

    struct Context;

  private:
    std::shared_ptr<Context> context_;
    ApplicationPtr running_;
};

}  // namespace tessaro::spreadsheet
