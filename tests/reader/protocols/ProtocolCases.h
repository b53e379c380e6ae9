// The protocols under test and the fixture each one reads.
#pragma once

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/protocols/Reading.h"

namespace tessaro::protocols::testing {

struct ProtocolCase {
    std::string name;     // registry name
    std::string fixture;  // LoadFixture's name (same layout at another baud rate shares one)
};

inline const std::vector<ProtocolCase>& AllProtocols() {
    static const std::vector<ProtocolCase> cases = {
        {"lcd14", "meter-frames"},   {"fs9922", "fs9922"},   {"es519xx-19200", "es519xx"},
        {"es519xx-2400", "es519xx"}, {"ascii-d", "ascii-d"}, {"ascii-d-600", "ascii-d"},
        {"ut71x", "ut71x"},
    };
    return cases;
}

inline void PrintTo(const ProtocolCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string CaseName(const ::testing::TestParamInfo<ProtocolCase>& info) {
    std::string name;
    for (char c : info.param.name)
        name += (c == '-') ? '_' : c;
    return name;
}

inline void ExpectSameReading(const Reading& expected, const Reading& actual,
                              const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(ReadingStateName(expected.state), ReadingStateName(actual.state));
    EXPECT_EQ(expected.text, actual.text);
    EXPECT_EQ(UnitName(expected.unit), UnitName(actual.unit));
    EXPECT_EQ(PrefixName(expected.prefix), PrefixName(actual.prefix));
    EXPECT_EQ(expected.annunciators.Text(), actual.annunciators.Text());
    if (expected.state == ReadingState::Value) {
        EXPECT_DOUBLE_EQ(expected.value, actual.value);
    } else {
        EXPECT_TRUE(std::isnan(actual.value))
            << "a reading without a value has value " << actual.value;
    }
}

}  // namespace tessaro::protocols::testing
