// The subcommands of tessaro-cli. Each gets the arguments after its own name (argv[0] is the
// subcommand's name) and returns the program's exit status.
#pragma once

namespace tessaro {

int RunRead(int argc, char** argv);    // ReadCommand.cpp
int RunLog(int argc, char** argv);     // LogCommand.cpp
int RunPorts(int argc, char** argv);   // PortsCommand.cpp
int RunMeters(int argc, char** argv);  // MetersCommand.cpp
int RunPublish(int argc, char** argv);  // PublishCommand.cpp (not on Windows)

}  // namespace tessaro
