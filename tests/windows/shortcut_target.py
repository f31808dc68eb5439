#!/usr/bin/env python3
"""Prints the target of a Windows shortcut (.lnk): the local path in its link information, the
base path and the common suffix joined, as the shell resolves it on the machine that made it.

    shortcut_target.py FILE.lnk
Exits with status 1 and a message when the file is no shortcut or holds no local path.
"""
import struct
import sys

HAS_ID_LIST = 0x1
HAS_LINK_INFO = 0x2
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1
HEADER_SIZE = 0x4C


def c_string(data, at):
    end = data.index(b"\0", at)
    # The system's code page; a path of these programs is plain ASCII.
    return data[at:end].decode("latin-1")


def target(data):
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data, 0)[0] != HEADER_SIZE:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = HEADER_SIZE
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if not flags & HAS_LINK_INFO:
        raise ValueError("no link information")
    _, _, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
    if not info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        raise ValueError("no local path")
    return c_string(data, at + base) + c_string(data, at + suffix)


def main():
    try:
        with open(sys.argv[1], "rb") as link:
            print(target(link.read()))
    except (OSError, ValueError, struct.error) as error:
        print("%s: %s" % (sys.argv[1], error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
