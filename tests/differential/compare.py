#!/usr/bin/env python3
"""Decodes the corpus through GDI+ (the Windows decode_dump, one Wine process
for the whole corpus) and through our layer (a Linux decode_dump), and fails on
any picture where the two disagree in whether it decodes, its size or a pixel,
unless the table of known differences below lists it with its reason."""

import argparse
import fnmatch
import os
import subprocess
import sys

# Pictures on which Wine's GDI+ and our layer are known to differ, each with
# why: where Wine's GDI+ itself is not what Windows does, or where what Windows
# does is not known and our layer follows the format's own rules.
KNOWN_DIFFERENCES = {
    "im-bmp16-rgb555-*.bmp":
        "Wine's GDI+ widens the 5-bit green of 5-5-5 bit fields otherwise than red and blue (15 gives 7F "
        "beside 7B); one value of one width cannot rightly widen two ways, so this is Wine's: ours repeats "
        "each channel's bits, as for red and blue.",
    "pil-jpeg-420-*.jpg":
        "4:2:0 JPEG: the format leaves the filter that widens half-resolution colour to each decoder "
        "(libjpeg-turbo's smooth one here, Wine's own there), and Windows' own filter is not known; a "
        "JPEG mask never keeps 255 exactly at a zone's edge anyway.",
    "pil-jpeg-baseline-*.jpg": "Pillow writes 4:2:0 by default: as pil-jpeg-420.",
    "pil-jpeg-progressive-*.jpg": "Pillow writes 4:2:0 by default: as pil-jpeg-420.",
    "ours-baseline.jpg": "written 4:2:0: as pil-jpeg-420.",
    "ours-bmp-rle?.bmp":
        "Run-length data that skips pixels or ends early: Wine's GDI+ leaves those pixels as whatever its "
        "memory held (the previous picture's pixels here); the format leaves them unset and Windows' choice "
        "is not known. Ours leaves them 0, which marks nothing.",
    "im-jpeg-cmyk-*.jpg":
        "CMYK JPEG: the format leaves the conversion of ink to light to the decoder; the two round "
        "differently, by 1 in a channel.",
}


def read_dump(path):
    pictures = {}
    with open(path, encoding="ascii") as dump:
        for line in dump:
            fields = line.rstrip("\n").split("\t")
            name, rest = fields[0], fields[1:]
            if rest and rest[0] == "ok" and len(rest) >= 4:
                pixels = rest[3].split(" ")
                pictures[name] = ("ok", int(rest[1]), int(rest[2]), pixels)
            else:
                pictures[name] = ("refused", 0, 0, [])
    return pictures


def describe(name, gdiplus, layer):
    if gdiplus[0] != layer[0]:
        return f"{name}: GDI+ {gdiplus[0]}, our layer {layer[0]}"
    if gdiplus[1:3] != layer[1:3]:
        return f"{name}: GDI+ {gdiplus[1]}x{gdiplus[2]}, our layer {layer[1]}x{layer[2]}"
    width = gdiplus[1]
    differing = [i for i, (a, b) in enumerate(zip(gdiplus[3], layer[3])) if a != b]
    if not differing:
        return None
    i = differing[0]
    return (f"{name}: {len(differing)} of {len(gdiplus[3])} pixels differ, first at {i % width},{i // width}: "
            f"GDI+ {gdiplus[3][i]}, our layer {layer[3][i]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--gdiplus", required=True, help="decode_dump.exe of the Windows build")
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--layer", required=True, help="decode_dump of a Linux build")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    if not os.access(args.layer, os.X_OK):
        print(f"no Linux decode_dump at {args.layer}: build it with "
              "`cmake --build --preset dev --target decode_dump` (scripts/test-windows.sh does)")
        return 1
    os.makedirs(args.work, exist_ok=True)
    gdiplus_dump = os.path.join(args.work, "gdiplus.txt")
    layer_dump = os.path.join(args.work, "layer.txt")
    subprocess.run([args.wine_run, args.gdiplus, args.corpus, gdiplus_dump], check=True)
    subprocess.run([args.layer, args.corpus, layer_dump], check=True)
    gdiplus, layer = read_dump(gdiplus_dump), read_dump(layer_dump)
    if sorted(gdiplus) != sorted(layer) or not gdiplus:
        print("the two dumps do not list the same pictures")
        return 1

    failures, known, stale = [], [], []
    for name in sorted(gdiplus):
        difference = describe(name, gdiplus[name], layer[name])
        reason = next((why for pattern, why in KNOWN_DIFFERENCES.items() if fnmatch.fnmatch(name, pattern)), None)
        if difference and reason:
            known.append(f"{difference}\n    known: {reason}")
        elif difference:
            failures.append(difference)
        elif reason:
            stale.append(name)
    decoded = sum(1 for p in gdiplus.values() if p[0] == "ok")
    print(f"{len(gdiplus)} pictures, {decoded} decoded by GDI+, {len(known)} known differences")
    for line in known:
        print(line)
    for name in stale:
        print(f"{name}: listed as a known difference, but both agree now")
    for line in failures:
        print(f"DIFFERENT {line}")
    return 1 if failures or stale else 0


if __name__ == "__main__":
    sys.exit(main())
