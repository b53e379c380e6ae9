#include "kordel/platform/fake/BoxModel.h"

namespace kordel::fake {

namespace {

bool IsOrvatLike(BoxKind kind) {
    return kind == BoxKind::Orvat || kind == BoxKind::Trelvo;
}

}  // namespace

BoxModel::BoxModel(BoxKind kind, std::uint32_t baud) : kind_(kind), baud_(baud) {
    if (baud_ == 0) {
        baud_ = (kind == BoxKind::Palind || kind == BoxKind::Trelvo) ? 9600 : 19200;
    }
}

bool BoxModel::Understands(const LineSettings& line) const {
    return line.baud == baud_ && line.dataBits == 8 && line.parity == 'N' && line.stopBits == 2;
}

void BoxModel::Answer(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    if (answersLeft == 0) {
        return;
    }
    if (answersLeft > 0) {
        --answersLeft;
    }
    out.push_back(byte);
}

// The header the box hands over in a block transfer is the definition it was given, followed
// by its samples.
std::uint8_t BoxModel::StreamByte(std::size_t position) const {
    const std::size_t headerSize = kind_ == BoxKind::Orvat ? 14 : 8;
    if (position < headerSize) {
        return position < definition.size() ? definition[position] : 0;
    }
    return SampleAt(position - headerSize);
}

// Argument bytes that follow each command byte.
std::size_t BoxModel::ArgumentCount(std::uint8_t command) const {
    switch (kind_) {
        case BoxKind::Orvat:
            switch (command) {
                case 16:
                case 101:
                case 115:
                case 116:
                case 117:
                case 118:
                    return 1;
                case 64:
                case 65:
                case 66:
                case 67:
                    return 1;
                case 96:
                case 97:
                case 99:
                case 100:
                    return 2;
                case 98:
                    return 3;
                case 112:
                    return 14;
                default:
                    return 0;
            }
        case BoxKind::Trelvo:
            return (command == 16 || (command >= 64 && command <= 67)) ? 1 : 0;
        case BoxKind::Palind:
            switch (command) {
                case 1:
                    return 8;
                case 7:
                case 11:
                case 14:
                case 16:
                    return 1;
                case 17:
                case 18:
                    return 2;
                case 19:
                    return 3;
                default:
                    return 0;
            }
        case BoxKind::Dellomat:
        case BoxKind::Wobrel:
            return command == 81 ? 1 : 0;
        case BoxKind::Quibra:
            return (command == 72 || command == 58 || command == 60) ? 1 : 0;
    }
    return 0;
}

std::vector<std::uint8_t> BoxModel::Receive(std::uint8_t byte, const LineSettings& line) {
    std::vector<std::uint8_t> out;
    if (!Understands(line)) {
        // Noise: whatever the box was parsing is lost.
        command_.clear();
        afterZero_ = false;
        return out;
    }
    if (streaming_ && command_.empty()) {
        if (byte == 1) {
            Answer(out, StreamByte(streamPos_++));
            return out;
        }
        streaming_ = false;
        if (byte == 0) {
            return out;
        }
    }
    if (downloading_) {
        if (expectProgramByte_) {
            program.push_back(byte);
            expectProgramByte_ = false;
            Answer(out, downloadReady);
        } else if (byte == 1) {
            expectProgramByte_ = true;
        } else if (byte == 0) {
            downloading_ = false;
        }
        return out;
    }
    command_.push_back(byte);
    if (command_.size() <= ArgumentCount(command_[0])) {
        return out;
    }
    Execute(out);
    command_.clear();
    return out;
}

void BoxModel::Execute(std::vector<std::uint8_t>& out) {
    const std::vector<std::uint8_t>& c = command_;
    const std::uint8_t command = c[0];
    const bool afterZero = afterZero_;
    afterZero_ = command == 0;

    if (IsOrvatLike(kind_)) {
        switch (command) {
            case 1:
                if (afterZero) {
                    Answer(out, kind_ == BoxKind::Orvat ? 10 : 20);
                }
                return;
            case 16:
                digitalOut = c[1];
                return;
            case 32:
                Answer(out, digitalIn);
                return;
            case 48:
            case 49:
            case 50:
            case 51:
                Answer(out, analogIn[command - 47]);
                return;
            case 64:
            case 65:
            case 66:
            case 67:
                analogOut[command - 63] = c[1];
                return;
            default:
                break;
        }
        if (kind_ == BoxKind::Trelvo) {
            return;
        }
        switch (command) {
            case 96:  // 96, 1, 0: program download follows
                downloading_ = true;
                expectProgramByte_ = false;
                Answer(out, downloadReady);
                return;
            case 97:
                programStarted = true;
                return;
            case 98:
                memory[c[1] * 256 + c[2]] = c[3];
                return;
            case 99:
                Answer(out, memory[c[1] * 256 + c[2]]);
                return;
            case 100:
                registers[c[1]] = c[2];
                return;
            case 101:
                Answer(out, registers[c[1]]);
                return;
            case 112:
                definition.assign(c.begin() + 1, c.end());
                return;
            case 113:
                recordingStarted = true;
                return;
            case 114:  // header byte 0 now, then one byte per 1 until a 0
                Answer(out, StreamByte(0));
                streaming_ = true;
                streamPos_ = 1;
                return;
            case 115:
            case 116:
            case 117:
            case 118:
            case 119:
            case 120:
                trigger = c;
                return;
            default:
                return;
        }
    }

    switch (kind_) {
        case BoxKind::Palind:
            switch (command) {
                case 1:
                    definition.assign(c.begin() + 1, c.end());
                    return;
                case 2:
                    streaming_ = true;
                    streamPos_ = 0;
                    return;
                case 5:
                    downloading_ = true;
                    expectProgramByte_ = false;
                    Answer(out, downloadReady);
                    return;
                case 6:
                    programStarted = true;
                    return;
                case 7:
                    if (c[1] >= 1 && c[1] <= 4) {
                        Answer(out, analogIn[c[1]]);
                    }
                    return;
                case 9:
                    recordingStarted = true;
                    return;
                case 11:
                    digitalOut = c[1];
                    return;
                case 12:
                    Answer(out, digitalIn);
                    return;
                case 13:
                    Answer(out, buttonPressed ? 0 : 1);
                    return;
                case 14:
                    statusOut = c[1];
                    return;
                case 15:
                    Answer(out, statusIn);
                    return;
                case 16:
                    Answer(out, registers[c[1]]);
                    return;
                case 17:
                    registers[c[1]] = c[2];
                    return;
                case 18:
                    Answer(out, memory[c[1] * 256 + c[2]]);
                    return;
                case 19:
                    memory[c[1] * 256 + c[2]] = c[3];
                    return;
                default:
                    return;
            }
        case BoxKind::Dellomat:
            switch (command) {
                case 1:
                    if (afterZero) {
                        Answer(out, identity);
                    }
                    return;
                case 81:
                    digitalOut = c[1];
                    return;
                case 211:
                    Answer(out, digitalIn);
                    return;
                case 60:
                    Answer(out, analogIn[1]);
                    return;
                case 58:
                    Answer(out, analogIn[2]);
                    return;
                default:
                    return;
            }
        case BoxKind::Quibra:
            switch (command) {
                case 13:
                    Answer(out, 33);
                    return;
                case 72:
                    digitalOut = c[1];
                    return;
                case 64:
                    Answer(out, digitalIn);
                    return;
                case 48:
                    Answer(out, analogIn[1]);
                    return;
                case 50:
                    Answer(out, analogIn[2]);
                    return;
                case 58:
                    analogOut[1] = c[1];
                    return;
                case 60:
                    analogOut[2] = c[1];
                    return;
                default:
                    return;
            }
        case BoxKind::Wobrel:
            switch (command) {
                case 81:
                    digitalOut = c[1];
                    return;
                case 211:
                    Answer(out, digitalIn);
                    return;
                case 176:  // convert: the next three 210s read a status byte, channel 2, channel 1
                    wobrelReadings_ = {0x80, analogIn[2], analogIn[1]};
                    wobrelNext_ = 0;
                    return;
                case 210:
                    if (wobrelNext_ < wobrelReadings_.size()) {
                        Answer(out, wobrelReadings_[wobrelNext_++]);
                    }
                    return;
                default:
                    return;
            }
        default:
            return;
    }
}

}  // namespace kordel::fake
