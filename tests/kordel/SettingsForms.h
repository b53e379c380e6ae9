// Settings strings in the forms a caller may write, and what OPENCOM and IX_OPENCOM give for
// each: the same on Linux and Windows (the tests of the built library on both use this table).
// '#' stands for the digit of a port that exists and is free.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kordel/include/kordel.h"

namespace kordel::test {

struct SettingsForm {
    const char* settings;
    bool opens;       // OPENCOM gives 1, IX_OPENCOM a handle
    bool deviceHeld;  // afterwards the device is open (also when the result is 0)
};

inline constexpr SettingsForm kSettingsForms[] = {
    {"COM#:2400,N,8,1", true, true},
    {"com#:2400,n,8,1", true, true},  // device names and mode letters in either case
    {"COM# 2400,N,8,1", true, true},  // character 5 is skipped, whatever it is
    {"COM#:baud=2400 parity=N data=8 stop=1", true, true},
    {"COM#:", true, true},              // no mode text: no setting to refuse
    {"COM#: ", false, true},            // a blank is a mode text, and a refused one
    {"COM#:9600", false, true},         // a rate alone is refused
    {"COM#0:2400,N,8,1", false, true},  // names COM#, with the mode text ":2400,N,8,1"
    {"COM#", false, false},             // shorter than five characters: nothing is opened
    {"COM0:2400,N,8,1", false, false},  // there is no COM0
};

// The form with '#' replaced by the port's digit.
inline std::string SettingsFor(const SettingsForm& form, char digit) {
    std::string settings = form.settings;
    for (char& c : settings) {
        if (c == '#') {
            c = digit;
        }
    }
    return settings;
}

// The library's open and close functions, however the test bound them.
struct OpenFunctions {
    decltype(&OPENCOM) opencom;
    decltype(&CLOSECOM) closecom;
    decltype(&IX_OPENCOM) ixOpencom;
    decltype(&IX_CLOSECOM) ixClosecom;
};

// Opens every form on the free port COM<digit>, as the single port and in a slot, and checks
// the result and whether the device was left open: an open of it from the other family fails
// exactly while it is held.
inline void ExpectEverySettingsForm(const OpenFunctions& f, char digit) {
    const std::string plain = std::string("COM") + digit + ":2400,N,8,1";
    for (const SettingsForm& form : kSettingsForms) {
        const std::string settings = SettingsFor(form, digit);
        SCOPED_TRACE(settings);
        EXPECT_EQ(f.opencom(settings.c_str()), form.opens ? 1 : 0);
        EXPECT_EQ(f.ixOpencom(7, plain.c_str()) == 0, form.deviceHeld) << "as the single port";
        f.ixClosecom(7);
        f.closecom();

        EXPECT_EQ(f.ixOpencom(0, settings.c_str()) != 0, form.opens);
        EXPECT_EQ(f.opencom(plain.c_str()) == 0, form.deviceHeld) << "in a slot";
        f.closecom();
        f.ixClosecom(0);
    }
}

}  // namespace kordel::test
