// A machine's USB HID serial cables, faked for the tests (never the machine's own): the cables
// listed, every open recorded, and the bytes the meter sends, with a cable pulled out and
// plugged in again under another node.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/HidPort.h"

namespace tessaro::testing {

// The cables of a fake machine. A byte of kPull in `bytes` pulls the cable out when it is
// read: the open source is gone and no cable is listed for the next `awayLists` lists; then
// the cable is back under `backPath`.
constexpr int kPull = -2;

struct FakeHidMachine {
    std::vector<ports::HidCableEntry> plugged;
    std::vector<std::string> opened;  // "path@baud" of every open
    std::string refuse;               // every open fails with this reason, when set
    std::deque<int> bytes;            // what the meter sends; -1 a quiet time-out
    std::function<int()> whenEmpty;   // what it sends once `bytes` is empty (silence without)
    int lists = 0;
    int readTimeoutMs = 0;  // of the last read
    int awayLists = 0;
    std::string backPath;
    int generation = 0;  // counts the pulls: a source of an earlier cable stays gone

    ports::HidCables Cables() {
        return {
            .list =
                [this] {
                    ++lists;
                    if (awayLists > 0 && --awayLists == 0)
                        plugged = {{backPath, "WCH USB HID (1a86:e008)", "WCH CH9325"}};
                    return plugged;
                },
            .open = [this](const std::string& path, int baud,
                           std::string& error) -> std::unique_ptr<ports::ByteSource> {
                opened.push_back(path + "@" + std::to_string(baud));
                if (!refuse.empty()) {
                    error = refuse;
                    return nullptr;
                }
                return std::make_unique<Source>(*this);
            },
        };
    }

    class Source : public ports::ByteSource {
      public:
        explicit Source(FakeHidMachine& m) : m_(m), generation_(m.generation) {}
        int ReadByte(int timeoutMs) override {
            m_.readTimeoutMs = timeoutMs;
            if (Gone())
                return -1;
            if (m_.bytes.empty())
                return m_.whenEmpty ? m_.whenEmpty() : -1;
            const int v = m_.bytes.front();
            m_.bytes.pop_front();
            if (v == kPull) {
                ++m_.generation;
                m_.plugged.clear();
                return -1;
            }
            return v;
        }
        bool Gone() const override { return generation_ != m_.generation; }
        std::string Why() const override { return "Input/output error"; }

      private:
        FakeHidMachine& m_;
        int generation_;
    };
};

}  // namespace tessaro::testing
