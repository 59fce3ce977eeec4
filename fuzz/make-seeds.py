#!/usr/bin/env python3
"""Writes small generated seed inputs for the fuzz targets: python3 make-seeds.py TARGET DIR."""

import struct
import sys
from pathlib import Path


def database(records, count=None, little=False, version=2):
    """A media database: the magic number and version, the count at 8, then the records."""
    order = "<" if little else ">"
    out = struct.pack(">II", 0x7A9, version)
    out += struct.pack(order + "i", len(records) if count is None else count)
    for mob, filename, project in records:
        out += mob
        out += struct.pack(order + "h", len(filename)) + filename
        out += struct.pack(order + "h", len(project)) + project
        out += b"\x00" * 12
    return out


def media_with_trailer(project, body=b"RIFF\x24\x00\x00\x00WAVEfmt "):
    """A media file whose tail holds a "_PJ" field pointing at a 32-byte project name."""
    name_at = len(body)
    body += project.ljust(32, b"\x00")
    tail_length = 36
    tail = b"_PJ" + b"\x00" * 21 + struct.pack("<i", name_at) + b"\x00" * 4
    tail += struct.pack("<h", tail_length) + b"\x00\x00"
    assert len(tail) == tail_length
    return body + tail


def ber(length):
    """The shortest BER length."""
    if length < 0x80:
        return bytes([length])
    digits = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(digits)]) + digits


def klv(key, value):
    return key + ber(len(value)) + value


def mxf(project=None, attribute_project=None, little=False, reverse=False, large=0,
        counted=True):
    """An OP-Atom file: header partition, primer pack, preface, material package with an
    optional "_PJ" mob attribute, file and tape source packages, then a body partition with a
    little essence and a footer partition."""
    def pack_key(kind, status):
        return bytes.fromhex("060e2b34020501010d010201") + bytes([1, kind, status, 0])

    def set_key(kind):
        return bytes.fromhex("060e2b34025301010d01010101") + bytes([1, kind, 0])

    def local_set(kind, items):
        value = b"".join(struct.pack(">HH", tag, len(v)) + v for tag, v in items)
        return klv(set_key(kind), value)

    def iid(n):
        return b"mtwk-set" + struct.pack(">II", 0, n)

    def umid(last):
        return bytes.fromhex("060a2b340101010101010f001300000048c9d7e04e11011e060e2b347f7f2a") + \
            bytes([last])

    def utf16(text, le=False):
        return text.encode("utf-16-le" if le else "utf-16-be")

    def partition(kind, this, footer, header_count):
        op_atom = bytes.fromhex("060e2b34040101020d01020110030000")
        value = struct.pack(">HHIQQQQQIQI", 1, 3, 1, this, 0, footer, header_count, 0, 0, 0,
                            1 if kind == 3 else 0)
        value += op_atom + struct.pack(">II", 1, 16) + bytes.fromhex("060e2b34040101010d01030102020201")
        return klv(pack_key(kind, 4), value)

    primer_entries = [
        (0x3C0A, "060e2b34010101010101150200000000"),
        (0x4401, "060e2b34010101010101151000000000"),
        (0x4402, "060e2b34010101010103030201000000"),
        (0x4701, "060e2b34010101020601010402030000"),
        (0x8001, "a5fb7b25f61594b962fc3717492d42bf"),
        (0x8002, "a01c0004ac969f506095818347b111d4"),
    ]
    primer = struct.pack(">II", len(primer_entries), 18)
    primer += b"".join(struct.pack(">H", tag) + bytes.fromhex(label) for tag, label in primer_entries)

    preface = [(0x3C0A, iid(1))]
    if project is not None:
        preface.append((0x8001, utf16(project)))
    material = [(0x3C0A, iid(2)), (0x4401, umid(0))]
    while large > 0:
        n = min(large, 0xFFFF)
        material.append((0x7F01, b"\x00" * n))
        large -= n
    material.append((0x4402, utf16("Harbor Dawn 01")))
    sets = []
    if attribute_project is not None:
        material.append((0x8002, struct.pack(">II", 1, 16) + iid(6)))
        value = (b"L" if little else b"B") + bytes.fromhex("060e2b34010401010101020100000000")
        sets.append(local_set(0x3F, [(0x3C0A, iid(6)), (0x5001, utf16("_PJ")),
                                     (0x5003, value + utf16(attribute_project, little))]))
    sets = [local_set(0x2F, preface), local_set(0x36, material)] + sets + [
        local_set(0x37, [(0x3C0A, iid(3)), (0x4401, umid(1)),
                         (0x4402, utf16("Harbor Dawn 01.V1")), (0x4701, iid(4))]),
        local_set(0x28, [(0x3C0A, iid(4)), (0x3006, struct.pack(">I", 2))]),
        local_set(0x37, [(0x3C0A, iid(5)), (0x4401, umid(2)), (0x4402, utf16("A001")),
                         (0x4701, iid(7))]),
        local_set(0x2E, [(0x3C0A, iid(7))]),
    ]
    if reverse:
        sets.reverse()
    metadata = klv(pack_key(5, 1), primer) + b"".join(sets)
    start = len(partition(2, 0, 0, 0))
    body = partition(3, start + len(metadata), 0, 0)
    essence = klv(bytes.fromhex("060e2b34010201010d01030115010501"), bytes(range(256)) * 2)
    footer_at = start + len(metadata) + len(body) + len(essence)
    footer = partition(4, footer_at, footer_at, 0)
    header = partition(2, 0, footer_at, len(metadata) if counted else 0)
    return header + metadata + body + essence + footer


