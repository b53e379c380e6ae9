// Opens a written workbook with the desktop's application for .xlsx files.
#pragma once

#include "logger/WorkbookViewer.h"

namespace tessaro {

class DesktopWorkbookViewer : public spreadsheet::WorkbookViewer {
  public:
    void Open(const std::filesystem::path& file) override;
};

}  // namespace tessaro
