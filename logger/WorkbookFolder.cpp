#include "logger/WorkbookFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include "logger/Spreadsheet.h"

namespace tessaro::spreadsheet {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// XDG_DOCUMENTS_DIR from the environment, else from the user-dirs.dirs file of the desktop
// (a line XDG_DOCUMENTS_DIR="$HOME/Documents"), else ~/Documents.
std::filesystem::path DocumentsFolder(const std::string& home) {
    std::string fromEnvironment = Environment("XDG_DOCUMENTS_DIR");
    if (!fromEnvironment.empty())
        return fromEnvironment;
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(dirs, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return std::filesystem::path(home) / "Documents";
}

}  // namespace

bool MakeWritableFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

std::filesystem::path WorkbookFolder() {
    std::string chosen = Environment("TESSARO_WORKBOOK_DIR");
    if (!chosen.empty()) {
        if (MakeWritableFolder(chosen))
            return chosen;
        throw AutomationError("the folder " + chosen + " (TESSARO_WORKBOOK_DIR) cannot be written",
                              true);
    }
    std::string home = Environment("HOME");
    if (home.empty())
        throw AutomationError("there is no home folder for the workbook", true);
    std::filesystem::path documents = DocumentsFolder(home);
    if (MakeWritableFolder(documents))
        return documents;
    if (MakeWritableFolder(home))
        return home;
    throw AutomationError("neither " + documents.string() + " nor " + home + " can be written",
                          true);
}

std::string WorkbookFileName(std::chrono::system_clock::time_point runStart, int number) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(runStart);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::string name = std::string("Tessaro_") + stamp;
    if (number > 1) {
        // Piece by piece: GCC 12 misreads "_" + std::to_string(...) in a Release build as an
        // overlapping copy (-Wrestrict).
        name += '_';
        name += std::to_string(number);
    }
    return name + ".xlsx";
}

}  // namespace tessaro::spreadsheet
