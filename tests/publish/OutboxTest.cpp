// The outbox on a real folder: what is appended reads back in order, survives a restart (and a
// line cut short), continues its seq, removes what was acknowledged and drops the oldest
// readings with a count at its limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "publish/Outbox.h"
#include "tests/support/TempFolder.h"

namespace tessaro::publish {
namespace {

namespace fs = std::filesystem;

class OutboxTest : public testing::TempFolderTest {
  protected:
    std::unique_ptr<Outbox> Open(std::uint64_t limit = 1 << 20, std::uint64_t segment = 0) {
        std::string why;
        auto box = Outbox::Open(dir / "box", limit, why);
        EXPECT_TRUE(box) << why;
        if (box && segment > 0)
            box->SetSegmentBytes(segment);
        return box;
    }
    static MeterReading Reading(double value) {
        MeterReading r;
        r.time = std::chrono::system_clock::now();
        r.value = value;
        r.raw = value;
        r.unit = "V";
        r.label = "V DC";
        return r;
    }
    static std::vector<std::uint64_t> Seqs(Outbox& box, std::uint64_t from, std::size_t max) {
        std::vector<OutboxRecord> records;
        box.Read(from, max, records);
        std::vector<std::uint64_t> seqs;
        for (const auto& r : records)
            seqs.push_back(r.seq);
        return seqs;
    }
    std::vector<fs::path> Segments() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir / "box"))
            if (e.path().extension() == ".csv")
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    static std::vector<std::uint64_t> Range(std::uint64_t first, std::uint64_t last) {
        std::vector<std::uint64_t> seqs;
        for (auto s = first; s <= last; ++s)
            seqs.push_back(s);
        return seqs;
    }
};

TEST_F(OutboxTest, ReadsInOrderFromMemoryAndDiskAcrossSegments) {
    auto box = Open(1 << 20, 4096);  // small segments: many of them
    for (int i = 1; i <= 2000; ++i)
        EXPECT_EQ(box->Append(Reading(i)).seq, static_cast<std::uint64_t>(i));
    EXPECT_GT(Segments().size(), 20u);
    // From the start (on the disk), in batches that go on where the last one ended, into the
    // newest readings (in memory).
    std::vector<std::uint64_t> all;
    for (std::uint64_t from = 1; from <= 2000;) {
        const auto batch = Seqs(*box, from, 64);
        ASSERT_FALSE(batch.empty()) << from;
        all.insert(all.end(), batch.begin(), batch.end());
        from = batch.back() + 1;
    }
    EXPECT_EQ(all, Range(1, 2000));
    EXPECT_EQ(Seqs(*box, 1500, 3), Range(1500, 1502));  // a jump back
    EXPECT_TRUE(Seqs(*box, 2001, 10).empty());
    std::vector<OutboxRecord> one;
    box->Read(7, 1, one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].value, 7.0);
    EXPECT_EQ(one[0].label, "V DC");
}

TEST_F(OutboxTest, RestartKeepsTheUnacknowledgedAndContinuesTheSeq) {
    {
        auto box = Open();
        for (int i = 1; i <= 10; ++i)
            box->Append(Reading(i));
        box->Acknowledge(4);
        box->Maintain(true);
    }
    // A write cut short by a power cut: the line without its end is cut off at the restart.
    const auto files = Segments();
    ASSERT_EQ(files.size(), 1u);
    std::ofstream(files[0], std::ios::app | std::ios::binary)
        << "2026-12-26T14:03:12.345+01:00,11,1";
    auto box = Open();
    EXPECT_EQ(box->Acked(), 4u);
    EXPECT_EQ(box->LastSeq(), 10u);
    EXPECT_EQ(box->Unacknowledged(), 6u);
    EXPECT_EQ(Seqs(*box, box->Acked() + 1, 100), Range(5, 10));
    EXPECT_EQ(box->Append(Reading(11)).seq, 11u);
    EXPECT_EQ(Seqs(*box, 5, 100), Range(5, 11));
}

TEST_F(OutboxTest, AcknowledgedSegmentsGoAndTheSeqIsNeverUsedTwice) {
    {
        auto box = Open(1 << 20, 2048);
        for (int i = 1; i <= 300; ++i)
            box->Append(Reading(i));
        const auto before = Segments().size();
        box->Acknowledge(300);
        box->Maintain(true);
        EXPECT_LT(Segments().size(), before);
        EXPECT_EQ(box->Unacknowledged(), 0u);
    }
    // Only the newest segment is left: the seq goes on after the acknowledged one.
    EXPECT_EQ(Segments().size(), 1u);
    auto box = Open(1 << 20, 2048);
    EXPECT_EQ(box->Acked(), 300u);
    EXPECT_EQ(box->Unacknowledged(), 0u);
    EXPECT_EQ(box->Append(Reading(301)).seq, 301u);
    EXPECT_EQ(Seqs(*box, box->Acked() + 1, 100), Range(301, 301));
}

TEST_F(OutboxTest, LimitDropsTheOldestUnsentWithACount) {
    auto box = Open(64 * 1024);  // segments of 16 KB
    std::uint64_t dropped = 0, carried = 0;
    for (int i = 1; i <= 5000; ++i) {
        const auto& record = box->Append(Reading(i));
        carried += record.dropped;
        dropped += box->TakeDropped();
        ASSERT_LE(box->Bytes(), 64u * 1024) << i;
    }
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(carried, dropped);  // every drop is told in the next payload
    // What is left is the newest run, without a gap.
    std::vector<std::uint64_t> left;
    for (std::uint64_t from = 1;;) {
        const auto batch = Seqs(*box, from, 500);
        if (batch.empty())
            break;
        left.insert(left.end(), batch.begin(), batch.end());
        from = batch.back() + 1;
    }
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left, Range(left.front(), 5000));
    EXPECT_EQ(left.front() - 1, dropped);
}

TEST_F(OutboxTest, OneProcessAtATime) {
    auto first = Open();
    std::string why;
    EXPECT_FALSE(Outbox::Open(dir / "box", 1 << 20, why));
    EXPECT_NE(why.find("in use"), std::string::npos) << why;
    first.reset();
    EXPECT_TRUE(Outbox::Open(dir / "box", 1 << 20, why)) << why;
}

TEST_F(OutboxTest, FlushesAtMostOnceASecond) {
    auto box = Open();
    auto now = std::chrono::steady_clock::now();
    box->SetSteadyClock([&now] { return now; });
    box->Maintain(true);
    box->Append(Reading(1));
    box->Acknowledge(1);
    box->Maintain();
    EXPECT_FALSE(fs::exists(dir / "box" / "acked") &&
                 ReadFile("box/acked") == "1\n");  // not yet: the last flush was just now
    now += std::chrono::milliseconds(1001);
    box->Maintain();
    EXPECT_EQ(ReadFile("box/acked"), "1\n");
}

}  // namespace
}  // namespace tessaro::publish
