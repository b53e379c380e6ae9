// The series journal: each logged sample in the series' CSV file as it is logged, the complete
// line at the end, the journal off when its file cannot be written, and the CSV export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "form/SeriesJournal.h"
#include "logger/FormSettings.h"
#include "reader/NumberText.h"
#include "tests/form/LoggerWorld.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back(text.substr(from) + "<cut>");
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// The fields of a line, split at the commas (the journal's own fields hold none).
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = line.find(',', from);
        fields.push_back(line.substr(from, comma - from));
        if (comma == std::string::npos)
            return fields;
        from = comma + 1;
    }
}

const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");

class Journal : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        journals = std::make_unique<SeriesJournals>(dir / "series");
        w.form.journals = journals.get();
        w.frameOf = [](int n) { return n % 2; };  // 9.97 V DC and -3.541 V DC by turns
    }
    std::string JournalText() {
        auto journal = journals->Last();
        return journal ? ReadFile(fs::relative(journal->File(), dir).string()) : std::string();
    }

    LoggerWorld w;
    std::unique_ptr<SeriesJournals> journals;
};

TEST_F(Journal, EverySampleIsALineOfTheSeriesFileAndTheLastLineMarksItComplete) {
    w.RunSeries("0.1", "0.3");
    auto journal = journals->Last();
    ASSERT_TRUE(journal);
    EXPECT_TRUE(journal->On());
    EXPECT_TRUE(journal->Completed());
    EXPECT_EQ(journal->File().parent_path(), dir / "series");
    EXPECT_TRUE(std::regex_match(journal->File().filename().string(),
                                 std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.csv)")))
        << journal->File();
    EXPECT_EQ(w.view.statuses.at(0).text, "Series journal: " + journal->File().string());
    EXPECT_EQ(w.view.statuses.at(0).folder, (dir / "series").string());

    const std::vector<std::string> lines = Lines(JournalText());
    ASSERT_EQ(lines.size(), 5u) << JournalText();
    EXPECT_EQ(lines[0], "time,t,value,raw,unit,status");
    const std::vector<std::string> logged = w.Lines();
    ASSERT_EQ(logged.size(), 3u);
    std::string previousTime;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        const std::vector<std::string> f = Fields(lines[i + 1]);
        ASSERT_EQ(f.size(), 6u);
        EXPECT_TRUE(std::regex_match(f[0], kIsoTime));
        EXPECT_GE(f[0], previousTime);
        previousTime = f[0];
        // t and value as logged, without the blank of the sign position.
        const std::string stamp = logged[i].substr(0, logged[i].find('\t'));
        const std::string value = logged[i].substr(logged[i].find('\t') + 1);
        EXPECT_EQ(" " + f[1], stamp);
        EXPECT_EQ(f[2], value.substr(value[0] == ' ' ? 1 : 0));
        // No correction: the raw reading, as the display shows it, is the value.
        EXPECT_EQ(LeadingNumber(f[3]), LeadingNumber(f[2]));
        EXPECT_EQ(f[4], "V DC");
        EXPECT_EQ(f[5], "ok");
    }
    const std::vector<std::string> last = Fields(lines[4]);
    EXPECT_THAT(last, ElementsAre(::testing::_, "", "", "", "", "complete"));
    EXPECT_TRUE(std::regex_match(last[0], kIsoTime));
    EXPECT_TRUE(IsCompleteJournal(journal->File()));
    EXPECT_GE(journal->Syncs(), 1);
}