def resource_fork(resources):
    """A classic resource fork holding (type, id, name or None, data) resources."""
    data = b""
    offsets = []
    for _, _, _, payload in resources:
        offsets.append(len(data))
        data += struct.pack(">I", len(payload)) + payload
    types = []
    for rtype, rid, name, _ in resources:
        if rtype not in types:
            types.append(rtype)
    type_list = struct.pack(">H", (len(types) - 1) & 0xFFFF)
    ref_lists = b""
    names = b""
    ref_start = 2 + 8 * len(types)
    for rtype in types:
        members = [i for i, r in enumerate(resources) if r[0] == rtype]
        type_list += rtype + struct.pack(">HH", len(members) - 1, ref_start + len(ref_lists))
        for i in members:
            _, rid, name, _ = resources[i]
            name_offset = 0xFFFF
            if name is not None:
                name_offset = len(names)
                names += bytes([len(name)]) + name
            ref_lists += struct.pack(">hHI", rid, name_offset, offsets[i] & 0xFFFFFF) + b"\x00" * 4
    type_list_offset = 28
    name_list_offset = type_list_offset + len(type_list) + len(ref_lists)
    map_body = type_list + ref_lists + names
    data_offset = 256
    map_offset = data_offset + len(data)
    map_length = 28 + len(map_body)
    header = struct.pack(">IIII", data_offset, map_offset, len(data), map_length)
    map_bytes = header + b"\x00" * 8 + struct.pack(">HH", type_list_offset, name_list_offset)
    map_bytes += map_body
    return header + b"\x00" * (data_offset - 16) + data + map_bytes


def omf1_fork(project):
    return resource_fork([
        (b"OMF1", 1000, None, b"\x00" * 12 + project.ljust(32, b"\x00")),
        (b"STR ", 128, b"Spot", b"\x04Spot"),
    ])


def looping_fork():
    """A map whose reference list is its own type list, and a count of 65,536 types."""
    header = struct.pack(">IIII", 16, 16, 64, 64)
    map_bytes = header + b"\x00" * 8 + struct.pack(">HH", 28, 28)
    map_bytes += b"\xff\xfe" + b"OMF1" + struct.pack(">HH", 0xFFFF, 0)
    return (map_bytes + b"\x00" * 64)[:80]


def apple_double(finder_info, fork):
    entries = [(9, finder_info), (2, fork)]
    out = struct.pack(">II", 0x00051607, 0x00020000) + b"\x00" * 16 + struct.pack(">H", len(entries))
    offset = len(out) + 12 * len(entries)
    body = b""
    for entry_id, payload in entries:
        out += struct.pack(">III", entry_id, offset + len(body), len(payload))
        body += payload
    return out + body


