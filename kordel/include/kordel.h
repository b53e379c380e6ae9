/*
 * kordel.h - the C interface of KORDEL, the serial port and measurement-interface library.
 *
 * Conventions of every function declared here:
 *  - Plain upper-case names (KORDEL_LastErrorText, added later, carries the library's prefix),
 *    C linkage, the calling convention KORDEL_CALL (stdcall on 32-bit Windows, the platform's
 *    default elsewhere), so programs can bind them by name at run time.
 *  - Arguments and results are 32-bit integers (TIME alone returns a double) or 8-bit
 *    zero-terminated strings and byte buffers that the caller owns and sizes. The library keeps
 *    no pointer to a caller's string after returning and never allocates memory for a caller.
 *  - Results: 1 (or another non-zero success value) and 0 for success and failure; reads give
 *    the value read, or -1 when nothing came within the time-out; setters give the value they
 *    replace, or -1 when the setting was refused. Nothing raises an exception. The one piece of
 *    error state is a text, the reason for the last failed open or for a port whose device went
 *    away (KORDEL_LastErrorText); no result depends on it. A NULL string or buffer is a failure:
 *    the function's failure result, nothing written.
 *  - Every call blocks its caller for the transfer or wait it describes, and no longer.
 *
 * Threads. Any thread may call any function, and several threads may call at once:
 *  - Each port (the single port and each slot) is guarded on its own. Calls on different ports
 *    never wait for each other: a read waiting out a 1 s time-out on slot 1 holds neither slot
 *    2 nor the single port. Calls on the same port run one after the other, each whole: a
 *    call waits while another thread's call on that port transfers or waits.
 *  - Closing or opening a port (CLOSECOM, OPENCOM, IX_CLOSECOM, IX_OPENCOM, and the box calls
 *    that open or close the single port) while another thread reads or writes it ends that
 *    transfer at once, as a time-out (READBYTE -1, STRREAD "Fehler", READSTRING and SENDSTRING
 *    the count so far), then closes; the close does not wait out the transfer's time-out.
 *  - Ports are never confused: each port's handle is kept and used under that port's guard,
 *    so a transfer never reaches another port's device, also where the system gives a closed
 *    descriptor's number to a later open. On Linux the handles that IX_OPENCOM and GETCOM
 *    return are numbers of the library's own, not descriptors, and none is given twice while
 *    the process runs.
 *  - The stopwatch (TIMEINIT, TIMEREAD, TIME) is one value for the whole process: a TIMEINIT on
 *    any thread restarts it for all. DELAY holds only its caller.
 *  - Each box call holds the single port for its whole command sequence, so its bytes and
 *    answers are not mixed with another thread's transfers on the single port; HARD is one
 *    value for the process. The keyboard calls take one lock of their own.
 *  - The reason text of KORDEL_LastErrorText is kept per thread, as errno is.
 *  - Values that a port keeps (its time-out T, its fixed length) are the port's, for every
 *    thread: a TIMEOUT on one thread sets the single port's T for all.
 *
 * Ports. A settings string such as "COM1:2400,N,8,1" names the device in characters 1 to 4
 * (COM1 to COM9), skips character 5, and gives the mode text from character 6 on: rate, parity
 * (N E O M S), data bits (5 to 8) and stop bits (1, 1.5, 2), or the keyword form
 * "baud=2400 parity=N data=8 stop=1". An empty mode text ("COM1:") names no setting, so the
 * port keeps the line settings the system reports for it (the driver's current ones on
 * Windows, 9600,N,8,1 on Linux). On Linux COMn is the device in $KORDEL_COMn, else the
 * line COMn=/path of $XDG_CONFIG_HOME/kordel/ports.conf (~/.config/kordel/ports.conf), else
 * /dev/ttyS(n-1); both are read anew at every open. A port is opened exclusively: a device open
 * as the single port, in a slot, or in another process cannot be opened again until it is
 * closed. On Linux that is an advisory flock on the open device, which ends with its holder
 * however it ends (a killed program holds nothing); a terminal's exclusive flag (TIOCEXCL) left
 * behind with no process holding the device is cleared (by root; other users are refused by
 * the terminal itself while the flag is set, and the library never sets it). Every open
 * discards the bytes that came in before it, so a reader never gets what an earlier holder
 * left unread.
 *
 * Time-outs. One value T (ms) per port, 100 at load, installed as one of two models:
 *   TIMEOUT model:    a read of n bytes ends at the latest n + T ms after it starts, and as soon
 *                     as more than T ms pass between two received bytes; a write of n bytes may
 *                     take n + T ms.
 *   TIMEOUTOLD model: reads as above but without the limit between bytes; writes 10 n + 20 ms.
 * A one-byte read waits at most T + 1 ms. Every open installs the TIMEOUT model with the port's
 * current T.
 */
