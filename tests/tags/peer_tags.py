#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes and reads ID3v2 timing frames with the peer tag libraries, for the tag tests.

  peer_tags.py write FILE VERSION   mutagen: a tag of version 2.VERSION with chapters, a table of
                                    contents, TLEN, SYLT, ETCO, SYTC, POSS and a private frame
  peer_tags.py dump FILE            one line per timing frame as mutagen reads it, the chapters as
                                    eyeD3 reads them, and a line per warning either library gave

eyeD3 and id3v2 cannot write SYLT or ETCO frames, so mutagen writes them; both read them back."""
import io
import logging
import sys

import eyed3
from mutagen.id3 import CHAP, CTOC, ETCO, ID3, POSS, PRIV, SYLT, SYTC, TIT2, TLEN, CTOCFlags, ID3NoHeaderError


def write(path, version):
    try:
        tags = ID3(path)
    except ID3NoHeaderError:
        tags = ID3()
    tags.add(TIT2(encoding=3, text="Tone"))
    tags.add(PRIV(owner="tarnwick", data=b"\xff\xe0\xff\x00" * 8))
    tags.add(TLEN(encoding=0, text="7000"))
    tags.add(CTOC(element_id="toc", flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED,
                  child_element_ids=["ch0", "ch1", "ch2"], sub_frames=[TIT2(encoding=0, text="Contents")]))
    for element, start, end, title in [("ch0", 0, 2000, "Intro"), ("ch1", 2000, 5000, "Middle"),
                                       ("ch2", 5000, 7000, "Outro")]:
        tags.add(CHAP(element_id=element, start_time=start, end_time=end, start_offset=0xFFFFFFFF,
                      end_offset=0xFFFFFFFF, sub_frames=[TIT2(encoding=0, text=title)]))
    tags.add(SYLT(encoding=0, lang="eng", format=2, type=1, desc="words",
                  text=[("a", 0), ("b", 1000), ("c", 2500), ("d", 6500)]))
    tags.add(ETCO(format=1, events=[(1, 0), (2, 50), (3, 100), (0x0C, 300)]))
    tags.add(SYTC(format=2, data=b"\x78\x00\x00\x00\x00\x82\x00\x00\x0b\xb8"))
    tags.add(POSS(format=2, position=2500))
    tags.save(path, v2_version=version)


def dump(path):
    warnings = io.StringIO()
    handler = logging.StreamHandler(warnings)
    handler.setLevel(logging.WARNING)
    logging.getLogger("eyed3").addHandler(handler)
    try:
        tags = ID3(path)
    except Exception as error:  # any failure to read is what the test looks for
        print("warning: mutagen:", error)
        return
    print("version", "2.%d" % tags.version[1])
    for frame in tags.getall("CTOC"):
        print("CTOC", frame.element_id, int(frame.flags), ",".join(frame.child_element_ids))
    for frame in sorted(tags.getall("CHAP"), key=lambda f: f.element_id):
        print("CHAP", frame.element_id, frame.start_time, frame.end_time, "%08x" % frame.start_offset,
              "%08x" % frame.end_offset, frame.sub_frames.get("TIT2", ""))
    for frame in tags.getall("TLEN"):
        print("TLEN", frame.text[0])
    for frame in tags.getall("SYLT"):
        print("SYLT", frame.format, " ".join("%s@%d" % entry for entry in frame.text))
    for frame in tags.getall("ETCO"):
        print("ETCO", frame.format, " ".join("%d@%d" % event for event in frame.events))
    for frame in tags.getall("SYTC"):
        print("SYTC", frame.format, frame.data.hex())
    for frame in tags.getall("POSS"):
        print("POSS", frame.format, frame.position)
    for frame in tags.getall("PRIV"):
        print("PRIV", frame.owner, frame.data.hex())
    audio = eyed3.load(path)
    if audio is None or audio.tag is None:
        print("warning: eyeD3 found no tag")
    else:
        for chapter in sorted(audio.tag.chapters, key=lambda c: c.element_id):
            print("eyeD3 chapter", chapter.element_id.decode(), chapter.times.start, chapter.times.end, chapter.title)
    for line in warnings.getvalue().splitlines():
        print("warning: eyeD3:", line)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]))
    else:
        dump(sys.argv[2])
