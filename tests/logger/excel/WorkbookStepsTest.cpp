// The chart export's automation calls, in order and with their arguments, against a spreadsheet
// that records them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "logger/WorkbookSteps.h"
#include "tests/logger/excel/RecordingSpreadsheet.h"
#include "tests/support/FakeWorld.h"

namespace tessaro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct ExportWorld : FakeWorld {
    RecExcel spreadsheet;
    mExcel excel{spreadsheet, view};
    ExportWorld() {
        form.excel = &excel;
        form.LoggedData = " 0\t 1.5\r\n .5\t 1.25\r\n";
        form.SampleTime = 0.5f;
    }
    std::vector<std::string> Calls() {
        auto calls = spreadsheet.log.calls;
        spreadsheet.log.calls.clear();
        return calls;
    }
};

// The calls of DrawChart("", "t/s", "", 0, xMax, 0, 0) on Chart<n> of sheet `sheet`, without
// the final ScreenUpdating.
std::vector<std::string> ChartCalls(const std::string& sheet, const std::string& chart,
                                    const std::string& xMax) {
    std::vector<std::string> calls = {
        "Excel.ScreenUpdating = False",
        sheet + ".UsedRange",
        sheet + ".ChartObjects.Add(50, 40, 400, 250)",
        chart + ".Chart",
        chart + ".ChartType = 73",
        chart + ".SetSourceData(" + sheet + ".UsedRange, 2)",
    };
    for (const char* axis : {".Axes(1)", ".Axes(2)"}) {
        calls.push_back(chart + axis + ".HasMajorGridlines = True");
        calls.push_back(chart + axis + ".HasMinorGridlines = False");
    }
    for (const char* axis : {".Axes(1)", ".Axes(2)"}) {
        calls.push_back(chart + axis + ".MajorTickMark = 2");
        calls.push_back(chart + axis + ".MinorTickMark = 2");
        calls.push_back(chart + axis + ".TickLabelPosition = -4134");
        calls.push_back(chart + axis + ".TickLabels.NumberFormat = General");
    }
    std::vector<std::string> rest = {
        chart + ".PlotArea.Interior.ColorIndex = 2",
        chart + ".PlotArea.Interior.PatternColorIndex = 1",
        chart + ".PlotArea.Interior.Pattern = 1",
        chart + ".HasLegend = False",
        chart + ".HasTitle = True",
        chart + ".ChartTitle.Characters.Text = ",
        chart + ".Axes(1, 1).HasTitle = True",
        chart + ".Axes(1, 1).AxisTitle.Characters.Text = t/s",
        chart + ".Axes(2, 1).HasTitle = True",
        chart + ".Axes(2, 1).AxisTitle.Characters.Text = ",
    };
    calls.insert(calls.end(), rest.begin(), rest.end());
    if (!xMax.empty()) {
        calls.push_back(chart + ".Axes(1).MaximumScale = " + xMax);
        calls.push_back(chart + ".Axes(1).MinimumScale = 0");
    }
    return calls;
}

TEST(ExcelDiagram, FirstExportStartsTheSpreadsheetAndRunsEveryStepInOrder) {
    ExportWorld w;
    w.form.mnuCreateEXCELdiagram_Click();

    std::vector<std::string> expected = {
        "GetObject",
        "CreateObject",
        "Excel.Workbooks.Add",
        "Excel.Visible = True",
        "Excel.Workbooks(1)",
        "Book1.Worksheets.Add",
        "Book1.Worksheets(1)",
        "Sheet1.Name",
        "Sheet1.Name = Tessaro",
        "Sheet1.Cells(5, 2).Select",
        "Sheet1.Paste",
    };
    auto chart = ChartCalls("Sheet1", "Chart1", "0.5");
    expected.insert(expected.end(), chart.begin(), chart.end());
    expected.push_back("Excel.ScreenUpdating = True");
    EXPECT_THAT(w.Calls(), ElementsAreArray(expected));
    EXPECT_EQ(w.clipboard.text, w.form.LoggedData);  // CopyToClipboard(1) came first
    EXPECT_THAT(w.view.messages, IsEmpty());
    EXPECT_EQ(w.excel.ExcelSheet, w.spreadsheet.running->books[0]->sheets[0]);
}

TEST(ExcelDiagram, SecondExportAttachesAndNamesTheNewSheetTessaro1) {
    ExportWorld w;
    w.form.ExcelDiagram();
    w.Calls();
    w.form.LoggedData += " 1\t 2\r\n";
    w.form.SampleTime = 12.5f;
    w.form.ExcelDiagram();

    std::vector<std::string> expected = {
        "GetObject",
        "Excel.Visible = True",
        "Excel.Workbooks(1)",
        "Book1.Worksheets.Add",
        "Book1.Worksheets(1)",
        "Sheet2.Name",  // the new sheet, first in the book
        "Sheet1.Name",  // "Tessaro"
        "Sheet2.Name",
        "Sheet1.Name",
        "Sheet2.Name = Tessaro_1",
        "Sheet2.Cells(5, 2).Select",
        "Sheet2.Paste",
    };
    auto chart = ChartCalls("Sheet2", "Chart2", "12.5");
    expected.insert(expected.end(), chart.begin(), chart.end());
    expected.push_back("Excel.ScreenUpdating = True");
    EXPECT_THAT(w.Calls(), ElementsAreArray(expected));
    EXPECT_EQ(w.excel.SheetNameCounter, 1);
    EXPECT_THAT(w.spreadsheet.running->books[0]->Names(), ElementsAre("Tessaro_1", "Tessaro"));
    EXPECT_EQ(w.clipboard.text, w.form.LoggedData);
}