#ifndef KORDEL_H
#define KORDEL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KORDEL_CALL __stdcall
#else
#define KORDEL_CALL
#endif

/* The Windows build exports through kordel.def alone (plain names at fixed ordinals); marking
 * the functions dllexport there would add their decorated names to the table. */
#if defined(KORDEL_BUILDING)
#if defined(_WIN32)
#define KORDEL_API
#else
#define KORDEL_API __attribute__((visibility("default")))
#endif
#else
#define KORDEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Library frame ------------------------------------------------------------------------
 *
 * Loading the library closes nothing that is open (nothing is); unloading it closes every port
 * still open, single and indexed, and sets HARD to 0. Threads that the host process starts or
 * ends leave the ports alone. The library's message box has the caption
 * "KORDEL32.DLL V.1.22"; on Linux, which gives the library no window toolkit, it is one line
 * "caption: text" on standard error and does not wait. */

/* When show is non-zero, shows the version message ("Version 1.22" and the maker's notice) in
 * the library's message box and waits until the user closes it (Windows). Always returns 122,
 * the version 1.22 as a number. */
KORDEL_API int32_t KORDEL_CALL VERSION(int32_t show);

/* ---- Keyboard polling ------------------------------------------------------------------------
 *
 * On the calling thread's key-state table. The mouse buttons, Shift, Caps Lock, Num Lock and
 * Scroll Lock are never counted and never cleared; every other key is, Control and Alt
 * included. A press enters the table when its window message is dispatched, which KBHIT does at
 * most once per 10 ms; so a press is reported by the first KBHIT after the one that dispatched
 * it. On Linux there are no window messages: the keys are the bytes typed on the controlling
 * terminal. The first KBHIT, KBRESET or TASTE switches standard input, when it is a terminal and
 * the process is in its foreground, to unbuffered input without echo; its settings are put back
 * when the program exits, unloads the library, or is ended by Ctrl-C or another signal that it
 * leaves at the default action (Ctrl-C keeps ending the program). Without such a terminal no
 * key is ever seen (and TASTE never returns). */

/* Forgets every key press (clears the non-exempt keys, their toggle states included). Dispatches
 * nothing. Returns 0. */
KORDEL_API int32_t KORDEL_CALL KBRESET(void);

/* -1 when a key was pressed since the last look, else 0; forgets the presses seen, then
 * dispatches the pending window messages (at most once per 10 ms). Does not wait. */
KORDEL_API int32_t KORDEL_CALL KBHIT(void);

/* Waits, without limit and keeping a processor busy, until KBHIT reports a key; returns 1. */
KORDEL_API int32_t KORDEL_CALL TASTE(void);

/* ---- Single port ------------------------------------------------------------------------ */

/* Opens the single port. Closes the port open before (whatever follows), opens the device of
 * characters 1 to 4, applies the mode text (binary, DTR/RTS not driven by the driver),
 * installs the TIMEOUT model with the current T, then turns RTS off and DTR on.
 * Returns 1 when open and configured; 0 when the device is missing or held elsewhere, or when
 * settings is shorter than five characters (no port is open then), or when the mode text, the
 * configuration or the time-outs are refused (the device then stays open until the next
 * OPENCOM or CLOSECOM). NULL gives 0 and closes nothing. Every open sets the reason text of
 * KORDEL_LastErrorText: empty on success, else why it failed. Does not wait. */
KORDEL_API int32_t KORDEL_CALL OPENCOM(const char* settings);

/* Busy waits 1 ms, then closes the single port if one is open. Harmless when none is. */
KORDEL_API void KORDEL_CALL CLOSECOM(void);

/* Drop received bytes not yet read (FLUSHIN) or bytes queued for sending (FLUSHOUT).
 * Non-zero on success; 0 on failure or with no port open. */
KORDEL_API int32_t KORDEL_CALL FLUSHIN(void);
KORDEL_API int32_t KORDEL_CALL FLUSHOUT(void);

