#!/usr/bin/env python3
"""Builds the executable's version record from the project version.

The record has the byte layout of a Windows VS_VERSIONINFO block: a fixed part with
the file version, a string table (language 0409, code page 1252) and the translation
list. It is written twice: as a raw .bin file (for tests and tools) and as a C++
source that places the bytes in an ELF section of their own, from where the program
reads them back out of its executable file.
"""

import argparse
import struct
import sys

# The reader takes at most this many bytes of the record.
RECORD_LIMIT = 1024

LANGUAGE = 0x0409    # English (United States)
CODE_PAGE = 1252     # Windows Latin-1
FIXED_SIGNATURE = 0xFEEF04BD
FIXED_STRUCT_VERSION = 0x00010000
FILE_FLAGS_MASK = 0x3F   # the flags a version record may use; none is set
TYPE_BINARY = 0
TYPE_TEXT = 1


def pad_to_32_bits(data):
    while len(data) % 4:
        data += b"\0"


def utf16(text):
    """Text as UTF-16LE with its terminating zero."""
    return (text + "\0").encode("utf-16-le")


def block(key, value=b"", value_length=0, value_type=TYPE_TEXT, children=()):
    """One node: length, value length, type, key, padding, value, padded children."""
    data = bytearray(6)
    data += utf16(key)
    pad_to_32_bits(data)
    data += value
    for child in children:
        pad_to_32_bits(data)
        data += child
    struct.pack_into("<HHH", data, 0, len(data), value_length, value_type)
    return bytes(data)


def text_entry(key, text):
    # A text value's length counts 16-bit characters, its terminating zero included.
    return block(key, utf16(text), len(text) + 1, TYPE_TEXT)


def fixed_part(file_version, product_version):
    major, minor, build, revision = file_version
    p_major, p_minor, p_build, p_revision = product_version
    return struct.pack(
        "<13I",
        FIXED_SIGNATURE,
        FIXED_STRUCT_VERSION,
        (major << 16) | minor,          # file version, most significant part
        (build << 16) | revision,       # file version, least significant part
        (p_major << 16) | p_minor,      # product version
        (p_build << 16) | p_revision,
        FILE_FLAGS_MASK,
        0,                              # file flags: none
        0,                              # operating system: unknown
        0,                              # file type: unknown
        0,                              # file subtype
        0, 0,                           # file date
    )


def version_record(version, product, web):
    numbers = [int(part) for part in version.split(".")]
    if len(numbers) != 4 or any(not 0 <= n <= 0xFFFF for n in numbers):
        raise ValueError(f"version {version!r} is not four numbers from 0 to 65535")
    entries = [
        ("CompanyName", web),
        ("FileDescription", product),
        ("FileVersion", ",".join(str(n) for n in numbers)),
        ("InternalName", product),
        ("LegalCopyright", web),
        ("LegalTrademarks", web),
        ("OriginalFilename", product),
        ("ProductName", product),
        ("ProductVersion", ""),
        ("Comments", web),
        ("Web", web),
    ]
    table_key = f"{LANGUAGE:04X}{CODE_PAGE:04X}"
    string_table = block(table_key, children=[text_entry(k, v) for k, v in entries])
    string_file_info = block("StringFileInfo", children=[string_table])
    translation = block("Translation", struct.pack("<HH", LANGUAGE, CODE_PAGE), 4, TYPE_BINARY)
    var_file_info = block("VarFileInfo", children=[translation])
    fixed = fixed_part(numbers, (0, 0, 0, 0))
    return block("VS_VERSION_INFO", fixed, len(fixed), TYPE_BINARY,
                 children=[string_file_info, var_file_info])


def cpp_source(record, section):
    rows = []
    for start in range(0, len(record), 16):
        rows.append("    " + " ".join(f"0x{b:02x}," for b in record[start:start + 16]))
    body = "\n".join(rows)
    return (
        "// Generated at build time from the project version: the executable's version\n"
        "// record, kept in a section of its own so the program can find it in its file.\n"
        "namespace dialwise {\n"
        f"extern const unsigned char embedded_version_record[{len(record)}];\n"
        f'[[gnu::section("{section}"), gnu::used]]\n'
        f"const unsigned char embedded_version_record[{len(record)}] = {{\n"
        f"{body}\n"
        "};\n"
        "}  // namespace dialwise\n"
    )


def write_if_changed(path, data):
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as out:
        out.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--section", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--cpp", required=True)
    args = parser.parse_args()

    record = version_record(args.version, args.product, args.web)
    if len(record) > RECORD_LIMIT:
        sys.exit(f"version record is {len(record)} bytes; the reader takes {RECORD_LIMIT}")
    write_if_changed(args.bin, record)
    write_if_changed(args.cpp, cpp_source(record, args.section).encode("ascii"))


if __name__ == "__main__":
    main()
