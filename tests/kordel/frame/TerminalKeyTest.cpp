// The virtual-key codes the POSIX backend records for the bytes typed on a terminal.
#include <gtest/gtest.h>

#include "kordel/interface/Keyboard.h"
#include "kordel/platform/posix/TerminalKeyboard.h"

namespace kordel::platform::posix {
namespace {

// A letter records its upper-case key without a modifier, and a control byte its letter plus 0x11,
// so 26 gives 'Z' with 0x11. Bytes 8, 9, 10, 13 and 27 lie in the control range too but keep keys
// of their own.
TEST(TerminalKey, BytesMapToTheirVirtualKeys) {
    struct Row {
        unsigned char byte;
        TerminalKey key;
    };
    const Row rows[] = {
        {'a', {'A', 0}},   {'z', {'Z', 0}},  {'Q', {'Q', 0}},   {'0', {'0', 0}},
        {'9', {'9', 0}},   {' ', {0x20, 0}}, {'\r', {0x0D, 0}}, {'\n', {0x0D, 0}},
        {'\t', {0x09, 0}}, {127, {0x08, 0}}, {8, {0x08, 0}},    {27, {0x1B, 0}},
        {1, {'A', 0x11}},  {2, {'B', 0x11}}, {26, {'Z', 0x11}}, {'!', {0xBA, 0}},
        {0xC3, {0xBA, 0}}, {0, {0xBA, 0}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VirtualKeyOf(row.byte), row.key) << int{row.byte};
    }
}

// KBHIT skips exempt keys, so a byte recorded as one would be lost. Bytes 1 and 2 equal exempt
// codes and depend on being turned into letters.
TEST(TerminalKey, NoByteStandsForAnExemptKey) {
    for (int byte = 0; byte < 256; ++byte) {
        const TerminalKey key = VirtualKeyOf(static_cast<unsigned char>(byte));
        EXPECT_FALSE(IsExemptKey(key.key)) << byte;
        EXPECT_FALSE(key.modifier != 0 && IsExemptKey(key.modifier)) << byte;
    }
}

}  // namespace
}  // namespace kordel::platform::posix