/* Sends the low 8 bits of value (321 sends 65), then busy waits 2 ms whatever happened.
 * Non-zero when the byte was handed to the driver; 0 on failure or with no port open. */
KORDEL_API int32_t KORDEL_CALL SENDBYTE(int32_t value);

/* Reads one byte: 0 to 255, or -1 when none came within T + 1 ms (at once with no port open).
 * A device that went away while open (unplugged, its node removed, the far end of a
 * pseudo-terminal closed) gives -1 after the same wait, every time, and KORDEL_LastErrorText
 * then holds its "device gone" reason; close the port and open it again once it is back. */
KORDEL_API int32_t KORDEL_CALL READBYTE(void);

/* Writes text up to its terminator in one write, without pacing, under the write time-out.
 * Returns the number of bytes written; 0 for an empty text, NULL, or no port open. */
KORDEL_API int32_t KORDEL_CALL SENDSTRING(const char* text);

/* Reads up to n bytes, n = strlen(buffer), into the start of buffer in one read (under the read
 * time-out; pass n blanks to ask for n bytes). Positions behind the received bytes, and the
 * terminator at n, keep their previous contents. Returns the number of bytes received; 0 for an
 * empty text (at once), NULL, or no port open. */
KORDEL_API int32_t KORDEL_CALL READSTRING(char* buffer);

/* Install the TIMEOUT model (TIMEOUT) or the TIMEOUTOLD model (TIMEOUTOLD) with T ms on the
 * open single port; T is passed on as an unsigned 32-bit number without a range check.
 * Return the previous T, or -1 when refused (no port open), T then unchanged. */
KORDEL_API int32_t KORDEL_CALL TIMEOUT(int32_t t);
KORDEL_API int32_t KORDEL_CALL TIMEOUTOLD(int32_t t);

/* Modem status lines: 1 when on, else 0 (also when the status cannot be read, for example on
 * a pseudo-terminal or with no port open). */
KORDEL_API int32_t KORDEL_CALL CTS(void);
KORDEL_API int32_t KORDEL_CALL DCD(void);
KORDEL_API int32_t KORDEL_CALL DSR(void);
KORDEL_API int32_t KORDEL_CALL RI(void);

/* Output lines; on != 0 means on. TXD holds the transmit line in the break (space) state while
 * on. Non-zero when the system call succeeded; 0 on failure (no port open, or a device without
 * modem lines such as a pseudo-terminal). */
KORDEL_API int32_t KORDEL_CALL TXD(int32_t on);
KORDEL_API int32_t KORDEL_CALL RTS(int32_t on);
KORDEL_API int32_t KORDEL_CALL DTR(int32_t on);

/* Sets the number of bytes STRREAD collects to n (unchecked) and returns the previous one
 * (14 at load). */
KORDEL_API int32_t KORDEL_CALL STRLENGTH(int32_t n);

/* Reads the fixed length (STRLENGTH) byte by byte, each under the T + 1 ms limit, and stores it
 * terminated; a length of 0 or less gives the empty text at once. When a byte does not come,
 * the buffer holds "Fehler" and what was read is lost. Needs room for max(length + 1, 7)
 * bytes. Does nothing for NULL. */
KORDEL_API void KORDEL_CALL STRREAD(char* buffer);

/* ---- Indexed ports: slots 0 to 7, each with its own T and fixed length ------------------- */
/* As the single-port functions on the slot's port, with the differences stated. An index
 * outside 0 to 7 does nothing and gives the result named "bad index". */

/* Closes what the slot held, then opens as OPENCOM but turns RTS off and DTR on before the
 * time-outs. Returns the port's non-zero handle; 0 on failure or bad index. When the mode text,
 * configuration or time-outs are refused the device stays open in the slot (result 0). Sets
 * the reason text of KORDEL_LastErrorText as OPENCOM does (a bad index or NULL too). */
KORDEL_API int32_t KORDEL_CALL IX_OPENCOM(int32_t index, const char* settings);
/* Closes the slot's port at once (no wait). 0; bad index -1. */
KORDEL_API int32_t KORDEL_CALL IX_CLOSECOM(int32_t index);
/* Sets the slot's fixed length; previous value (14 at load); bad index -1. No port needed. */
KORDEL_API int32_t KORDEL_CALL IX_STRLENGTH(int32_t index, int32_t n);
/* As STRREAD, but an empty text (or NULL) is left untouched, and an empty slot leaves an empty
 * text. Bad index: buffer untouched. */
