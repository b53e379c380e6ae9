#include <gtest/gtest.h>

#include <string>

#include "reader/NumFormat.h"
#include "reader/NumberText.h"
#include "tests/support/FakeWorld.h"

namespace tessaro {
namespace {

using testing::FakeWorld;

TEST(LoggerDisplayValues, CaptionsAndRunningStatisticsOverTwoSeries) {
    struct Row {
        int i;
        float t;
        std::string y;
        std::string lbli, lblt, lbly, lbldy, lblMin, lblMax;
    };
    const Row rows[] = {
        // first series after program start: dy against 0
        {1, .25f, " 1.5", "i = 1", "t/s = .25", "y = 1.5", "dy =1.5", "MIN = 1.5", "MAX = 1.5"},
        {2, .5f, "-2.5", "i = 2", "t/s = .5", "y =-2.5", "dy =-4", "MIN =-2.5", "MAX = 1.5"},
        {3, 12345.678f, " 4.25", "i = 3", "t/s = 12345.68", "y = 4.25", "dy =6.75", "MIN =-2.5",
         "MAX = 4.25"},
        {12, 13.f, " 1.234567891", "i = 12", "t/s = 13", "y = 1.234567891", "dy =-3.02E+0",
         "MIN =-2.5", "MAX = 4.25"},
        // second series: MIN and MAX start afresh, dy against the last value of the first
        {1, .062f, "-2.5", "i = 1", "t/s = .062", "y =-2.5", "dy =-.37E+1", "MIN =-2.5",
         "MAX =-2.5"},
    };
    FakeWorld w;
    for (const auto& row : rows) {
        w.form.LoggerDisplayValues(row.i, row.t, row.y);
        EXPECT_EQ(w.view.texts["lbli"], row.lbli);
        EXPECT_EQ(w.view.texts["lblt"], row.lblt);
        EXPECT_EQ(w.view.texts["lbly"], row.lbly);
        EXPECT_EQ(w.view.texts["lbldy"], row.lbldy) << "sample " << row.i << " " << row.y;
        EXPECT_EQ(w.view.texts["lblMin"], row.lblMin);
        EXPECT_EQ(w.view.texts["lblMax"], row.lblMax);
    }
    EXPECT_EQ(w.form.PreviousY, -2.5f);
    EXPECT_EQ(w.form.MinY, -2.5f);
    EXPECT_EQ(w.form.MaxY, -2.5f);
}

// Values that single precision cannot hold exactly: a reading that stays the same changes by
// exactly 0, and the change to the next value is the plain difference of the two texts.
TEST(LoggerDisplayValues, ASteadyReadingChangesByExactlyZero) {
    for (const char* y : {" 1.234", " 9.97", "-.0012", " 1.23456789012345", " 1E-10"}) {
        FakeWorld w;
        w.form.LoggerDisplayValues(1, 1, y);
        w.form.LoggerDisplayValues(2, 2, y);
        EXPECT_EQ(w.view.texts["lbldy"], "dy =" + NumFormat::FormatSignificant(0, 3)) << y;
        EXPECT_EQ(w.form.PreviousY, LeadingNumber(y)) << y;
    }
    FakeWorld w;
    w.form.LoggerDisplayValues(1, 1, " 1.234");
    w.form.LoggerDisplayValues(2, 2, " 1.2340001");
    EXPECT_EQ(w.view.texts["lbldy"], "dy =" + NumFormat::FormatSignificant(1.2340001 - 1.234, 3));
}

TEST(LoggerDisplayValues, StatisticsAreSinglePrecision) {
    FakeWorld w;
    w.form.LoggerDisplayValues(1, 1, " 1.23456789012345");
    EXPECT_EQ(w.form.MaxY, 1.23456789012345f);
    EXPECT_EQ(w.view.texts["lblMax"], "MAX = 1.234568");
    // A value beyond the single range does not overflow the statistics' conversion.
    w.form.LoggerDisplayValues(2, 2, " 1E+300");
    EXPECT_EQ(w.form.MinY, 1.23456789012345f);
    EXPECT_GT(w.form.MaxY, 3.4e38f);
    w.form.LoggerDisplayValues(3, 3, "-1E+300");
    EXPECT_LT(w.form.MinY, -3.4e38f);
}

}  // namespace
}  // namespace tessaro
