// tessaro-cli publish: a meter read as tessaro-cli read reads it (the window's form and its
// live loop), every pass handed to the meter's publisher as a MeterReading.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/ReadMeter.h"
#include "form/LiveObserver.h"
#include "publish/MeterReading.h"

namespace tessaro {

class TessaroForm;

// The reading of a live pass of `form`, read at `time`: status "no frame" without a frame, OL
// when the display shows an overload (no value then), else the corrected value and the raw
// reading as numbers in the base unit, the base unit's symbol and the window's label (UTF-8).
publish::MeterReading ReadingOfPass(const TessaroForm& form, const LivePass& pass,
                                    std::chrono::system_clock::time_point time);

// Hands every pass's reading to `sink`, but of a run of passes without a frame only the first.
// `ended` is asked at every pass; once it says so, the observer presses DISCONNECT.
class PublishObserver : public LiveObserver {
  public:
    PublishObserver(TessaroForm& form, publish::ReadingSink& sink, std::function<bool()> ended);
    void OnLivePass(const LivePass& pass) override;

  private:
    TessaroForm& form_;
    publish::ReadingSink& sink_;
    std::function<bool()> ended_;
    bool noFrame_ = false;  // the last pass had no frame
};

// Reads the meter on options.port through `kordel` as ReadMeter does, handing its readings to
// `sink`, until a stop signal comes or `ended` says so. Returns 0, or 1 when the port could not
// be opened ("Could not open COM port!" and the library's reason on err).
int PublishMeter(const ReadOptions& options, KordelFunctions& kordel, publish::ReadingSink& sink,
                 std::function<bool()> ended, std::FILE* err);

}  // namespace tessaro
