#include "form/ChartExport.h"

#include <thread>

namespace tessaro {

namespace {

using spreadsheet::WorkbookWrite;
using spreadsheet::WriteOutcome;

// A workbook write on a thread of its own, as the view watches it.
class WriteWork : public BackgroundWork {
  public:
    WriteWork(TessaroForm& form, std::shared_ptr<WorkbookWrite> write)
        : form_(form), write_(std::move(write)), thread_([w = write_] { w->Run(); }) {}
    ~WriteWork() override {
        if (thread_.joinable()) {
            write_->Cancel();
            thread_.join();
        }
    }
    double Progress() const override { return write_->Progress(); }
    bool Finished() const override { return write_->Finished(); }
    void Cancel() override { write_->Cancel(); }
    void Finish() override {
        if (finished_)
            return;
        finished_ = true;
        thread_.join();
        const WriteOutcome outcome = write_->Complete();
        if (form_.workbookWrite.get() == this)
            form_.workbookWrite.reset();  // may delete this: nothing after it
        const std::string folder = outcome.file.parent_path().string();
        if (outcome.result == WriteOutcome::Result::Written) {
            form_.view.ShowStatus(ChartExport::Message(outcome), folder);
        } else {
            form_.view.ShowStatus(ChartExport::Message(outcome), outcome.earlier ? folder : "");
            if (outcome.result == WriteOutcome::Result::Failed && !form_.pump.Ending()) {
                form_.view.MsgBoxInformative("Could not connect to EXCEL!", outcome.reason + ".",
                                             vbOKOnly | vbCritical, "ERROR!");
            }
        }
    }

  private:
    TessaroForm& form_;
    std::shared_ptr<WorkbookWrite> write_;
    std::thread thread_;
    bool finished_ = false;
};

}  // namespace

ChartExport::ChartExport(TessaroForm& form, spreadsheet::WorkbookViewer& viewer)
    : form_(form), spreadsheet_(form.clipboard, viewer), excel_(spreadsheet_, form.view) {
    form_.excel = &excel_;
    spreadsheet_.WriteInBackground(
        [this](std::shared_ptr<WorkbookWrite> write) { Start(std::move(write)); });
}

ChartExport::~ChartExport() {
    if (form_.excel == &excel_)
        form_.excel = nullptr;
    if (form_.workbookWrite) {
        form_.workbookWrite->Cancel();
        form_.workbookWrite.reset();
    }
}

void ChartExport::Start(std::shared_ptr<WorkbookWrite> write) {
    const std::string name = write->File().filename().string();
    auto work = std::make_shared<WriteWork>(form_, std::move(write));
    form_.workbookWrite = work;
    form_.view.ShowProgress("Writing the workbook " + name + " ...", work);
}

std::string ChartExport::Message(const WriteOutcome& outcome) {
    const std::string file = outcome.file.string();
    std::string text;
    if (!outcome.instead.empty()) {
        text = "The workbook " + outcome.instead.string() + " " + outcome.why +
               ", so it was left as it is; ";
    }
    switch (outcome.result) {
        case WriteOutcome::Result::Written:
            if (text.empty())
                return "Excel diagram: sheet " + outcome.sheet + " written to " + file;
            return text + "the Excel diagram went to a new workbook: sheet " + outcome.sheet +
                   " in " + file;
        case WriteOutcome::Result::Cancelled:
            return text + "Excel diagram cancelled: " +
                   (outcome.earlier ? file + " is as it was" : "nothing was written");
        case WriteOutcome::Result::Failed:
            break;
    }
    return text + "The Excel diagram was not written: " + outcome.reason + ". " +
           (outcome.earlier ? file + " is as it was." : "Nothing was written.");
}

}  // namespace tessaro
