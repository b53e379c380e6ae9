// What a test reads back of what the code under test wrote: a whole stream, the output of a
// shell command.
#pragma once

#include <cstdio>
#include <string>

namespace tessaro::testing {

// The whole content of a stream from its start (a tmpfile the code under test wrote to).
inline std::string ReadAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    return text;
}

// The standard output of a shell command; "" when it cannot be run.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace tessaro::testing
