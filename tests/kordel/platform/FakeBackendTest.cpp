#include "kordel/platform/fake/FakeBackend.h"

#include <gtest/gtest.h>

namespace kordel::fake {
namespace {

using platform::Handle;
using platform::kInvalidHandle;

TEST(FakeBackend, PortListOpensExclusivelyAndSelectsItself) {
    {
        FakeBackend fake;
        EXPECT_EQ(&platform::CurrentSerial(), &fake);
        EXPECT_EQ(&platform::CurrentClock(), &fake);
        EXPECT_EQ(&platform::CurrentDesktop(), &fake);
        FakeDevice& com1 = fake.AddPort("COM1");
        fake.AddPort("COM2").SetOpenable(false);

        const Handle h = fake.OpenDevice("com1");
        EXPECT_NE(h, kInvalidHandle);
        EXPECT_NE(h, platform::kNoHandle);
        EXPECT_TRUE(com1.IsOpen());
        EXPECT_EQ(fake.OpenDevice("COM1"), kInvalidHandle);  // held
        EXPECT_EQ(fake.OpenDevice("COM2"), kInvalidHandle);  // not openable
        EXPECT_EQ(fake.OpenDevice("COM3"), kInvalidHandle);  // not there
        EXPECT_FALSE(fake.CloseHandle(h + 1));
        EXPECT_TRUE(fake.CloseHandle(h));
        EXPECT_FALSE(fake.CloseHandle(h));
        EXPECT_NE(fake.OpenDevice("COM1"), kInvalidHandle);
    }
    EXPECT_EQ(&platform::CurrentSerial(), &platform::NativeSerial());
    EXPECT_EQ(&platform::CurrentClock(), &platform::NativeClock());
    EXPECT_EQ(&platform::CurrentDesktop(), &platform::NativeDesktop());
}

TEST(FakeBackend, ResponderSeesEveryByteAndTheLineSettings) {
    FakeBackend fake;
    FakeDevice& box = fake.AddPort("COM1");
    std::vector<std::uint32_t> baudSeen;
    box.SetResponder([&](FakeDevice& d, std::uint8_t b) {
        baudSeen.push_back(d.Settings().BaudRate);
        d.Answer({static_cast<std::uint8_t>(b + 1)}, 3);
    });
    const Handle h = fake.OpenDevice("COM1");
    platform::Dcb dcb;
    dcb.BaudRate = 19200;
    ASSERT_TRUE(fake.SetCommState(h, dcb));
    ASSERT_TRUE(fake.SetCommTimeouts(h, {0, 1, 10, 0, 0}));
    std::uint32_t count = 0;
    const std::uint8_t out[] = {1, 2};
    ASSERT_TRUE(fake.WriteFile(h, out, 2, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(baudSeen, (std::vector<std::uint32_t>{19200, 19200}));
    std::uint8_t in[2] = {};
    ASSERT_TRUE(fake.ReadFile(h, in, 2, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(in[0], 2);
    EXPECT_EQ(in[1], 3);
    EXPECT_EQ(fake.Now(), 3u);  // both answers came 3 ms after the write
    EXPECT_EQ(box.Sent(), (std::vector<std::uint8_t>{1, 2}));

    fake.BusyWait(fake.Now(), 2);
    const std::vector<Event> expected = {
        {0, EventKind::Opened, "COM1", 0},    {0, EventKind::Configured, "COM1", 19200},
        {0, EventKind::Timeouts, "COM1", 10}, {0, EventKind::Sent, "COM1", 1},
        {0, EventKind::Sent, "COM1", 2},      {3, EventKind::Pause, "", 2},
    };
    EXPECT_EQ(fake.Log(), expected);
    EXPECT_EQ(fake.Now(), 5u);
}

TEST(FakeBackend, UnpluggedDeviceWaitsOutReadsAndFailsWrites) {
    FakeBackend fake;
    FakeDevice& box = fake.AddPort("COM1");
    const Handle h = fake.OpenDevice("COM1");
    ASSERT_TRUE(fake.SetCommTimeouts(h, {50, 1, 50, 1, 50}));
    box.Answer({7});
    box.Unplug();
    std::uint8_t b = 0;
    std::uint32_t count = 9;
    EXPECT_TRUE(fake.ReadFile(h, &b, 1, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(fake.Now(), 51u);
    EXPECT_FALSE(fake.TransmitCommChar(h, 1));
    EXPECT_FALSE(fake.EscapeCommFunction(h, platform::kSetDtr));
}

}  // namespace
}  // namespace kordel::fake
