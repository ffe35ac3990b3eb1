#!/usr/bin/env bash
# Writes the differential corpus: small mask-like pictures in the variants that
# people's tools write (ImageMagick 6 and Pillow from Debian, and our own BMP
# writer through the fuzzing seeds), each decoded by GDI+ under Wine and by our
# layer, and compared. Run from anywhere; rewrites tests/differential/corpus/.
# Needs: imagemagick, python3-pil (scripts/install-windows-deps.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/corpus"
python=/usr/bin/python3  # Debian's, with python3-pil
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# The sources: blue and red zones on black, a soft rim at 250, a white spot, a
# grey and a row of other colours (more than 16, so that ImageMagick writes 8
# bits a pixel), at an odd and an even width; and the same with alpha.
"$python" - "$work" <<'PY'
import sys
from PIL import Image
work = sys.argv[1]
def mask(w, h, alpha=False):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 255))
    px = im.load()
    for y in range(h):
        for x in range(w):
            c = (0, 0, 0, 255)
            if x < w // 2 and y >= h // 3: c = (0, 0, 255, 255)
            if x >= w // 2 and y < 2 * h // 3: c = (255, 0, 0, 255)
            if x == w // 2: c = (0, 0, 250, 255)
            if (x, y) == (1, 1): c = (255, 255, 255, 255)
            if (x, y) == (w - 2, h - 2): c = (128, 128, 128, 255)
            if y == h - 1 and x > 1: c = (x * 16, x * 8, 255 - x * 4, 255)  # more than 16 colours
            if alpha and y == 0: c = c[:3] + (x * 255 // (w - 1),)
            px[x, y] = c
    return im
for w, h in ((13, 11), (16, 12)):
    mask(w, h).convert("RGB").save(f"{work}/rgb-{w}x{h}.png")
    mask(w, h, True).save(f"{work}/rgba-{w}x{h}.png")
PY

magick() { convert "$@"; }
for size in 13x11 16x12; do
  rgb="$work/rgb-$size.png"; rgba="$work/rgba-$size.png"
  # BMP from ImageMagick 6
  magick "$rgb" -type TrueColor BMP3:"$out/im-bmp24-$size.bmp"
  magick "$rgb" -type TrueColor BMP2:"$out/im-bmp24-os2-$size.bmp"
  magick "$rgba" BMP:"$out/im-bmp32-v5-alpha-$size.bmp"
  magick "$rgb" -define bmp:subtype=RGB565 BMP:"$out/im-bmp16-rgb565-$size.bmp"
  magick "$rgb" -define bmp:subtype=RGB555 BMP:"$out/im-bmp16-rgb555-$size.bmp"
  magick "$rgb" -type Palette BMP3:"$out/im-bmp8-rle8-$size.bmp"
  magick "$rgb" -type Palette -compress None BMP3:"$out/im-bmp8-$size.bmp"
  magick "$rgb" -type Palette -colors 16 -compress None BMP3:"$out/im-bmp4-$size.bmp"
  magick "$rgb" -monochrome BMP3:"$out/im-bmp1-$size.bmp"
  # PNG from ImageMagick 6
  magick "$rgb" PNG24:"$out/im-png-rgb8-$size.png"
  magick "$rgba" PNG32:"$out/im-png-rgba8-$size.png"
  magick "$rgb" PNG48:"$out/im-png-rgb16-$size.png"
  magick "$rgba" PNG64:"$out/im-png-rgba16-$size.png"
  magick "$rgb" PNG8:"$out/im-png-palette-$size.png"
  magick "$rgb" -interlace PNG PNG24:"$out/im-png-rgb8-interlaced-$size.png"
  magick "$rgb" -colorspace Gray PNG:"$out/im-png-gray-$size.png"
  magick "$rgb" -gamma 0.8 -define png:include-chunk=gAMA,cHRM PNG24:"$out/im-png-gama-chrm-$size.png"
  # GIF and JPEG from ImageMagick 6
  magick "$rgb" GIF:"$out/im-gif-$size.gif"
  magick "$rgb" -interlace GIF GIF:"$out/im-gif-interlaced-$size.gif"
  magick "$rgb" -quality 95 JPEG:"$out/im-jpeg-baseline-$size.jpg"
  magick "$rgb" -quality 95 -interlace JPEG JPEG:"$out/im-jpeg-progressive-$size.jpg"
  magick "$rgb" -quality 95 -colorspace Gray JPEG:"$out/im-jpeg-gray-$size.jpg"
  magick "$rgb" -quality 95 -colorspace CMYK JPEG:"$out/im-jpeg-cmyk-$size.jpg"
done

# The same from Pillow
"$python" - "$work" "$out" <<'PY'
import sys
from PIL import Image
work, out = sys.argv[1], sys.argv[2]
for size in ("13x11", "16x12"):
    rgb = Image.open(f"{work}/rgb-{size}.png").convert("RGB")
    rgba = Image.open(f"{work}/rgba-{size}.png").convert("RGBA")
    pal = rgb.quantize(colors=8)
    rgb.save(f"{out}/pil-bmp24-{size}.bmp")
    rgba.save(f"{out}/pil-bmp32-alpha-{size}.bmp")
    pal.save(f"{out}/pil-bmp8-{size}.bmp")
    rgb.convert("L").save(f"{out}/pil-bmp8-gray-{size}.bmp")
    rgb.convert("1").save(f"{out}/pil-bmp1-{size}.bmp")
    rgb.save(f"{out}/pil-png-rgb8-{size}.png")
    rgba.save(f"{out}/pil-png-rgba8-{size}.png")
    rgb.convert("L").save(f"{out}/pil-png-gray8-{size}.png")
    rgba.convert("LA").save(f"{out}/pil-png-gray-alpha-{size}.png")
    rgb.convert("1").save(f"{out}/pil-png-gray1-{size}.png")
    rgb.convert("L").point(lambda v: v * 257).convert("I;16").save(f"{out}/pil-png-gray16-{size}.png")
    pal.save(f"{out}/pil-png-palette-{size}.png")
    # A palette with a transparent entry: the red zones' colour.
    red = next(i for i, c in enumerate(zip(*[iter(pal.getpalette()[:24])] * 3)) if c == (255, 0, 0))
    pal.save(f"{out}/pil-png-palette-trns-{size}.png", transparency=red)
    pal.save(f"{out}/pil-gif-{size}.gif", interlace=False)
    pal.save(f"{out}/pil-gif-interlaced-{size}.gif", interlace=True)
    pal.save(f"{out}/pil-gif-transparent-red-{size}.gif", transparency=red, interlace=False)
    blue = next(i for i, c in enumerate(zip(*[iter(pal.getpalette()[:24])] * 3)) if c == (0, 0, 255))
    pal.save(f"{out}/pil-gif-transparent-blue-{size}.gif", transparency=blue, interlace=False)
    rgb.save(f"{out}/pil-jpeg-baseline-{size}.jpg", quality=95)
    rgb.save(f"{out}/pil-jpeg-444-{size}.jpg", quality=95, subsampling=0)
    rgb.save(f"{out}/pil-jpeg-420-{size}.jpg", quality=95, subsampling=2)
    rgb.save(f"{out}/pil-jpeg-progressive-{size}.jpg", quality=95, progressive=True)
    rgb.convert("L").save(f"{out}/pil-jpeg-gray-{size}.jpg", quality=95)
    rgb.convert("CMYK").save(f"{out}/pil-jpeg-cmyk-{size}.jpg", quality=95)
PY

# A 24-bit BMP with unused bytes between its headers and its pixels, where its
# pixel offset says; and files cut off inside their pixel data.
"$python" - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
bmp = bytearray(open(f"{out}/im-bmp24-13x11.bmp", "rb").read())
offset = struct.unpack_from("<I", bmp, 10)[0]
bmp[offset:offset] = b"\xab" * 10
struct.pack_into("<I", bmp, 10, offset + 10)
struct.pack_into("<I", bmp, 2, len(bmp))
open(f"{out}/edit-bmp24-gap-before-pixels-13x11.bmp", "wb").write(bmp)
for name in ("im-bmp24-16x12.bmp", "pil-png-rgb8-16x12.png", "pil-gif-16x12.gif"):
    data = open(f"{out}/{name}", "rb").read()
    open(f"{out}/cut-{name}", "wb").write(data[: len(data) * 2 // 3])
PY

# Our own writer's pictures: the fuzzing seeds, among them a top-down 32-bit BMP
# and hand-made run-length ones.
for seed in "$here"/../../fuzz/corpus/seeds/*; do
  cp "$seed" "$out/ours-$(basename "$seed")"
done
echo "$(ls "$out" | wc -l) pictures, $(du -sk "$out" | cut -f1) KiB in $out"
