#!/usr/bin/env python3
"""Draws the installer's icon, a closed book with a gold title plate, and
writes it as an icon file with 48, 32 and 16 pixel images at 4, 8 and 32 bits
per pixel.  Run: make_icon.py lexsetup.ico"""
import struct
import sys

TRANSPARENT, OUTLINE, COVER, SPINE, PAGES, GOLD = range(6)

# True colours (r, g, b) and the nearest colours of the standard 16-colour
# palette (black, navy, white, yellow) for the 4- and 8-bit images.
RGB = {OUTLINE: (16, 32, 64), COVER: (31, 78, 154), SPINE: (22, 56, 112), PAGES: (244, 241, 232),
       GOLD: (232, 185, 48)}
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
       (255, 0, 255), (0, 255, 255), (255, 255, 255)]
VGA_INDEX = {OUTLINE: 0, COVER: 12, SPINE: 4, PAGES: 15, GOLD: 11}


def pixel(x, y, size):
    """What lies at pixel (x, y) of a size by size image, top row 0."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    left, right, top, bottom = 0.14, 0.86, 0.08, 0.92
    if not (left <= u <= right and top <= v <= bottom):
        return TRANSPARENT
    edge = 1.0 / size
    if u < left + edge or u > right - edge or v < top + edge or v > bottom - edge:
        return OUTLINE
    if u > right - 0.1 and top + 0.05 < v < bottom - 0.05:
        return PAGES
    if u < left + 0.12:
        return SPINE
    if 0.36 <= u <= right - 0.16 and (0.26 <= v <= 0.36 or 0.44 <= v <= 0.48):
        return GOLD
    return COVER


def row_bytes(bits, width):
    return (bits * width + 31) // 32 * 4


def image(size, bits):
    rows = [[pixel(x, y, size) for x in range(size)] for y in range(size)]
    palette = b''
    if bits in (4, 8):
        colours = VGA + [(0, 0, 0)] * ((1 << bits) - len(VGA))
        palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in colours)
    xor = b''
    for row in reversed(rows):  # bottom-up
        if bits == 32:
            line = b''.join(struct.pack('<BBBB', 0, 0, 0, 0) if p == TRANSPARENT else
                            struct.pack('<BBBB', RGB[p][2], RGB[p][1], RGB[p][0], 255) for p in row)
        elif bits == 8:
            line = bytes(0 if p == TRANSPARENT else VGA_INDEX[p] for p in row)
        else:
            indices = [0 if p == TRANSPARENT else VGA_INDEX[p] for p in row]
            line = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        xor += line + b'\0' * (row_bytes(bits, size) - len(line))
    mask = b''
    for row in reversed(rows):
        line = bytearray(row_bytes(1, size))
        for x, p in enumerate(row):
            if p == TRANSPARENT:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(line)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + palette + xor + mask


def main(path):
    images = [(size, bits, image(size, bits)) for size in (48, 32, 16) for bits in (4, 8, 32)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        colours = 16 if bits == 4 else 0
        out += struct.pack('<BBBBHHII', size, size, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, _, data in images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1])
