#!/usr/bin/env python3
"""Cross-checks the number rules and the frame decoder against a second implementation.

NumberText, LeadingNumber, FormatSignificant and DecodeReading (with Cook and the 4-digit
display) are written here once more, independently of the C++ code: NumberText rounds with
exact decimal arithmetic, LeadingNumber parses with a regular expression and converts with
Python's correctly rounded float(). Both sides get the same pseudo-random values, texts and
frames (fixed seed) through NumberRulesProbe; every answer must be the same.

usage: crosscheck.py PROBE [--seed N] [--count N]
"""

import argparse
import math
import random
import re
import struct
import subprocess
import sys
from decimal import Decimal, ROUND_HALF_EVEN, getcontext

getcontext().prec = 2000  # enough for every double exactly: no rounding but the one asked for

DBL_MAX = sys.float_info.max
FLT_MAX = 3.4028234663852886e38


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def number_text(v, precision):
    """The text of v rounded to `precision` significant digits."""
    if v != v:
        return " NaN"
    if math.isinf(v):
        return "-Inf" if v < 0 else " Inf"
    d = Decimal(v)  # the exact binary value
    if d == 0:
        return " 0"
    sign = "-" if d < 0 else " "
    d = abs(d)
    unit = Decimal(1).scaleb(-(precision - 1))
    rounded = d.scaleb(-d.adjusted()).quantize(unit, rounding=ROUND_HALF_EVEN)
    e = d.adjusted() + rounded.adjusted()  # the mantissa may have rounded up to 10
    digits = str(rounded.scaleb(-rounded.adjusted()).quantize(unit)).replace(".", "")
    digits = digits.rstrip("0") or "0"
    if -4 <= e < precision:
        if e < 0:
            body = "." + "0" * (-e - 1) + digits
        elif len(digits) <= e + 1:
            body = digits + "0" * (e + 1 - len(digits))
        else:
            body = digits[: e + 1] + "." + digits[e + 1 :]
    else:
        body = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        body += "E" + ("-" if e < 0 else "+") + "%02d" % abs(e)
    return sign + body


def plain_text(v):
    t = number_text(v, 15)
    return t[1:] if t[0] == " " else t


def leading_number(text):
    text = "".join(c for c in text if c not in " \t\n")
    m = re.match(r"([+-]?)(\d*(?:\.\d*)?)(?:[EeDd]([+-]?\d+))?", text)
    mantissa = m.group(2)
    if not re.search(r"\d", mantissa):
        return 0.0
    d = Decimal(mantissa if mantissa != "." else "0")
    if d == 0:
        return 0.0
    exponent = int(m.group(3)) if m.group(3) else 0
    if d.adjusted() + exponent > 400:
        v = DBL_MAX
    elif d.adjusted() + exponent < -400:
        v = 0.0
    else:
        v = float(Decimal(mantissa + "E" + str(exponent)))
        if math.isinf(v):
            v = DBL_MAX  # beyond the double range: the largest double
    return -v if m.group(1) == "-" else v


def format_significant(x, n):
    p = plain_text(x)
    if len(p) < n or not math.isfinite(x) or x == 0:
        return p
    e = round(math.log(abs(x)) / math.log(10.0))  # round(): halves to even
    m = x / math.pow(10.0, e)
    scale = math.pow(10.0, n - 1)
    q = round(m * scale) / scale
    t = plain_text(q) + "E" + ("-" if e < 0 else "+") + str(abs(e))
    return t if len(t) < len(p) else p


PATTERNS = [63, 6, 91, 79, 102, 109, 125, 7, 127, 111]
PREFIXES = [(10, 1, 1000.0), (10, 2, 1e-9), (10, 3, 1e-6), (11, 1, 1000000.0), (11, 3, 0.001)]


def decode(cells):
    def pattern(p):
        a, b = cells[p], cells[p + 1]
        return ((a & 1) | (b & 1) << 1 | (b >> 2 & 1) << 2 | (b >> 3 & 1) << 3
                | (a >> 2 & 1) << 4 | (a >> 1 & 1) << 5 | (b >> 1 & 1) << 6)

    def digit(p):
        found = 0
        for i, pat in enumerate(PATTERNS):
            if pat == p:
                found = i
        return found

    text = "-" if cells[2] >> 3 & 1 else ""
    for d in range(4):
        p = 2 + 2 * d
        if d and cells[p] >> 3 & 1:
            text += "."
        text += str(digit(pattern(p)))
    text += " "
    for cell, bit, factor in PREFIXES:
        if cells[cell] >> bit & 1:
            text = number_text(leading_number(text) * factor, 15)
    return text


