#!/usr/bin/env python3
"""Writes the sample mask, assets/Fendrake/UtopiaStadium_P.bmp.

The picture is 256 by 320 pixels and is stretched 16 times on load, so one
picture pixel covers 16 by 16 world units of one quarter of the field
(column |X|, row |Y|, the centre of the field at the top left).

- blue 255 in front of the goal (|X| < 880, |Y| >= 4480): forbidden to a car in
  its own half, so nobody parks in their own goal mouth;
- red 255 in the far corners (|X| >= 3072, |Y| >= 4096): forbidden to a car in
  the other side's half, so nobody camps in the opponent's corners;
- green 40 everywhere: marks nothing, but shows the field in the overlay.
"""
import pathlib
import struct

WIDTH, HEIGHT, SCALE = 256, 320, 16


def colour(u, v):
    x, y = u * SCALE, v * SCALE
    blue = 255 if x < 880 and y >= 4480 else 0
    red = 255 if x >= 3072 and y >= 4096 else 0
    return bytes((blue, 40, red))  # BMP stores blue, green, red


def main():
    stride = (WIDTH * 3 + 3) // 4 * 4
    rows = []
    for v in reversed(range(HEIGHT)):  # bottom-up, as BMP stores rows
        line = b"".join(colour(u, v) for u in range(WIDTH))
        rows.append(line + b"\0" * (stride - len(line)))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "Fendrake" / "UtopiaStadium_P.bmp"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(header + info + pixels)


if __name__ == "__main__":
    main()
