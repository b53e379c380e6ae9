// F6 through the chart export of the program run: the workbook written in the background, a
// status bar message after every F6, and the user's work never written over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>

#include "form/ChartExport.h"
#include "form/LoggedText.h"
#include "logger/WorkbookViewer.h"
#include "reader/NumberText.h"
#include "tests/form/LoggerWorld.h"
#include "tests/support/Capture.h"
#include "tests/support/FakeWorld.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string Member(const fs::path& file, const std::string& member) {
    return Shell("unzip -p '" + file.string() + "' '" + member + "' 2>/dev/null");
}

std::vector<std::string> SheetNames(const fs::path& file) {
    std::vector<std::string> names;
    const std::string book = Member(file, "xl/workbook.xml");
    std::regex re("<sheet name=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(book.begin(), book.end(), re); it != std::sregex_iterator();
         ++it)
        names.push_back((*it)[1].str());
    return names;
}

class RecordingViewer : public spreadsheet::WorkbookViewer {
  public:
    std::vector<fs::path> opened;
    void Open(const fs::path& file) override { opened.push_back(file); }
};

class F6 : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        setenv("TESSARO_WORKBOOK_DIR", dir.c_str(), 1);
        unsetenv("TESSARO_WORKBOOK_VIEWER");
        chartExport = std::make_unique<ChartExport>(w.form, viewer);
    }
    void TearDown() override {
        chartExport.reset();
        unsetenv("TESSARO_WORKBOOK_DIR");
        TempFolderTest::TearDown();
    }
    void Series(int samples) {
        w.form.LoggedData.clear();
        for (int i = 1; i <= samples; ++i) {
            w.form.SampleTime = static_cast<float>(i) / 10;
            AppendLoggedLine(w.form.LoggedData, NumberText(w.form.SampleTime),
                             NumberText(1.5 + i % 7));
        }
    }
    std::vector<std::string> Workbooks() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    FakeWorld w;
    RecordingViewer viewer;
    std::unique_ptr<ChartExport> chartExport;
};

TEST_F(F6, EveryExportEndsWithAStatusMessageNamingTheFileAndItsFolder) {
    Series(3);
    w.form.mnuCreateEXCELdiagram_Click();
    ASSERT_EQ(viewer.opened.size(), 1u);
    const fs::path file = viewer.opened[0];
    EXPECT_EQ(file.parent_path(), dir);
    EXPECT_EQ(w.view.progressTexts, std::vector<std::string>{"Writing the workbook " +
                                                             file.filename().string() + " ..."});
    ASSERT_FALSE(w.view.statuses.empty());
    EXPECT_EQ(w.view.statuses.back().text,
              "Excel diagram: sheet Tessaro written to " + file.string());
    EXPECT_EQ(w.view.statuses.back().folder, dir.string());
    EXPECT_TRUE(w.view.messages.empty());
    EXPECT_FALSE(w.form.workbookWrite);

    // Every member of the file is well-formed XML.
    const std::string check = Shell(
        "python3 -c \"import zipfile,sys,xml.dom.minidom as m\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "[m.parseString(z.read(n)) for n in z.namelist()]\n"
        "print(len(z.namelist()))\" '" +
        file.string() + "'");
    EXPECT_EQ(check, "13\n");
}

TEST_F(F6, AWorkbookChangedSinceTheLastExportIsKeptAndTheNextGoesToANewOne) {
    Series(3);
    w.form.mnuCreateEXCELdiagram_Click();
    const fs::path first = viewer.opened.at(0);
    // The user's change: the file is saved anew by another program.
    { std::ofstream(first, std::ios::app) << "changed by the user"; }
    const auto kept = fs::file_size(first);

    Series(5);
    w.form.mnuCreateEXCELdiagram_Click();
    ASSERT_EQ(viewer.opened.size(), 2u);
    const fs::path second = viewer.opened[1];
    EXPECT_NE(second, first);
    EXPECT_EQ(second.parent_path(), dir);
    EXPECT_EQ(fs::file_size(first), kept);
    EXPECT_THAT(SheetNames(second), ElementsAre("Tessaro_1"));  // only what the first lacks
    EXPECT_EQ(w.view.statuses.back().text,
              "The workbook " + first.string() +
                  " was changed since the last export, so it was left as it is; the Excel "
                  "diagram went to a new workbook: sheet Tessaro_1 in " +
                  second.string());

    // The new workbook is F6's from now on; it has no sheet "Tessaro" yet.
    Series(2);
    w.form.mnuCreateEXCELdiagram_Click();
    EXPECT_EQ(viewer.opened.back(), second);
    EXPECT_THAT(SheetNames(second), ElementsAre("Tessaro", "Tessaro_1"));
    EXPECT_EQ(Workbooks().size(), 2u);
}

