#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the seed corpora fuzz/corpus/NAME/ from the test fixtures, cut small: a few whole frames
behind the blocks in front, and the blocks behind the audio, plus a few files made here with
what no fixture has (a RIFF header, a Lyrics3 tag). Run it again after the fixtures change; the
files it writes are committed, so fuzzing needs no run of it."""
import pathlib
import shutil
import struct

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent / "tests" / "fixtures"
KBPS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0]
RATES = [44100, 48000, 32000, 0]


def id3v2_size(data):
    if data[:3] != b"ID3":
        return 0
    return 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]) + (10 if data[5] & 0x10 else 0)


def frame_length(header):
    kbps, rate = KBPS[header[2] >> 4], RATES[(header[2] >> 2) & 3]
    if not kbps or not rate:
        return 0
    return 144000 * kbps // rate + ((header[2] >> 1) & 1)


def frames_at(data, start, count):
    """The bytes of `count` whole frames from `start` (fewer when the audio ends)."""
    pos = start
    for _ in range(count):
        if pos + 4 > len(data) or data[pos] != 0xFF or data[pos + 1] & 0xE0 != 0xE0:
            break
        length = frame_length(data[pos:pos + 4])
        if length == 0:
            break
        pos += length
    return data[start:pos]


def tail_blocks(data):
    """The blocks behind the audio: an ID3v1 tag and an APEv2 tag or ID3v2 tag in front of it."""
    end = len(data)
    if data[end - 128:end - 125] == b"TAG":
        end -= 128
    if data[end - 9:end] in (b"LYRICS200", b"LYRICSEND"):
        return data[data.rfind(b"LYRICSBEGIN", 0, end):]
    ape = data.rfind(b"APETAGEX", 0, end)
    if ape >= 0 and ape >= end - 32 - 4096:
        items = struct.unpack_from("<I", data, ape + 12)[0]
        start = end - items
        if struct.unpack_from("<I", data, ape + 20)[0] & 0x80000000:
            start -= 32
        return data[start:]
    id3 = data.rfind(b"ID3", 0, end)
    if id3 >= 0 and id3_tail_ok(data, id3, end):
        return data[id3:]
    return data[end:]


def id3_tail_ok(data, at, end):
    return at + 10 <= end and at + id3v2_size(data[at:]) == end


def mp3_seeds():
    """Name -> bytes: each fixture as its front blocks, up to 6 frames and its back blocks."""
    seeds = {}
    files = sorted(FIXTURES.glob("*.mp3")) + sorted((FIXTURES / "tags").glob("*.mp3")) + \
        sorted((FIXTURES / "viewers").glob("*.mp3"))
    for path in files:
        data = path.read_bytes()
        head = 0
        while data[head:head + 3] == b"ID3":  # one tag behind the other, too
            head += id3v2_size(data[head:])
        seeds[path.stem] = data[:head] + frames_at(data, head, 6) + tail_blocks(data)
    base = seeds["cbr64_mono_32k"]
    audio = frames_at(base, 0, 6)
    # A RIFF header ("WAVE" with MPEG Layer III format 0x55, a "fact" chunk) in front of the frames.
    fmt = struct.pack("<HHIIHHHHIHHH", 0x55, 1, 32000, 8000, 1, 0, 12, 1, 2, 1, 1393, 0)[:30]
    fact = b"fact" + struct.pack("<II", 4, 6 * 1152)
    chunks = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + fact + b"data" + struct.pack("<I", len(audio))
    seeds["riff_wave"] = b"RIFF" + struct.pack("<I", len(chunks) + len(audio)) + chunks + audio
    # Lyrics3 version 2 and version 1 behind the audio, an ID3v1 tag behind both.
    id3v1 = b"TAG" + b"Title".ljust(30, b"\0") + b"Artist".ljust(30, b"\0") + b"Album".ljust(30, b"\0") + \
        b"2024" + b"Comment".ljust(30, b"\0") + b"\x0c"
    fields = b"IND0000210" + b"LYR00011[00:01]Hey"
    lyrics2 = b"LYRICSBEGIN" + fields + b"%06d" % (11 + len(fields)) + b"LYRICS200"
    seeds["lyrics3v2_id3v1"] = audio + lyrics2 + id3v1
    seeds["lyrics3v1_id3v1"] = audio + b"LYRICSBEGIN[00:01]Hey there" + b"LYRICSEND" + id3v1
    # Unknown data in front of the frames and behind them.
    seeds["unknown_around"] = bytes(range(200)) + audio + b"\0" * 100
    return seeds


def synchsafe(value):
    return bytes([(value >> 21) & 0x7F, (value >> 14) & 0x7F, (value >> 7) & 0x7F, value & 0x7F])


def id3_frame(major, frame_id, body, format_flags=0):
    if major == 2:
        return frame_id + struct.pack(">I", len(body))[1:] + body
    size = synchsafe(len(body)) if major == 4 else struct.pack(">I", len(body))
    return frame_id + size + bytes([0, format_flags]) + body


def id3_tag(major, frames, flags=0, padding=0):
    body = frames + bytes(padding)
    if major <= 3 and flags & 0x80:  # the whole tag unsynchronised
        body = body.replace(b"\xff", b"\xff\x00")
    tag = b"ID3" + bytes([major, 0, flags]) + synchsafe(len(body)) + body
    if flags & 0x10:
        tag += b"3DI" + tag[3:10]
    return tag


def timing_seeds():
    """Name -> tag: handmade tags with every timing frame, in the layouts the rewriter knows."""
    def chap(element, start, end, sub=b""):
        return element + b"\0" + struct.pack(">IIII", start, end, 0xFFFFFFFF, 0xFFFFFFFF) + sub

    def frames(major, options=0):
        if major == 2:
            return b"".join(id3_frame(2, i, b) for i, b in [
                (b"TT2", b"\0Song"), (b"TLE", b"\x007000"),
                (b"SLT", b"\0eng\x02\x01d\0a\0" + struct.pack(">I", 0) + b"b\0" + struct.pack(">I", 2500)),
                (b"ETC", b"\x01\x01" + struct.pack(">I", 10) + b"\x02" + struct.pack(">I", 200)),
                (b"STC", b"\x02\x78" + struct.pack(">I", 0)), (b"MLL", bytes(12)),
                (b"CRA", b"owner\0" + struct.pack(">HH", 50, 100))])
        title = id3_frame(major, b"TIT2", b"\0Intro")
        return b"".join(id3_frame(major, i, b, options) for i, b in [
            (b"TIT2", b"\0Song"), (b"PRIV", b"o\0\xff\xe0\xff\x00"), (b"TLEN", b"\x007000"),
            (b"CTOC", b"toc\0\x03\x02ch0\0ch1\0"), (b"CHAP", chap(b"ch0", 0, 2000, title)),
            (b"CHAP", chap(b"ch1", 2000, 7000)),
            (b"SYLT", b"\0eng\x02\x01d\0a\0" + struct.pack(">I", 0) + b"b\0" + struct.pack(">I", 2500)),
            (b"ETCO", b"\x01\x01" + struct.pack(">I", 10) + b"\xfd" + struct.pack(">I", 250)),
            (b"SYTC", b"\x02\xff\x10" + struct.pack(">I", 1000)), (b"POSS", b"\x02" + struct.pack(">I", 3000)),
            (b"AENC", b"owner\0" + struct.pack(">HH", 50, 100)), (b"MLLT", bytes(12)), (b"SEEK", bytes(4))])
    # A 2.4 frame with its own unsynchronisation and data length indicator.
    chap_content = chap(b"ch0", 1000, 3000, b"\xff\xe0")
    unsynced = id3_frame(4, b"CHAP", synchsafe(len(chap_content)) + chap_content.replace(b"\xff", b"\xff\x00"), 0x03)
    ext23 = struct.pack(">IHI", 6, 0, 16)
    return {
        "timing_v22": id3_tag(2, frames(2), padding=16),
        "timing_v22_unsync": id3_tag(2, frames(2), flags=0x80),
        "timing_v23": id3_tag(3, frames(3), padding=16),
        "timing_v23_unsync": id3_tag(3, frames(3), flags=0x80, padding=16),
        "timing_v23_extended": id3_tag(3, ext23 + frames(3), flags=0x40, padding=16),
        "timing_v24": id3_tag(4, frames(4), padding=16),
        "timing_v24_footer": id3_tag(4, frames(4), flags=0x10),
        "timing_v24_frame_unsync": id3_tag(4, unsynced + id3_frame(4, b"TLEN", b"\x007000")),
    }


def lyrics3_block(fields):
    body = b"LYRICSBEGIN" + b"".join(i + b"%05d" % len(d) + d for i, d in fields)
    return body + b"%06d" % len(body) + b"LYRICS200"


def write(name, files):
    folder = HERE / "corpus" / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for file_name, data in sorted(files.items()):
        (folder / file_name).write_bytes(data)


def main():
    seeds = mp3_seeds()
    write("analyze_file", seeds)
    # The writer: six bytes of choices (trim per side, leave frames, removed blocks, leave method
    # and exact/batch/answer bits, trim scale), then the file.
    choices = [bytes([2, 1, 0x11, 0, 0, 0]), bytes([1, 2, 0x21, 0x3F, 0x05, 0]),
               bytes([3, 0, 0x02, 0x00, 0x1A, 0]), bytes([0, 0, 0x33, 0x0C, 0x06, 1]),
               bytes([250, 250, 0x00, 0x00, 0x0E, 15])]
    write("trim_writer", {f"{name}_{k % len(choices)}": choices[k % len(choices)] + data
                          for k, (name, data) in enumerate(sorted(seeds.items()))})
    # The frame readers: the first frames (the seek-header frame with its LAME tag among them).
    firsts = {name: data[id3v2_size(data):][:3000] for name, data in seeds.items() if not name.startswith("riff")}
    write("frame_header", firsts)
    write("info_tag", firsts)
    # The tag readers: the blocks in front of and behind the audio.
    tags = {}
    for name, data in seeds.items():
        head = id3v2_size(data)
        if head:
            tags[name + "_id3v2"] = data[:head]
        tail = tail_blocks(data)
        if tail:
            tags[name + "_tail"] = tail
    write("id3v2_walk", {name: data for name, data in tags.items() if name.endswith("_id3v2")})
    write("known_tags", tags)
    write("data_to_text", {name: data[:1024] for name, data in tags.items()})
    # The timing rewriters: six bytes of choices (ID3v2 or Lyrics3, wrapped or not, 2 s off the
    # start, 4 s left of 7 at 44.1 kHz), then the tag or block.
    id3v2_trim = bytes([0, 0x01, 0x90, 0x03, 0x20, 0])
    lyrics3_trim = bytes([1, 0x01, 0x90, 0x03, 0x20, 0])
    timing = {name: id3v2_trim + data for name, data in timing_seeds().items()}
    timing.update({name: id3v2_trim + data for name, data in tags.items() if name.endswith("_id3v2")})
    lyrics = lyrics3_block([(b"IND", b"11"), (b"LYR", b"[00:01]one\r\n[00:03][00:05]two\r\n[00:07]three"),
                            (b"INF", b"info")])
    timing["lyrics3_stamps"] = lyrics3_trim + lyrics
    timing["lyrics3_fields_wrapped"] = bytes([3]) + lyrics3_trim[1:] + lyrics[11:-15]
    for name, data in tags.items():
        if data.startswith(b"LYRICSBEGIN") and b"LYRICS200" in data:
            timing[name] = lyrics3_trim + data[:data.rfind(b"LYRICS200") + 9]
    write("tag_timing", timing)


if __name__ == "__main__":
    main()
