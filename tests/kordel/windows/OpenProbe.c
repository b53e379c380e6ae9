/* A second process that tries to open a port through KORDEL: exits 1 when OPENCOM opened the
 * settings given (then closes it again), 0 when it was refused, 2 without an argument.
 *   open_probe COM2:2400,N,8,1 */
#include <kordel.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const int32_t opened = OPENCOM(argv[1]);
    CLOSECOM();
    return opened == 1 ? 1 : 0;
}
