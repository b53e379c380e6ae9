// The chart export into .xlsx files, read back from the zip container.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "logger/WorkbookSteps.h"
#include "logger/XlsxModel.h"
#include "logger/XlsxSpreadsheet.h"
#include "tests/support/Capture.h"
#include "tests/support/FakeWorld.h"

namespace tessaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace tessaro::spreadsheet;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// 2026-12-22 11:40:30 UTC; the tests run with TZ=UTC.
const auto kRunStart = std::chrono::system_clock::time_point(std::chrono::seconds(1797939630));

std::string Member(const fs::path& file, const std::string& member) {
    return testing::Shell("unzip -p '" + file.string() + "' '" + member + "' 2>/dev/null");
}

std::vector<std::string> All(const std::string& xml, const std::string& pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

class RecordingViewer : public WorkbookViewer {
  public:
    std::vector<fs::path> opened;
    void Open(const fs::path& file) override { opened.push_back(file); }
};

struct XlsxWorld : FakeWorld {
    fs::path folder;
    RecordingViewer viewer;
    XlsxSpreadsheet spreadsheet;
    mExcel excel{spreadsheet, view};

    explicit XlsxWorld(const std::string& name)
        : folder(fs::path(::testing::TempDir()) / ("xlsx-" + name)),
          spreadsheet(clipboard, viewer, kRunStart, [this] { return folder; }) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        form.excel = &excel;
    }
    fs::path File() const { return folder / "Tessaro_2026-12-22_11-40-30.xlsx"; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    void Export(const std::string& logged, float sampleTime) {
        form.LoggedData = logged;
        form.SampleTime = sampleTime;
        form.mnuCreateEXCELdiagram_Click();
    }
};

TEST(XlsxExport, TwoExportsGiveOneFileWithTwoSheetsTheirDataFromB5AndTheirCharts) {
    XlsxWorld w("two");
    w.Export(" 0\t 1.5\r\n .5\t-2.25\r\n", 0.5f);
    ASSERT_THAT(w.view.messages, IsEmpty());
    w.Export(" 0\t 1.5\r\n .5\t-2.25\r\n 12.5\t 1E-05\r\n", 12.5f);
    ASSERT_THAT(w.view.messages, IsEmpty());

    EXPECT_THAT(w.Files(), ElementsAre(w.File().filename().string()));  // no temporary left
    std::string book = Member(w.File(), "xl/workbook.xml");
    // The second sheet went before the active first one.
    EXPECT_THAT(All(book, "<sheet name=\"([^\"]*)\""), ElementsAre("Tessaro_1", "Tessaro"));

    std::string second = Member(w.File(), "xl/worksheets/sheet1.xml");
    EXPECT_THAT(All(second, "<c r=\"([A-Z]+[0-9]+)\""),
                ElementsAre("B5", "C5", "B6", "C6", "B7", "C7"));
    EXPECT_THAT(All(second, "<v>([^<]*)</v>"),
                ElementsAre("0", "1.5", "0.5", "-2.25", "12.5", "1E-05"));
    EXPECT_THAT(second, Not(HasSubstr("t=\"s\"")));                    // numbers, not texts
    EXPECT_THAT(second, HasSubstr("<pageSetUpPr fitToPage=\"1\"/>"));  // printed one page wide
    std::string first = Member(w.File(), "xl/worksheets/sheet2.xml");
    EXPECT_THAT(All(first, "<c r=\"([A-Z]+[0-9]+)\""), ElementsAre("B5", "C5", "B6", "C6"));

    // One chart on each sheet, the newer one on the first sheet.
    std::string chart = Member(w.File(), "xl/charts/chart1.xml");
    EXPECT_THAT(chart, HasSubstr("<c:scatterChart>"));
    EXPECT_THAT(chart, HasSubstr("<c:scatterStyle val=\"smoothMarker\"/>"));
    EXPECT_THAT(chart, HasSubstr("<c:smooth val=\"1\"/>"));
    EXPECT_THAT(chart, HasSubstr("<c:marker><c:symbol val=\"none\"/></c:marker>"));
    EXPECT_THAT(All(chart, "<c:xVal><c:numRef><c:f>([^<]*)</c:f>"),
                ElementsAre("Tessaro_1!$B$5:$B$7"));
    EXPECT_THAT(All(chart, "<c:yVal><c:numRef><c:f>([^<]*)</c:f>"),
                ElementsAre("Tessaro_1!$C$5:$C$7"));
    EXPECT_THAT(All(chart, "<a:t>([^<]*)</a:t>"), ElementsAre("t/s"));  // x axis title only
    EXPECT_THAT(chart, HasSubstr("<c:autoTitleDeleted val=\"1\"/>"));
    EXPECT_THAT(chart, Not(HasSubstr("<c:legend>")));
    EXPECT_THAT(All(chart, "<c:max val=\"([^\"]*)\"/>"), ElementsAre("12.5"));
    EXPECT_THAT(All(chart, "<c:min val=\"([^\"]*)\"/>"), ElementsAre("0"));
    EXPECT_THAT(All(chart, "<c:(majorGridlines)/>"),
                ElementsAre("majorGridlines", "majorGridlines"));
    EXPECT_THAT(chart, Not(HasSubstr("minorGridlines")));
    EXPECT_THAT(All(chart, "<c:majorTickMark val=\"([a-z]*)\"/>"), ElementsAre("in", "in"));
    EXPECT_THAT(All(chart, "<c:minorTickMark val=\"([a-z]*)\"/>"), ElementsAre("in", "in"));
    EXPECT_THAT(All(chart, "<c:tickLblPos val=\"([a-zA-Z]*)\"/>"), ElementsAre("low", "low"));
    EXPECT_THAT(All(chart, "<c:numFmt formatCode=\"([^\"]*)\""), ElementsAre("General", "General"));
    EXPECT_THAT(chart, HasSubstr("<c:plotArea>"));
    EXPECT_THAT(chart, HasSubstr("<c:spPr><a:solidFill><a:srgbClr val=\"FFFFFF\"/>"));

    std::string older = Member(w.File(), "xl/charts/chart2.xml");
    EXPECT_THAT(All(older, "<c:xVal><c:numRef><c:f>([^<]*)</c:f>"),
                ElementsAre("Tessaro!$B$5:$B$6"));
    EXPECT_THAT(All(older, "<c:max val=\"([^\"]*)\"/>"), ElementsAre("0.5"));

    // Left 50, top 40, width 400, height 250 points, to a pixel (0.75 points) of rounding: the
    // anchor counts default columns of 64 and rows of 20 pixels, offsets in EMU (9525 a pixel).
    std::string drawing = Member(w.File(), "xl/drawings/drawing1.xml");
    auto pointsOf = [&](const std::string& end, const char* unit, double cell) {
        std::smatch m;
        std::regex re("<xdr:" + end +
                      "><xdr:col>([0-9]+)</xdr:col><xdr:colOff>([0-9]+)</xdr:colOff>"
                      "<xdr:row>([0-9]+)</xdr:row><xdr:rowOff>([0-9]+)</xdr:rowOff>");
        EXPECT_TRUE(std::regex_search(drawing, m, re)) << drawing;
        int index = std::string(unit) == "x" ? 1 : 3;
        return (std::stod(m[index]) * cell + std::stod(m[index + 1]) / 9525) * 0.75;
    };
    double left = pointsOf("from", "x", 64), top = pointsOf("from", "y", 20);
    double right = pointsOf("to", "x", 64), bottom = pointsOf("to", "y", 20);
    EXPECT_NEAR(left, 50, 0.75);
    EXPECT_NEAR(top, 40, 0.75);
    EXPECT_NEAR(right - left, 400, 0.75);
    EXPECT_NEAR(bottom - top, 250, 0.75);
}

TEST(XlsxExport, WithTheDecimalCommaTheCellsAreStillNumbers) {
    XlsxWorld w("comma");
    w.view.values["mnuDecSeparatorIsComma"] = 1;
    w.Export(" .25\t 1.5\r\n 1.25\t-2\r\n", 1.25f);
    EXPECT_EQ(w.clipboard.text, " ,25\t 1,5\r\n 1,25\t-2\r\n");
    std::string sheet = Member(w.File(), "xl/worksheets/sheet1.xml");
    EXPECT_THAT(All(sheet, "<v>([^<]*)</v>"), ElementsAre("0.25", "1.5", "1.25", "-2"));
    EXPECT_THAT(sheet, Not(HasSubstr("t=\"s\"")));
}

TEST(XlsxExport, NothingLoggedEndsTheExportWithAMessageAndNoFile) {
    XlsxWorld w("empty");
    w.Export("", 0);
    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_THAT(w.view.messages[0].prompt, HasSubstr("nothing to paste"));
    EXPECT_EQ(w.view.messages[0].style, vbOKOnly | vbCritical);
    EXPECT_THAT(w.Files(), IsEmpty());
    EXPECT_THAT(w.viewer.opened, IsEmpty());

    // The next export with data starts from the same workbook: one sheet, named "Tessaro".
    w.Export(" 0\t 1\r\n 1\t 2\r\n", 1);
    EXPECT_THAT(All(Member(w.File(), "xl/workbook.xml"), "<sheet name=\"([^\"]*)\""),
                ElementsAre("Tessaro"));
}

TEST(XlsxExport, AVisibleSpreadsheetShowsTheFileAfterEveryExportUnlessTheViewerIsNone) {
    XlsxWorld w("viewer");
    unsetenv("TESSARO_WORKBOOK_VIEWER");
    w.Export(" 0\t 1\r\n", 0);
    w.Export(" 0\t 1\r\n", 0);
    EXPECT_THAT(w.viewer.opened, ElementsAre(w.File(), w.File()));

    setenv("TESSARO_WORKBOOK_VIEWER", "none", 1);
    w.Export(" 0\t 1\r\n", 0);
    unsetenv("TESSARO_WORKBOOK_VIEWER");
    EXPECT_EQ(w.viewer.opened.size(), 2u);
    EXPECT_THAT(All(Member(w.File(), "xl/workbook.xml"), "<sheet name=\"([^\"]*)\""),
                ElementsAre("Tessaro_2", "Tessaro_1", "Tessaro"));
}

TEST(XlsxExport, AFolderThatCannotBeMadeGivesTheConnectionError) {
    XlsxWorld w("nofolder");
    std::ofstream(w.folder / "plain-file") << "x";
    w.folder = w.folder / "plain-file" / "sub";
    w.Export(" 0\t 1\r\n", 0);
    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_EQ(w.view.messages[0].prompt, "Could not connect to EXCEL!");
    EXPECT_EQ(w.view.messages[0].informative,
              "the folder " + w.folder.string() + " cannot be written.");
    EXPECT_EQ(w.view.messages[0].title, "ERROR!");
    EXPECT_EQ(w.view.messages[0].style, vbOKOnly | vbCritical);
}

TEST(XlsxExport, AFailedWriteLeavesNoTemporaryAndNoHalfBuiltSheet) {
    XlsxWorld w("unwritable");
    w.Export(" 0\t 1\r\n", 0);
    ASSERT_THAT(w.view.messages, IsEmpty());
    // Something took the file's place: a folder cannot be replaced by the new file.
    fs::remove(w.File());
    fs::create_directory(w.File());
    w.Export(" 0\t 1\r\n 1\t 3\r\n", 1);
    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_EQ(w.view.messages[0].prompt, "Could not connect to EXCEL!");
    EXPECT_THAT(w.view.messages[0].informative, HasSubstr("could not be written"));
    EXPECT_THAT(w.Files(), ElementsAre(w.File().filename().string()));
    EXPECT_TRUE(fs::is_directory(w.File()));

    // Once the place is free again, the workbook holds the good sheets only.
    fs::remove(w.File());
    w.Export(" 0\t 1\r\n", 0);
    EXPECT_THAT(All(Member(w.File(), "xl/workbook.xml"), "<sheet name=\"([^\"]*)\""),
                ElementsAre("Tessaro_2", "Tessaro"));
}

TEST(XlsxSheetName, NamesTheFormatRefusesEndTheExportWithTheReason) {
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"TESSARO", "already taken"},
        {"a:b", "contains one of the characters"},
        {"'quoted'", "apostrophe"},
        {std::string(32, 'x'), "longer than 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxWorld w("names");
        w.Export(" 0\t 1\r\n", 0);  // "Tessaro"
        w.excel.ConnectSpreadsheet();
        w.excel.OpenWorksheet(1);
        std::string name = c.name;
        try {
            w.excel.NameSheet(name);
            ADD_FAILURE() << "accepted";
        } catch (const AutomationError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.reason));
            EXPECT_FALSE(e.workbookUnavailable);
        }
    }
}