def seeds(target):
    mob = bytes.fromhex("237ff5e58d59ec22")
    if target == "fuzz_media_database":
        two = [(mob, b"V01A23BC.omf", b"Spot30"), (mob[::-1], b"A01A23BC.omf", b"Trailer")]
        yield "big_endian_2", database(two)
        yield "little_endian_2", database(two, little=True)
        yield "count_too_big", database(two[:1], count=0x7FFFFFFF)
        yield "negative_lengths", database([(mob, b"", b"")])[:20] + b"\xff\xff\xff\xfe" + b"\x00" * 12
        yield "cut_short", database(two)[:40]
        yield "version_11", database(two, version=11)
    elif target == "fuzz_trailer":
        yield "wav_with_pj", media_with_trailer(b"Spot30")
        yield "aif_with_pj", media_with_trailer(b"Trailer 2", body=b"FORM\x00\x00\x00\x20AIFCCOMM")
        yield "sd2_fork", omf1_fork(b"Sound Project")
        # The tail is the whole file and its marker ends at the last byte: "\x10_" is the length.
        yield "marker_at_last_byte", b"\x00" * (0x5F10 - 4) + b"\x10_PJ"
        yield "tail_minus_one", b"_PJ" + b"\x00" * 21 + b"\xff\xff\x00\x00"
    elif target == "fuzz_mxf_header":
        yield "op_atom_preface_project", mxf(project="Spot30")
        yield "op_atom_mob_attribute_little", mxf(attribute_project="Spot31", little=True)
        yield "op_atom_reversed_uncounted", mxf(attribute_project="Spot31", reverse=True,
                                                counted=False)
        yield "op_atom_large_set", mxf(project="Spot30", large=70000)
    elif target == "fuzz_resource_fork":
        yield "omf1", omf1_fork(b"Spot30")
        yield "looping", looping_fork()
    elif target == "fuzz_apple_double":
        info = b"Sd2fSd2a" + b"\x00" * 24
        yield "sd2_sidecar", apple_double(info, omf1_fork(b"Spot30"))
        yield "looping_sidecar", apple_double(info, looping_fork())
    elif target == "fuzz_mhl":
        yield "generation", (
            b'<?xml version="1.0" encoding="UTF-8"?>\n'
            b'<hashlist version="2.0" xmlns="urn:ASC:MHL:v2.0"><creatorinfo>'
            b"<creationdate>2020-01-16T09:15:00+00:00</creationdate><hostname>h</hostname>"
            b'<tool version="1">t</tool><author email="a@b.c" role="DIT">A &amp; B</author>'
            b"</creatorinfo><processinfo><process>transfer</process><roothash><content>"
            b"<xxh64>8d02114c32e28cbe</xxh64></content><structure><xxh64>f557f8ca8e5a88ef</xxh64>"
            b"</structure></roothash><ignore><pattern>*.tmp</pattern></ignore></processinfo>"
            b'<hashes><hash><path size="5" lastmodificationdate="2020-01-15T13:00:00Z">'
            b'a/&lt;b&gt;.mov</path><xxh64 action="original">0ea03b369a463d9d</xxh64>'
            b"<xxh128>fa7361aa9bcf6bc0f583feb7224826b4</xxh128></hash><directoryhash><path>a"
            b"</path><content><xxh3>933ae634cab499c5</xxh3></content><structure>"
            b"<xxh3>933ae634cab499c5</xxh3></structure></directoryhash></hashes></hashlist>\n"
        )
        yield "chain", (
            b'<ascmhldirectory xmlns="urn:ASC:MHL:DIRECTORY:v2.0"><hashlist sequencenr="1">'
            b"<path>0001_A_2020-01-16_091500Z.mhl</path><c4>c4"
            + b"1" * 88
            + b"</c4></hashlist></ascmhldirectory>"
        )
    else:
        raise SystemExit("unknown target " + target)


def main():
    target, folder = sys.argv[1], Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds(target):
        (folder / ("generated_" + name)).write_bytes(data)


if __name__ == "__main__":
    main()