TEST(ExcelDiagram, NoTimeScaleWhenTheLastSampleWasAtZero) {
    ExportWorld w;
    w.form.SampleTime = 0;
    w.form.ExcelDiagram();
    for (const auto& call : w.Calls())
        EXPECT_EQ(call.find("Scale"), std::string::npos) << call;
}

TEST(NameSheet, SuffixesFollowTheCounterNotTheSheetsPresent) {
    struct Case {
        std::vector<std::string> present;
        int counter;
        std::string expected;
        int counterAfter;
    };
    const Case cases[] = {
        {{"Sheet9"}, 0, "Tessaro", 0},
        {{"Tessaro"}, 0, "Tessaro_1", 1},
        {{"Tessaro", "Tessaro_1"}, 0, "Tessaro_1_2", 2},
        {{"Tessaro", "Tessaro_1", "Tessaro_1_2"}, 2, "Tessaro_3", 3},
        {{"TESSARO"}, 0, "Tessaro", 0},  // case counts: the name goes to the spreadsheet as it is
        {{"tessaro", "Tessaro"}, 4, "Tessaro_5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ExportWorld w;
        auto book = w.spreadsheet.RunningWithBook(c.present);
        w.excel.SheetNameCounter = c.counter;
        ASSERT_TRUE(w.excel.ConnectSpreadsheet());
        w.excel.OpenWorksheet(1);
        std::string name = "Tessaro";
        w.excel.NameSheet(name);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(book->sheets[0]->name, c.expected);
        EXPECT_EQ(w.excel.SheetNameCounter, c.counterAfter);
    }
}

TEST(NameSheet, AnEmptyNameDoesNothing) {
    ExportWorld w;
    w.spreadsheet.RunningWithBook({"Sheet1"});
    w.excel.ConnectSpreadsheet();
    w.excel.OpenWorksheet(0);
    w.Calls();
    std::string name;
    w.excel.NameSheet(name);
    EXPECT_THAT(w.Calls(), IsEmpty());
}

TEST(SheetExists, StopsAtTheFirstExactMatch) {
    ExportWorld w;
    w.spreadsheet.RunningWithBook({"A", "Tessaro", "B"});
    w.excel.ConnectSpreadsheet();
    w.excel.ExcelBook = w.spreadsheet.running->books[0];
    w.Calls();
    EXPECT_TRUE(w.excel.SheetExists("Tessaro"));
    EXPECT_THAT(w.Calls(), ElementsAre("Sheet1.Name", "Sheet2.Name"));
    EXPECT_FALSE(w.excel.SheetExists("tessaro"));
    EXPECT_THAT(w.Calls(), ElementsAre("Sheet1.Name", "Sheet2.Name", "Sheet3.Name"));
}

TEST(ConnectSpreadsheet, NoSpreadsheetAndNoNewWorkbookEndTheExportWithTheConnectionError) {
    for (const char* refused : {"CreateObject", "Excel.Workbooks.Add"}) {
        SCOPED_TRACE(refused);
        ExportWorld w;
        w.spreadsheet.log.failing = {refused};
        w.form.ExcelDiagram();
        std::vector<std::string> calls = w.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), refused);  // nothing more is asked of the spreadsheet
        ASSERT_EQ(w.view.messages.size(), 1u);
        EXPECT_EQ(w.view.messages[0].prompt, "Could not connect to EXCEL!");
        EXPECT_EQ(w.view.messages[0].style, vbOKOnly | vbCritical);
        EXPECT_EQ(w.view.messages[0].title, "ERROR!");
        EXPECT_EQ(w.excel.ExcelApp, nullptr);
    }
}

TEST(OpenWorksheet, ARunningSpreadsheetWithoutWorkbookGetsOne) {
    ExportWorld w;
    w.spreadsheet.running = std::make_shared<RecApp>(w.spreadsheet.log);
    w.form.ExcelDiagram();
    auto calls = w.Calls();
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 6),
                ElementsAre("GetObject", "Excel.Visible = True", "Excel.Workbooks(1)",
                            "Excel.Workbooks.Add", "Book1.Worksheets.Add", "Book1.Worksheets(1)"));
    EXPECT_THAT(w.spreadsheet.running->books[0]->Names(), ElementsAre("Tessaro"));
    EXPECT_THAT(w.view.messages, IsEmpty());
}

