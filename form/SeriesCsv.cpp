// The current or last series as CSV, in the journal's format: File > Export series as CSV...
// and the form-level functions behind it.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "form/SeriesJournal.h"
#include "form/TessaroForm.h"
#include "form/platform/JournalFile.h"

namespace tessaro {

bool TessaroForm::WriteSeriesCsv(std::FILE* out, std::string& why) const {
    std::shared_ptr<SeriesJournal> journal = journals != nullptr ? journals->Last() : nullptr;
    if (!journal) {
        why = "no series has been logged yet";
        return false;
    }
    return journal->WriteCsv(out, why);
}

// Into a temporary file beside `file`, then renamed over it: a failure leaves `file` as it was.
bool TessaroForm::WriteSeriesCsv(const std::filesystem::path& file, std::string& why) const {
    if (journals == nullptr || !journals->Last()) {
        why = "no series has been logged yet";
        return false;
    }
    std::filesystem::path temporary = file;
    temporary += ".tmp" + std::to_string(::getpid());
    std::FILE* out = platform::OpenStream(temporary, "wb");
    if (out == nullptr) {
        why = file.string() + " cannot be written: " + std::strerror(errno);
        return false;
    }
    bool ok = WriteSeriesCsv(out, why);
    if (ok && (platform::SyncAll(::fileno(out)) != 0 && errno != EINVAL)) {
        why = file.string() + " cannot be written: " + std::strerror(errno);
        ok = false;
    }
    if (std::fclose(out) != 0 && ok) {
        why = file.string() + " cannot be written: " + std::strerror(errno);
        ok = false;
    }
    std::error_code error;
    if (ok) {
        std::filesystem::rename(temporary, file, error);
        if (error) {
            why = file.string() + " cannot be written: " + error.message();
            ok = false;
        }
    }
    if (!ok)
        std::filesystem::remove(temporary, error);
    return ok;
}

void TessaroForm::mnuExportSeriesCsv_Click() {
    std::shared_ptr<SeriesJournal> journal = journals != nullptr ? journals->Last() : nullptr;
    if (!journal) {
        view.ShowStatus("Export series as CSV: no series has been logged yet.");
        return;
    }
    const std::string file = view.AskSaveFileName("Export series as CSV", journal->Name());
    if (file.empty() || pump.Ending())
        return;
    std::string why;
    if (WriteSeriesCsv(std::filesystem::path(file), why)) {
        view.ShowStatus("Series exported as CSV to " + file,
                        std::filesystem::path(file).parent_path().string());
    } else {
        view.ShowStatus("The series was not exported: " + why + ".");
        view.MsgBox("The series was not exported: " + why + ".", vbOKOnly | vbCritical);
    }
}

}  // namespace tessaro
