// The spreadsheet of the chart export as .xlsx files: an automation server whose one running
// instance holds the workbooks of the program run in memory and writes each to its own file
// (a native chart included) whenever screen updating is turned back on, as a spreadsheet's
// window then shows the finished work. A visible instance then shows the file through the
// viewer, unless TESSARO_WORKBOOK_VIEWER is "none".
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "logger/Spreadsheet.h"
#include "logger/WorkbookFolder.h"
#include "logger/WorkbookViewer.h"
#include "reader/Interfaces.h"

namespace tessaro::spreadsheet {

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

    struct Context;

  private:
    std::shared_ptr<Context> context_;
    ApplicationPtr running_;
};

}  // namespace tessaro::spreadsheet
