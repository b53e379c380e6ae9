#include "kordel/platform/posix/CustomBaud.h"

#if defined(__linux__)
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

namespace kordel::platform::posix {

bool SetCustomBaud(int fd, std::uint32_t rate) {
#if defined(__linux__) && defined(TCGETS2) && defined(BOTHER)
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        return false;
    }
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = rate;
    tio.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &tio) == 0;
#else
    (void)fd;
    (void)rate;
    return false;
#endif
}

}  // namespace kordel::platform::posix
