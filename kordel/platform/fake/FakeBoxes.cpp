#include "kordel/platform/fake/FakeBoxes.h"

namespace kordel::fake {

LineSettings LineSettingsOf(const FakeDevice& device) {
    const platform::Dcb& dcb = device.Settings();
    LineSettings line;
    line.baud = dcb.BaudRate;
    line.dataBits = dcb.ByteSize;
    static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    line.parity = dcb.Parity < sizeof kParity ? kParity[dcb.Parity] : '?';
    line.stopBits = dcb.StopBits == platform::kTwoStopBits  ? 2
                    : dcb.StopBits == platform::kOneStopBit ? 1
                                                            : 0;
    return line;
}

void AttachBox(FakeDevice& device, BoxModel& box, std::uint32_t answerDelayMs) {
    device.SetResponder([&box, answerDelayMs](FakeDevice& d, std::uint8_t byte) {
        const std::vector<std::uint8_t> answer = box.Receive(byte, LineSettingsOf(d));
        if (!answer.empty()) {
            d.Answer(answer, answerDelayMs);
        }
    });
}

}  // namespace kordel::fake
