// Where the chart export's workbook files go, and what they are called.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tessaro::spreadsheet {

// $TESSARO_WORKBOOK_DIR if set, else the user's documents folder (XDG_DOCUMENTS_DIR, from the
// environment or ~/.config/user-dirs.dirs, else ~/Documents), created if needed; when the
// documents folder cannot be made, the home folder. Throws AutomationError (workbookUnavailable)
// when none of them is a writable folder.
std::filesystem::path WorkbookFolder();

// Creates the folder if needed; true when it is then a folder this process may write in.
bool MakeWritableFolder(const std::filesystem::path& folder);

// "Tessaro_2026-12-22_11-40-30.xlsx" for a run started then (local time); `number` above 1
// appends "_2", "_3", ...
std::string WorkbookFileName(std::chrono::system_clock::time_point runStart, int number = 1);

}  // namespace tessaro::spreadsheet