TEST(XlsxPaste, CellsSplitAtLineEndsAndTabsAndNumbersReadAsNumbers) {
    XlsxWorld w("paste");
    w.clipboard.text = "1\tOL\r\n\r\n ,25\t-1.5E+03\n x \t\t7\r";
    auto app = w.spreadsheet.CreateObject();
    auto book = app->Workbooks()->Add();
    auto sheet = book->Worksheets()->Add();
    sheet->Cells(3, 4)->Select();
    sheet->Paste();
    app->SetScreenUpdating(false);
    app->SetScreenUpdating(true);
    std::string xml = Member(w.File(), "xl/worksheets/sheet1.xml");
    EXPECT_THAT(All(xml, "<c r=\"([A-Z]+[0-9]+)\""),
                ElementsAre("D3", "E3", "D5", "E5", "D6", "F6"));
    EXPECT_THAT(All(xml, "<v>([^<]*)</v>"), ElementsAre("1", "0", "0.25", "-1500", "1", "7"));
    EXPECT_EQ(All(xml, "t=\"(s)\"").size(), 2u);  // "OL" and " x " are texts
    EXPECT_THAT(All(Member(w.File(), "xl/sharedStrings.xml"), "<t[^>]*>([^<]*)</t>"),
                ElementsAre("OL", " x "));
}