KORDEL_API void KORDEL_CALL IX_STRREAD(int32_t index, char* buffer);
/* As TIMEOUT / TIMEOUTOLD on the slot. -1 for a bad index or an empty slot (T unchanged). */
KORDEL_API int32_t KORDEL_CALL IX_TIMEOUT(int32_t index, int32_t t);
KORDEL_API int32_t KORDEL_CALL IX_TIMEOUTOLD(int32_t index, int32_t t);
/* As SENDBYTE (2 ms busy wait after the byte); an empty slot gives 0 at once; bad index -1. */
KORDEL_API int32_t KORDEL_CALL IX_SENDBYTE(int32_t index, int32_t value);
/* As READBYTE; an empty slot gives 0 at once; bad index -1. */
KORDEL_API int32_t KORDEL_CALL IX_READBYTE(int32_t index);
/* As SENDSTRING / READSTRING; an empty slot gives 0; bad index 0 (nothing done). */
KORDEL_API int32_t KORDEL_CALL IX_SENDSTRING(int32_t index, const char* text);
KORDEL_API int32_t KORDEL_CALL IX_READSTRING(int32_t index, char* buffer);
/* As RTS / DTR / TXD; an empty slot gives 0; bad index 0 (nothing done). */
KORDEL_API int32_t KORDEL_CALL IX_RTS(int32_t index, int32_t on);
KORDEL_API int32_t KORDEL_CALL IX_DTR(int32_t index, int32_t on);
KORDEL_API int32_t KORDEL_CALL IX_TXD(int32_t index, int32_t on);
/* As CTS / DCD / DSR / RI; an empty slot or a bad index gives 0. */
KORDEL_API int32_t KORDEL_CALL IX_CTS(int32_t index);
KORDEL_API int32_t KORDEL_CALL IX_DCD(int32_t index);
KORDEL_API int32_t KORDEL_CALL IX_DSR(int32_t index);
KORDEL_API int32_t KORDEL_CALL IX_RI(int32_t index);

/* ---- Why a port did not open ---------------------------------------------------------------
 *
 * The reason for the last failed open (OPENCOM, IX_OPENCOM, the INIT calls, FINDHARD's probes)
 * or for a port whose device went away while open, as one line of text for the user:
 *   "COM1 (/dev/ttyUSB0): busy: held by pid 4711 (tessaro-cli)"
 * It names the port (and on Linux the device path), then one of these kinds:
 *   not found          the device does not exist (for a path from ports.conf: the file and line)
 *   permission denied  this user may not open it (the group that may, and how to join it)
 *   busy               open elsewhere (the holder's pid and name where the system tells it)
 *   not a serial port  a regular file, a folder, a device that is no terminal
 *   device gone        there but not answering at open, or gone while open (reads give -1)
 *   mode text not accepted, configuration refused, time-outs refused (the port stays open)
 * then what to do about it. Every open sets it (the empty text when it succeeds); a read or
 * write that finds the port's device gone sets it again; closing leaves it. Each thread has its
 * own text: it tells the reason of that thread's own last open, read or write. */

/* Copies the reason text into buffer, at most size - 1 bytes and a terminator (cut short when
 * the buffer is smaller); with NULL or size <= 0 nothing is written. Returns the length of the
 * whole text without its terminator, 0 when there is nothing to report, so a call with NULL and
 * 0 gives the size to allocate less one. The caller owns the buffer; the library allocates
 * nothing. Does not wait. */
KORDEL_API int32_t KORDEL_CALL KORDEL_LastErrorText(char* buffer, int32_t size);

/* ---- Timing: one 32-bit millisecond counter (monotonic), differences modulo 2^32 -------- */

/* Busy waits (never sleeps or yields) until the counter has advanced by at least ms; with 0
 * returns after one further reading. Holds a processor for the whole wait. */
KORDEL_API void KORDEL_CALL DELAY(uint32_t ms);
/* Milliseconds since the last TIMEINIT, modulo 2^32 (the counter itself before any TIMEINIT);
 * negative when read as signed after about 24.8 days. */
