// Frame sync, byte by byte. A framer only finds where a frame begins and ends; whether its
// content checks out is the protocol's decision (Protocol::Feed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::protocols {

using Frame = std::vector<std::uint8_t>;

// What one byte did to the framer.
struct FramerStep {
    enum Kind { Taken, Skipped, Complete, Broken } kind = Taken;
    Frame frame;  // Complete: the bytes of the frame, terminator included
};

class Framer {
  public:
    virtual ~Framer() = default;
    virtual FramerStep Push(std::uint8_t byte) = 0;
    // A read time-out: a frame in progress is broken; whatever comes next starts afresh.
    virtual FramerStep TimeOut() = 0;
    // A damaged byte (wrong parity): the frame in progress is broken, and the next boundary
    // must be found again.
    virtual FramerStep Break() = 0;
    // Forget everything (port opened): the next frame boundary is not known yet.
    virtual void Reset() = 0;
    // A copy of the sync as it stands, partial frame included.
    virtual std::unique_ptr<Framer> Clone() const = 0;
};

// Frames of a fixed length that end in a terminator (CR LF, or CR). A frame counts only when
// it lies between two terminators, or between a time-out and a terminator: the bytes before
// the first boundary are skipped, and no frame is ever cut out of a longer run of bytes, so
// another protocol's frames with the same terminator never pass for this one's.
class TerminatedFramer final : public Framer {
  public:
    TerminatedFramer(std::size_t length, std::string terminator);
    FramerStep Push(std::uint8_t byte) override;
    FramerStep TimeOut() override;
    FramerStep Break() override;
    void Reset() override;
    std::unique_ptr<Framer> Clone() const override;

  private:
    std::size_t length_;
    std::string terminator_;
    bool atBoundary_ = false;
    int previous_ = -1;
    Frame buffer_;
};

// Frames of 14 bytes in which every byte carries its position 1..14 in its high nibble. A byte
// with high nibble 1 starts a frame (also in the middle of one, which is then broken); a byte
// out of sequence breaks the frame in progress.
class PositionNibbleFramer final : public Framer {
  public:
    FramerStep Push(std::uint8_t byte) override;
    FramerStep TimeOut() override;
    FramerStep Break() override;
    void Reset() override;
    std::unique_ptr<Framer> Clone() const override;

  private:
    Frame buffer_;
};

}  // namespace tessaro::protocols
