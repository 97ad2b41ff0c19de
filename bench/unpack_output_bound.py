#!/usr/bin/env python3
"""srcunpack on crafted, damaged variable files of up to 64 KiB: the size of
the text against the size of the input, and the time of each run.

Usage: bench/unpack_output_bound.py PATH/TO/srcunpack [RANDOM_FILES]

Prints one line per case; exits 1 when a text is more than 64 times its input
(the bound srcunpack keeps on any input). Times are reported, not judged."""
import os, random, struct, subprocess, sys, tempfile, time

LIMIT = 64


def variable(records=b"", index=b"", names=b"\x00", constants=b"", imports=b"", sections=(), offsets=None):
    body = bytearray(b"QrnS\x01\x01\x00\x00" + bytes(12))
    body += records
    marks = [len(body)]
    for region in (index, names, constants, imports):
        body += region
        marks.append(len(body))
    for flags, start, end, name in sections:
        body += struct.pack("<BHH", flags, start, end) + name.ljust(8, b"\x00")
    marks.append(len(body))
    body[8:20] = struct.pack("<6H", *(offsets or marks))
    return bytes(body)


def varfile(*bodies):
    data = b""
    for body in bodies:
        content = struct.pack("<H", len(body)) + body
        data += struct.pack("<HHB", 13, len(content), 0x15) + b"DAMAGED\x00\x00\x00" + struct.pack("<H", len(content))
        data += content
    return b"**TI83F*\x1a\x0a\x00" + bytes(42) + struct.pack("<H", len(data) & 0xFFFF) + data + struct.pack("<H", sum(data) & 0xFFFF)


def cases(rng, randoms):
    records = bytes([0x00, 0x90]) * 30000
    yield "sections all spanning the body", varfile(variable(records, sections=[(1, 20, 20 + len(records), b"ALL")] * 300))
    refs = (bytes([0xFE, 0x17]) + b"\x00\x00" * 31) * 900
    name = bytes([0x11] * 4000 + [0x10])
    yield "a long name referred to everywhere", varfile(variable(refs, index=b"\x01\x00\xff", names=b"\x00\x01" + name,
                                                                  sections=[(1, 20, 20 + len(refs), b"MAIN")]))
    yield "index entries sharing one unended name", varfile(variable(b"\xc2\x17\x00\x01", index=b"\x01\x00\x01" * 5000,
                                                                     names=b"\x00" + bytes([0x11] * 40000),
                                                                     sections=[(1, 20, 24, b"MAIN")]))
    yield "tables past a small body", varfile(variable(b"\x00\x90", offsets=[22, 40000, 65000, 65500, 65500, 65535]))
    yield "constants past a small body", varfile(variable(b"", offsets=[20, 20, 21, 65535, 65535, 65535]))
    wide = b"".join(bytes([0x00, op]) for op in range(256)) * 120
    yield "two-byte records of every opcode", varfile(variable(wide, sections=[(1, 20, 20 + len(wide), b"OPS")]))
    directives = b"".join(bytes([0xC0, code]) for code in range(256)) * 120
    yield "directive records without payload", varfile(variable(directives, sections=[(1, 20, 20 + len(directives), b"DIR")]))
    for i in range(randoms):
        size = rng.choice([200, 4000, 65000])
        body = bytearray(rng.randrange(256) for _ in range(size))
        body[0:5] = b"QrnS\x01"
        for k in range(6):
            struct.pack_into("<H", body, 8 + 2 * k, rng.randrange(20, size + 50))
        yield "random body %d (%d bytes)" % (i, size), varfile(bytes(body))


def main():
    program = sys.argv[1]
    randoms = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    rng = random.Random(22)
    worst = 0.0
    slowest = 0.0
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "case.8xv")
        for what, image in cases(rng, randoms):
            with open(path, "wb") as f:
                f.write(image)
            started = time.monotonic()
            run = subprocess.run([program, "-o", "-", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            seconds = time.monotonic() - started
            ratio = len(run.stdout) / len(image)
            worst = max(worst, ratio)
            slowest = max(slowest, seconds)
            print("%-44s input %6d  text %9d (%5.1fx)  messages %8d  %.3f s" %
                  (what, len(image), len(run.stdout), ratio, len(run.stderr), seconds))
    print("largest text: %.1f times its input; slowest run: %.3f s" % (worst, slowest))
    return 1 if worst > LIMIT else 0


if __name__ == "__main__":
    sys.exit(main())
