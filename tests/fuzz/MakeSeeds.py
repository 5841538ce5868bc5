#!/usr/bin/env python3
# Writes the fuzz harnesses' seed inputs from the cases of the unit tests and the data files;
# run again after a change of those: `python3 tests/fuzz/MakeSeeds.py`.
import math
import pathlib
import re
import struct

here = pathlib.Path(__file__).resolve().parent
root = here.parent.parent
corpus = here / "corpus"


def write(harness, name, data):
    folder = corpus / harness
    folder.mkdir(parents=True, exist_ok=True)
    (folder / ("seed-" + name)).write_bytes(data)


def unescape(literal):
    """The bytes of a C string literal's body."""
    out = bytearray()
    raw = literal.encode("utf-8")
    i = 0
    while i < len(raw):
        if raw[i:i + 1] == b"\\" and i + 1 < len(raw):
            kind = raw[i + 1:i + 2]
            if kind == b"x":
                j = i + 2
                while j < len(raw) and j < i + 4 and raw[j:j + 1] in b"0123456789abcdefABCDEF":
                    j += 1
                out.append(int(raw[i + 2:j], 16))
                i = j
                continue
            out += {b"0": b"\0", b"n": b"\n", b"r": b"\r", b"t": b"\t"}.get(kind, kind)
            i += 2
            continue
        out.append(raw[i])
        i += 1
    return bytes(out)


