// Prints three medians of the serial layer's timing on a pseudo-terminal and how they compare
// with the goals. A measurement, not a test: it always exits 0 when it could measure.
#include <kordel.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void Report(const char* what, double value, const char* unit, double goal, const char* goalText) {
    std::printf("%-44s median %9.3f %s   goal %s   %s\n", what, value, unit, goalText,
                value < goal ? "ok" : "MISSED");
}

}  // namespace

int main() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    close(slave);
    setenv("KORDEL_COM1", name, 1);
    if (OPENCOM("COM1:2400,N,8,1") != 1) {
        std::fprintf(stderr, "OPENCOM on %s failed\n", name);
        return 1;
    }

    // 1. READBYTE with a byte already waiting.
    std::vector<double> costs;
    const std::string block(1000, 'x');
    for (int round = 0; round < 20; ++round) {
        if (write(master, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            std::perror("write");
            return 1;
        }
        usleep(2000);  // let the line discipline pass the block to the reader's side
        for (std::size_t i = 0; i < block.size(); ++i) {
            const auto start = Clock::now();
            const int32_t b = READBYTE();
            costs.push_back(MicrosecondsSince(start));
            if (b != 'x') {
                std::fprintf(stderr, "unexpected READBYTE result %d\n", b);
                return 1;
            }
        }
    }
    Report("READBYTE with a byte waiting", Median(costs), "us", 20.0, "< 20 us");

    // 2. The real length of a READBYTE time-out, against T + 1.
    for (int32_t t : {10, 50, 100}) {
        TIMEOUT(t);
        std::vector<double> overs;
        for (int i = 0; i < (t == 100 ? 10 : 30); ++i) {
            const auto start = Clock::now();
            READBYTE();
            overs.push_back(MicrosecondsSince(start) / 1000.0 - (t + 1));
        }
        const std::string what = "READBYTE time-out T=" + std::to_string(t) + ", minus (T + 1)";
        const double median = Median(overs);
        std::printf("%-44s median %+9.3f ms   goal within 2 ms   %s\n", what.c_str(), median,
                    median > -2.0 && median < 2.0 ? "ok" : "MISSED");
    }

    // 3. DELAY(2) against 2 ms.
    std::vector<double> delays;
    for (int i = 0; i < 300; ++i) {
        const auto start = Clock::now();
        DELAY(2);
        delays.push_back(MicrosecondsSince(start) / 1000.0 - 2.0);
    }
    Report("DELAY(2) overshoot", Median(delays), "ms", 0.2, "< 0.2 ms");

    CLOSECOM();
    close(master);
    return 0;
}
