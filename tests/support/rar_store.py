#!/usr/bin/env python3
# Writes a RAR 4 archive holding the given files stored (method 0x30, no compression), as the
# field's RAR tool writes one with -m0: no free tool on Debian writes RAR, and the readers'
# tests need one. Usage: rar_store.py ARCHIVE.rar FILE...
import struct
import sys
import zlib


def block(head_type, flags, body):
    rest = struct.pack('<BHH', head_type, flags, 7 + len(body)) + body
    # A header's CRC is the low 16 bits of the CRC-32 of what follows it.
    return struct.pack('<H', zlib.crc32(rest) & 0xFFFF) + rest


with open(sys.argv[1], 'wb') as out:
    out.write(b'Rar!\x1a\x07\x00')
    out.write(block(0x73, 0, struct.pack('<HI', 0, 0)))
    for name in sys.argv[2:]:
        with open(name, 'rb') as f:
            data = f.read()
        encoded = name.encode()
        # Packed and unpacked size, host OS 2 (attributes as on a PC), CRC-32, DOS time,
        # version 2.0, method stored, name length, the archive attribute; then the name.
        body = struct.pack('<IIBIIBBHI', len(data), len(data), 2, zlib.crc32(data), 0x5A8E3100,
                           20, 0x30, len(encoded), 0x20) + encoded
        out.write(block(0x74, 0x8000, body))
        out.write(data)
    out.write(block(0x7b, 0x4000, b''))
