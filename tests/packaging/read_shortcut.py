#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the Shell Link binary format) and prints what it
starts as JSON: the target's path, the arguments, the working folder ("Start in"),
the description and the icon. The Windows installer's test reads back the Start-menu
entries with it.

    read_shortcut.py FILE.lnk

The layout: a 76-byte header whose flags say which parts follow; the target's item
list (skipped); the link information with the target's local path; then the strings,
each a 16-bit count of characters (UTF-16 when the Unicode flag is set) in a fixed
order: description, relative path, working folder, arguments, icon."""
import json
import struct
import sys

HEADER_SIZE = 0x4C
HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
STRING_FLAGS = [  # in the order the strings follow each other
    (0x04, "description"),
    (0x08, "relative_path"),
    (0x10, "working_dir"),
    (0x20, "arguments"),
    (0x40, "icon"),
]
IS_UNICODE = 0x80
LOCAL_PATH = 0x01  # link information flag: volume and local base path present


def c_string(data: bytes, at: int, wide: bool) -> str:
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    end = data.index(b"\0", at)
    return data[at:end].decode("cp1252")


def read_shortcut(data: bytes) -> dict:
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data, 0)[0] != HEADER_SIZE:
        raise ValueError("not a shortcut: the header size is not 76")
    flags = struct.unpack_from("<I", data, 20)[0]
    fields = {"target": None}
    at = HEADER_SIZE
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & HAS_LINK_INFO:
        info = at
        size, header_size, info_flags = struct.unpack_from("<III", data, info)
        if info_flags & LOCAL_PATH:
            base_at, _, suffix_at = struct.unpack_from("<III", data, info + 16)
            if header_size >= 0x24:  # the Unicode forms of both
                wide_base_at, wide_suffix_at = struct.unpack_from("<II", data, info + 28)
                fields["target"] = (c_string(data, info + wide_base_at, True) +
                                    c_string(data, info + wide_suffix_at, True))
            else:
                fields["target"] = (c_string(data, info + base_at, False) +
                                    c_string(data, info + suffix_at, False))
        at += size
    wide = bool(flags & IS_UNICODE)
    for flag, name in STRING_FLAGS:
        if not flags & flag:
            fields[name] = None
            continue
        count = struct.unpack_from("<H", data, at)[0]
        at += 2
        length = count * (2 if wide else 1)
        raw = data[at:at + length]
        if len(raw) != length:
            raise ValueError(f"the {name} string runs past the end of the file")
        # Some writers count the terminating NUL too.
        fields[name] = raw.decode("utf-16-le" if wide else "cp1252").rstrip("\0")
        at += length
    return fields


def main() -> int:
    with open(sys.argv[1], "rb") as f:
        print(json.dumps(read_shortcut(f.read()), ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
