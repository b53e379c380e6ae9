#include "kordel/platform/ModeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kordel::platform {
namespace {

struct Accepted {
    const char* mode;
    std::uint32_t baud;
    std::uint8_t parity;
    std::uint8_t data;
    std::uint8_t stop;
};

TEST(ModeText, AcceptsTheCommaAndKeywordForms) {
    const Accepted rows[] = {
        {"2400,N,8,1", 2400, kNoParity, 8, kOneStopBit},
        {"9600,N,8,2", 9600, kNoParity, 8, kTwoStopBits},
        {"19200,N,8,2", 19200, kNoParity, 8, kTwoStopBits},
        {"110,e,7,1", 110, kEvenParity, 7, kOneStopBit},
        {"300,O,7,2", 300, kOddParity, 7, kTwoStopBits},
        {"1200,M,6,1", 1200, kMarkParity, 6, kOneStopBit},
        {"4800,s,5,1.5", 4800, kSpaceParity, 5, kOne5StopBits},
        {"14400,N,8,1", 14400, kNoParity, 8, kOneStopBit},
        {"38400,N,8,1", 38400, kNoParity, 8, kOneStopBit},
        {"57600,N,8,1", 57600, kNoParity, 8, kOneStopBit},
        {"115200,N,8,1", 115200, kNoParity, 8, kOneStopBit},
        {"256000,N,8,1", 256000, kNoParity, 8, kOneStopBit},
        {"96,N,8,1", 9600, kNoParity, 8, kOneStopBit},
        {" 2400 , N , 8 , 1 ", 2400, kNoParity, 8, kOneStopBit},
        {"baud=2400 parity=N data=8 stop=1", 2400, kNoParity, 8, kOneStopBit},
        {"BAUD=19200 PARITY=e DATA=7 STOP=2", 19200, kEvenParity, 7, kTwoStopBits},
        {"parity=O stop=1.5 data=5 baud=600", 600, kOddParity, 5, kOne5StopBits},
    };
    for (const Accepted& row : rows) {
        SCOPED_TRACE(row.mode);
        Dcb dcb;
        ASSERT_TRUE(ParseModeText(row.mode, dcb));
        EXPECT_EQ(dcb.BaudRate, row.baud);
        EXPECT_EQ(dcb.Parity, row.parity);
        EXPECT_EQ(dcb.fParity, row.parity != kNoParity ? 1 : 0);
        EXPECT_EQ(dcb.ByteSize, row.data);
        EXPECT_EQ(dcb.StopBits, row.stop);
    }
}

TEST(ModeText, RefusesAnythingElseAndLeavesTheDcbAlone) {
    const char* rows[] = {
        " ",          "2400",       "2400,N,8",        "2400,N,8,1,Q",    "2400,N,8,1,X,1",
        "2401,N,8,1", "2400,Z,8,1", "2400,N,9,1",      "2400,N,4,1",      "2400,N,8,3",
        "2400,N,8,0", "2400;N;8;1", "-2400,N,8,1",     "abcd,N,8,1",      "2400,NN,8,1",
        "baud=2401",  "parity=N",   "baud=2400 foo=1", "baud=2400 data=", "baud=2400 stop=1.25",
        "=2400",      "2400 N 8 1",
    };
    for (const char* mode : rows) {
        SCOPED_TRACE(mode);
        Dcb dcb;
        dcb.BaudRate = 1234;
        const Dcb before = dcb;
        EXPECT_FALSE(ParseModeText(mode, dcb));
        EXPECT_EQ(dcb, before);
    }
    Dcb dcb;
    EXPECT_FALSE(ParseModeText(nullptr, dcb));
}

TEST(ModeText, KeepsFieldsItDoesNotNameAndSetsHandshakes) {
    Dcb dcb;
    dcb.BaudRate = 1234;
    dcb.fOutX = 1;
    const Dcb before = dcb;
    ASSERT_TRUE(ParseModeText("", dcb));  // names nothing, changes nothing
    EXPECT_EQ(dcb, before);

    dcb = Dcb{};
    dcb.ByteSize = 7;
    dcb.fDtrControl = kDtrControlDisable;
    dcb.fRtsControl = kRtsControlDisable;
    dcb.fBinary = 1;
    ASSERT_TRUE(ParseModeText("baud=4800", dcb));
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.fDtrControl, kDtrControlDisable);

    ASSERT_TRUE(ParseModeText("2400,N,8,1", dcb));
    EXPECT_EQ(dcb.fDtrControl, kDtrControlDisable);  // the library's own settings survive
    EXPECT_EQ(dcb.fRtsControl, kRtsControlDisable);
    EXPECT_EQ(dcb.fBinary, 1);

    ASSERT_TRUE(ParseModeText("2400,N,8,1,x", dcb));
    EXPECT_EQ(dcb.fOutX, 1);
    EXPECT_EQ(dcb.fInX, 1);
    ASSERT_TRUE(ParseModeText("2400,N,8,1,P", dcb));
    EXPECT_EQ(dcb.fOutX, 0);
    EXPECT_EQ(dcb.fOutxCtsFlow, 1);
    EXPECT_EQ(dcb.fRtsControl, kRtsControlHandshake);
    ASSERT_TRUE(ParseModeText("baud=9600 xon=on dtr=off rts=hs octs=on to=off", dcb));
    EXPECT_EQ(dcb.fOutX, 1);
    EXPECT_EQ(dcb.fDtrControl, kDtrControlDisable);
    EXPECT_EQ(dcb.fRtsControl, kRtsControlHandshake);
}

}  // namespace
}  // namespace kordel::platform
