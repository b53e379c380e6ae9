/*
 * Keeps a meter's readings on disk until they are acknowledged, as text lines in segment files,
 * each named by the seq it begins at. Append gives a reading its seq and writes it to the last
 * segment. recent_ mirrors the newest readings in memory, and its last pending_ entries are those
 * the disk has not taken yet. Read serves older readings from the segments and the rest from
 * recent_. Acknowledge moves a mark in memory; Maintain syncs, saves that mark and only then
 * deletes finished segments. Nothing here locks a mutex, so calls on one outbox must come one at a
 * time.
 */
#include "publish/Outbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "form/platform/JournalFile.h"

namespace tessaro::publish {
namespace {

namespace fs = std::filesystem;

// How many readings recent_ keeps once they are on the disk; unwritten ones may take it past this.
constexpr std::size_t kRecent = 512;
constexpr std::string_view kAckedFile = "acked";
constexpr std::string_view kLockFile = "lock";

std::string Errno(int error) {
    return std::strerror(error);
}

// A segment's first seq from its file name (20 digits, ".csv"); 0 for any other name.
std::uint64_t SegmentFirst(const std::string& name) {
    // 20 digits hold the largest 64-bit seq, and 4 more characters are the ending.
    if (name.size() != 24 || !name.ends_with(".csv"))
        return 0;
    std::uint64_t first = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + 20, first);
    // All 20 characters must be digits; a number too large for 64 bits gives 0 as well, so the
    // file is left alone.
    return error == std::errc() && end == name.data() + 20 ? first : 0;
}

// Pads with zeros to 20 digits, so that names sort as their numbers do: 42 becomes 18 zeros and
// "42.csv". SegmentFirst reads it back.
std::string SegmentName(std::uint64_t first) {
    std::string digits = std::to_string(first);
    return std::string(20 - std::min<std::size_t>(20, digits.size()), '0') + digits + ".csv";
}

std::string HeaderLine() {
    return std::string(kOutboxHeader) + "\r\n";
}

// False on a read error, with errno still telling which; text then holds what came before it.
bool ReadWholeFile(int fd, std::string& text) {
    text.clear();
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

// The lock is taken before any state is read, since Scan may shorten a file that another holder
// would be writing. On failure `why` is set and null returned, and the destructor of the
// half-built box closes what was opened.
std::unique_ptr<Outbox> Outbox::Open(const fs::path& folder, std::uint64_t limitBytes,
                                     std::string& why) {
    std::unique_ptr<Outbox> box(new Outbox);
    box->folder_ = folder;
    box->limit_ = limitBytes;
    // A sixteenth of the limit, within 16 KiB and 1 MiB, so that dropping the oldest segment costs
    // only a part of the outbox: a limit of 1 MiB gives segments of 64 KiB, one of 100 KiB is
    // raised to 16 KiB.
    box->segmentBytes_ = std::clamp<std::uint64_t>(limitBytes / 16, 16 * 1024, 1024 * 1024);
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) {
        why = "the outbox " + folder.string() + " cannot be made" +
              (error ? ": " + error.message() : std::string());
        return nullptr;
    }
    const fs::path lock = folder / kLockFile;
    box->lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (box->lockFd_ < 0) {
        why = "the outbox's lock " + lock.string() + " cannot be made: " + Errno(errno);
        return nullptr;
    }
    // The lock ends with its holder, however that ends.
    if (::flock(box->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        why = "the outbox " + folder.string() + " is in use by another publisher";
        return nullptr;
    }

    if (const int fd = ::open((folder / kAckedFile).c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        std::string text;
        ReadWholeFile(fd, text);
        ::close(fd);
        std::uint64_t acked = 0;
        const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), acked);
        // Both marks start equal, so Maintain does not rewrite the file before a new
        // acknowledgement comes. Without a readable number they keep their initial values.
        if (err == std::errc())
            box->acked_ = box->ackedOnDisk_ = acked;
    }

    std::vector<std::uint64_t> firsts;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (const auto first = SegmentFirst(entry.path().filename().string()); first > 0)
            firsts.push_back(first);
    }
    if (error) {
        why = "the outbox " + folder.string() + " cannot be read: " + error.message();
        return nullptr;
    }
    // A directory is listed in no set order, but the rest of the class takes the front segment as
    // the oldest and the back one as the one being written.
    std::sort(firsts.begin(), firsts.end());
    std::vector<OutboxRecord> records;
    for (const auto first : firsts) {
        Segment segment{.first = first};
        if (!box->Scan(segment, nullptr)) {
            why = "the outbox segment " + box->PathOf(segment).string() +
                  " cannot be read: " + Errno(errno);
            return nullptr;
        }
        // A segment without readings still counts through its name: one that begins at 501 keeps
        // the next seq from falling below 501.
        box->next_ = std::max({box->next_, segment.first, segment.last + 1});
        box->bytes_ += segment.bytes;
        box->segments_.push_back(segment);
    }
    // New readings must be numbered above the acknowledged seq, or they would pass for
    // acknowledged at once. With 900 acknowledged and segments that end at 880, the next is 901.
    box->next_ = std::max(box->next_, box->acked_ + 1);
    if (!box->segments_.empty()) {
        const Segment& last = box->segments_.back();
        // The last segment is carried on while it has room; a full one leaves fd_ unset, and a new
        // segment is started below.
        if (last.bytes < box->segmentBytes_) {
            box->fd_ = ::open(box->PathOf(last).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (box->fd_ < 0) {
                why = "the outbox segment " + box->PathOf(last).string() +
                      " cannot be written: " + Errno(errno);
                return nullptr;
            }
        }
    }
    if (box->fd_ < 0 && !box->StartSegment(box->next_)) {
        why = box->writeProblem_;
        return nullptr;
    }
    box->Maintain(true);
    return box;
}

// The last sync and the saving of the acknowledged seq happen while the lock is still held; it is
// given up last.
Outbox::~Outbox() {
    Maintain(true);
    if (fd_ >= 0)
        ::close(fd_);
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

fs::path Outbox::PathOf(const Segment& segment) const {
    return folder_ / SegmentName(segment.first);
}

// Reads the segment's lines, counting its readings; a last line cut short (a power cut
// during its write) is cut off the file, damaged lines are skipped and counted.
bool Outbox::Scan(Segment& segment, std::vector<OutboxRecord>* records) {
    const fs::path path = PathOf(segment);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    if (!ReadWholeFile(fd, text)) {
        // close may change errno, which Open still needs for its message.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    std::size_t whole = 0;
    std::size_t at = 0;
    OutboxRecord record;
    while (true) {
        const auto end = text.find("\r\n", at);
        if (end == std::string::npos)
            break;
        const std::string_view line(text.data() + at, end - at);
        if (ParseRecordLine(line, record)) {
            if (segment.count == 0 || record.seq > segment.last) {
                segment.last = record.seq;
                ++segment.count;
                if (records != nullptr)
                    records->push_back(record);
            } else {
                ++damaged_;
            }
        } else if (line != kOutboxHeader) {
            ++damaged_;
        }
        // `whole` is the end of the last complete line, damaged or not; what lies beyond it is the
        // torn end.
        at = whole = end + 2;
    }
    // In a file of 1000 bytes whose last line ending stops at 960, the last 40 go. If the cut
    // fails, the size is still counted as 1000, as it is on the disk.
    if (whole < text.size()) {
        if (::ftruncate(fd, static_cast<off_t>(whole)) != 0)
            whole = text.size();
    }
    segment.bytes = whole;
    ::close(fd);
    return true;
}

bool Outbox::StartSegment(std::uint64_t first) {
    // Maintain syncs only the file that is open now, so the old one has to be synced before it is
    // closed.
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
        fd_ = -1;
    }
    Segment segment{.first = first};
    const fs::path path = PathOf(segment);
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        writeProblem_ = "the outbox segment " + path.string() + " cannot be made: " + Errno(errno);
        return false;
    }
    segments_.push_back(segment);
    const std::string header = HeaderLine();
    if (!WriteAll(header))
        return false;
    segments_.back().bytes = header.size();
    bytes_ += header.size();
    return true;
}

// One write(2) for the whole text; a write that fails or stops short takes back what it wrote.
bool Outbox::WriteAll(const std::string& text) {
    if (fd_ < 0)
        return false;
    // The file's length before the write, to which a failed write is cut back.
    const off_t start = ::lseek(fd_, 0, SEEK_END);
    std::size_t done = 0;
    if (const int error = platform::WriteWhole(fd_, text, done); error != 0) {
        if (done > 0 && (start < 0 || ::ftruncate(fd_, start) != 0)) {
            // The line's start stays: ended here, it is one damaged line that the next open
            // skips, and the lines after it stay whole.
            [[maybe_unused]] const ssize_t ended = ::write(fd_, "\r\n", 2);
        }
        writeProblem_ = "the outbox " + folder_.string() + " cannot be written: " + Errno(error);
        return false;
    }
    // Tells Maintain that there is something to sync; the data may still be in the system's cache.
    dirty_ = true;
    return true;
}

// Writes the records that did not reach the disk, oldest first, as far as the disk takes them.
void Outbox::WritePending() {
    while (pending_ > 0) {
        // The unwritten records are the tail of recent_: with 10 records and 3 pending, index 7 is
        // the oldest of them.
        OutboxRecord& record = recent_[recent_.size() - pending_];
        const std::string line = RecordLine(record);
        if (segments_.empty() || segments_.back().bytes + line.size() > segmentBytes_) {
            if (!StartSegment(record.seq))
                return;
        }
        // The rest stays pending for the next call, and writeProblem_ keeps the reason. It is
        // cleared only when nothing is left to write.
        if (!WriteAll(line))
            return;
        Segment& segment = segments_.back();
        segment.last = record.seq;
        ++segment.count;
        segment.bytes += line.size();
        bytes_ += line.size();
        --pending_;
    }
    writeProblem_.clear();
}

// Callers make sure that a second segment exists, so the file open for writing is never the one
// removed. Only unacknowledged readings count as lost: with readings 101 to 200 and 150
// acknowledged, that is 200 - 150 = 50; with 40 acknowledged, 200 - 100 = 100. The segment's own
// count caps it where seqs are missing.
void Outbox::DropOldest() {
    const Segment segment = segments_.front();
    std::uint64_t lost = 0;
    if (segment.count > 0 && segment.last > acked_)
        lost = std::min(segment.count, segment.last - std::max(acked_, segment.first - 1));
    ::unlink(PathOf(segment).c_str());
    bytes_ -= std::min(bytes_, segment.bytes);
    segments_.pop_front();
    // The copies in memory go too, or Read would still hand out readings counted as lost. The
    // pending tail is not touched, as it was never in that segment.
    while (!recent_.empty() && recent_.size() > pending_ && recent_.front().seq <= segment.last)
        recent_.pop_front();
    // Two counts of the same loss: one for TakeDropped, one for the next record appended.
    droppedReport_ += lost;
    droppedNext_ += lost;
}

// Gives the reading its seq and keeps it even when the disk refuses it. The reference returned is
// to newest_, which the next Append overwrites.
const OutboxRecord& Outbox::Append(const MeterReading& reading) {
    // Older unwritten readings go first, so that the file stays in seq order.
    if (pending_ > 0)
        WritePending();
    OutboxRecord record;
    record.seq = next_++;
    record.time = IsoTime(reading.time);
    record.value = reading.value;
    record.raw = reading.raw;
    record.unit = reading.unit;
    record.label = reading.label;
    record.status = reading.status;

    // The limit: the oldest segments go before this line would pass it.
    const std::size_t estimate = RecordLine(record).size() + 24;
    // The last segment stays even when the limit is passed, because it is the one being written.
    while (segments_.size() > 1 && bytes_ + estimate > limit_)
        DropOldest();
    if (pending_ > 0) {
        // Readings kept in memory count against the limit as well.
        std::uint64_t kept = 0;
        for (std::size_t i = recent_.size() - pending_; i < recent_.size(); ++i)
            kept += RecordLine(recent_[i]).size();
        while (pending_ > 0 && kept + estimate > limit_) {
            kept -= RecordLine(recent_[recent_.size() - pending_]).size();
            // Erases the oldest pending record, which sits pending_ places before the end; the
            // index has to be taken before pending_ goes down.
            recent_.erase(recent_.end() - static_cast<std::ptrdiff_t>(pending_));
            --pending_;
            ++droppedReport_;
            ++droppedNext_;
        }
    }
    // The record carries the number of readings lost since the one before it: after a loss of 50
    // it says 50, and the next one 0 again.
    record.dropped = droppedNext_;
    droppedNext_ = 0;

    const std::string line = RecordLine(record);
    bool written = false;
    // While older readings still wait, this one must wait behind them: written now, it would make
    // Scan take them for damaged lines later.
    if (pending_ == 0) {
        // The result can be ignored: if the file cannot be opened, fd_ is -1, WriteAll refuses the
        // line and the reading becomes pending.
        if (segments_.empty() || segments_.back().bytes + line.size() > segmentBytes_)
            StartSegment(record.seq);
        if (WriteAll(line)) {
            written = true;
            Segment& segment = segments_.back();
            segment.last = record.seq;
            ++segment.count;
            segment.bytes += line.size();
            bytes_ += line.size();
            writeProblem_.clear();
        }
    }
    recent_.push_back(record);
    if (!written)
        ++pending_;
    // Only records already on the disk are let go. With 600 pending, recent_ stays at 600 despite
    // kRecent.
    while (recent_.size() > kRecent && recent_.size() > pending_)
        recent_.pop_front();
    newest_ = std::move(record);
    return *newest_;
}

// Fills `out` with up to max records from seq `from` on, in rising order. Seqs that are gone are
// passed over, so the first record may lie above `from`.
void Outbox::Read(std::uint64_t from, std::size_t max, std::vector<OutboxRecord>& out) {
    out.clear();
    if (max == 0)
        return;
    // With nothing in memory, everything below next_ has to come from the disk.
    const std::uint64_t recentFirst = recent_.empty() ? next_ : recent_.front().seq;
    if (from < recentFirst) {
        // From the disk: the segments that may hold `from`, up to what recent_ holds. A read
        // that goes on where the last one ended starts at its place in the file.
        for (const Segment& segment : segments_) {
            if (segment.count == 0 || segment.last < from)
                continue;
            if (segment.first >= recentFirst)
                break;
            const int fd = ::open(PathOf(segment).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            std::uint64_t offset = 0;
            // The kept place holds only for a read that goes on exactly there. After a read that
            // ended at 300, one from 301 starts at that byte; one from 250 starts at the top and
            // skips the lines below 250.
            if (cursor_.segment == segment.first && cursor_.next == from)
                offset = cursor_.offset;
            std::string text;
            char buffer[1 << 16];
            OutboxRecord record;
            bool done = false;
            while (!done && out.size() < max) {
                const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                text.assign(buffer, static_cast<std::size_t>(n));
                std::size_t at = 0;
                while (out.size() < max) {
                    const auto end = text.find("\r\n", at);
                    if (end == std::string::npos)
                        break;
                    const std::string_view line(text.data() + at, end - at);
                    at = end + 2;
                    if (!ParseRecordLine(line, record) || record.seq < from)
                        continue;
                    // From this seq on recent_ has the records, so the disk part ends here and
                    // nothing is given twice.
                    if (record.seq >= recentFirst) {
                        done = true;
                        break;
                    }
                    out.push_back(record);
                    // `at` is already past this line, so the place kept is the start of the next
                    // one.
                    cursor_ = {segment.first, offset + at, record.seq + 1};
                }
                if (at == 0)
                    break;  // no whole line in a full buffer: a damaged segment
                // Moves on by whole lines only. If the last line in the buffer ends at byte 65500
                // of 65536, the next read begins there and gets the cut line in full.
                offset += at;
            }
            ::close(fd);
            if (out.size() >= max || done)
                break;
            from = std::max(from, segment.last + 1);
        }
        if (out.size() >= max)
            return;
        // The part from memory goes on right after the last record from the disk. The binary
        // search below relies on recent_ being in seq order.
        if (!out.empty())
            from = out.back().seq + 1;
    }
    auto it =
        std::lower_bound(recent_.begin(), recent_.end(), from,
                         [](const OutboxRecord& r, std::uint64_t seq) { return r.seq < seq; });
    for (; it != recent_.end() && out.size() < max; ++it)
        out.push_back(*it);
}

// Only in memory until Maintain saves it; a lower seq that comes late changes nothing. After a
// crash in between, those readings count as unacknowledged again.
void Outbox::Acknowledge(std::uint64_t seq) {
    acked_ = std::max(acked_, seq);
}

// Written to a second file, synced and then renamed over the old one, so a crash leaves either the
// old number or the new one, not half of one. On failure ackedOnDisk_ stays behind, which keeps
// the segments and makes Maintain try again.
void Outbox::WriteAcked() {
    const fs::path file = folder_ / kAckedFile;
    const fs::path temporary = folder_ / "acked.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = std::to_string(acked_) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool synced = written && ::fdatasync(fd) == 0;
    ::close(fd);
    if (synced && ::rename(temporary.c_str(), file.c_str()) == 0)
        ackedOnDisk_ = acked_;
}

// Pending readings are retried on every call; the syncing and deleting below run at most once a
// second unless `now` is set. The order matters: readings are synced first, then the mark is
// saved, then segments go by the saved mark.
void Outbox::Maintain(bool now) {
    if (pending_ > 0)
        WritePending();
    const auto clock = steady_();
    if (!now && clock - lastSync_ < std::chrono::seconds(1))
        return;
    lastSync_ = clock;
    if (dirty_ && fd_ >= 0) {
        ::fdatasync(fd_);
        dirty_ = false;
    }
    if (acked_ != ackedOnDisk_)
        WriteAcked();
    // A segment goes once the acknowledgement of all its readings is on the disk: the seq
    // goes on from the acknowledged one when no segment is left to say it.
    while (segments_.size() > 1 && segments_.front().last <= ackedOnDisk_) {
        const Segment& segment = segments_.front();
        ::unlink(PathOf(segment).c_str());
        // The sizes are unsigned, so the subtraction is held at 0 rather than wrapping round.
        bytes_ -= std::min(bytes_, segment.bytes);
        segments_.pop_front();
    }
}

// Pending readings are in no segment's count, so nothing is counted twice. With segments 1 to 100
// and 101 to 150, 120 acknowledged and 2 pending, the result is 0 + 30 + 2 = 32.
std::uint64_t Outbox::Unacknowledged() const {
    std::uint64_t count = pending_;
    for (const Segment& segment : segments_) {
        if (segment.count > 0 && segment.last > acked_)
            count += std::min(segment.count, segment.last - std::max(acked_, segment.first - 1));
    }
    return count;
}

// Reading the count resets it, so a loss is reported once; the count meant for the next record is
// kept apart.
std::uint64_t Outbox::TakeDropped() {
    const std::uint64_t dropped = droppedReport_;
    droppedReport_ = 0;
    return dropped;
}

}  // namespace tessaro::publish
