#include "form/SeriesJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "form/CsvText.h"
#include "form/platform/JournalFile.h"

namespace tessaro {

namespace {

namespace fs = std::filesystem;

std::string Errno(int error) {
    return std::strerror(error);
}

// A number text of the program without its sign position's blank (" .25" is ".25").
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string StartName(std::chrono::system_clock::time_point start) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    const platform::LocalTime local = platform::LocalTimeAt(seconds);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local.fields);
    return stamp;
}

}  // namespace

std::string_view StatusText(SampleStatus status) {
    switch (status) {
        case SampleStatus::Ok:
            return "ok";
        case SampleStatus::NoFrame:
            return "no frame";
        case SampleStatus::Gap:
            return "gap";
        case SampleStatus::Overload:
            return "OL";
        case SampleStatus::OutOfRange:
            return "out of range";
    }
    return "ok";
}

std::unique_ptr<SeriesJournal> SeriesJournal::InFolder(const fs::path& folder,
                                                       std::chrono::system_clock::time_point start,
                                                       std::string_view suffix) {
    std::unique_ptr<SeriesJournal> journal(new SeriesJournal);
    const std::string stem =
        StartName(start) + (suffix.empty() ? std::string() : std::string("_").append(suffix));
    journal->name_ = stem + ".csv";
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) {
        journal->GoOff("the folder " + folder.string() + " cannot be made" +
                       (error ? ": " + error.message() : std::string()));
        journal->WriteLine(std::string(kHeader) + "\r\n");
        return journal;
    }
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? stem + ".csv" : stem + "-" + std::to_string(n) + ".csv";
        const fs::path file = folder / name;
        const int fd = platform::CreateNewFile(file);
        if (fd >= 0) {
            journal->fd_ = fd;
            journal->file_ = file;
            journal->name_ = name;
            break;
        }
        if (errno != EEXIST) {
            journal->GoOff("the file " + file.string() + " cannot be made: " + Errno(errno));
            journal->WriteLine(std::string(kHeader) + "\r\n");
            return journal;
        }
    }
    if (journal->fd_ < 0) {
        journal->GoOff("no free file name in " + folder.string());
        journal->WriteLine(std::string(kHeader) + "\r\n");
        return journal;
    }
    journal->WriteLine(std::string(kHeader) + "\r\n");
    return journal;
}

std::unique_ptr<SeriesJournal> SeriesJournal::InFile(const fs::path& file) {
    std::unique_ptr<SeriesJournal> journal(new SeriesJournal);
    journal->name_ = file.filename().string();
    const int fd = platform::CreateOrEmptyFile(file);
    if (fd < 0) {
        const int error = errno;
        journal->GoOff("the file " + file.string() + " cannot be written: " + Errno(error), error);
        journal->WriteLine(std::string(kHeader) + "\r\n");
        return journal;
    }
    journal->fd_ = fd;
    journal->file_ = file;
    journal->WriteLine(std::string(kHeader) + "\r\n");
    return journal;
}

std::unique_ptr<SeriesJournal> SeriesJournal::OnDescriptor(int fd, std::string name) {
    std::unique_ptr<SeriesJournal> journal(new SeriesJournal);
    journal->fd_ = fd;
    journal->ownsFd_ = false;
    journal->file_ = name;
    journal->name_ = std::move(name);
    journal->WriteLine(std::string(kHeader) + "\r\n");
    return journal;
}

SeriesJournal::~SeriesJournal() {
    Close();
}

void SeriesJournal::Close() {
    if (fd_ >= 0 && ownsFd_)
        platform::CloseFile(fd_);
    fd_ = -1;
}

void SeriesJournal::GoOff(std::string reason, int error) {
    if (offReason_.empty()) {
        offReason_ = std::move(reason);
        offError_ = error;
    }
    Close();
}

// One write(2) for the whole line. A write that fails (a full disk) or stops short takes back
// what it wrote, so the file keeps whole lines only; the line and every later one stay in
// memory.
void SeriesJournal::WriteLine(const std::string& line) {
    if (fd_ < 0) {
        memory_ += line;
        return;
    }
    std::size_t done = 0;
    if (const int error = platform::WriteWhole(fd_, line, done); error != 0) {
        if (done > 0 && ownsFd_)
            platform::TruncateTo(fd_, written_);
        GoOff("the file " + file_.string() + " cannot be written: " + Errno(error), error);
        memory_ += line;
        return;
    }
    written_ += line.size();
    dirty_ = true;
}

bool SeriesJournal::Append(const JournalSample& sample) {
    if (completed_)
        return false;
    line_.clear();
    AppendIsoTime(line_, sample.time);
    line_.push_back(',');
    AppendCsvField(line_, Trimmed(sample.t));
    line_.push_back(',');
    AppendCsvField(line_, Trimmed(sample.value));
    line_.push_back(',');
    AppendCsvField(line_, Trimmed(sample.raw));
    line_.push_back(',');
    AppendCsvField(line_, sample.unit);
    line_.push_back(',');
    AppendCsvField(line_, StatusText(sample.status));
    line_.append("\r\n");
    WriteLine(line_);
    return fd_ >= 0;
}

