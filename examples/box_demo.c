/*
 * box_demo: reads the analog and digital inputs of KORDEL's simulated interface box and prints
 * them. No box and no serial port are needed: with no box selected (GETHARD() == 0) the library
 * is in simulation mode, and AIN and DIN return slow sine and cosine waves (periods of about
 * 40 s) computed from the system clock.
 *
 * Build against the installed library:
 *     cc box_demo.c $(pkg-config --cflags --libs kordel) -o box_demo
 * Run:
 *     ./box_demo [readings]        (default 10 readings, half a second apart)
 *
 * To read a real box instead, select it first, for example INITPALIND(1) for a Palind on COM1,
 * or FINDHARD(1) to search COM1 to COM8.
 */
#include <kordel.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    long readings = argc > 1 ? strtol(argv[1], NULL, 10) : 10;
    if (readings < 1)
        readings = 1;

    printf("hardware type %d (0 = simulation)\n", (int)GETHARD());
    printf("%8s %6s %6s %6s %6s %6s\n", "ms", "AIN1", "AIN2", "AIN3", "AIN4", "DIN");
    TIMEINIT();
    for (long i = 0; i < readings; ++i) {
        if (i > 0)
            DELAY(500);
        printf("%8d %6d %6d %6d %6d %6d\n", (int)TIMEREAD(), (int)AIN(1), (int)AIN(2), (int)AIN(3),
               (int)AIN(4), (int)DIN());
    }
    return 0;
}
