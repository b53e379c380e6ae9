// Shows a written workbook file to the user. The window program opens it with the desktop's
// application for .xlsx files; without a window nothing is opened.
#pragma once

#include <filesystem>

namespace tessaro::spreadsheet {

class WorkbookViewer {
  public:
    virtual ~WorkbookViewer() = default;
    virtual void Open(const std::filesystem::path& file) = 0;
};

class NoWorkbookViewer : public WorkbookViewer {
  public:
    void Open(const std::filesystem::path&) override {}
};

}  // namespace tessaro::spreadsheet
