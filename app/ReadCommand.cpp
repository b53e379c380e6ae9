// tessaro-cli read: the window's live loop on the console (app/ReadMeter.h).
#include <cstdio>
#include <string>

#include "app/CliOptions.h"
#include "app/Commands.h"
#include "app/KordelLibrary.h"
#include "app/ReadMeter.h"
#include "app/StopSignals.h"

namespace tessaro {

int RunRead(int argc, char** argv) {
    ReadOptions options;
    if (auto status = cli::Parse(ReadCommandLine(options), argc, argv))
        return *status;

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    InstallStopSignals({.hangUp = true});
    return ReadMeter(options, kordel, stdout, stderr);
}

}  // namespace tessaro