TEST_F(Journal, PythonsCsvModuleReadsItWithoutOptions) {
    w.view.SetValue("chkCook", 1);
    w.view.SetText("txtCookA", "2");
    w.view.SetText("txtCookB", "1");
    w.RunSeries("0.1", "0.2");
    const std::string file = journals->Last()->File().string();
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.DictReader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
        "print(len(rows), rows[0]['value'], rows[0]['raw'], rows[0]['unit'], rows[-1]['status'])\n"
        "print(float(rows[0]['t'])>0, float(rows[0]['value'])==2*float(rows[0]['raw'])+1)\n";
    WriteFile("read.py", script);
    std::string out;
    if (FILE* pipe = popen(("python3 " + PathOf("read.py") + " '" + file + "'").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    EXPECT_EQ(out, "3 20.94 09.97 V DC complete\nTrue True\n");
}

TEST_F(Journal, SamplesWithoutAFrameAndAfterAWaitFarBeyondTheIntervalSaySo) {
    // Wait 2 is held up 5 s (a message box in the middle of it); during wait 3 the meter is
    // silent, so sample 4 has no frame.
    int pumps = 0;
    bool held = false, silenced = false;
    w.pump.each = [&](int) {
        ++pumps;
        const auto now = w.kordel.now;
        if (!held && now > 1200) {
            held = true;
            w.kordel.now += 5000;
        }
        if (!silenced && now > 6500) {
            silenced = true;
            w.kordel.whenEmpty = nullptr;
        }
    };
    w.RunSeries("1", "4");
    const std::vector<std::string> lines = Lines(JournalText());
    ASSERT_EQ(lines.size(), 6u) << JournalText();
    std::vector<std::string> statuses;
    for (std::size_t i = 1; i <= 4; ++i)
        statuses.push_back(Fields(lines[i])[5]);
    EXPECT_THAT(statuses, ElementsAre("ok", "ok", "gap", "no frame"));
    const std::vector<std::string> noFrame = Fields(lines[4]);
    EXPECT_EQ(noFrame[2], "");  // no frame, no value
    EXPECT_EQ(noFrame[3], "");
    EXPECT_EQ(noFrame[4], "");
}

TEST_F(Journal, AFolderThatCannotBeMadeTurnsTheJournalOffAndTheSeriesRunsOnInMemory) {
    WriteFile("plain", "x");
    SeriesJournals blocked(dir / "plain" / "series");
    w.form.journals = &blocked;
    w.RunSeries("0.1", "0.3");
    EXPECT_EQ(w.Lines().size(), 3u);
    ASSERT_FALSE(w.view.statuses.empty());
    EXPECT_THAT(w.view.statuses[0].text, StartsWith("Series journal off: the folder "));
    EXPECT_THAT(w.view.statuses[0].text, HasSubstr("kept in memory only"));
    auto journal = blocked.Last();
    ASSERT_TRUE(journal);
    EXPECT_FALSE(journal->On());

    // The export still has the whole series, from memory.
    std::string why;
    ASSERT_TRUE(w.form.WriteSeriesCsv(dir / "copy.csv", why)) << why;
    const std::vector<std::string> lines = Lines(ReadFile("copy.csv"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], SeriesJournal::kHeader);
    EXPECT_EQ(Fields(lines[4])[5], "complete");
}

// A file size limit stands in for a full disk: a write that crosses it stops short.
TEST_F(Journal, AFullDiskKeepsWholeLinesInTheFileAndTheRestInMemory) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    w.RunSeries("0.1", "0.5");
    setrlimit(RLIMIT_FSIZE, &old);

    auto journal = journals->Last();
    EXPECT_FALSE(journal->On());
    EXPECT_THAT(journal->OffReason(), HasSubstr("cannot be written"));
    EXPECT_EQ(std::count_if(w.view.statuses.begin(), w.view.statuses.end(),
                            [](const auto& s) { return s.text.find("off") != std::string::npos; }),
              1);
    const std::string inFile = JournalText();
    ASSERT_LE(inFile.size(), 200u);
    ASSERT_GE(inFile.size(), 2u);
    EXPECT_EQ(inFile.substr(inFile.size() - 2), "\r\n") << "whole lines only";
    EXPECT_FALSE(IsCompleteJournal(journal->File()));

    std::string why;
    ASSERT_TRUE(w.form.WriteSeriesCsv(dir / "copy.csv", why)) << why;
    const std::vector<std::string> lines = Lines(ReadFile("copy.csv"));
    ASSERT_EQ(lines.size(), 7u) << ReadFile("copy.csv");
    EXPECT_EQ(ReadFile("copy.csv").substr(0, inFile.size()), inFile);
    for (std::size_t i = 1; i <= 5; ++i)
        EXPECT_EQ(Fields(lines[i]).size(), 6u) << lines[i];
    EXPECT_EQ(Fields(lines[6])[5], "complete");
}

TEST_F(Journal, ClosingTheWindowOrASignalDuringASeriesCompletesTheJournal) {
    for (bool ask : {true, false}) {
        SCOPED_TRACE(ask ? "closed" : "signal");
        LoggerWorld v;
        SeriesJournals series(dir / (ask ? "closed" : "signal"));
        IniWizard ini(PathOf("tessaro"), {});
        v.form.settings = &ini;
        v.form.journals = &series;
        v.view.answers = {vbNo};
        v.pump.at[200] = [&] {
            if (ask) {
                int cancel = 0;
                v.form.Form_Unload(cancel);
            } else {
                v.form.EndWithoutQuestions();
            }
        };
        v.RunSeries("0.1", "100");
        EXPECT_TRUE(v.view.ended);
        EXPECT_EQ(v.view.messages.size(), ask ? 1u : 0u);
        if (ask) {
            EXPECT_EQ(v.view.messages[0].prompt, "Copy data to clipboard?");
        }
        EXPECT_TRUE(IsCompleteJournal(series.Last()->File()));
        EXPECT_THAT(ReadFile("tessaro.ini"), HasSubstr("[frmTessaro]"));
        fs::remove(dir / "tessaro.ini");
    }
}

TEST_F(Journal, AtStartTheFilesNeverMarkedCompleteAreNamed) {
    fs::create_directories(dir / "series");
    const std::string header = std::string(SeriesJournal::kHeader) + "\r\n";
    WriteFile("series/2026-01-01_10-00-00.csv",
              header +
                  "2026-01-01T10:00:00.100+00:00,.1,1,1,V,ok\r\n"
                  "2026-01-01T10:00:01.000+00:00,,,,,complete\r\n");
    WriteFile("series/2026-01-02_10-00-00.csv",
              header + "2026-01-02T10:00:00.100+00:00,.1,1,1,V,o");
    WriteFile("series/2026-01-03_10-00-00.csv", "");
    WriteFile("series/notes.txt", "not a journal");
    w.form.Form_Load();
    ASSERT_EQ(w.view.statuses.size(), 1u);
    EXPECT_EQ(w.view.statuses[0].text,
              "2 series journals were never completed (the program ended during their series): "
              "2026-01-02_10-00-00.csv, 2026-01-03_10-00-00.csv, in " +
                  (dir / "series").string());
    EXPECT_EQ(w.view.statuses[0].folder, (dir / "series").string());
    // Nothing more is done with them.
    EXPECT_EQ(ReadFile("series/2026-01-03_10-00-00.csv"), "");

    LoggerWorld clean;
    SeriesJournals empty(dir / "none");
    clean.form.journals = &empty;
    clean.form.Form_Load();
    EXPECT_TRUE(clean.view.statuses.empty());
}

TEST_F(Journal, TwoSeriesStartedInTheSameSecondGetTwoFiles) {
    const auto start = std::chrono::system_clock::now();
    auto first = journals->Begin(start);
    auto second = journals->Begin(start);
    ASSERT_TRUE(first->On() && second->On());
    EXPECT_NE(first->File(), second->File());
    EXPECT_EQ(second->File().stem().string(), first->File().stem().string() + "-2");
    // The open journals of this run are not reported as cut short.
    EXPECT_TRUE(journals->Incomplete().empty());
    journals->CompleteAll();
    EXPECT_TRUE(first->Completed() && second->Completed());
}

TEST(JournalLine, FieldsAreQuotedAsRfc4180AsksAndFlushesComeAtMostOnceASecond) {
    const fs::path file = fs::path(::testing::TempDir()) / "journal-line.csv";
    auto journal = SeriesJournal::InFile(file);
    ASSERT_TRUE(journal->On());
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    journal->SetSteadyClock([&] { return now; });
    const auto time = std::chrono::system_clock::from_time_t(0);
    journal->Append({time, " .25", "-1.5", "-1.5 ", "a,\"b\"", SampleStatus::Ok});
    journal->SyncIfDue();
    journal->Append({time, " .5", " 2", "", "", SampleStatus::NoFrame});
    now += std::chrono::milliseconds(999);
    journal->SyncIfDue();
    EXPECT_EQ(journal->Syncs(), 1);
    now += std::chrono::milliseconds(1);
    journal->SyncIfDue();
    journal->SyncIfDue();
    EXPECT_EQ(journal->Syncs(), 2);
    journal->Complete(time);
    EXPECT_EQ(journal->Syncs(), 3);
    EXPECT_FALSE(journal->Append({time, "1", "1", "1", "", SampleStatus::Ok}));

    std::string why, text;
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    ASSERT_TRUE(journal->WriteCsv(out, why)) << why;
    std::fclose(out);
    text.assign(data, size);
    std::free(data);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[1], ::testing::EndsWith(",.25,-1.5,-1.5,\"a,\"\"b\"\"\",ok"));
    EXPECT_THAT(lines[2], ::testing::EndsWith(",.5,2,,,no frame"));
    EXPECT_THAT(lines[3], ::testing::EndsWith(",,,,,complete"));
    fs::remove(file);
}

