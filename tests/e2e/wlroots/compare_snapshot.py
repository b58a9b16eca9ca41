#!/usr/bin/env python3
"""The snapshot's picture against the desktop's own pixels, block for block.
compare_snapshot.py PNG ZOOM SIDE X Y LAYOUT "pixels HEX..." : exit 0 when every
block's centre is the desktop pixel it magnifies."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, 'unexpected PNG form'
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prior = [], bytearray(stride)
    for r in range(height):
        kind = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prior[i]
            c = prior[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 0xFF
            elif kind == 2: line[i] = (line[i] + b) & 0xFF
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prior = line
    return width, height, lambda x, y: (rows[y][x * channels] << 16 |
                                        rows[y][x * channels + 1] << 8 | rows[y][x * channels + 2])


def main():
    png, zoom, side, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    words = sys.argv[7].split()
    if words[0] != 'pixels' or len(words) != 1 + side * side:
        print('  the desktop gave no pixels: ' + ' '.join(words[:3]), file=sys.stderr)
        return 1
    desktop = [int(w, 16) for w in words[1:]]
    width, height, pixel = read_png(png)
    if width != side * zoom or height != side * zoom:
        print('  snapshot is %dx%d, not %dx%d' % (width, height, side * zoom, side * zoom), file=sys.stderr)
        return 1
    wrong = []
    for j in range(side):
        for i in range(side):
            got = pixel(i * zoom + zoom // 2, j * zoom + zoom // 2)
            want = desktop[j * side + i]
            if got != want:
                wrong.append('(%d,%d) %06x not %06x' % (x - side // 2 + i, y - side // 2 + j, got, want))
    colours = len(set(desktop))
    if wrong:
        print('  %d blocks wrong, e.g. %s' % (len(wrong), '; '.join(wrong[:4])), file=sys.stderr)
        return 1
    print('  %d blocks right (%d colours in the square)' % (side * side, colours), file=sys.stderr)
    return 0


sys.exit(main())
