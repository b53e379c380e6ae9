#include "logger/TextRoutines.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

using namespace StringLIB1;

TEST(StringLIB1, DeleteCharsAndInsertText) {
    struct Row {
        std::string got, want;
    };
    const Row rows[] = {
        {DeleteChars("abcdef", 2, 3, false), "aef"},
        {DeleteChars("abcdef", 2, 3, true), "aef   "},
        {DeleteChars("abcdef", 5, 10, false), "abcd"},  // count beyond the end
        {DeleteChars("abcdef", 9, 1, true), "abcdef"},  // start beyond the end
        {DeleteChars("abcdef", 1, 0, false), "abcdef"},
        {DeleteChars("", 1, 1, true), ""},
        {InsertText("abcdef", "XY", 1, false), "XYabcdef"},
        {InsertText("abcdef", "XY", 4, false), "abcXYdef"},
        {InsertText("abcdef", "XY", 4, true), "abcXYd"},
        {InsertText("abcdef", "XY", 7, false), "abcdefXY"},
        {InsertText("abcdef", "XY", 99, true), "abcdef"},
        {InsertText("", "XY", 1, false), "XY"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.got, row.want);
}

TEST(StringLIB1, ReplaceAllResumesBehindTheReplacement) {
    struct Row {
        std::string text, find, replacement, want;
    };
    const Row rows[] = {
        {"1.2.3", ".", ",", "1,2,3"},
        {"a.b", ".", "..", "a..b"},  // a replacement holding `find` is not replaced again
        {"...", ".", "", ""},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "ab", "aba"},
        {"Aa.", "a", "x", "Ax."},  // case counts
        {"no dot", ".", ",", "no dot"},
        {"", ".", ",", ""},
        {"abc", "", "x", "abc"},  // an empty `find` matches nothing
        {" .25\t 1.5\r\n", ".", ",", " ,25\t 1,5\r\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ReplaceAll(row.text, row.find, row.replacement), row.want)
            << "text '" << row.text << "' find '" << row.find << "'";
    }
}

TEST(StringLIB1, TextsBeyondSixteenBitsCopyWhole) {
    // 100,000 lines of a series: far beyond 32,767 characters.
    std::string series, want;
    for (int i = 0; i < 100000; ++i) {
        series += " 1.5\t-.25\r\n";
        want += " 1,5\t-,25\r\n";
    }
    EXPECT_EQ(ReplaceAll(series, ".", ","), want);
    EXPECT_EQ(ReplaceAll(series, ".", "<>").size(), series.size() + 200000);

    const std::string big(70000, 'x');
    EXPECT_EQ(DeleteChars(big, 40000, 20000, false).size(), 50000u);
    EXPECT_EQ(DeleteChars(big, 40000, 20000, true).size(), 70000u);
    const std::string inserted = InsertText(big, "|", 40000, false);
    EXPECT_EQ(inserted.size(), 70001u);
    EXPECT_EQ(inserted.find('|'), 39999u);
}

}  // namespace
}  // namespace tessaro
