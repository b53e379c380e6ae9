// SETHARD, GETHARD, GETCOM and the initialisation calls.
#include "kordel/include/kordel.h"
#include "kordel/interface/BoxPort.h"
#include "kordel/serial/State.h"
#include "tests/kordel/interface/BoxFixture.h"

namespace kordel::test {
namespace {

TEST_F(BoxFixture, SethardStoresAnyValueAndTouchesNothing) {
    fake_.AddPort("COM1");
    EXPECT_EQ(SETHARD(5), 0);
    EXPECT_EQ(GETHARD(), 5);
    EXPECT_EQ(SETHARD(-7), 5);
    EXPECT_EQ(GETHARD(), -7);
    EXPECT_EQ(GETCOM(), 0);
    EXPECT_TRUE(fake_.Log().empty());
}

TEST_F(BoxFixture, EachInitOpensItsBoxSettingsAndSendsNothing) {
    const struct {
        const char* name;
        decltype(&INIT) init;  // stdcall on 32-bit Windows
        std::int32_t code;
        std::uint32_t baud;
    } rows[] = {
        {"INIT", INIT, 16, 19200},
        {"INITORVAT", INITORVAT, 4, 19200},
        {"INITDELLOMAT", INITDELLOMAT, 1, 19200},
        {"INITQUIBRA", INITQUIBRA, 32, 19200},
        {"INITTRELVO", INITTRELVO, 64, 9600},
        {"INITPALIND", INITPALIND, 8, 9600},
    };
    fake::FakeDevice& com3 = fake_.AddPort("COM3");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_.ClearLog();
        EXPECT_EQ(row.init(3), 3);
        EXPECT_EQ(GETHARD(), row.code);
        EXPECT_NE(GETCOM(), 0);
        EXPECT_TRUE(com3.IsOpen());
        EXPECT_EQ(com3.Settings().BaudRate, row.baud);
        EXPECT_EQ(com3.Settings().ByteSize, 8);
        EXPECT_EQ(com3.Settings().Parity, platform::kNoParity);
        EXPECT_EQ(com3.Settings().StopBits, platform::kTwoStopBits);
        EXPECT_TRUE(fake_.LogOf(fake::EventKind::Sent).empty());
    }
    CLOSECOM();
    EXPECT_EQ(GETHARD(), 0);
    EXPECT_EQ(GETCOM(), 0);
}

TEST_F(BoxFixture, InitOutsideOneToNineChangesNothing) {
    fake::FakeDevice& com1 = fake_.AddPort("COM1");
    ASSERT_EQ(box::OpenPort("COM1:2400,N,8,1"), 1);
    HARD = 4;
    for (std::int32_t port : {0, 10, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(INIT(port), 0);
        EXPECT_EQ(INITORVAT(port), 0);
        EXPECT_EQ(INITTRELVO(port), 0);
    }
    EXPECT_TRUE(com1.IsOpen());
    EXPECT_EQ(GETHARD(), 4);
}

TEST_F(BoxFixture, InitpalindOutsideOneToNineClosesThePort) {
    fake::FakeDevice& com1 = fake_.AddPort("COM1");
    for (std::int32_t port : {0, 10, -48, 208, 256 + 1 - 48 - 1}) {
        SCOPED_TRACE(port);
        ASSERT_EQ(box::OpenPort("COM1:2400,N,8,1"), 1);
        HARD = 4;
        EXPECT_EQ(INITPALIND(port), 0);
        EXPECT_FALSE(com1.IsOpen());
        EXPECT_EQ(GETHARD(), 0);
    }
    // The port character is 48 + port in 8 bits: 257 names COM1.
    EXPECT_EQ(INITPALIND(257), 257);
    EXPECT_EQ(GETHARD(), 8);
}

TEST_F(BoxFixture, InitOfAMissingOrHeldPortFails) {
    fake::FakeDevice& com1 = fake_.AddPort("COM1");
    ASSERT_EQ(box::OpenPort("COM1:2400,N,8,1"), 1);
    HARD = 4;
    EXPECT_EQ(INITQUIBRA(2), 0);  // no COM2
    EXPECT_FALSE(com1.IsOpen());
    EXPECT_EQ(GETHARD(), 0);
    EXPECT_EQ(GETCOM(), 0);

    com1.SetOpenable(false);
    EXPECT_EQ(INITPALIND(1), 0);
    EXPECT_EQ(GETHARD(), 0);
}

TEST_F(BoxFixture, EveryCloseEndsTheSelection) {
    fake_.AddPort("COM2");
    EXPECT_EQ(INITQUIBRA(2), 2);
    EXPECT_EQ(GETHARD(), 32);
    CLOSECOM();
    EXPECT_EQ(GETHARD(), 0);

    EXPECT_EQ(INITORVAT(2), 2);
    EXPECT_EQ(OPENCOM("COM2:19200,N,8,2"), 1);
    EXPECT_EQ(GETHARD(), 0);  // a program that opens the port itself calls SETHARD after
}

}  // namespace
}  // namespace kordel::test