def single(text):
    # A coefficient that rounds beyond the single range is an infinity of its sign.
    v = leading_number(text)
    try:
        return f32(v)
    except OverflowError:
        return math.copysign(math.inf, v)


def decode_line(frame, a, b):
    reading = decode([0] + [v & 15 for v in frame] + [0])
    corrected = number_text(leading_number(reading) * single(a) + single(b), 15)
    # A corrected value that is no finite number shows as its own text, never as a number.
    if corrected.strip() in ("Inf", "-Inf", "NaN"):
        shown = corrected.strip()
    else:
        shown = format_significant(leading_number(corrected), 4)
    return reading + "\t" + corrected + "\t" + shown


def random_double(rng):
    kind = rng.random()
    if kind < 0.3:  # what a meter shows, times a prefix factor
        shown = rng.randint(0, 9999) / 10 ** rng.randint(0, 3)
        return rng.choice([1, -1]) * shown * rng.choice([1.0, 1000.0, 1e-9, 1e-6, 1e6, 0.001])
    if kind < 0.6:  # up to 17 digits at any scale
        return (rng.choice([1, -1]) * rng.randint(1, 10 ** rng.randint(1, 17))
                * 10.0 ** rng.randint(-20, 20))
    if kind < 0.8:  # any bit pattern
        v = struct.unpack("d", struct.pack("Q", rng.getrandbits(64)))[0]
        return v if math.isfinite(v) else 0.5
    return rng.uniform(-1, 1) * 10 ** rng.uniform(-8, 18)


def random_frame(rng):
    nibbles = [rng.getrandbits(4) for _ in range(14)]
    if rng.random() < 0.8:  # valid digits, at most a couple of prefixes, one decimal point
        for d in range(4):
            p = PATTERNS[rng.randint(0, 9)]
            nibbles[1 + 2 * d] = (nibbles[1 + 2 * d] & 8) | (p & 1) | (p >> 5 & 1) << 1 | (
                p >> 4 & 1) << 2
            nibbles[2 + 2 * d] = (p >> 1 & 1) | (p >> 6 & 1) << 1 | (p >> 2 & 1) << 2 | (
                p >> 3 & 1) << 3
        if rng.random() < 0.7:
            nibbles[9] &= 1
            nibbles[10] &= 5
            for _ in range(rng.choice([0, 1, 1, 1, 2])):
                cell, bit, _ = rng.choice(PREFIXES)
                nibbles[cell - 1] |= 1 << bit
        point = rng.choice([None, 3, 5, 7])
        for i in (3, 5, 7):
            nibbles[i] &= 7
        if point:
            nibbles[point] |= 8
    return bytes((i + 1) << 4 | n for i, n in enumerate(nibbles))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("probe")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--count", type=int, default=4000)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    requests, expected = [], []

    def ask(request, answer):
        requests.append(request)
        expected.append(answer)

    for _ in range(args.count):
        d = random_double(rng)
        ask("nd %s" % d.hex(), number_text(d, 15))
        f = f32(d) if abs(d) <= FLT_MAX else f32(d / 1e300)
        ask("nf %s" % f.hex(), number_text(f, 7))
        for n in (2, 3, 4, 6):
            ask("fs %s %d" % (d.hex(), n), format_significant(d, n))

    alphabet = " \t\n\r0123456789.+-eEdDx,"
    for _ in range(args.count):
        text = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 12)))
        if rng.random() < 0.5:
            text = number_text(random_double(rng), 15) + text
        ask("ln " + text.encode().hex(), float.hex(leading_number(text)))

    coefficients = ["1", "1.1", "2", "1000", "0.001", "-3.7", "1e-3", "12345.67", "0", "1E999"]
    for _ in range(args.count):
        frame = random_frame(rng)
        a, b = rng.choice(coefficients), rng.choice(["0", "-1", "0.5", "1e-9", "123.456"])
        ask("fr %s %s %s" % (frame.hex(), a, b), decode_line(frame, a, b))

    run = subprocess.run([args.probe], input="\n".join(requests) + "\n",
                         capture_output=True, text=True, check=True)
    answers = run.stdout.split("\n")
    if len(answers) < len(requests):
        print("the probe answered %d of %d requests" % (len(answers), len(requests)))
        return 1

    mismatches = 0
    for request, want, got in zip(requests, expected, answers):
        if request.startswith("ln "):
            same = float.fromhex(got) == float.fromhex(want)
        else:
            same = got == want
        if not same:
            mismatches += 1
            if mismatches <= 20:
                print("%s: expected %r, got %r" % (request, want, got))
    print("%d requests, %d mismatches" % (len(requests), mismatches))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
