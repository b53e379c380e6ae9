// The number rules: NumberText, LeadingNumber and FormatSignificant, as tables; every table runs
// once more under a decimal-comma locale, which must change nothing.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "reader/NumFormat.h"
#include "reader/NumberText.h"

namespace tessaro {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void CheckDoubleTexts() {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {
        {0, " 0"},
        {-0.0, " 0"},
        {0.5, " .5"},
        {-0.5, "-.5"},
        {1, " 1"},
        {1234, " 1234"},
        {-1.234, "-1.234"},
        {0.056, " .056"},
        {0.0001, " .0001"},   // e = -4: still plain
        {0.00001, " 1E-05"},  // e = -5: exponent form
        {-0.000012345, "-1.2345E-05"},
        {123456789012345.0, " 123456789012345"},  // e = 14 < 15
        {1234567890123456.0, " 1.23456789012346E+15"},
        {1e15, " 1E+15"},
        {2.2000000476837158, " 2.20000004768372"},
        {0.1 + 0.2, " .3"},  // 15 digits hide the binary error
        {1.234e-9, " 1.234E-09"},
        {1e100, " 1E+100"},
        {1e-300, " 1E-300"},
        {9.9999999999999999e22, " 1E+23"},
        {999999999999999.4, " 999999999999999"},
        {999999999999999.9, " 1E+15"},                     // rounding carries into a new digit
        {2.384185791015625e-07, " 2.38418579101562E-07"},  // 2^-22, an exact half: to even
        {1234567890123445.0, " 1.23456789012344E+15"},
        {DBL_MAX, " 1.79769313486232E+308"},
        {4.9406564584124654e-324, " 4.94065645841247E-324"},  // smallest subnormal
        {kInf, " Inf"},
        {-kInf, "-Inf"},
        {kNaN, " NaN"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NumberText(r.value), r.text) << "value " << r.value;
}

void CheckFloatAndIntegerTexts() {
    struct Row {
        float value;
        const char* text;
    };
    const Row rows[] = {
        {1.1f, " 1.1"},  // 7 digits of the single value 1.10000002384...
        {12345678.0f, " 1.234568E+07"},
        {1234567.0f, " 1234567"},
        {0.1f, " .1"},
        {-3.5f, "-3.5"},
        {1048.5625f, " 1048.562"},  // exact halves round to the even digit
        {12345.125f, " 12345.12"},
        {1e-5f, " 1E-05"},
        {FLT_MAX, " 3.402823E+38"},
        {std::numeric_limits<float>::infinity(), " Inf"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NumberText(r.value), r.text) << "value " << r.value;

    EXPECT_EQ(NumberText(0), " 0");
    EXPECT_EQ(NumberText(-17), "-17");
    EXPECT_EQ(NumberText(2147483647), " 2147483647");
    EXPECT_EQ(NumberText(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(NumberText(123456789012345678L), " 123456789012345678");
}

void CheckLeadingNumber() {
    struct Row {
        const char* text;
        double value;
    };
    const Row rows[] = {
        {"", 0},
        {"abc", 0},
        {"1.234 ", 1.234},
        {" .001234", 0.001234},
        {"-1.234", -1.234},
        {"+7", 7},
        {"1.23.4 ", 1.23},    // a second point ends the number
        {"1 2\t3\n4", 1234},  // blanks, tabs, line feeds skipped anywhere
        {"- 5", -5},
        {"--5", 0},
        {"0,5", 0},  // a comma is no decimal separator
        {"12,5", 12},
        {".", 0},
        {"-", 0},
        {"5.", 5},
        {"1E3", 1000},
        {"1e-3", 0.001},
        {"2D2", 200},
        {"2d+2", 200},
        {"1E", 1},  // an exponent without digits is not read
        {"1E+", 1},
        {"3E 2", 300},
        {" 1.234E-09", 1.234e-9},
        {"\r5", 0},  // a carriage return is not skipped
        {"Inf", 0},
        {"1x5", 1},
        {"000000000000000000000000000012.5", 12.5},
        {"0.000000000000000000000000000000000000001", 1e-39},
        {"1E999", DBL_MAX},  // beyond the double range: the largest double
        {"-1E999", -DBL_MAX},
        {"1.79769313486232E+308", DBL_MAX},
        {"1E-999", 0},
        {"1E99999999999999999999999", DBL_MAX},
        {"0E99999", 0},
        {"4.9406564584124654E-324", 4.9406564584124654e-324},
    };
    for (const auto& r : rows)
        EXPECT_EQ(LeadingNumber(r.text), r.value) << "text \"" << r.text << "\"";
}

void CheckFormatSignificant() {
    struct Row {
        double x;
        int n;
        const char* text;
    };
    const Row rows[] = {
        {0, 4, "0"},
        {5, 4, "5"},
        {123, 4, "123"},
        {1234, 4, "1234"},
        {-1234, 4, "-1234"},
        {-1.234, 4, "-1.234"},
        {12345.678, 4, "1.235E+4"},
        {123456789, 4, "1.235E+8"},
        {12340000, 4, "12340000"},
        {1.234e-9, 4, "1.234E-9"},
        {999.96, 4, "1E+3"},
        {99999, 4, "1E+5"},
        {2.5e-7, 4, "2.5E-7"},
        {0.5, 4, ".5"},
        {0.000123, 4, ".000123"},
        {12340000, 3, "1.23E+7"},
        {12345.678, 3, "1.23E+4"},
        {-12345.678, 4, "-1.235E+4"},
        {0.001234, 4, ".001234"},
        {316200.55, 4, "3.162E+5"},  // log10 just below 5.5: e = 5
        {316345.67, 4, ".316E+6"},   // just above 5.5: e = 6, mantissa below 1
        {1.25e10, 2, "1.2E+10"},     // k = 12.5: halves to even
        {1.75e10, 2, "1.8E+10"},     // k = 17.5
        {DBL_MAX, 4, "1.798E+308"},
        {4.9406564584124654e-324, 4, ".5E-323"},          // 10^-323 is itself a rough subnormal
        {1.2345678912345678e-7, 12, "1.23456789123E-7"},  // k needs more than 32 bits
        {kInf, 4, "Inf"},
        {-kInf, 4, "-Inf"},
        {kNaN, 4, "NaN"},
        {kInf, 3, "Inf"},
        {-kInf, 2, "-Inf"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NumFormat::FormatSignificant(r.x, r.n), r.text) << "x " << r.x << ", n " << r.n;
}

TEST(NumberText, DoubleValues) {
    CheckDoubleTexts();
}
TEST(NumberText, SingleAndIntegerValues) {
    CheckFloatAndIntegerTexts();
}
TEST(LeadingNumber, Texts) {
    CheckLeadingNumber();
}
TEST(FormatSignificant, Values) {
    CheckFormatSignificant();
}

// The same tables with the C and C++ locales set to German, where the decimal separator is ",".
TEST(NumberRules, IgnoreTheUserLocale) {
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (german == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    CheckDoubleTexts();
    CheckFloatAndIntegerTexts();
    CheckLeadingNumber();
    CheckFormatSignificant();
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tessaro
