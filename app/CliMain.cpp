// tessaro-cli: Tessaro's engine without a window. The first argument names the subcommand.
#include "app/CommandLine.h"
#include "app/Commands.h"

int main(int argc, char** argv) {
    const tessaro::cli::Command cli{
        .program = "tessaro-cli",
        .about = "Tessaro without a window: reads the multimeter and logs series of its readings.",
        .subcommands =
            {
                {"read", "print the meter's readings, one line per frame", tessaro::RunRead},
                {"log", "run one data-logger series, printing each line as it is logged",
                 tessaro::RunLog},
                {"ports", "list the serial ports and the COM port that maps to each",
                 tessaro::RunPorts},
                {"meters", "list the meters --meter can name", tessaro::RunMeters},
#ifdef TESSARO_HAVE_PUBLISH
                {"publish", "publish every reading to an MQTT broker, nothing lost",
                 tessaro::RunPublish},
#endif
            },
    };
    return tessaro::cli::Dispatch(cli, argc, argv);
}