def c_strings(path, first, last):
    """The string literals on lines first..last of a test source."""
    lines = path.read_text(encoding="utf-8").splitlines()[first - 1:last]
    return [unescape(literal) for line in lines
            for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', line)]


# Texts of numbers: the reading tests' cases, under the comma; the first byte is also tried as
# a separator for the rest.
texts = set(c_strings(root / "tests/model/NumberTextTest.cpp", 162, 272))
texts |= {b"0,5 ", b"1,00", b"2,00", b"0,01", b"1E400", b"1E4932", b"1E5000", b"-5", b"\xE0",
          b".0,5", b"-,5", b"+1,5E-7", b"0x7FFFFFFF", b"$7fffffff", b"1,17976931348623157E308",
          b"2,4703282292062328E-324", b"9007199254740993", b"0,03125", b"123456789012345678901234"}
for i, text in enumerate(sorted(texts)):
    write("fuzz_str_to_number", "%03d" % i, text)

# Doubles: the values of the writing tests' tables and the edges of the forms, each followed by
# a separator byte.
values = [0.0, -0.0, 0.01, 30.0, 2.5, 1 / 3, 0.1 + 0.2, 0.0001, 0.00009, 1e15, 1e15 - 1, 1.5e-7,
          -2.5e20, 0.5, 12.34567, 0.03125, -0.03125, 9.99996, 123.0, -0.00001, -0.00004,
          -0.00005, -1.5, 1e17, 1e18, 1e18 - 128, 2.0 ** 36, 2.0 ** -17, 2.0 ** -49, 2.0 ** 128,
          5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, math.inf, -math.inf, math.nan,
          0.00005, 0.99995, 999999999999999.5, 0.3]
for i, value in enumerate(values):
    write("fuzz_float_text", "%03d" % i, struct.pack("<d", value) + (b"," if i % 2 else b"."))

# Text files: the line tests' cases and the data files, after the byte that chooses the longest
# line (0xF0: uncut, 0xE0: 4095, below: that many modulo 16).
files = [b"", b"a", b"a\n", b"a\r\n", b"a\r", b"a\n\r", b"\r\n\r\n", b"a\n\nb", b"a\rb\nc\r\nd",
         b"  0,5  \n   \nx", b"a\0b\nc", b"ab\r\0\ncd", b"\xD1\xEA\xEE\xF0\n\xEC\xFE",
         "Скорость\r\nмю\r\n".encode(), b"\xEF\xBB\xBF0,5\n", b"\xFF\xFE\n\xC0",
         "мю\n".encode() + b"\xE9", b"\xEF\xBB\xBF\xEF\xBB\xBF\n", b"\x98\n\xED\xA0\x80",
         b"\xF4\x90\x80\x80\n", b"\xC0\x80"]
for name in ("Lambda.txt", "rndnum.txt"):
    files.append((root / "data" / name).read_bytes())
for i, data in enumerate(files):
    write("fuzz_text_file", "%03d" % i, bytes([0xF0 if i % 3 == 0 else 0xE0 if i % 3 == 1 else 3]) + data)

# Numbers files: the same, and the numbers tests' files; the first byte's low bit chooses the
# separator (0: comma, 1: point).
numbers = files + [b"0,5\n\n  0,25  \n1,5E2\n-3\n", b"0,5\n0,25\nabc\n\n0,75\n", b"1E400\n",
                   b"\xE0\xE1\n", b"\xEF\xBB\xBF\xD0\xB1\n", b"7" * 4100 + b"\r\n0,5",
                   "б".encode() * 2050 + b"\n0,5\r", b"0.5\n0.25\n"]
for i, data in enumerate(numbers):
    write("fuzz_manual_file", "%03d" % i, bytes([1 if data.startswith(b"0.") else 0]) + data)

# The same after a filler line that brings them to the 64 KiB mark of the readers' blocks: a
# CR LF, a character of UTF-8 and a NUL across the mark.
across = [b"\n0,5\r\n", "\u0431\u0431\n".encode(), b"\xE0\xE1\n", b"0,5\0\n1", b"\xEF\xBB\xBF1\n"]
for i, data in enumerate(across):
    for offset in (0, 1, 2, 3):
        write("fuzz_text_file", "mark-%d-%d" % (i, offset), bytes([0xD0 | offset]) + data)
        write("fuzz_manual_file", "mark-%d-%d" % (i, offset), bytes([2 | (offset << 2)]) + data)

# Whole runs: the flags (bit 0 the point, bit 1 a fixed service time, bit 2 numbers by hand),
# the request limit less one, the seed, then the five parameter texts and the lines by hand at
# LF: the command line's golden cases and the checks' refusals. They are written with the
# separator's byte (0 the comma, 1 the point, any other one of the separators smo-cli takes),
# the limit in two bytes and the seed in eight.
runs = [
    (0, 49, 1700000000, ["3", "30", "2,00", "0,5 ", "1"]),
    (0, 255, 0, ["3", "3", "2,00"]),
    (2, 20, 2, ["1", "4", "1,00", "1,50", "0,5 "]),
    (4, 30, 0, ["2", "30", "0,5 ", "0,5 ", "0,5 ", "0,5", "", "0,25", "0,9"]),
    (4, 30, 0, ["2", "100", "0,5 ", "0,5 ", "0,5 ", "0,5", "0,5", "0", "0,5", "-0,5", "0,5",
                "0,5"]),
    (4, 30, 0, ["2", "30", "0,5 ", "0,5 ", "0,5 ", "0,5", "0,5", "0.5"]),
    (6, 10, 0, ["1", "10", "0,5 ", "0,50", "0,5 ", "0,3", "", "0,6", "0,2", "0,7", "0,05"]),
    (1, 40, 7, ["2", "10", "1.5", "0.8", "2"]),
    (3, 40, 7, ["3", "100", "2", "0.8", "1"]),
    (0, 1, 0, ["100", "30"]),
    (0, 9, 0, ["abc"]),
    (0, 9, 0, ["1", "2.5"]),
    (0, 9, 0, ["1", "30", "00"]),
    (0, 9, 0, ["x10", "1E3", "1E-3", "0,5 ", "1E300"]),
    (0, 9, 0, [""]), (0, 9, 0, ["101"]), (0, 9, 0, ["x0"]), (0, 9, 0, ["1", " 5"]),
    (0, 9, 0, ["1", "30", "0,00"]), (2, 9, 0, ["1", "30", "0,5 ", " ,  "]),
    (0, 9, 0, ["1", "30", "0,5 ", "0,5 ", "0, 5"]),
]
# Long runs, seeds beyond 32 bits (only their low word seeds the generator) and separators
# other than the comma and the point.
runs += [
    (0, 9999, 1700000000, ["1", "10000", "5,00", "0,5 ", "0,5 "]),
    (2, 9999, -1, ["4", "2000", "3,00", "1,25", "0,5 "]),
    (0, 4999, (1 << 40) + 7, ["100", "100", "9,99", "0,5 ", "0,01"]),
]
for i, (flags, limit, seed, texts) in enumerate(runs):
    write("fuzz_run", "%03d" % i, bytes([flags & 6, flags & 1]) + struct.pack("<H", limit) +
          struct.pack("<q", seed) + "\n".join(texts).encode())
for i, (separator, seed) in enumerate([(2, 1), (17, 2 ** 63 - 1), (40, -(2 ** 63)), (79, 99)]):
    write("fuzz_run", "separator-%d" % i, bytes([2 * (i % 2), separator]) +
          struct.pack("<H", 300) + struct.pack("<q", seed) + b"3\n30\n2\n1\n0")


# The writers: the flags (bit 1 a fixed service time, bit 2 numbers by hand, bits 3 and 4 the
# numbers' line end: LF, CR LF, CR), the separator's byte, the request limit over 8, the seed,
# then the field texts and the numbers by hand: numbers in code page 1251 and UTF-8, CR only.
writers = [
    (0, 0, 6, 1700000000, [b"3", b"30", b"2,00", b"0,5 ", b"1"]),
    (2, 1, 2, 7, [b"2", b"10", b"1.5", b"0.8", b"2"]),
    (4, 0, 4, 0, [b"2", b"30", b"0,5 ", b"0,5 ", b"0,5 ", b"0,5", b"", b"0,25", b"0\xe0", b"0,9"]),
    (4 | 16, 0, 4, 0, [b"1", b"30", b"0,5 ", b"0,5 ", b"0,5 ", b"0,5", b"0", b"0,25", b"-1"]),
    (4 | 8, 0, 4, 0, [b"1", b"30", b"1,00", b"0,5 ", b"0,5 ", b"0,5", "б".encode(), b"0,25"]),
    (6, 0, 4, 0, [b"x10", b"9", b"1,00", b"2,00", b"0,5 ", b"0,5", b"0,5", b"0,5", b"0,5"]),
    (0, 17, 2, 5, [b"4", b"20", b"3", b"1", b"1"]),
    (0, 0, 1, 5, [b"\xcf\xf0\xe8", b"20"]),
]
for i, (flags, separator, limit, seed, texts) in enumerate(writers):
    write("fuzz_writers", "%03d" % i,
          bytes([flags, separator, limit]) + struct.pack("<i", seed) + b"\n".join(texts))

# Replications: the flags (bit 0 a fixed service time, bit 1 a sweep, bit 2 a warm-up given),
# the channel count and sweep, T, the rates' bytes, K, the threads, the warm-up in hundredths
# of T, then S in eight bytes.
replications = [
    (0, 2, 29, 2, 0, 18, 2, 0, 1700000000),
    (1, 0, 9, 1, 2, 8, 6, 0, 0),
    (2, 0x21, 19, 4, 0x10, 38, 4, 0, -5),
    (4, 3, 39, 3, 0x18, 38, 1, 50, 2 ** 40 + 3),
    (6, 0x14, 5, 6, 3, 3, 3, 99, 2 ** 32 - 1),
]
for i, (flags, channels, time, rate, service, k, jobs, warm, seed) in enumerate(replications):
    write("fuzz_replications", "%03d" % i,
          bytes([flags, channels, time, rate, service, k, jobs, warm]) + struct.pack("<q", seed))
