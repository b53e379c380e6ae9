// A meter's outbox: every reading is written to disk before it is sent, and stays there until
// the broker has acknowledged it, so that neither a broker outage nor a kill of the publisher
// loses one.
//
// The outbox is a folder of its own (one per meter) holding
//   - segment files, NNNNNNNNNNNNNNNNNNNN.csv named after the seq of their first reading (20
//     digits), each a header line and then one line per reading (publish/OutboxRecord.h); a
//     reading goes to the newest segment in one write(2), so a process killed at any moment
//     leaves whole lines only; the segment is flushed to the disk (fdatasync) at most once a
//     second;
//   - "acked", the seq of the last reading the broker acknowledged, replaced atomically (a
//     temporary file flushed and renamed over it);
//   - "lock", held (flock) by the process that uses the outbox.
// Segments whose readings are all acknowledged are removed. A reading's seq is one more than
// the last one's, from 1, and never used twice: after a restart it continues from the newest
// segment's name and lines and the acknowledged seq, whichever is highest.
//
// The outbox has a size limit: when the segments would grow beyond it, the oldest segment goes,
// unsent readings and all; their count is reported (TakeDropped) and carried by the next
// reading's `dropped`. A segment holds at most a sixteenth of the limit (from 16 KB to 1 MB).
//
// Not thread-safe: its publisher serialises the calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "publish/MeterReading.h"
#include "publish/OutboxRecord.h"

namespace tessaro::publish {

class Outbox {
  public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::uint64_t kDefaultLimitMb = 64;

    // Opens the outbox in `folder` (made if needed) and takes its lock. Null with `why` when the
    // folder cannot be made or read, or another process holds it.
    static std::unique_ptr<Outbox> Open(const std::filesystem::path& folder,
                                        std::uint64_t limitBytes, std::string& why);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Writes the reading with the next seq; returns its record (valid until the next call).
    const OutboxRecord& Append(const MeterReading& reading);
    // Up to `max` records from the first with a seq >= `from`, in order, into `out` (cleared).
    void Read(std::uint64_t from, std::size_t max, std::vector<OutboxRecord>& out);

    // The broker acknowledged every reading up to `seq`.
    void Acknowledge(std::uint64_t seq);
    // Flushes the newest segment and the acknowledged seq to the disk if a second went by since
    // the last flush (or `now`), and removes the segments that are all acknowledged.
    void Maintain(bool now = false);

    std::uint64_t Acked() const { return acked_; }
    std::uint64_t LastSeq() const { return next_ - 1; }  // 0 before the first reading
    // The readings not yet acknowledged that the outbox holds.
    std::uint64_t Unacknowledged() const;
    // Readings dropped by the limit since the last call.
    std::uint64_t TakeDropped();
    std::uint64_t Bytes() const { return bytes_; }
    // The newest reading's record, if there is one.
    const OutboxRecord* Newest() const { return newest_ ? &*newest_ : nullptr; }
    // Why the last write to the disk failed; "" while they succeed. The readings that did not
    // reach the disk are kept in memory and written with the next one that does.
    const std::string& WriteProblem() const { return writeProblem_; }
    // Damaged lines skipped when the outbox was opened.
    std::uint64_t DamagedLines() const { return damaged_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // For tests: the size of a segment and the clock of the once-a-second flush.
    void SetSegmentBytes(std::uint64_t bytes) { segmentBytes_ = bytes; }
    void SetSteadyClock(SteadyClock clock) { steady_ = std::move(clock); }

  private:
    struct Segment {
        std::uint64_t first = 0;  // its name: the seq its first reading has (or will have)
        std::uint64_t last = 0;   // the seq of its last reading; 0 while it has none
        std::uint64_t count = 0;
        std::uint64_t bytes = 0;  // header included
    };
    Outbox() = default;
    std::filesystem::path PathOf(const Segment& segment) const;
    bool Scan(Segment& segment, std::vector<OutboxRecord>* records);
    bool StartSegment(std::uint64_t first);
    bool WriteAll(const std::string& text);
    void WritePending();
    void DropOldest();
    void WriteAcked();

    std::filesystem::path folder_;
    int lockFd_ = -1;
    int fd_ = -1;  // the newest segment, for appending
    std::deque<Segment> segments_;
    std::uint64_t limit_ = 0;
    std::uint64_t segmentBytes_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t next_ = 1;
    std::uint64_t acked_ = 0;
    std::uint64_t ackedOnDisk_ = 0;
    std::uint64_t droppedReport_ = 0;  // for TakeDropped
    std::uint64_t droppedNext_ = 0;    // for the next record
    std::uint64_t damaged_ = 0;
    bool dirty_ = false;
    std::optional<OutboxRecord> newest_;
    // The newest records, served without a read of the disk; those that did not reach it
    // (pending_ of them, at its end) stay until they do.
    std::deque<OutboxRecord> recent_;
    std::size_t pending_ = 0;
    std::string writeProblem_;
    // Where the last read from the disk ended: the segment, the offset and the seq after it.
    struct Cursor {
        std::uint64_t segment = 0;
        std::uint64_t offset = 0;
        std::uint64_t next = 0;
    } cursor_;
    SteadyClock steady_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastSync_{};
};

}  // namespace tessaro::publish