void SeriesJournal::SyncIfDue() {
    if (fd_ < 0 || !dirty_)
        return;
    const auto now = steady_();
    if (syncs_ > 0 && now - lastSync_ < std::chrono::seconds(1))
        return;
    // A descriptor that is no file (a pipe, a terminal) has nothing to flush.
    platform::SyncData(fd_);
    dirty_ = false;
    lastSync_ = now;
    ++syncs_;
}

void SeriesJournal::Complete(std::chrono::system_clock::time_point end) {
    if (completed_)
        return;
    line_.clear();
    AppendIsoTime(line_, end);
    line_.append(",,,,,");
    line_.append(kCompleteStatus);
    line_.append("\r\n");
    WriteLine(line_);
    if (fd_ >= 0) {
        platform::SyncData(fd_);
        ++syncs_;
    }
    completed_ = true;
    Close();
}

bool SeriesJournal::WriteCsv(std::FILE* out, std::string& why) const {
    if (!file_.empty() && written_ > 0) {
        std::FILE* in = platform::OpenStream(file_, "rb");
        if (in == nullptr) {
            why = "the journal " + file_.string() + " cannot be read: " + Errno(errno);
            return false;
        }
        char buffer[1 << 16];
        std::uint64_t left = written_;
        while (left > 0) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer));
            const std::size_t got = std::fread(buffer, 1, want, in);
            if (got == 0)
                break;
            if (std::fwrite(buffer, 1, got, out) != got) {
                std::fclose(in);
                why = "the copy cannot be written: " + Errno(errno);
                return false;
            }
            left -= got;
        }
        std::fclose(in);
        if (left > 0) {
            why = "the journal " + file_.string() + " is shorter than what was written to it";
            return false;
        }
    } else if (memory_.empty()) {
        // Nothing reached the file and nothing was kept: the header alone.
        const std::string header = std::string(kHeader) + "\r\n";
        if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) {
            why = "the copy cannot be written: " + Errno(errno);
            return false;
        }
    }
    if (!memory_.empty()) {
        // A journal that was off from the start has its header in memory too.
        std::string_view kept = memory_;
        if (std::fwrite(kept.data(), 1, kept.size(), out) != kept.size()) {
            why = "the copy cannot be written: " + Errno(errno);
            return false;
        }
    }
    if (std::fflush(out) != 0) {
        why = "the copy cannot be written: " + Errno(errno);
        return false;
    }
    return true;
}

SeriesJournals::SeriesJournals(fs::path folder) : folder_(std::move(folder)) {}

SeriesJournals SeriesJournals::ToFile(fs::path file) {
    SeriesJournals journals(file.parent_path());
    journals.singleFile_ = std::move(file);
    return journals;
}

fs::path SeriesJournals::DefaultFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return fs::path(data) / "tessaro" / "series";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "") / ".local" / "share" / "tessaro" / "series";
}

std::shared_ptr<SeriesJournal> SeriesJournals::Begin(std::chrono::system_clock::time_point start) {
    std::shared_ptr<SeriesJournal> journal;
    if (singleFile_.empty()) {
        journal = SeriesJournal::InFolder(folder_, start);
    } else if (singleFile_ == "-") {
        journal = SeriesJournal::OnDescriptor(platform::StandardOutput(), "standard output");
    } else {
        journal = SeriesJournal::InFile(singleFile_);
    }
    if (steady_)
        journal->SetSteadyClock(steady_);
    std::erase_if(open_, [](const auto& weak) {
        auto j = weak.lock();
        return !j || j->Completed();
    });
    open_.push_back(journal);
    last_ = journal;
    return journal;
}

void SeriesJournals::CompleteAll() {
    for (const auto& weak : open_) {
        if (auto journal = weak.lock())
            journal->Complete();
    }
    open_.clear();
}

std::vector<fs::path> SeriesJournals::Incomplete() const {
    std::vector<fs::path> found;
    std::error_code error;
    if (!singleFile_.empty() || !fs::is_directory(folder_, error))
        return found;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const fs::path& file = entry.path();
        if (file.extension() != ".csv" || !entry.is_regular_file(error))
            continue;
        const bool open = std::any_of(open_.begin(), open_.end(), [&](const auto& weak) {
            auto j = weak.lock();
            return j && j->File() == file;
        });
        if (!open && !IsCompleteJournal(file))
            found.push_back(file);
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool IsCompleteJournal(const fs::path& file) {
    std::FILE* in = platform::OpenStream(file, "rb");
    if (in == nullptr)
        return false;
    char tail[512];
    std::size_t n = 0;
    if (std::fseek(in, 0, SEEK_END) == 0) {
        const long size = std::ftell(in);
        const long from = std::max(0L, size - static_cast<long>(sizeof tail));
        std::fseek(in, from, SEEK_SET);
        n = std::fread(tail, 1, sizeof tail, in);
    }
    std::fclose(in);
    std::string_view text(tail, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const std::size_t start = text.find_last_of("\r\n");
    std::string_view last = start == std::string_view::npos ? text : text.substr(start + 1);
    const std::size_t comma = last.find_last_of(',');
    return comma != std::string_view::npos &&
           last.substr(comma + 1) == SeriesJournal::kCompleteStatus;
}

}  // namespace tessaro
