// DllMain on the fake backend: which notifications run the clean-up. The loaded DLL's behaviour
// with real threads is in DllTest.cpp.
#include "tests/kordel/serial/FakeSerialFixture.h"

// After the fixture, and lean: the full windows.h renames AddPort (winspool) by a macro.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace kordel {
namespace {

using DllEntry = FakeSerialTest;

TEST_F(DllEntry, ThreadNotificationsLeaveEveryPortOpen) {
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    ASSERT_NE(IX_OPENCOM(4, "COM2:9600,N,8,2"), 0);
    HARD = 4;
    TakeLog();

    EXPECT_TRUE(DllMain(nullptr, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllMain(nullptr, DLL_THREAD_DETACH, nullptr));

    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(com1->IsOpen());
    EXPECT_TRUE(com2->IsOpen());
    EXPECT_EQ(HARD.load(), 4);
}

TEST_F(DllEntry, ProcessDetachClosesEveryPort) {
    ASSERT_EQ(OPENCOM("COM1:2400,N,8,1"), 1);
    ASSERT_NE(IX_OPENCOM(4, "COM2:9600,N,8,2"), 0);
    HARD = 4;
    TakeLog();

    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));

    const std::vector<Event> expected = {
        {1000, EventKind::Closed, "COM1", 0},
        {1000, EventKind::Closed, "COM2", 0},
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(HARD.load(), 0);
    // Process attach runs the same clean-up; at a real load it finds nothing open.
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_TRUE(TakeLog().empty());
}

}  // namespace
}  // namespace kordel
