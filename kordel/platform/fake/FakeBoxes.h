// Box models on the fake backend's devices: the device's line configuration decides whether a
// byte reaches the box as a byte or as noise, and the answers are queued on the device.
#pragma once

#include <cstdint>

#include "kordel/platform/fake/BoxModel.h"
#include "kordel/platform/fake/FakeBackend.h"

namespace kordel::fake {

// The line settings the device is configured for, as the box sees them.
LineSettings LineSettingsOf(const FakeDevice& device);

// Makes box answer the bytes written to device; answers arrive answerDelayMs after the byte.
// The box must outlive the device's use.
void AttachBox(FakeDevice& device, BoxModel& box, std::uint32_t answerDelayMs = 0);

}  // namespace kordel::fake
