#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Packs the application icon's PNG files into one Windows icon (.ico).

    python3 tools/icons/make_ico.py OUT.ico src/app/icons/tovix-32.png ... tovix-256.png

Run by the Windows build (cmake/windows.cmake), so that the icon is drawn once, in the PNG
files. Images up to 128 pixels are stored as 32-bit bitmaps with their transparency mask, as
every version of Windows reads them; the 256-pixel one stays a PNG, as Windows keeps that size.
Only the standard library: the PNG files are 8-bit RGBA, not interlaced (tools/icons/make_icons.cpp
writes them so), and anything else is refused.
"""
import struct
import sys
import zlib


def read_png(path):
    """Width, height and the RGBA rows (top first) of an 8-bit RGBA PNG file, and its bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None or header[2:] != (8, 6, 0, 0, 0):
        raise SystemExit(f"{path}: not an 8-bit RGBA PNG without interlacing")
    width, height = header[0], header[1]
    raw = zlib.decompress(idat)
    stride, bpp = width * 4, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            up_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                nearest = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                row[i] = (row[i] + nearest) & 0xFF
            elif kind != 0:
                raise SystemExit(f"{path}: unknown PNG filter {kind}")
        rows.append(bytes(row))
        previous = row
    return width, height, rows, data


def bitmap(width, height, rows):
    """The icon image as Windows' 32-bit bitmap: header, BGRA pixels and the 1-bit mask (set
    where the pixel is fully transparent), both bottom row first."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels, mask = bytearray(), bytearray()
    mask_stride = (width + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + mask


def main():
    if len(sys.argv) < 3:
        raise SystemExit("usage: make_ico.py OUT.ico IMAGE.png...")
    images = []
    for path in sys.argv[2:]:
        width, height, rows, data = read_png(path)
        if width != height or width > 256:
            raise SystemExit(f"{path}: an icon image is square and at most 256 pixels")
        images.append((width, data if width == 256 else bitmap(width, height, rows)))
    images.sort()
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    out += b"".join(body for _, body in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
