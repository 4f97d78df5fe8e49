#!/usr/bin/env python3
"""Converts an 8x16 Unicode PCF bitmap font into the machine's CP437 font.

Run once at development time; the build only needs its output:

    scripts/convert_font.py ter-u16n_unicode.pcf.gz > data/cp437_8x16.inc

Each of the 256 CP437 codes is looked up through its Unicode code point
(codes 1-31 and 127 as their graphic symbols). A code the font lacks takes
the first glyph of its fallback list that the font has.
"""
import gzip
import struct
import sys

PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100

CONTROL_SYMBOLS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
# Stand-ins, nearest in shape, for symbols a font may lack.
FALLBACKS = {
    "♥": "♡❤",
    "◘": "█",
    "○": "◯◦",
    "◙": "█",
    "♪": "♩",
    "♫": "♬",
    "►": "▶▸",
    "◄": "◀◂",
    "▬": "■",
    "▓": "▒",
}


def cp437_code_points():
    points = [ord(c) for c in CONTROL_SYMBOLS]
    points += range(32, 127)
    points.append(0x2302)  # ⌂
    points += [ord(c) for c in bytes(range(128, 256)).decode("cp437")]
    points[0] = 0x20
    points[255] = 0x20  # no-break space draws as a blank
    return points


class Reader:
    def __init__(self, data, offset):
        self.data = data
        self.offset = offset
        self.format = struct.unpack_from("<I", data, offset)[0]
        self.offset += 4
        self.order = ">" if self.format & 4 else "<"

    def read(self, kind, count=1):
        fmt = self.order + kind * count
        values = struct.unpack_from(fmt, self.data, self.offset)
        self.offset += struct.calcsize(fmt)
        return values if count > 1 else values[0]


def load_pcf(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:4] != b"\x01fcp":
        sys.exit(f"{path}: not a PCF font")
    count = struct.unpack_from("<I", data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<4I", data, 8 + 16 * i)
        tables[kind] = offset

    accel = Reader(data, tables.get(PCF_BDF_ACCELERATORS, tables.get(PCF_ACCELERATORS)))
    accel.offset += 8  # flags
    font_ascent, font_descent = accel.read("i"), accel.read("i")

    metrics_table = Reader(data, tables[PCF_METRICS])
    metrics = []
    if metrics_table.format & PCF_COMPRESSED_METRICS:
        for _ in range(metrics_table.read("H")):
            left, right, width, ascent, descent = (b - 0x80 for b in metrics_table.read("B", 5))
            metrics.append((left, right, width, ascent, descent))
    else:
        for _ in range(metrics_table.read("I")):
            left, right, width, ascent, descent, _attributes = metrics_table.read("h", 6)
            metrics.append((left, right, width, ascent, descent))

    bitmaps = Reader(data, tables[PCF_BITMAPS])
    glyph_count = bitmaps.read("I")
    offsets = bitmaps.read("I", glyph_count)
    bitmaps.read("I", 4)
    base = bitmaps.offset
    pad = 1 << (bitmaps.format & 3)
    unit = 1 << ((bitmaps.format >> 4) & 3)
    msb_bits = bool(bitmaps.format & 8)
    msb_bytes = bool(bitmaps.format & 4)

    def glyph(index):
        left, right, _width, ascent, descent = metrics[index]
        row_bytes = ((right - left + 7) // 8 + pad - 1) // pad * pad
        cell = [0] * (font_ascent + font_descent)
        for y in range(ascent + descent):
            start = base + offsets[index] + y * row_bytes
            row = bytearray(data[start : start + row_bytes])
            if msb_bytes != msb_bits and unit > 1:
                for u in range(0, row_bytes, unit):
                    row[u : u + unit] = row[u : u + unit][::-1]
            if not msb_bits:
                row = bytearray(int(f"{b:08b}"[::-1], 2) for b in row)
            bits = int.from_bytes(row, "big") >> (row_bytes * 8 - (right - left))
            line = y + font_ascent - ascent
            if 0 <= line < len(cell):
                shift = 8 - right
                cell[line] = (bits << shift if shift >= 0 else bits >> -shift) & 0xFF
        return cell

    encodings = Reader(data, tables[PCF_BDF_ENCODINGS])
    min2, max2, min1, max1, _default = encodings.read("h", 5)
    span = max2 - min2 + 1
    indexes = encodings.read("H", span * (max1 - min1 + 1))

    def lookup(code_point):
        b1, b2 = code_point >> 8, code_point & 0xFF
        if not (min1 <= b1 <= max1 and min2 <= b2 <= max2):
            return None
        index = indexes[(b1 - min1) * span + (b2 - min2)]
        return None if index == 0xFFFF else glyph(index)

    return font_ascent + font_descent, lookup


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: convert_font.py FONT.pcf[.gz] > data/cp437_8x16.inc")
    height, lookup = load_pcf(sys.argv[1])
    if height != 16:
        sys.exit(f"the font is {height} pixels high; the machine needs 16")
    out = ["// The machine's 8x16 CP437 font: 256 glyphs of 16 rows, bit 7 the leftmost pixel.",
           f"// Generated by scripts/convert_font.py; see cp437_8x16.LICENSE."]
    for code, point in enumerate(cp437_code_points()):
        cell = lookup(point)
        used = chr(point)
        if cell is None:
            for alternative in FALLBACKS.get(chr(point), ""):
                cell = lookup(ord(alternative))
                if cell is not None:
                    used = alternative
                    break
        if cell is None:
            sys.exit(f"no glyph for CP437 {code:#04x} (U+{point:04X}) nor a fallback")
        if used != chr(point):
            print(f"CP437 {code:#04x} U+{point:04X} {chr(point)} drawn as U+{ord(used):04X} {used}",
                  file=sys.stderr)
        out.append(", ".join(f"0x{b:02X}" for b in cell) + f",  // {code:#04x}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
