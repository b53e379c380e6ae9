// Rates that termios has no Bxxx constant for (14400, 128000, 256000 ...), set through the
// Linux termios2 interface. Kept apart because its header cannot meet <termios.h>.
#pragma once

#include <cstdint>

namespace kordel::platform::posix {

// Sets input and output rate of the terminal fd to rate; false when the system refuses.
bool SetCustomBaud(int fd, std::uint32_t rate);

}  // namespace kordel::platform::posix