TEST(OpenWorksheet, ARefusedNewSheetAddsAWorkbookAndGoesOn) {
    ExportWorld w;
    w.spreadsheet.RunningWithBook({"Data"});
    w.spreadsheet.log.failing = {"Book1.Worksheets.Add"};
    w.spreadsheet.running->sheetsInNewBook = 1;
    w.excel.ConnectSpreadsheet();
    w.excel.OpenWorksheet(1);
    EXPECT_EQ(w.excel.ExcelBook, w.spreadsheet.running->books[1]);
    EXPECT_EQ(w.excel.ExcelSheet, w.spreadsheet.running->books[1]->sheets[0]);
    EXPECT_THAT(w.Calls(),
                ElementsAre("GetObject", "Excel.Visible = True", "Excel.Workbooks(1)",
                            "Book1.Worksheets.Add", "Excel.Workbooks.Add", "Book2.Worksheets(1)"));
}

TEST(OpenWorksheet, WithoutAFirstWorksheetTheExportEndsInsteadOfReusingTheLastSheet) {
    ExportWorld w;
    w.form.ExcelDiagram();
    auto firstSheet = w.excel.ExcelSheet;
    w.spreadsheet.log.failing = {"Book1.Worksheets(1)", "Book2.Worksheets(1)"};
    w.Calls();
    w.form.ExcelDiagram();
    auto calls = w.Calls();
    for (const auto& call : calls)
        EXPECT_EQ(call.find("Sheet1."), std::string::npos) << call;
    EXPECT_EQ(calls.back(), "Excel.ScreenUpdating = True");
    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_THAT(w.view.messages[0].prompt, ::testing::HasSubstr("no worksheet"));
    EXPECT_EQ(w.spreadsheet.running->books[0]->sheets.back()->name, "Tessaro");
    EXPECT_EQ(firstSheet, w.spreadsheet.running->books[0]->sheets.back());
}

TEST(ExcelDiagram, ARefusedStepTakesBackTheNewSheetAndTurnsScreenUpdatingOn) {
    struct Case {
        const char* refused;
        std::vector<std::string> tail;
    };
    const Case cases[] = {
        {"Sheet1.Name = Tessaro",
         {"Sheet1.Name = Tessaro", "Sheet1.Delete", "Excel.ScreenUpdating = True"}},
        {"Sheet1.Paste", {"Sheet1.Paste", "Sheet1.Delete", "Excel.ScreenUpdating = True"}},
        {"Chart1.SetSourceData(Sheet1.UsedRange, 2)",
         {"Chart1.SetSourceData(Sheet1.UsedRange, 2)", "Sheet1.Delete",
          "Excel.ScreenUpdating = True"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        ExportWorld w;
        w.spreadsheet.log.failing = {c.refused};
        w.form.ExcelDiagram();
        auto calls = w.Calls();
        ASSERT_GE(calls.size(), c.tail.size());
        EXPECT_THAT(
            std::vector<std::string>(calls.end() - static_cast<long>(c.tail.size()), calls.end()),
            ElementsAreArray(c.tail));
        EXPECT_THAT(w.spreadsheet.running->books[0]->sheets, IsEmpty());
        ASSERT_EQ(w.view.messages.size(), 1u);
        EXPECT_THAT(w.view.messages[0].prompt,
                    ::testing::StartsWith("The Excel diagram was not created: "));
        EXPECT_EQ(w.view.messages[0].style, vbOKOnly | vbCritical);
    }
}

TEST(ExcelDiagram, AWorkbookThatCannotBeWrittenGivesTheConnectionError) {
    ExportWorld w;
    w.form.ExcelDiagram();
    w.Calls();
    w.spreadsheet.log.unavailable = {"Excel.ScreenUpdating = True"};  // written then: disk full
    w.form.ExcelDiagram();
    auto calls = w.Calls();
    EXPECT_THAT(
        std::vector<std::string>(calls.end() - 3, calls.end()),
        ElementsAre("Excel.ScreenUpdating = True", "Sheet2.Delete", "Excel.ScreenUpdating = True"));
    ASSERT_EQ(w.view.messages.size(), 1u);
    // The designed message, and why as its informative text.
    EXPECT_EQ(w.view.messages[0].prompt, "Could not connect to EXCEL!");
    EXPECT_EQ(w.view.messages[0].informative, "the disk is full.");
    EXPECT_EQ(w.view.messages[0].style, vbOKOnly | vbCritical);
    EXPECT_EQ(w.view.messages[0].title, "ERROR!");
    EXPECT_EQ(w.view.LastStatus(), "The Excel diagram was not created: the disk is full.");
    EXPECT_THAT(w.spreadsheet.running->books[0]->Names(), ElementsAre("Tessaro"));
}

TEST(ExcelDiagram, WithoutASpreadsheetF6DoesNothing) {
    FakeWorld w;
    w.form.LoggedData = " 0\t 1\r\n";
    w.form.mnuCreateEXCELdiagram_Click();
    EXPECT_EQ(w.clipboard.text, "");
    EXPECT_THAT(w.view.messages, IsEmpty());
}

}  // namespace
}  // namespace tessaro::testing
