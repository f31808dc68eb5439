#!/usr/bin/env python3
"""The version resource of Windows programs: the fixed file information and the strings that
the file's properties show hold the project's version.

    version_resource_test.py VERSION EXE...
"""

import struct
import sys


def string_value(data, key):
    """The value of a StringFileInfo entry: UTF-16 key, padding to 32 bits, UTF-16 value."""
    marker = (key + "\0").encode("utf-16-le")
    at = data.find(marker)
    if at < 0:
        return None
    at += len(marker)
    at += -at % 4
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def check(path, version):
    with open(path, "rb") as exe:
        data = exe.read()
    faults = []
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return ["no VS_FIXEDFILEINFO"]
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", data, at)
    parts = [int(p) for p in version.split(".")] + [0] * 4
    want_ms, want_ls = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    if (file_ms, file_ls) != (want_ms, want_ls):
        faults.append("file version %08x %08x" % (file_ms, file_ls))
    if (product_ms, product_ls) != (want_ms, want_ls):
        faults.append("product version %08x %08x" % (product_ms, product_ls))
    for key in ("FileVersion", "ProductVersion"):
        value = string_value(data, key)
        if value != version:
            faults.append("%s is %r" % (key, value))
    name = path.rsplit("/", 1)[-1]
    if string_value(data, "OriginalFilename") != name:
        faults.append("OriginalFilename is %r" % string_value(data, "OriginalFilename"))
    if string_value(data, "ProductName") != "Trevani":
        faults.append("ProductName is %r" % string_value(data, "ProductName"))
    return faults


def main():
    version, paths = sys.argv[1], sys.argv[2:]
    failed = False
    for path in paths:
        faults = check(path, version)
        print("%s: %s" % (path, "; ".join(faults) if faults else "version " + version))
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