KORDEL_API int32_t KORDEL_CALL TIMEREAD(void);
/* Restarts the stopwatch for the whole process; returns the new start reading. */
KORDEL_API int32_t KORDEL_CALL TIMEINIT(void);
/* Seconds since the last TIMEINIT in millisecond steps, never negative (restarts from 0 after
 * 2^32 ms). */
KORDEL_API double KORDEL_CALL TIME(void);

/* ---- Measurement interface boxes: selection, initialisation and detection -------------------
 *
 * The library drives six small I/O boxes on the single port (the port OPENCOM opens). Which box
 * is in use is the hardware type HARD:
 *   0 simulation mode (no box), 1 Dellomat, 4 Orvat, 8 Palind, 16 Wobrel, 32 Quibra, 64 Trelvo.
 * Every box call dispatches on HARD at the moment it is made. Every close of the single port
 * (CLOSECOM, OPENCOM, an INIT call, FINDHARD, library unload) resets HARD to 0. Box commands are
 * single bytes, each followed by a 2 ms busy wait; every answer is one byte and waits at most
 * the port's read time-out (TIMEOUT, 100 ms by default). A box call holds the single port for
 * its whole sequence: other threads' calls on the single port wait until it ends. */

/* Sets HARD to type (any value; other values than the seven codes take each call's fallback
 * branch). Sends nothing, does not touch the port. Returns the previous HARD. */
KORDEL_API int32_t KORDEL_CALL SETHARD(int32_t type);

/* Returns HARD. */
KORDEL_API int32_t KORDEL_CALL GETHARD(void);

/* Returns the open single port's handle as an integer, 0 when no port is open. */
KORDEL_API int32_t KORDEL_CALL GETCOM(void);

/* INIT (Wobrel), INITORVAT, INITDELLOMAT, INITQUIBRA open COMport at 19200,N,8,2, INITTRELVO at
 * 9600,N,8,2, and select the box; nothing is sent. port is 1..9. Result: port on success; 0 when
 * port is outside 1..9 (nothing happens: an open port stays open, HARD keeps its value) or the
 * open failed (port closed, HARD 0). */
KORDEL_API int32_t KORDEL_CALL INIT(int32_t port);
KORDEL_API int32_t KORDEL_CALL INITORVAT(int32_t port);
KORDEL_API int32_t KORDEL_CALL INITDELLOMAT(int32_t port);
KORDEL_API int32_t KORDEL_CALL INITQUIBRA(int32_t port);
KORDEL_API int32_t KORDEL_CALL INITTRELVO(int32_t port);

/* Opens COMport at 9600,N,8,2 and selects the Palind (8). No range test: the single port is
 * closed first in any case, and a port outside 1..9 fails at the open. Result: port, or 0 (port
 * closed, HARD 0). */
KORDEL_API int32_t KORDEL_CALL INITPALIND(int32_t port);

/* Searches COM1 to COM8 for a box with six probes per port (each opens the port anew, sends its
 * probe bytes and waits for one answer). A port that cannot be opened costs no time; a present
 * but silent port costs six read time-outs plus the probes' pauses (about 0.7 s at 100 ms).
 * On a hit the port stays open with the probe's settings, HARD is the type found, and the
 * Orvat, Dellomat, Quibra and Wobrel get DOUT(0). Without a hit the port is closed and HARD is 0.
 * When show is non-zero the result is shown with the library's message box ("Gefundene
 * Hardware: \n<box> an COMn" or "Keine Hardware gefunden: Simulation"; on Linux one line on
 * standard error). Returns the type found, 0 for none. Blocks for the whole search. */
KORDEL_API int32_t KORDEL_CALL FINDHARD(int32_t show);

/* ---- Measurement interface boxes: I/O and service commands -----------------------------------
 *
 * "Read" below is one answer byte: 0..255, or -1 when none came within the read time-out. With
 * no port open every send fails (0), every read gives -1, and all pauses are still taken. */

/* Sets the digital outputs to value. Result: that of the last byte sent (non-zero when the port
 * took it); 1 for simulation and any type without outputs (nothing sent). The Palind gets only
 * the low four bits of value, as the upper four bits of its output byte. */
KORDEL_API int32_t KORDEL_CALL DOUT(int32_t value);

/* Reads the digital inputs. Result: the input byte or -1; Palind 0..15 (0 without answer);
 * simulation: AIN(1), 0..254; 127 for a type that is not one of the seven codes. */
KORDEL_API int32_t KORDEL_CALL DIN(void);

