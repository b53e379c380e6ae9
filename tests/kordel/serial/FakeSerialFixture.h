// Unit tests of the serial exports on the fake backend: a fresh state at load values, COM1 and
// COM2 present, a virtual clock that starts at 1000.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kordel.h"
#include "kordel/platform/fake/FakeBackend.h"
#include "kordel/serial/Entry.h"
#include "kordel/serial/Port.h"
#include "kordel/serial/State.h"

namespace kordel {

class FakeSerialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetStateForTests();
        fake.SetClock(1000);
        com1 = &fake.AddPort("COM1");
        com2 = &fake.AddPort("COM2");
    }
    void TearDown() override {
        EntryCleanup();
        ResetStateForTests();
    }
    // The log since the last call, and forget it.
    std::vector<fake::Event> TakeLog() {
        std::vector<fake::Event> log = fake.Log();
        fake.ClearLog();
        return log;
    }

    fake::FakeBackend fake;
    fake::FakeDevice* com1 = nullptr;
    fake::FakeDevice* com2 = nullptr;
};

using fake::Event;
using fake::EventKind;

}  // namespace kordel
