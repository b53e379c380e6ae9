/*
 * Plays a measurement box one byte at a time, each host byte yielding zero or more answer bytes.
 * Receive drops bytes sent at the wrong line settings, then serves a running block transfer or
 * program download, and otherwise collects a command. The table for the box's kind says how many
 * arguments to wait for; then Execute acts on the fields that tests set and read. Answers go out
 * through Answer, so the answersLeft limit covers transfers and downloads too.
 */
#include "kordel/platform/fake/BoxModel.h"

namespace kordel::fake {

namespace {

using Op = BoxModel::Op;
using Command = BoxModel::Command;

// The command sets, as the library speaks them. Orvat and Trelvo share the I/O commands.
const std::vector<Command>& CommandsOf(BoxKind kind) {
    // A row is the command byte, its argument count, the operation and an optional param. The
    // count must cover what Execute reads: with {98, 3, WriteMemory} the bytes 98, 1, 2, 7 store 7
    // at address 258.
    static const std::vector<Command> orvat = {
        {1, 0, Op::Identify, 10},    {16, 1, Op::SetOutputs},    {32, 0, Op::ReadInputs},
        {48, 0, Op::ReadAnalog, 1},  {49, 0, Op::ReadAnalog, 2}, {50, 0, Op::ReadAnalog, 3},
        {51, 0, Op::ReadAnalog, 4},  {64, 1, Op::SetAnalog, 1},  {65, 1, Op::SetAnalog, 2},
        {66, 1, Op::SetAnalog, 3},   {67, 1, Op::SetAnalog, 4},  {96, 2, Op::Download},
        {97, 2, Op::StartProgram},   {98, 3, Op::WriteMemory},   {99, 2, Op::ReadMemory},
        {100, 2, Op::WriteRegister}, {101, 1, Op::ReadRegister}, {112, 14, Op::Define},
        {113, 0, Op::Start},         {114, 0, Op::Stream, 1},    {115, 1, Op::Trigger},
        {116, 1, Op::Trigger},       {117, 1, Op::Trigger},      {118, 1, Op::Trigger},
        {119, 0, Op::Trigger},       {120, 0, Op::Trigger},
    };
    static const std::vector<Command> trelvo = {
        {1, 0, Op::Identify, 20},   {16, 1, Op::SetOutputs},    {32, 0, Op::ReadInputs},
        {48, 0, Op::ReadAnalog, 1}, {49, 0, Op::ReadAnalog, 2}, {50, 0, Op::ReadAnalog, 3},
        {51, 0, Op::ReadAnalog, 4}, {64, 1, Op::SetAnalog, 1},  {65, 1, Op::SetAnalog, 2},
        {66, 1, Op::SetAnalog, 3},  {67, 1, Op::SetAnalog, 4},
    };
    // Param 0 matters in two rows here: 7 takes its channel from the argument, and 2 sends nothing
    // until the host asks with a 1.
    static const std::vector<Command> palind = {
        {1, 8, Op::Define},        {2, 0, Op::Stream, 0},      {5, 0, Op::Download},
        {6, 0, Op::StartProgram},  {7, 1, Op::ReadAnalog, 0},  {9, 0, Op::Start},
        {10, 0, Op::Ignore},       {11, 1, Op::SetOutputs},    {12, 0, Op::ReadInputs},
        {13, 0, Op::Button},       {14, 1, Op::StatusOut},     {15, 0, Op::StatusIn},
        {16, 1, Op::ReadRegister}, {17, 2, Op::WriteRegister}, {18, 2, Op::ReadMemory},
        {19, 3, Op::WriteMemory},
    };
    static const std::vector<Command> dellomat = {
        {1, 0, Op::Identify, 0},    {81, 1, Op::SetOutputs},    {211, 0, Op::ReadInputs},
        {60, 0, Op::ReadAnalog, 1}, {58, 0, Op::ReadAnalog, 2},
    };
    static const std::vector<Command> quibra = {
        {13, 0, Op::Constant, 33},  {72, 1, Op::SetOutputs},    {64, 0, Op::ReadInputs},
        {48, 0, Op::ReadAnalog, 1}, {50, 0, Op::ReadAnalog, 2}, {58, 1, Op::SetAnalog, 1},
        {60, 1, Op::SetAnalog, 2},
    };
    static const std::vector<Command> wobrel = {
        {81, 1, Op::SetOutputs},
        {211, 0, Op::ReadInputs},
        {176, 0, Op::WobrelConvert},
        {210, 0, Op::WobrelRead},
    };
    switch (kind) {
        case BoxKind::Orvat:
            return orvat;
        case BoxKind::Trelvo:
            return trelvo;
        case BoxKind::Palind:
            return palind;
        case BoxKind::Dellomat:
            return dellomat;
        case BoxKind::Quibra:
            return quibra;
        case BoxKind::Wobrel:
            return wobrel;
    }
    return wobrel;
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

// A byte not in the table gives Ignore with no arguments, so it is finished at once and does not
// swallow the byte after it. A lone 0 takes this path too, as no table has a row for it.
const Command& BoxModel::Find(std::uint8_t code) const {
    static const Command unknown{0, 0, Op::Ignore};
    for (const Command& command : CommandsOf(kind_)) {
        if (command.code == code) {
            return command;
        }
    }
    return unknown;
}

// A positive answersLeft is used up one per byte: with 2, two more bytes go out and later ones are
// dropped.
void BoxModel::Answer(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    if (answersLeft == 0) {
        return;
    }
    if (answersLeft > 0) {
        --answersLeft;
    }
    out.push_back(byte);
}

// A block transfer hands over the definition the box was given, then its samples.
std::uint8_t BoxModel::StreamByte(std::size_t position) const {
    // Past an Orvat's 14 header bytes, position 14 gives SampleAt(0) = 3 and position 15 gives
    // SampleAt(1) = 10.
    const std::size_t headerSize = kind_ == BoxKind::Orvat ? 14 : 8;
    if (position < headerSize) {
        return position < definition.size() ? definition[position] : 0;
    }
    return SampleAt(position - headerSize);
}

std::vector<std::uint8_t> BoxModel::Receive(std::uint8_t byte, const LineSettings& line) {
    std::vector<std::uint8_t> out;
    if (!Understands(line)) {
        // Noise: whatever the box was parsing is lost.
        command_.clear();
        // A block transfer or download in progress survives the noise; only the unfinished command
        // and the lone 0 are forgotten.
        afterZero_ = false;
        return out;
    }
    // During a transfer 1 is a request, not a command code, so this comes before command parsing.
    // A 0 just ends the transfer and does not count as the lone 0 Identify needs. Other values end
    // it too, but go on below as a command's first byte.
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
        // Tested first so that program bytes 0 and 1 count as data: 1, 0, 1, 1, 0 stores 0 and 1,
        // and the last 0 ends the download.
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
    const Command& command = Find(command_[0]);
    // command_ includes the command byte, so a one-argument command is complete at size 2.
    if (command_.size() <= command.arguments) {
        return out;
    }
    Execute(command, out);
    // Set after Execute, because Identify asks about the command before it. A 0 sent as an
    // argument does not count: on an Orvat, 16, 0, 1 gets no identification.
    afterZero_ = command_[0] == 0;
    command_.clear();
    return out;
}

void BoxModel::Execute(const Command& command, std::vector<std::uint8_t>& out) {
    const std::vector<std::uint8_t>& c = command_;
    switch (command.op) {
        case Op::Identify:
            if (afterZero_) {
                Answer(out, command.param != 0 ? command.param : identity);
            }
            break;
        case Op::Constant:
            Answer(out, command.param);
            break;
        case Op::SetOutputs:
            digitalOut = c[1];
            break;
        case Op::ReadInputs:
            Answer(out, digitalIn);
            break;
        case Op::ReadAnalog: {
            const std::uint8_t channel = command.param != 0 ? command.param : c[1];
            // A Palind's channel comes from the host: 7, 3 answers analogIn[3], while 7, 5 gets no
            // answer.
            if (channel >= 1 && channel <= 4) {
                Answer(out, analogIn[channel]);
            }
            break;
        }
        case Op::SetAnalog:
            analogOut[command.param] = c[1];
            break;
        case Op::WriteRegister:
            registers[c[1]] = c[2];
            break;
        case Op::ReadRegister:
            Answer(out, registers[c[1]]);
            break;
        case Op::WriteMemory:
            // The address is high byte first, up to 255 * 256 + 255 = 65535.
            memory[c[1] * 256 + c[2]] = c[3];
            break;
        case Op::ReadMemory:
            Answer(out, memory[c[1] * 256 + c[2]]);
            break;
        case Op::Define:
            definition.assign(c.begin() + 1, c.end());
            break;
        case Op::Start:
            recordingStarted = true;
            break;
        case Op::Trigger:
            trigger = c;
            break;
        case Op::Stream:
            streaming_ = true;
            streamPos_ = 0;
            // An Orvat sends position 0 unasked, so its first 1 fetches position 1; a Palind's
            // first 1 fetches position 0.
            while (streamPos_ < command.param) {
                Answer(out, StreamByte(streamPos_++));
            }
            break;
        case Op::Download:
            downloading_ = true;
            expectProgramByte_ = false;
            Answer(out, downloadReady);
            break;
        case Op::StartProgram:
            programStarted = true;
            break;
        case Op::Button:
            Answer(out, buttonPressed ? 0 : 1);
            break;
        case Op::StatusOut:
            statusOut = c[1];
            break;
        case Op::StatusIn:
            Answer(out, statusIn);
            break;
        case Op::WobrelConvert:  // the next three 210s read a status byte, channel 2, channel 1
            wobrelReadings_ = {0x80, analogIn[2], analogIn[1]};
            wobrelNext_ = 0;
            break;
        case Op::WobrelRead:
            // wobrelNext_ starts at 3, so a read before any conversion gets no answer, just like a
            // fourth read after one.
            if (wobrelNext_ < wobrelReadings_.size()) {
                Answer(out, wobrelReadings_[wobrelNext_++]);
            }
            break;
        case Op::Ignore:
            break;
    }
}

}  // namespace kordel::fake