TEST_F(Journal, TheCsvExportCopiesTheCurrentOrLastSeries) {
    std::string why;
    EXPECT_FALSE(w.form.WriteSeriesCsv(dir / "none.csv", why));
    EXPECT_EQ(why, "no series has been logged yet");
    EXPECT_FALSE(fs::exists(dir / "none.csv"));

    w.RunSeries("0.1", "0.2");
    w.view.saveFileNames = {PathOf("export.csv")};
    w.form.mnuExportSeriesCsv_Click();
    EXPECT_EQ(ReadFile("export.csv"), JournalText());
    EXPECT_EQ(w.view.LastStatus(), "Series exported as CSV to " + PathOf("export.csv"));
    EXPECT_EQ(w.view.statuses.back().folder, dir.string());

    // A file that cannot be written: the reason, and no temporary left.
    w.view.saveFileNames = {PathOf("missing/export.csv")};
    w.form.mnuExportSeriesCsv_Click();
    EXPECT_THAT(w.view.LastStatus(), StartsWith("The series was not exported: "));
    ASSERT_EQ(w.view.messages.size(), 2u);  // the series' question, then this
    EXPECT_EQ(w.view.messages[1].style, vbOKOnly | vbCritical);
}

// What `tessaro-cli log --csv FILE` needs: every series straight into the one file.
TEST_F(Journal, AllSeriesIntoOneGivenFile) {
    SeriesJournals csv = SeriesJournals::ToFile(dir / "out.csv");
    w.form.journals = &csv;
    w.RunSeries("0.1", "0.2");
    const std::vector<std::string> lines = Lines(ReadFile("out.csv"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], SeriesJournal::kHeader);
    EXPECT_EQ(Fields(lines[3])[5], "complete");
    EXPECT_TRUE(csv.Incomplete().empty());
}

}  // namespace
}  // namespace tessaro::testing
