// The series journal: every logged sample appended, as it is logged, to a CSV file of its
// series, so that a crash, a power cut or a wrong answer at close loses nothing.
//
// The file (UTF-8, comma separator, dot decimal, RFC 4180 quoting, CR LF line ends) has a header
// line, then one line per sample:
//
//   time,t,value,raw,unit,status
//   2026-12-26T14:03:12.345+01:00,.056,-3.541,-3.541,V DC,ok
//
// time: wall clock when the sample was logged, ISO 8601 with the offset from UTC; t: the
// series' own time stamp in seconds, as logged; value: the value as logged (corrected when
// "Cook" is on); raw: the reading as the meter's frame gave it, before the correction (empty
// without a frame); unit: the frame's unit and AC/DC annunciators; status: ok, no frame (no
// frame within the read's time-outs: the value is the correction of 0), OL (the display showed
// an overload, the L of OL in a digit: the value, the correction of 0, is no reading, as on a
// resistance range with the leads open), out of range (the corrected value is not a finite
// number: the value is empty) or gap (the wait before the sample lasted far beyond the
// interval: samples are missing before it); OL goes before out of range, both before gap. A series
// that ended (STOP, DISCONNECT, the end of its count, closing the window) ends with the line
//
//   2026-12-26T14:05:00.000+01:00,,,,,complete
//
// which every CSV reader reads as one more row. A file without it was cut short.
//
// Each line goes to the file in one write(2), so a process killed at any moment leaves whole
// lines only; the file is flushed to the disk (fdatasync) at most once a second from the
// logger's waits, and at the end. Where the file cannot be written (a folder that cannot be
// made, a full disk) the journal keeps the lines that did not reach it in memory, says why it
// is off, and the series runs on.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// What a journal line says of its sample. Each status has its word in the status column.
enum class SampleStatus : std::uint8_t {
    Ok,
    NoFrame,
    Gap,
    Overload,  // "OL": the frame's display showed an overload; its value (0) is no reading
    // "out of range": the corrected value is not a finite number (a coefficient beyond the
    // single range); the sample has no value
    OutOfRange,
};
std::string_view StatusText(SampleStatus status);

struct JournalSample {
    std::chrono::system_clock::time_point time;
    std::string_view t;      // the time stamp as logged: NumberText of the sample time
    std::string_view value;  // the value text as logged
    std::string_view raw;    // the reading text as decoded; empty without a frame
    std::string_view unit;   // the frame's unit text ("V DC"); empty without a frame
    SampleStatus status = SampleStatus::Ok;
};

// One series' journal.
class SeriesJournal {
  public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::string_view kHeader = "time,t,value,raw,unit,status";
    static constexpr std::string_view kCompleteStatus = "complete";

    // A journal in a new file of `folder` (made if needed), named after `start` in local time:
    // 2026-12-26_14-03-12.csv, or ...-2.csv, -3, ... when that name is taken; with a suffix
    // (the meter's name where several are logged) 2026-12-26_14-03-12_bench1.csv. When the file
    // cannot be made the journal is off from the start (On() false, OffReason() says why).
    static std::unique_ptr<SeriesJournal> InFolder(const std::filesystem::path& folder,
                                                   std::chrono::system_clock::time_point start,
                                                   std::string_view suffix = {});
    // A journal in exactly this file, created or emptied.
    static std::unique_ptr<SeriesJournal> InFile(const std::filesystem::path& file);
    // A journal written to an open descriptor (standard output); the descriptor stays open.
    static std::unique_ptr<SeriesJournal> OnDescriptor(int fd, std::string name);

    ~SeriesJournal();
    SeriesJournal(const SeriesJournal&) = delete;
    SeriesJournal& operator=(const SeriesJournal&) = delete;

    // Appends the sample's line. False once the journal is off (now or earlier).
    bool Append(const JournalSample& sample);
    // Flushes the written lines to the disk if some are not yet and the last flush was a second
    // ago or longer. Called from the logger's waits.
    void SyncIfDue();
    // Writes the complete line, flushes and closes the file. Later appends are ignored.
    void Complete(std::chrono::system_clock::time_point end = std::chrono::system_clock::now());

    bool On() const { return fd_ >= 0 || (completed_ && offReason_.empty()); }
    bool Completed() const { return completed_; }
    const std::string& OffReason() const { return offReason_; }
    // errno of the write or open that turned the journal off (EPIPE: the reader of the pipe
    // went away); 0 while it is on or when it went off for another reason.
    int OffError() const { return offError_; }
    // The file (or the descriptor's name); empty for a journal that never had one.
    const std::filesystem::path& File() const { return file_; }
    // The name a copy of the series would get: the file's name, or one made from the start.
    std::string Name() const { return name_; }
    int Syncs() const { return syncs_; }

    // Writes the series as the journal holds it: the lines in its file, then the lines kept in
    // memory. False with `why` when the file cannot be read back or `out` refuses the text.
    bool WriteCsv(std::FILE* out, std::string& why) const;

    // For tests: the clock of the once-a-second flush.
    void SetSteadyClock(SteadyClock clock) { steady_ = std::move(clock); }

  private:
    SeriesJournal() = default;
    void WriteLine(const std::string& line);
    void GoOff(std::string reason, int error = 0);
    void Close();

    int fd_ = -1;
    bool ownsFd_ = true;
    bool completed_ = false;
    bool dirty_ = false;  // lines written since the last flush
    std::filesystem::path file_;
    std::string name_;
    std::uint64_t written_ = 0;  // bytes of whole lines in the file
    std::string memory_;         // lines that did not reach the file
    std::string offReason_;
    int offError_ = 0;
    std::string line_;  // reused for every line
    int syncs_ = 0;
    SteadyClock steady_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastSync_{};
};

// The journals of the program run and their folder.
class SeriesJournals {
  public:
    // Journals in `folder`, one new file per series.
    explicit SeriesJournals(std::filesystem::path folder);
    // Every series of the run into one given file (created or emptied for each series), or
    // onto an open descriptor when `file` is "-" (fd 1): what `tessaro-cli log --csv` needs.
    static SeriesJournals ToFile(std::filesystem::path file);

    // $XDG_DATA_HOME/tessaro/series when XDG_DATA_HOME is an absolute path, else
    // $HOME/.local/share/tessaro/series.
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& Folder() const { return folder_; }

    // The journal of a series that starts now.
    std::shared_ptr<SeriesJournal> Begin(
        std::chrono::system_clock::time_point start = std::chrono::system_clock::now());
    // The journal of the current or last series of the run; null before the first.
    std::shared_ptr<SeriesJournal> Last() const { return last_; }
    // Completes every journal of the run that is still open (closing the window, a signal).
    void CompleteAll();

    // The files of the folder that were never marked complete, by name, leaving out the open
    // journals of this run.
    std::vector<std::filesystem::path> Incomplete() const;

    // For tests and benchmarks: the clock of the once-a-second flush of every later journal.
    void SetSteadyClock(SeriesJournal::SteadyClock clock) { steady_ = std::move(clock); }

  private:
    std::filesystem::path folder_;
    std::filesystem::path singleFile_;  // ToFile: every series goes here
    std::vector<std::weak_ptr<SeriesJournal>> open_;
    std::shared_ptr<SeriesJournal> last_;
    SeriesJournal::SteadyClock steady_;
};

// Whether the CSV file's last line is a journal's complete line.
bool IsCompleteJournal(const std::filesystem::path& file);

}  // namespace tessaro