TEST(XlsxCellNumber, WholeTextsOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {" 1.5", 1.5},
        {"-.5", -0.5},
        {" ,25", 0.25},
        {"1E-05", 1e-05},
        {"+3", 3},
        {"12.", 12},
        {"1.234 ", 1.234},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,2.3", std::nullopt},
        {"1E", std::nullopt},
        {"OL", std::nullopt},
        {"1 2", std::nullopt},
        {"1D3", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xlsx::CellNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(WorkbookFolder, TheChosenFolderTheDocumentsFolderOrHome) {
    fs::path root = fs::path(::testing::TempDir()) / "workbook-folder";
    fs::remove_all(root);
    fs::create_directories(root / "home");
    std::ofstream(root / "file") << "x";
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("TESSARO_WORKBOOK_DIR");

    EXPECT_EQ(WorkbookFolder(), root / "home" / "Documents");  // created
    EXPECT_TRUE(fs::is_directory(root / "home" / "Documents"));

    fs::create_directories(root / "home" / ".config");
    std::ofstream(root / "home" / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(WorkbookFolder(), root / "home" / "Dokumente");

    setenv("XDG_DOCUMENTS_DIR", (root / "file" / "docs").c_str(), 1);
    EXPECT_EQ(WorkbookFolder(), root / "home");  // documents cannot be made: home

    setenv("TESSARO_WORKBOOK_DIR", (root / "chosen" / "deep").c_str(), 1);
    EXPECT_EQ(WorkbookFolder(), root / "chosen" / "deep");
    setenv("TESSARO_WORKBOOK_DIR", (root / "file" / "x").c_str(), 1);
    EXPECT_THROW(WorkbookFolder(), AutomationError);
    unsetenv("TESSARO_WORKBOOK_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(WorkbookFolder, FilesAreNamedAfterTheRunsStart) {
    EXPECT_EQ(WorkbookFileName(kRunStart), "Tessaro_2026-12-22_11-40-30.xlsx");
    EXPECT_EQ(WorkbookFileName(kRunStart, 2), "Tessaro_2026-12-22_11-40-30_2.xlsx");
}

TEST(XlsxSpreadsheet, AFileOfAnotherRunIsNotOverwritten) {
    XlsxWorld w("existing");
    std::ofstream(w.File()) << "someone else's";
    w.Export(" 0\t 1\r\n", 0);
    EXPECT_THAT(w.Files(), ::testing::UnorderedElementsAre(w.File().filename().string(),
                                                           "Tessaro_2026-12-22_11-40-30_2.xlsx"));
    std::ifstream kept(w.File());
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "someone else's");
}

}  // namespace
}  // namespace tessaro::testing
