// The library frame on the fake backend: VERSION and its message box, and the entry's clean-up.
#include <gtest/gtest.h>

#include "kordel.h"
#include "kordel/interface/Keyboard.h"
#include "kordel/platform/fake/FakeBackend.h"
#include "kordel/serial/Entry.h"
#include "kordel/serial/Mes.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/State.h"

namespace kordel {
namespace {

using fake::Event;
using fake::EventKind;

class Frame : public ::testing::Test {
  protected:
    Frame() {
        ResetStateForTests();
        ResetKeyboardForTests();
        fake.SetClock(1000);
    }
    ~Frame() override {
        EntryCleanup();
        ResetStateForTests();
        ResetKeyboardForTests();
    }

    fake::FakeBackend fake;
};

TEST_F(Frame, VersionIs122AndShowsTheVersionMessageOnlyWhenAsked) {
    EXPECT_EQ(VERSION(0), 122);
    EXPECT_TRUE(fake.Shown().empty());
    for (std::int32_t show : {1, -1, 0x100}) {
        EXPECT_EQ(VERSION(show), 122);
    }
    ASSERT_EQ(fake.Shown().size(), 3u);
    EXPECT_EQ(fake.Shown()[0].first, "KORDEL32.DLL V.1.22");
    EXPECT_EQ(fake.Shown()[0].second, "Version 1.22\nTessaro project");
}

TEST_F(Frame, MesShowsItsTextUnderTheLibraryCaptionAndReturns1) {
    EXPECT_EQ(MES("Keine Hardware gefunden: Simulation"), 1);
    EXPECT_EQ(MES(nullptr), 1);
    ASSERT_EQ(fake.Shown().size(), 2u);
    EXPECT_EQ(fake.Shown()[0], (std::pair<std::string, std::string>{
                                   "KORDEL32.DLL V.1.22", "Keine Hardware gefunden: Simulation"}));
    EXPECT_EQ(fake.Shown()[1].second, "");
}

// Closes the single port (HARD back to 0), then the slots in ascending order, then clears the
// key presses and dispatches the waiting messages; time-outs, read lengths and T0 stay.
TEST_F(Frame, EntryCleanupClosesEveryPortThenRunsKbhit) {
    fake.AddPort("COM1");
    fake.AddPort("COM2");
    fake.AddPort("COM3");
    fake.AddPort("COM4");
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    ASSERT_NE(IX_OPENCOM(7, "COM2:9600,N,8,2"), 0);
    ASSERT_NE(IX_OPENCOM(0, "COM3:9600,N,8,2"), 0);
    ASSERT_NE(IX_OPENCOM(4, "COM4:9600,N,8,2"), 0);
    ASSERT_EQ(TIMEOUT(50), 100);
    ASSERT_EQ(STRLENGTH(3), 14);
    ASSERT_EQ(IX_STRLENGTH(4, 5), 14);
    TIMEINIT();
    const std::uint32_t t0 = T0.load();
    HARD = 4;
    fake.Keys()['A'] = 0x01;
    fake.Keys()[20] = 0x01;  // Caps Lock on
    fake.PostKeyPress('B');
    fake.ClearLog();

    EntryCleanup();

    std::vector<Event> closes;
    for (const Event& e : fake.Log()) {
        if (e.kind == EventKind::Closed || e.kind == EventKind::Dispatched) {
            closes.push_back(Event{0, e.kind, e.port, e.value});
        }
    }
    const std::vector<Event> expected = {
        {0, EventKind::Closed, "COM1", 0},
        {0, EventKind::Closed, "COM3", 0},  // slot 0
        {0, EventKind::Closed, "COM4", 0},  // slot 4
        {0, EventKind::Closed, "COM2", 0},  // slot 7
        {0, EventKind::Dispatched, "", fake::kWmKeyDown},
        {0, EventKind::Dispatched, "", fake::kWmKeyUp},
    };
    EXPECT_EQ(closes, expected);
    EXPECT_EQ(Port::Single().Handle(), 0);
    EXPECT_EQ(HARD.load(), 0);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_EQ(Port::Slot(slot).Handle(), 0) << slot;
    }
    EXPECT_EQ(READBYTE(), -1);
    EXPECT_EQ(fake.Now(), 1000u);  // READBYTE with no port open returns at once
    EXPECT_EQ(Port::Single().Timeout(), 50);
    EXPECT_EQ(Port::Single().Length(), 3);
    EXPECT_EQ(Port::Slot(4).Length(), 5);
    EXPECT_EQ(T0.load(), t0);
    EXPECT_EQ(fake.Keys()['A'], 0);
    EXPECT_EQ(fake.Keys()[20], 0x01);

    // Nothing open: harmless, and the ports can be opened again.
    fake.ClearLog();
    EntryCleanup();
    EXPECT_TRUE(fake.LogOf(EventKind::Closed).empty());
    EXPECT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
}

}  // namespace
}  // namespace kordel
