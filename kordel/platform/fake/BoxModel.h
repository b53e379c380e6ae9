// Simulated measurement interface boxes for tests: one model per box that takes the bytes the
// host sends, at the line settings they were sent with, and gives back the box's answers.
// A box understands bytes only at its own line settings (N, 8, 2 at its rate); bytes at any
// other setting are noise to it and get no answer.
//
// The commands and the answers the library relies on are those of the protocol; how a box
// makes up its readings is the model's: inputs, analog values, registers and memory are plain
// fields a test sets, and a recording's samples follow SampleAt().
//
// Nothing here depends on the library, so the same model serves the fake backend and a
// responder thread on a pseudo-terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kordel::fake {

enum class BoxKind { Orvat, Dellomat, Quibra, Palind, Trelvo, Wobrel };

// The line settings a byte was sent with.
struct LineSettings {
    std::uint32_t baud = 0;
    std::uint8_t dataBits = 8;
    char parity = 'N';          // N E O M S
    std::uint8_t stopBits = 2;  // 1 or 2 (1.5 counts as neither)
};

class BoxModel {
  public:
    // baud 0 takes the box's own rate: 9600 for Palind and Trelvo, 19200 for the others. A
    // Trelvo can also be built for 19200.
    explicit BoxModel(BoxKind kind, std::uint32_t baud = 0);

    // One byte from the host; returns what the box answers (often nothing).
    std::vector<std::uint8_t> Receive(std::uint8_t byte, const LineSettings& line);

    BoxKind Kind() const { return kind_; }
    std::uint32_t Baud() const { return baud_; }

    // The recorded sample at index i of the data that follows the header in a block transfer.
    static std::uint8_t SampleAt(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 3); }

    // --- What the box shows (set by tests) ---
    std::uint8_t digitalIn = 0xA7;  // DIN's answer (a Wobrel also answers the probe with it)
    std::array<std::uint8_t, 5> analogIn = {0, 11, 22, 33, 44};  // channels 1 to 4
    std::uint8_t identity = 204;  // the Dellomat's probe answer, 200 to 209
    bool buttonPressed = false;   // Palind push button: answers 0 when pressed, else 1
    std::uint8_t statusIn = 0;    // Palind STEIN answer
    std::array<std::uint8_t, 256> registers{};
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(65536);
    // The box answers this many more bytes, then falls silent (negative: no limit).
    long answersLeft = -1;
    // The answer the download protocol gives for every program byte.
    std::uint8_t downloadReady = 0x55;

    // --- What the host did (read by tests) ---
    std::uint8_t digitalOut = 0;
    std::array<std::uint8_t, 5> analogOut{};
    std::uint8_t statusOut = 0;
    // The recording's definition as sent: 14 bytes (Orvat) or 8 bytes (Palind), 0 until defined.
    std::vector<std::uint8_t> definition;
    bool recordingStarted = false;
    std::vector<std::uint8_t> trigger;  // the trigger command and its value, as sent
    std::vector<std::uint8_t> program;  // downloaded program bytes
    bool programStarted = false;

    // One command of a box's set: its byte, the argument bytes that follow, what it does.
    enum class Op {
        Identify,       // answers param (0: the identity field) when it follows a lone 0
        Constant,       // answers param
        SetOutputs,     // digitalOut = argument
        ReadInputs,     // answers digitalIn
        ReadAnalog,     // answers analogIn[param], or of the channel in the argument when 0
        SetAnalog,      // analogOut[param] = argument
        WriteRegister,  // arguments: register, value
        ReadRegister,   // argument: register
        WriteMemory,    // arguments: address high, low, value
        ReadMemory,     // arguments: address high, low
        Define,         // the arguments are the recording's definition
        Start,          // starts the recording
        Trigger,        // the command and its argument are the trigger
        Stream,         // block transfer: param bytes answered at once, then one per 1
        Download,       // program download follows
        StartProgram,
        Button,         // answers 0 when pressed, else 1
        StatusOut,      // statusOut = argument
        StatusIn,       // answers statusIn
        WobrelConvert,  // the next three WobrelReads give a status byte, channel 2, channel 1
        WobrelRead,
        Ignore,
    };
    struct Command {
        std::uint8_t code;
        std::uint8_t arguments;
        Op op;
        std::uint8_t param = 0;
    };

  private:
    bool Understands(const LineSettings& line) const;
    const Command& Find(std::uint8_t code) const;
    void Execute(const Command& command, std::vector<std::uint8_t>& out);
    void Answer(std::vector<std::uint8_t>& out, std::uint8_t byte);
    std::uint8_t StreamByte(std::size_t position) const;

    BoxKind kind_;
    std::uint32_t baud_;
    std::vector<std::uint8_t> command_;  // the command byte and the arguments collected so far
    bool afterZero_ = false;             // the previous byte was a lone 0
    bool streaming_ = false;             // block transfer: 1 asks for the next byte, 0 ends
    std::size_t streamPos_ = 0;
    bool downloading_ = false;  // program download: 1 then a program byte; 0 ends
    bool expectProgramByte_ = false;
    std::array<std::uint8_t, 3> wobrelReadings_{};
    std::size_t wobrelNext_ = 3;
};

}  // namespace kordel::fake
