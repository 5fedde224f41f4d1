#!/usr/bin/env python3
"""Wraps a PNG picture in a one-page PDF of the same size (one pixel to one point), so that
groff's PDF output can place it. Only the standard library: an 8-bit RGB picture without
interlacing goes in as it is (PDF reads PNG's own compressed rows); any other 8-bit,
non-interlaced picture is decoded, put on white where it is transparent, and compressed anew.
Given an area (left, top, width and height in pixels, from the picture's top-left corner), the
page shows only that part of the picture, one pixel to one point as well.

    png-to-pdf.py <input.png> <output.pdf> [<left> <top> <width> <height>]
"""

import struct
import sys
import zlib


def read_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position = 8
    while position < len(data):
        (length,) = struct.unpack(">I", data[position:position + 4])
        kind = data[position + 4:position + 8]
        yield kind, data[position + 8:position + 8 + length]
        position += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, channels):
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        kind = raw[position]
        row = bytearray(raw[position + 1:position + 1 + stride])
        position += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                up_left = previous[i - channels] if i >= channels else 0
                row[i] = (row[i] + paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise ValueError("unknown PNG row filter %d" % kind)
        rows.append(row)
        previous = row
    return rows


def rgb_on_white(rows, channels):
    out = bytearray()
    for row in rows:
        if channels == 4 and row[3::4] == b"\xff" * (len(row) // 4):
            # Opaque, as screenshots are: the colours as they are, without per-pixel arithmetic.
            rgb = bytearray(len(row) // 4 * 3)
            for component in range(3):
                rgb[component::3] = row[component::4]
            out += rgb
            continue
        for i in range(0, len(row), channels):
            if channels in (1, 2):
                colour = [row[i]] * 3
            else:
                colour = list(row[i:i + 3])
            alpha = row[i + channels - 1] if channels in (2, 4) else 255
            out += bytes((c * alpha + 255 * (255 - alpha) + 127) // 255 for c in colour)
    return bytes(out)


def image_stream(png):
    header = None
    compressed = b""
    for kind, body in read_chunks(png):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
    if header is None:
        raise ValueError("the PNG file has no header")
    width, height, depth, colour_type, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour_type)
    if depth != 8 or interlace != 0 or channels is None:
        raise ValueError("only 8-bit, non-interlaced grey, RGB or RGBA pictures are supported")
    if colour_type == 2:
        parameters = b"/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns %d >>" % width
        return width, height, compressed, parameters
    rows = unfilter(zlib.decompress(compressed), width, height, channels)
    return width, height, zlib.compress(rgb_on_white(rows, channels), 9), b""


def write_pdf(width, height, stream, parameters, area=None):
    left, top, page_width, page_height = area if area is not None else (0, 0, width, height)
    if left < 0 or top < 0 or page_width <= 0 or page_height <= 0 or left + page_width > width or top + page_height > height:
        raise ValueError("the area %r lies outside the %d x %d picture" % (area, width, height))
    # The whole picture, moved so that the area's bottom-left corner is the page's; the page
    # cuts off the rest.
    content = b"q %d 0 0 %d %d %d cm /Picture Do Q" % (width, height, -left, -(height - top - page_height))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /XObject << /Picture 4 0 R >> >> /Contents 5 0 R >>"
        % (page_width, page_height),
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        b"/Filter /FlateDecode %s /Length %d >>\nstream\n" % (width, height, parameters, len(stream)) + stream + b"\nendstream",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main():
    if len(sys.argv) not in (3, 7):
        sys.exit("usage: png-to-pdf.py <input.png> <output.pdf> [<left> <top> <width> <height>]")
    try:
        area = tuple(int(value) for value in sys.argv[3:]) or None
        with open(sys.argv[1], "rb") as source:
            pdf = write_pdf(*image_stream(source.read()), area)
    except (OSError, ValueError, zlib.error) as error:
        sys.exit("png-to-pdf.py: %s: %s" % (sys.argv[1], error))
    with open(sys.argv[2], "wb") as target:
        target.write(pdf)


if __name__ == "__main__":
    main()
