// The KORDEL functions with OPENCOM pointed at one named port: the form chooses COM1 or COM2
// (optComport), a console program takes any of COM1 to COM9. The settings text names its
// device in characters 1 to 4; the rest (":2400,N,8,1") is kept.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "reader/Interfaces.h"

namespace tessaro {

class NamedPortKordel : public KordelFunctions {
  public:
    NamedPortKordel(KordelFunctions& base, std::string port)
        : base_(base), port_(std::move(port)) {}

    int OPENCOM(const std::string& settings) override {
        return base_.OPENCOM(settings.size() >= 4 ? port_ + settings.substr(4) : settings);
    }
    int READBYTE() override { return base_.READBYTE(); }
    void CLOSECOM() override { base_.CLOSECOM(); }
    void TIMEINIT() override { base_.TIMEINIT(); }
    std::int32_t TIMEREAD() override { return base_.TIMEREAD(); }
    std::string LastErrorText() override { return base_.LastErrorText(); }
    int SENDSTRING(const std::string& text) override { return base_.SENDSTRING(text); }

  private:
    KordelFunctions& base_;
    std::string port_;
};

}  // namespace tessaro