TEST_F(F6, AWorkbookOpenInAnotherProgramIsNotWrittenOver) {
    Series(3);
    w.form.mnuCreateEXCELdiagram_Click();
    const fs::path first = viewer.opened.at(0);
    const std::string name = first.filename().string();
    WriteFile(".~lock." + name + "#", "someone,host,user;");
    Series(4);
    w.form.mnuCreateEXCELdiagram_Click();
    ASSERT_EQ(viewer.opened.size(), 2u);
    EXPECT_NE(viewer.opened[1], first);
    EXPECT_THAT(SheetNames(first), ElementsAre("Tessaro"));
    EXPECT_THAT(w.view.LastStatus(),
                HasSubstr(" is open in another program, so it was left as it is"));
}

// A file size limit stands in for a full disk.
TEST_F(F6, AFailedWriteLeavesTheEarlierFileWholeAndSaysWhy) {
    Series(3);
    w.form.mnuCreateEXCELdiagram_Click();
    const fs::path file = viewer.opened.at(0);
    const std::string before = ReadFile(file.filename().string());

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 4000;
    Series(20000);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    w.form.mnuCreateEXCELdiagram_Click();
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(ReadFile(file.filename().string()), before);
    EXPECT_THAT(Workbooks(), ElementsAre(file.filename().string()));  // no temporary left
    EXPECT_THAT(w.view.LastStatus(), StartsWith("The Excel diagram was not written: "));
    EXPECT_THAT(w.view.LastStatus(), HasSubstr("File too large"));  // the system's reason
    EXPECT_THAT(w.view.LastStatus(), HasSubstr(file.string() + " is as it was."));
    ASSERT_EQ(w.view.messages.size(), 1u);
    EXPECT_EQ(w.view.messages[0].prompt, "Could not connect to EXCEL!");
    EXPECT_FALSE(w.view.messages[0].informative.empty()) << "the box says why";
    EXPECT_EQ(viewer.opened.size(), 1u);

    // The sheet that was not written is taken back: the next export adds one sheet.
    Series(2);
    w.form.mnuCreateEXCELdiagram_Click();
    EXPECT_THAT(SheetNames(file), ElementsAre("Tessaro_2", "Tessaro"));
}

TEST_F(F6, CancelLeavesTheEarlierFileAsItWasAndTheLiveLoopGoesOnMeanwhile) {
    Series(3);
    w.form.mnuCreateEXCELdiagram_Click();
    const fs::path file = viewer.opened.at(0);
    const auto stamp = fs::last_write_time(file);
    const std::string before = ReadFile(file.filename().string());

    w.view.holdBackground = true;
    Series(200000);
    w.form.mnuCreateEXCELdiagram_Click();
    ASSERT_TRUE(w.view.background);
    EXPECT_TRUE(w.form.workbookWrite);
    // F6 returned at once: the form goes on (a handler runs, the logger could log).
    w.form.mnuCopyActualvalue_Click();
    w.view.background->Cancel();
    w.view.FinishBackground();
    EXPECT_FALSE(w.form.workbookWrite);
    EXPECT_EQ(fs::last_write_time(file), stamp);
    EXPECT_EQ(ReadFile(file.filename().string()), before);
    EXPECT_THAT(Workbooks(), ElementsAre(file.filename().string()));
    EXPECT_EQ(w.view.LastStatus(), "Excel diagram cancelled: " + file.string() + " is as it was");
    EXPECT_TRUE(w.view.messages.empty());

    w.view.holdBackground = false;
    Series(2);
    w.form.mnuCreateEXCELdiagram_Click();
    EXPECT_THAT(SheetNames(file), ElementsAre("Tessaro_2", "Tessaro"));
}

