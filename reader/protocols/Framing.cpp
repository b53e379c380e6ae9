#include "reader/protocols/Framing.h"

#include <utility>

namespace tessaro::protocols {

TerminatedFramer::TerminatedFramer(std::size_t length, std::string terminator)
    : length_(length), terminator_(std::move(terminator)) {}

FramerStep TerminatedFramer::Push(std::uint8_t byte) {
    auto last = static_cast<std::uint8_t>(terminator_.back());
    bool ends = byte == last &&
                (terminator_.size() == 1 ||
                 previous_ == static_cast<std::uint8_t>(terminator_[terminator_.size() - 2]));
    previous_ = byte;
    if (!atBoundary_) {
        atBoundary_ = ends;
        return {FramerStep::Skipped, {}};
    }
    buffer_.push_back(byte);
    if (ends) {
        FramerStep step{FramerStep::Complete, std::move(buffer_)};
        buffer_.clear();
        return step;
    }
    if (buffer_.size() >= length_) {
        // As long as a frame and still no terminator: out of sync until the next one.
        buffer_.clear();
        atBoundary_ = false;
        return {FramerStep::Broken, {}};
    }
    return {};
}

FramerStep TerminatedFramer::Break() {
    bool broken = atBoundary_ && !buffer_.empty();
    buffer_.clear();
    atBoundary_ = false;
    previous_ = -1;
    return broken ? FramerStep{FramerStep::Broken, {}} : FramerStep{FramerStep::Skipped, {}};
}

FramerStep TerminatedFramer::TimeOut() {
    bool broken = atBoundary_ && !buffer_.empty();
    buffer_.clear();
    atBoundary_ = true;
    previous_ = -1;
    return broken ? FramerStep{FramerStep::Broken, {}} : FramerStep{};
}

void TerminatedFramer::Reset() {
    buffer_.clear();
    atBoundary_ = false;
    previous_ = -1;
}

std::unique_ptr<Framer> TerminatedFramer::Clone() const {
    return std::make_unique<TerminatedFramer>(*this);
}

FramerStep PositionNibbleFramer::Push(std::uint8_t byte) {
    unsigned position = byte >> 4;
    if (position == 1) {
        bool broken = !buffer_.empty();
        buffer_.assign(1, byte);
        return broken ? FramerStep{FramerStep::Broken, {}} : FramerStep{};
    }
    if (buffer_.empty())
        return {FramerStep::Skipped, {}};
    if (position != buffer_.size() + 1) {
        buffer_.clear();
        return {FramerStep::Broken, {}};
    }
    buffer_.push_back(byte);
    if (buffer_.size() < 14)
        return {};
    FramerStep step{FramerStep::Complete, std::move(buffer_)};
    buffer_.clear();
    return step;
}

FramerStep PositionNibbleFramer::TimeOut() {
    bool broken = !buffer_.empty();
    buffer_.clear();
    return broken ? FramerStep{FramerStep::Broken, {}} : FramerStep{};
}

FramerStep PositionNibbleFramer::Break() {
    bool broken = !buffer_.empty();
    buffer_.clear();
    return broken ? FramerStep{FramerStep::Broken, {}} : FramerStep{FramerStep::Skipped, {}};
}

void PositionNibbleFramer::Reset() {
    buffer_.clear();
}

std::unique_ptr<Framer> PositionNibbleFramer::Clone() const {
    return std::make_unique<PositionNibbleFramer>(*this);
}

}  // namespace tessaro::protocols
