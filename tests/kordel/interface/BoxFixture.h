// The test bench of the box commands: the fake backend, one box model on COM2, and a trace of
// what the library did to the port in a compact form:
//   "98 18 ~4"    the byte 98 sent one at a time (with its 2 ms pause), 18 likewise, then DELAY(4)
//   "purge8"      PurgeComm with the flags 8 (receive buffer)
//   "MES"         a message box shown
// A sent byte that is not followed by exactly its 2 ms pause shows as "b!" instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kordel/interface/BoxPort.h"
#include "kordel/platform/fake/BoxModel.h"
#include "kordel/platform/fake/FakeBackend.h"
#include "kordel/platform/fake/FakeBoxes.h"
#include "kordel/serial/State.h"

namespace kordel::test {

std::string Trace(const std::vector<fake::Event>& log);

// The bytes and pauses of SYSTEMRESET.
std::string ResetTrace();

// The line settings text of a box at its own rate, for the given port name.
std::string SettingsFor(const fake::BoxModel& box, const std::string& port);

// The HARD code of a box.
std::int32_t CodeOf(fake::BoxKind kind);

class BoxFixture : public ::testing::Test {
  protected:
    BoxFixture();
    ~BoxFixture() override;

    // Puts a box of this kind on COM2, opens the port at the box's settings, selects the type
    // and clears the log.
    fake::BoxModel& UseBox(fake::BoxKind kind);
    // Selects a type without a box; COM2 exists but nothing answers.
    void UseType(std::int32_t hard);
    // What happened since the last UseBox, UseType or ClearLog.
    std::string Sent() const { return Trace(fake_.Log()); }

    fake::FakeBackend fake_;
    std::unique_ptr<fake::BoxModel> box_;
};

}  // namespace kordel::test