TEST_F(F6, ABigSeriesIsStreamedIntoTheSheetRowByRow) {
    Series(50000);
    w.form.mnuCreateEXCELdiagram_Click();
    const fs::path file = viewer.opened.at(0);
    const std::string sheet = Member(file, "xl/worksheets/sheet1.xml");
    EXPECT_THAT(sheet, HasSubstr("<dimension ref=\"B5:C50004\"/>"));
    EXPECT_THAT(sheet, HasSubstr("<row r=\"50004\"><c r=\"B50004\"><v>5000</v></c>"));
    EXPECT_THAT(sheet, HasSubstr("<sheetView tabSelected=\"1\" workbookViewId=\"0\"/>"));
    EXPECT_THAT(sheet, HasSubstr("<drawing r:id=\"rId1\"/></worksheet>"));
    // Well-formed across the chunks it was made in, every row there.
    EXPECT_EQ(
        Shell("python3 -c \"import zipfile,sys,xml.etree.ElementTree as E\n"
              "r=E.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))\n"
              "print(len(r.findall('.//{*}row')), len(r.findall('.//{*}v')))\" '" +
              file.string() + "'"),
        "50000 100000\n");
    const std::string chart = Member(file, "xl/charts/chart1.xml");
    EXPECT_THAT(chart, HasSubstr("<c:f>Tessaro!$B$5:$B$50004</c:f>"));
    EXPECT_THAT(chart, HasSubstr("<c:max val=\"5000\"/>"));
}

TEST_F(F6, AnExportWhileTheLastOneIsWritingWaitsForIt) {
    w.view.holdBackground = true;
    Series(50000);
    w.form.mnuCreateEXCELdiagram_Click();
    auto first = w.view.background;
    ASSERT_TRUE(first);
    Series(3);
    w.form.mnuCreateEXCELdiagram_Click();  // finishes the first, then starts its own
    EXPECT_NE(w.view.background, first);
    w.view.FinishBackground();
    ASSERT_EQ(viewer.opened.size(), 2u);
    EXPECT_THAT(SheetNames(viewer.opened[1]), ElementsAre("Tessaro_1", "Tessaro"));
}

// F6 in the middle of a series: the logger's waits go on reading frames and logging samples
// while the workbook is written; the sheet holds the lines logged up to the F6.
TEST(F6InASeries, TheSeriesGoesOnWhileTheWorkbookIsWritten) {
    const fs::path folder = fs::path(::testing::TempDir()) / "f6-in-a-series";
    fs::remove_all(folder);
    fs::create_directories(folder);
    setenv("TESSARO_WORKBOOK_DIR", folder.c_str(), 1);
    setenv("TESSARO_WORKBOOK_VIEWER", "none", 1);
    LoggerWorld w;
    RecordingViewer viewer;
    ChartExport exporter(w.form, viewer);
    w.view.holdBackground = true;
    std::size_t linesAtF6 = 0, readsAtF6 = 0;
    w.pump.each = [&](int) {
        if (linesAtF6 == 0 && w.Lines().size() == 3) {
            linesAtF6 = 3;
            readsAtF6 = static_cast<std::size_t>(w.kordel.reads);
            w.form.mnuCreateEXCELdiagram_Click();
        }
    };
    w.RunSeries("0.1", "1");
    ASSERT_TRUE(w.view.background) << "the write is still running";
    EXPECT_EQ(w.Lines().size(), 10u);
    EXPECT_GT(static_cast<std::size_t>(w.kordel.reads), readsAtF6 + 14 * 7);
    w.view.FinishBackground();
    EXPECT_EQ(w.view.LastStatus().rfind("Excel diagram: sheet Tessaro written to ", 0), 0u)
        << w.view.LastStatus();
    const fs::path file = folder / fs::directory_iterator(folder)->path().filename();
    EXPECT_THAT(Member(file, "xl/worksheets/sheet1.xml"), HasSubstr("<dimension ref=\"B5:C7\"/>"));
    unsetenv("TESSARO_WORKBOOK_DIR");
    unsetenv("TESSARO_WORKBOOK_VIEWER");
    fs::remove_all(folder);
}

TEST_F(F6, ClosingTheWindowLetsTheWriteFinishAndASignalCancelsIt) {
    for (bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "signal" : "closed");
        FakeWorld v;
        RecordingViewer shown;
        ChartExport exporter(v.form, shown);
        v.view.holdBackground = true;
        v.form.LoggedData = std::string(" 1\t 2\r\n");
        for (int i = 0; i < 16; ++i)
            v.form.LoggedData += v.form.LoggedData;
        v.form.SampleTime = 1;
        v.form.mnuCreateEXCELdiagram_Click();
        ASSERT_TRUE(v.form.workbookWrite);
        if (signal) {
            v.form.EndWithoutQuestions();
        } else {
            v.form.mnuExit_Click();
        }
        EXPECT_TRUE(v.view.ended);
        EXPECT_FALSE(v.form.workbookWrite);
        EXPECT_THAT(v.view.LastStatus(),
                    StartsWith(signal ? "Excel diagram cancelled" : "Excel diagram: sheet"));
        v.view.background.reset();
    }
}

}  // namespace
}  // namespace tessaro::testing
