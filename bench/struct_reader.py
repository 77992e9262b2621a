"""A plain Python reader of a map's table of contents, built on struct, for comparison with the
quorvel module: the same header words, magics and the five tag columns as lists. It takes the
16-byte entries as ASCII class codes (the common case) and decodes names as UTF-8.

    python3 bench/struct_reader.py MAP
"""

import struct
import sys

HEADER_OFFSETS = [8, 16, 20, 24, 28, 340, 344, 352, 356, 360, 364, 368, 704, 708, 712, 716, 720]


def wrap(value):
    return (value + 2**31) % 2**32 - 2**31


def read(path):
    with open(path, "rb") as f:
        header = f.read(724)
        words = [struct.unpack_from("<i", header, o)[0] for o in HEADER_OFFSETS]
        index_offset, meta_start, file_table_offset = words[1], words[2], words[13]
        f.seek(index_offset)
        constant_magic, class_count, stored_tags, scenario, id_start, _, meta_count = struct.unpack(
            "<7i", f.read(28)
        )
        primary = wrap(constant_magic - (index_offset + 32))
        tags_offset = wrap(stored_tags - primary)
        f.seek(tags_offset)
        table = f.read(16 * meta_count)
        first_offset = struct.unpack_from("<i", table, 8)[0] if meta_count else 0
        secondary = wrap(first_offset - (index_offset + meta_start))
        codes, identifiers, offsets, sizes = [], [], [], []
        for code, identifier, offset, size in struct.iter_unpack("<4s3i", table):
            codes.append(code[::-1].decode("utf-8", "replace"))
            identifiers.append(identifier)
            offsets.append(offset)
            sizes.append(size)
        f.seek(file_table_offset)
        raw = bytearray()
        while raw.count(0) < meta_count:
            chunk = f.read(1 << 20)
            if not chunk:
                raise EOFError("names run past the end of the file")
            raw += chunk
        names = [n.decode("utf-8", "replace") for n in raw.split(b"\0", meta_count)[:meta_count]]
    return words, primary, secondary, [identifiers, offsets, sizes, codes, names]


if __name__ == "__main__":
    columns = read(sys.argv[1])[3]
    print(len(columns[0]), "tags")
