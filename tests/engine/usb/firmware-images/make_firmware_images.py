#!/usr/bin/env python3
"""Writes the controller firmware image fixtures into the given folder.

Each image starts with a free byte, then the 15-byte image signature, then
the version (major, minor, patch), then deterministic filler. The lengths
straddle the accepted range (30668 to 32768 bytes) and the page rules.
"""
import os
import sys

SIGNATURE = b"SORREL-CTRL-IMG"
VERSION = bytes([2, 5, 7])


def image(length, signature=SIGNATURE):
    head = b"\x02" + signature + VERSION
    state = 0x1234
    body = bytearray()
    while len(head) + len(body) < length:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        body.append((state >> 16) & 0xFF)
    return (head + bytes(body))[:length]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    images = {"image-%d.bin" % n: image(n) for n in (30667, 30668, 31000, 32256, 32768, 32769)}
    images["image-bad-signature.bin"] = image(31000, SIGNATURE[:14] + b"X")
    for name, data in images.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
