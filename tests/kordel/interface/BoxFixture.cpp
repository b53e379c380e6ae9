/*
 * Builds the state a box test starts from and turns the fake backend's event log into a short text
 * to compare with literals. The fixture resets the library's state before and after a test,
 * because HARD and the open port are shared by the whole process. UseBox and UseType open COM2,
 * set HARD and clear the log last, so a trace shows what the test itself caused and not the
 * opening of the port.
 */
#include "tests/kordel/interface/BoxFixture.h"

#include "kordel/serial/State.h"

namespace kordel::test {

std::string Trace(const std::vector<fake::Event>& log) {
    std::string out;
    auto add = [&out](const std::string& item) {
        if (!out.empty()) {
            out += ' ';
        }
        out += item;
    };
    for (std::size_t i = 0; i < log.size(); ++i) {
        const fake::Event& e = log[i];
        switch (e.kind) {
            case fake::EventKind::Sent: {
                // Exactly 2 right after the byte is folded into it, and ++i skips that event; a
                // different pause stays for the next round. Sent 98, pause 2, pause 4 gives "98
                // ~4", while sent 98, pause 4 gives "98! ~4".
                const bool paced = i + 1 < log.size() &&
                                   log[i + 1].kind == fake::EventKind::Pause &&
                                   log[i + 1].value == 2;
                add(std::to_string(e.value) + (paced ? "" : "!"));
                if (paced) {
                    ++i;
                }
                break;
            }
            case fake::EventKind::Pause:
                // Not "~" + std::to_string(...): GCC 12 misreads that in a Release build as an
                // overlapping copy (-Wrestrict).
                add(std::string("~").append(std::to_string(e.value)));
                break;
            case fake::EventKind::Purged:
                add("purge" + std::to_string(e.value));
                break;
            case fake::EventKind::Shown:
                add("MES");
                break;
            default:
                add(fake::ToString(e));
                break;
        }
    }
    return out;
}

std::string ResetTrace() {
    std::string out;
    // A round takes 2 + 2 + 10 = 14 ms, the first 2 being folded into the byte, so ten rounds take
    // 140 ms.
    for (int i = 0; i < 10; ++i) {
        out += "0 ~2 ~10 ";
    }
    return out + "purge8 purge4";
}

std::string SettingsFor(const fake::BoxModel& box, const std::string& port) {
    return port + ":" + std::to_string(box.Baud()) + ",N,8,2";
}

std::int32_t CodeOf(fake::BoxKind kind) {
    switch (kind) {
        case fake::BoxKind::Dellomat:
            return 1;
        case fake::BoxKind::Orvat:
            return 4;
        case fake::BoxKind::Palind:
            return 8;
        case fake::BoxKind::Wobrel:
            return 16;
        case fake::BoxKind::Quibra:
            return 32;
        case fake::BoxKind::Trelvo:
            return 64;
    }
    return 0;
}

BoxFixture::BoxFixture() {
    ResetStateForTests();
}

BoxFixture::~BoxFixture() {
    // This body runs before the members are destroyed, so the port closes while fake_ and box_
    // still exist.
    box::ClosePort();
    ResetStateForTests();
}

fake::BoxModel& BoxFixture::UseBox(fake::BoxKind kind) {
    box_ = std::make_unique<fake::BoxModel>(kind);
    fake::FakeDevice& device = fake_.AddPort("COM2");
    fake::AttachBox(device, *box_);
    EXPECT_EQ(box::OpenPort(SettingsFor(*box_, "COM2").c_str()), 1);
    HARD = CodeOf(kind);
    fake_.ClearLog();
    return *box_;
}

void BoxFixture::UseType(std::int32_t hard) {
    fake_.AddPort("COM2");
    EXPECT_EQ(box::OpenPort("COM2:19200,N,8,2"), 1);
    HARD = hard;
    fake_.ClearLog();
}

}  // namespace kordel::test
