#!/usr/bin/env python3
"""The volumes of tools/kill-sweep, and its checks.

    kill_sweep_volume.py make DIR           a volume DIR/Media with two projects, most files with
                                            an AppleDouble sidecar; its record in DIR/record.json
    kill_sweep_volume.py check DIR [TARGET [some]]
                                            every recorded file lies once below DIR/Media, whole,
                                            with its sidecar beside it and no temporary anywhere;
                                            with TARGET, every file of the project Spot30 lies
                                            there too, whole, with its sidecar (with "some": each
                                            that is there is whole, and has its sidecar)
Exits 1, naming each problem, when a check fails.
"""

import hashlib
import json
import os
import struct
import sys

MEDIA = "OMFI MediaFiles"


def media_bytes(project, size, seed):
    """A media file whose trailer names its project, as the editing system writes one."""
    body = hashlib.sha256(str(seed).encode()).digest() * (size // 32 + 1)
    body = body[:size].replace(b"_", b"-")
    name_at = len(body)
    body += project.encode().ljust(32, b"\x00")
    tail = b"\x00" * 8 + b"_PJ" + b"\x00" * 21 + struct.pack("<i", name_at) + b"\x00" * 4
    tail += struct.pack("<h", len(tail) + 4) + b"\x00\x00"
    return body + tail


def sidecar_bytes(seed):
    """An AppleDouble sidecar with Finder info of its own."""
    finder = b"ATmf" + struct.pack(">I", seed) + b"\x00" * 24
    header = struct.pack(">II", 0x00051607, 0x00020000) + b"Mac OS X        " + struct.pack(">H", 1)
    entry = struct.pack(">III", 9, 26 + 12, len(finder))
    return header + entry + finder


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make(root):
    media = os.path.join(root, "Media", MEDIA)
    os.makedirs(media)
    record = {}
    files = [("Spot30 %02d.omf" % i, "Spot30", 3000 + 997 * i, i % 4 != 1) for i in range(1, 9)]
    files += [("Promo %02d.omf" % i, "Promo", 2000 + 17 * i, True) for i in range(1, 3)]
    for seed, (name, project, size, sidecar) in enumerate(files, start=1):
        path = os.path.join(media, name)
        with open(path, "wb") as f:
            f.write(media_bytes(project, size, seed))
        entry = {"project": project, "data": digest(path), "sidecar": None}
        if sidecar:
            with open(os.path.join(media, "._" + name), "wb") as f:
                f.write(sidecar_bytes(seed))
            entry["sidecar"] = digest(os.path.join(media, "._" + name))
        record[name] = entry
    with open(os.path.join(root, "record.json"), "w") as f:
        json.dump(record, f)


def walk(top):
    found = {}
    temporaries = []
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith(".part") and name.startswith("."):
                temporaries.append(path)
            found.setdefault(name, []).append(path)
    return found, temporaries


def check(root, target=None, some=False):
    with open(os.path.join(root, "record.json")) as f:
        record = json.load(f)
    problems = []
    found, temporaries = walk(os.path.join(root, "Media"))
    problems += ["temporary left: " + t for t in temporaries]
    for name, entry in record.items():
        paths = found.get(name, [])
        if len(paths) != 1:
            problems.append("%s lies %d times" % (name, len(paths)))
            continue
        if digest(paths[0]) != entry["data"]:
            problems.append(name + " changed")
        sidecars = found.get("._" + name, [])
        beside = os.path.join(os.path.dirname(paths[0]), "._" + name)
        if entry["sidecar"] is None:
            if sidecars:
                problems.append(name + " got a sidecar")
        elif sidecars != [beside]:
            problems.append("%s: sidecar at %s, not beside it" % (name, sidecars))
        elif digest(beside) != entry["sidecar"]:
            problems.append(name + ": sidecar changed")
    if target:
        copied, temporaries = walk(target)
        problems += ["temporary left in the target: " + t for t in temporaries]
        for name, entry in record.items():
            if entry["project"] != "Spot30":
                continue
            path = os.path.join(target, name)
            if some and not os.path.exists(path):
                continue
            if not os.path.exists(path) or digest(path) != entry["data"]:
                problems.append(name + " not copied whole")
            sidecar = os.path.join(target, "._" + name)
            if entry["sidecar"] and (not os.path.exists(sidecar) or digest(sidecar) != entry["sidecar"]):
                problems.append(name + ": sidecar not copied whole")
    for problem in problems:
        print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None,
                       len(sys.argv) > 4 and sys.argv[4] == "some"))
    else:
        print(__doc__)
        sys.exit(2)