/* Reads analog channel (from 1). Result: 0..255 or -1 without answer. Simulation: a sine or
 * cosine wave of about 40 s period on the system clock, 0..254, channels 1..4, -1 otherwise.
 * Palind: 0 without answer. Wobrel: channels 1 and 2 only (0 for others, nothing sent). -1 for
 * a type that is not one of the seven codes. */
KORDEL_API int32_t KORDEL_CALL AIN(int32_t channel);

/* Sets analog output channel (from 1) to value (Orvat, Trelvo, Quibra). Result: that of the last
 * byte sent; 0 for every other type (nothing sent). */
KORDEL_API int32_t KORDEL_CALL AOUT(int32_t channel, int32_t value);

/* Palind service commands; they do not look at HARD and send whatever box is selected. */

/* Ten times 0 with 14 ms each (about 140 ms), then empties the port's receive and transmit
 * buffers. Result: non-zero when the second purge succeeded, 0 otherwise (no port open). */
KORDEL_API int32_t KORDEL_CALL SYSTEMRESET(void);

/* SYSTEMRESET, then reads the battery voltage (analog channel 4). Result: 0..6800 in steps of
 * 100; 0 without answer. Blocks about 140 ms plus one read. */
KORDEL_API int32_t KORDEL_CALL UBAT(void);

/* Reads the push button. Result: 1 when the box answers 0, else 0 (no answer gives 0). */
KORDEL_API int32_t KORDEL_CALL TASTER(void);

/* Writes value to the status port (negative values send 0). Result: that of the last byte sent. */
KORDEL_API int32_t KORDEL_CALL STAUS(int32_t value);

/* Reads the status input. Result: 0 when the box answers 0, else 1 (no answer gives 1). */
KORDEL_API int32_t KORDEL_CALL STEIN(void);

/* Register and memory access, Orvat and Palind only; any other type sends nothing and gives -1.
 * Addresses are 16 bits, sent high byte first. Note the argument order: REGAUS takes the
 * register first, RAMAUS the value first. Writes give the result of the last byte sent; reads
 * the byte read or -1. */
KORDEL_API int32_t KORDEL_CALL REGAUS(int32_t reg, int32_t value);
KORDEL_API int32_t KORDEL_CALL REGEIN(int32_t reg);
KORDEL_API int32_t KORDEL_CALL RAMAUS(int32_t value, int32_t address);
KORDEL_API int32_t KORDEL_CALL RAMEIN(int32_t address);

/* 255 * e^(-t / 1 s), truncated, with t the time since TIMEINIT: 255 right after TIMEINIT, 0
 * after about 5.5 s. Sends nothing; works for every type. */
KORDEL_API int32_t KORDEL_CALL RC(void);

/* ---- Measurement interface boxes: block acquisition (Orvat and Palind) -----------------------
 *
 * A block buffer is caller-owned and caller-sized: 30720 bytes for the Orvat, 6146 for the
 * Palind. It begins with a header of 16 (Orvat) or 10 (Palind) bytes; samples follow, one byte
 * each, by block, then measurement, then active channel. A NULL header or buffer is refused
 * with -1 and nothing is sent. Order of a recording: BLOCKDEF, BLOCKTRIGGER (Orvat), BLOCKSTART,
 * then BLOCKEIN or BLOCKINFO. */

/* Defines a recording: count measurements per block (low 16 bits), channels as a mask (bit 0..3
 * for channels 1..4), the sample interval (low 16 bits after subtracting the channel count).
 * Runs SYSTEMRESET for every type first (about 140 ms). Result: 0, of no meaning. */
KORDEL_API int32_t KORDEL_CALL BLOCKDEF(int32_t count, int32_t channels, int32_t interval);

/* Orvat only, mode 1..6: sets the trigger (modes 1..4 with value). Otherwise nothing is sent. */
KORDEL_API void KORDEL_CALL BLOCKTRIGGER(int32_t value, int32_t mode);

/* Starts the recording (the Palind after a SYSTEMRESET), then waits 100 ms for every type.
 * Result: 0, of no meaning. */
KORDEL_API int32_t KORDEL_CALL BLOCKSTART(void);

/* Fetches the header into header (at least 16 writable bytes; all 16 are cleared first) and
 * stores the channel count and the low 8 bits of blocks in it. Result: 15 (Orvat) or 8 (Palind);
 * -1 when the box stopped answering (what arrived stays, the rest is 0), for NULL, or for any
 * other type (nothing sent, header untouched). Blocks about 140 ms plus 14 answers. */
