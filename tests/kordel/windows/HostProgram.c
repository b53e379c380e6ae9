/* A host program as a Windows developer writes one against KORDEL: it includes kordel.h and
 * links against the import library, so every call goes through the linker's binding of the
 * declared (on 32-bit, stdcall-decorated) names, not through GetProcAddress.
 *
 *   host_program METER_PORT [ECHO_PORT]      e.g. host_program COM1 COM2
 *   host_program            the ports of KORDEL_TEST_METER_PORT and KORDEL_TEST_ECHO_PORT
 *
 * Reads display frames from the meter on METER_PORT and prints the first three, one line of 14
 * hex bytes each; with ECHO_PORT, also sends a text through a slot to a device that sends it
 * back and reads it again. Exits 0 when everything came as expected, 1 otherwise (with the
 * reason on standard error), 77 when run without a port (nothing to test against). */
#include <kordel.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kFrameBytes = 14, kFramesWanted = 3, kMaxReads = 4000, kMaxSilentReads = 20 };

static int Fail(const char* what) {
    fprintf(stderr, "host_program: %s\n", what);
    CLOSECOM();
    IX_CLOSECOM(0);
    return 1;
}

/* Reads bytes until kFramesWanted whole frames (indices 1 to 14 in the upper four bits) came.
 * Gives up after kMaxSilentReads time-outs in a row or kMaxReads bytes. */
static int ReadFrames(void) {
    unsigned char frame[kFrameBytes];
    int have = 0, frames = 0, silent = 0;
    for (int reads = 0; reads < kMaxReads && frames < kFramesWanted; ++reads) {
        const int32_t b = READBYTE();
        if (b < 0) {
            if (++silent >= kMaxSilentReads) {
                break;
            }
            have = 0;
            continue;
        }
        silent = 0;
        if ((b >> 4) == 1) {
            have = 0; /* a frame starts */
        }
        if ((b >> 4) != have + 1) {
            have = 0; /* out of step: wait for the next start */
            continue;
        }
        frame[have++] = (unsigned char)b;
        if (have == kFrameBytes) {
            for (int i = 0; i < kFrameBytes; ++i) {
                printf("%02X%s", frame[i], i + 1 < kFrameBytes ? " " : "\n");
            }
            ++frames;
            have = 0;
        }
    }
    return frames;
}

static int Echo(const char* port) {
    char settings[32];
    snprintf(settings, sizeof settings, "%s:9600,N,8,1", port);
    if (IX_OPENCOM(0, settings) == 0) {
        return 0;
    }
    /* What an earlier program left in the line is not part of this exchange. */
    for (int i = 0; i < 4096 && IX_READBYTE(0) >= 0; ++i) {
    }
    const char text[] = "ping";
    if (IX_SENDSTRING(0, text) != (int32_t)strlen(text)) {
        return 0;
    }
    for (size_t i = 0; i < strlen(text); ++i) {
        if (IX_READBYTE(0) != (unsigned char)text[i]) {
            return 0;
        }
    }
    return IX_CLOSECOM(0) == 0;
}

int main(int argc, char** argv) {
    const char* meter = argc > 1 ? argv[1] : getenv("KORDEL_TEST_METER_PORT");
    const char* echo = argc > 2 ? argv[2] : (argc > 1 ? NULL : getenv("KORDEL_TEST_ECHO_PORT"));
    if (meter == NULL || *meter == '\0') {
        fprintf(stderr, "usage: host_program METER_PORT [ECHO_PORT]\n");
        return 77;
    }
    if (VERSION(0) != 122) {
        return Fail("VERSION(0) is not 122");
    }
    TIMEINIT();
    char settings[32];
    snprintf(settings, sizeof settings, "%s:2400,N,8,1", meter);
    if (OPENCOM(settings) != 1) {
        return Fail("OPENCOM did not open the meter's port");
    }
    if (TIMEOUT(200) != 100) {
        return Fail("TIMEOUT did not give the time-out at load, 100 ms");
    }
    FLUSHIN();
    if (ReadFrames() != kFramesWanted) {
        return Fail("fewer than three whole frames came from the meter");
    }
    CLOSECOM();
    if (GETCOM() != 0) {
        return Fail("CLOSECOM left the port open");
    }
    if (echo != NULL && *echo != '\0' && !Echo(echo)) {
        return Fail("the text sent through slot 0 did not come back");
    }
    DELAY(5);
    if (TIMEREAD() < 5 || TIME() < 0.005) {
        return Fail("the stopwatch did not count the 5 ms of DELAY");
    }
    return 0;
}