KORDEL_API int32_t KORDEL_CALL BLOCKINFO(unsigned char* header, int32_t blocks);

/* Clears the whole buffer, fetches the header as BLOCKINFO does, then n + 1 data bytes, n being
 * DATENMENGE modulo 65536 capped at 30720 (Orvat) or 6136 (Palind); answers beyond the buffer's
 * end are read but not stored. Result: n + 18 (Orvat) or n + 11 (Palind); -1 when the box
 * stopped answering (the rest of the buffer stays 0), for NULL, or for any other type (nothing
 * sent, buffer untouched). Every byte costs at least 2 ms: a full Orvat block takes over a
 * minute. */
KORDEL_API int32_t KORDEL_CALL BLOCKEIN(unsigned char* buffer, int32_t blocks);

/* Header readers; nothing is sent. -1 for NULL.
 * MESSUNGEN: measurements per block (bytes 0 and 1). KANALZAHL: active channels (non-zero bytes
 * among 2..5). ZEITINTERVALL: the interval given to BLOCKDEF (low 16 bits). BLOCKZAHL: the number
 * of blocks. DATENMENGE: MESSUNGEN * KANALZAHL * BLOCKZAHL. ZEITINTERVALL and BLOCKZAHL read the
 * layout of the selected box and give 0 while HARD is neither 4 nor 8, so DATENMENGE does too. */
KORDEL_API int32_t KORDEL_CALL MESSUNGEN(const unsigned char* header);
KORDEL_API int32_t KORDEL_CALL KANALZAHL(const unsigned char* header);
KORDEL_API int32_t KORDEL_CALL ZEITINTERVALL(const unsigned char* header);
KORDEL_API int32_t KORDEL_CALL BLOCKZAHL(const unsigned char* header);
KORDEL_API int32_t KORDEL_CALL DATENMENGE(const unsigned char* header);

/* ---- Measurement interface boxes: program download and data files ---------------------------
 *
 * Paths are used as given (on Windows TABELLESPEICHERN converts its path in place to the OEM
 * character set; on POSIX a path is bytes and stays unchanged). NULL paths or buffers give -1 and
 * touch no file. */

/* Streams the program file to the box after a SYSTEMRESET: per byte, one answer read and
 * ignored, 1, the byte (at least 4 ms per byte, up to one read time-out more with a silent box).
 * Result: the number of program bytes sent (non-negative); -1 when the file cannot be opened
 * or read, or is longer than the largest program a box takes, 65536 bytes (its memory has 16-bit
 * addresses): nothing is sent then, and an endless file (/dev/zero) is read no further. */
KORDEL_API int32_t KORDEL_CALL PROLADEN(const char* path);

/* Starts the downloaded program (Orvat, Palind). Result: that of the last byte sent (the Palind:
 * of its command byte); -1 for any other type (nothing sent). */
KORDEL_API int32_t KORDEL_CALL PROSTART(void);

/* Writes the block buffer to path as a raw file (created or emptied): 6146 bytes while HARD is 8
 * (Palind), 30720 bytes for every other value. Result: the number of bytes written (short when
 * the write stopped part way); -1 when the file cannot be created or the write fails outright. */
KORDEL_API int32_t KORDEL_CALL DATENSPEICHERN(const char* path, const unsigned char* buffer);

/* Reads up to 6146 (HARD 8) or 30720 bytes of a raw file into the buffer; a shorter file fills
 * only the front. Result: the number of bytes read; -1 when the file cannot be opened or read. */
KORDEL_API int32_t KORDEL_CALL DATENLADEN(const char* path, unsigned char* buffer);

/* Writes the block buffer as a tab-separated table (created or emptied; CR LF after every line
 * on every platform): per block a line "Zeit [ms];\tKanal k\t..." and an empty line, then per
 * measurement the time in ms and each active channel's sample, each followed by a tab. The
 * layout follows HARD (16-byte header when 4, else 10). Result: 1 when at least one data line
 * was written, 0 when none, -1 when the file cannot be created or a write fails. */
KORDEL_API int32_t KORDEL_CALL TABELLESPEICHERN(char* path, const unsigned char* buffer);

#ifdef __cplusplus
}
#endif

#endif /* KORDEL_H */
