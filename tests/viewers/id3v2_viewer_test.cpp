// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v2_viewer.h"

#include <gtest/gtest.h>

#include "outcome_text.h"
#include "support/temp_dir.h"
#include "tag_bytes.h"
#include "viewers/id3v2_text.h"
#include "viewers/viewer_source.h"

namespace tarnwick {
namespace {

using testing::B;
using testing::Bytes;
using testing::Cat;
using testing::Describe;
using testing::Frame;
using testing::Latin1Body;
using testing::RawFrame;
using testing::Tag;

// The warnings carry the "warning: " prefix because that is how Describe renders a warning
// outcome.
const std::string kFrameError = std::string("warning: ") + kId3v2FrameError;
const std::string kInvalid = std::string("warning: ") + kId3v2InvalidFormat;
const std::string kReadError =
    std::string("warning: ") + "Read error.\r\nPerhaps the file was moved, deleted, or modified in the meantime.";

// View wraps the bytes in a MemorySource and reads a tag at offset 0, so these cases need no file
// on disk.
std::string View(const Bytes& file) {
  const MemorySource source{std::span<const uint8_t>(file)};
  return Describe(Id3v2TagView(source, 0));
}

// Audio-like bytes behind a tag, so that reads past the tag would find something.
const Bytes kAudio(600, 0xFF);

TEST(Id3v2Viewer, ShowsTextFramesOfEveryVersion) {
  struct Case {
    const char* name;
    Bytes file;
    std::string expected;
  };
  const Case cases[] = {
      {"v2.3 title and performer in tag order",
       Tag(3, Cat({Frame(3, "TIT2", Latin1Body("Song")), Frame(3, "TPE1", Latin1Body("Artist"))})),
       "box: Title:Song\r\nPerformer:Artist"},
      {"v2.2 three-letter identifiers and 24-bit sizes",
       Tag(2, Cat({Frame(2, "TT2", Latin1Body("Song")), Frame(2, "TP1", Latin1Body("Artist"))})),
       "box: Title:Song\r\nPerformer:Artist"},
      {"v2.4 synchsafe frame sizes",
       Tag(4, Cat({Frame(4, "TALB", Latin1Body(std::string(200, 'a'))), Frame(4, "TPE1", Latin1Body("X"))})),
       "box: Album:" + std::string(200, 'a') + "\r\nPerformer:X"},
      {"a later major version reads like v2.4",
       Tag(9, Cat({Frame(4, "TIT2", Latin1Body("Song")), Frame(4, "TDRC", Latin1Body("2001"))})),
       "box: Title:Song\r\nRecording time:2001"},
      {"identifiers are looked up in the tag version's column",
       Tag(3, Cat({Frame(3, "TIPL", Latin1Body("x")), Frame(3, "IPLS", Latin1Body("y"))})),
       "box: Involved people list:y"},
      {"v2.4 column", Tag(4, Cat({Frame(4, "IPLS", Latin1Body("x")), Frame(4, "TIPL", Latin1Body("y"))})),
       "box: Involved people list:y"},
      {"unknown identifier skipped, walk goes on",
       Tag(3, Cat({Frame(3, "TCMP", Latin1Body("1")), Frame(3, "TIT2", Latin1Body("After"))})), "box: Title:After"},
      {"picture and comment",
       Tag(3, Cat({Frame(3, "APIC", Bytes(40, 7)), Frame(3, "COMM", Cat({Bytes{0}, B("eng"), Bytes{0}, B("Nice")}))})),
       "box: Comment:Nice\r\n\n- more mixed/binary field exist -"},
      {"only a picture", Tag(3, Frame(3, "APIC", Bytes(40, 7))), "box: All mixed/binary fields."},
      {"a tag without frames", Tag(3, Bytes(20, 0)), "box: "},
      {"first identifier byte zero ends the walk",
       Tag(3, Cat({Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, Frame(3, "TIT2", Latin1Body("Hidden"))})), "box: "},
      {"padding after the frames", Tag(3, Cat({Frame(3, "TIT2", Latin1Body("A")), Bytes(50, 0)})), "box: Title:A"},
      {"MP3e marker ends the walk", Tag(3, Cat({Frame(3, "TIT2", Latin1Body("A")), B("MP3e"), Bytes(30, 1)})),
       "box: Title:A"},
      {"a URL frame has no encoding byte", Tag(3, Frame(3, "WOAR", B("http://x.example"))),
       "box: Official performer web page:http://x.example"},
      {"TXXX passes over its descriptor", Tag(3, Frame(3, "TXXX", Cat({Bytes{0}, B("MOOD"), Bytes{0}, B("calm")}))),
       "box: User-defined text information frame:calm"},
      {"only the first of several values", Tag(4, Frame(4, "TPE1", Cat({Bytes{0}, B("One"), Bytes{0}, B("Two")}))),
       "box: Performer:One"},
  };
  // Each file is a bare tag with nothing behind it, so a walk that ran past the tag would meet the
  // end of the source.
  for (const Case& c : cases) EXPECT_EQ(View(c.file), c.expected) << c.name;
}

TEST(Id3v2Viewer, SizeBytesMeanSynchsafeInV24AndPlainInV23) {
  // Size bytes 0,0,2,1: 257 in v2.4, 513 in v2.3. The frame after it is found only when the
  // body was skipped by exactly that many bytes.
  struct Case {
    uint8_t major;
    size_t bodyBytes;
  };
  // PRIV is a binary frame, so its presence adds the mixed/binary note after the title line. The
  // note appears only because the walk got past PRIV to reach TIT2.
  for (const Case c : {Case{4, 257}, Case{3, 513}}) {
    const Bytes file = Tag(c.major, Cat({RawFrame(c.major, "PRIV", {0, 0, 2, 1}, Bytes(c.bodyBytes, 'p')),
                                         Frame(c.major, "TIT2", Latin1Body("Next"))}));
    EXPECT_EQ(View(file), "box: Title:Next\r\n\n- more mixed/binary field exist -") << int(c.major);
  }
}

// The first body byte selects the encoding, and any value above 3 reads as ISO-8859-1. ISO-8859-1
// turns a line feed into CR LF and drops other controls such as the tab, while UTF-8 keeps them.
// UTF-16 without a mark reads as little-endian, stops at the first zero unit and drops an odd last
// byte. A malformed UTF-8 sequence such as 0xC3 before 'b' becomes U+FFFD, and the 'b' is kept.
TEST(Id3v2Viewer, DecodesEveryTextEncoding) {
  struct Case {
    const char* name;
    Bytes body;
    std::string expected;
  };
  const Case cases[] = {
      {"ISO-8859-1, line feed becomes CR LF, other controls dropped", Cat({Bytes{0}, B("a\nb\tc"), Bytes{0xE9}}),
       "box: Title:a\r\nbc\xC3\xA9"},
      {"UTF-16 with little-endian mark", Bytes{1, 0xFF, 0xFE, 'H', 0, 'i', 0, 0xAC, 0x20}, "box: Title:Hi\xE2\x82\xAC"},
      {"UTF-16 with big-endian mark", Bytes{1, 0xFE, 0xFF, 0, 'H', 0, 'i'}, "box: Title:Hi"},
      {"UTF-16 without a mark reads little-endian", Bytes{1, 'H', 0, 'i', 0}, "box: Title:Hi"},
      {"UTF-16 stops at the first zero unit", Bytes{1, 0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}, "box: Title:A"},
      {"UTF-16 odd last byte dropped", Bytes{1, 0xFF, 0xFE, 'A', 0, 'B'}, "box: Title:A"},
      {"UTF-16BE", Bytes{2, 0, 'O', 0, 'k', 0x20, 0xAC}, "box: Title:Ok\xE2\x82\xAC"},
      {"UTF-8", Cat({Bytes{3}, B("Caf\xC3\xA9")}), "box: Title:Caf\xC3\xA9"},
      {"UTF-8 malformed byte becomes U+FFFD", Bytes{3, 'a', 0xC3, 'b'},
       "box: Title:a\xEF\xBF\xBD"
       "b"},
      {"UTF-8 keeps control characters", Bytes{3, 'a', '\t', 'b'}, "box: Title:a\tb"},
      {"encoding above 3 reads as ISO-8859-1", Bytes{7, 'x', 0xE9}, "box: Title:x\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(View(Tag(3, Frame(3, "TIT2", c.body))), c.expected) << c.name;
}

// A comment body is an encoding byte, a three-byte language, a terminated descriptor and then the
// value, and only the value is shown. In UTF-16 the terminator is a zero unit aligned to the
// descriptor's start: in FE FF d 0 0 1 0 0 V 0 the zeros at offsets 3 and 4 straddle a unit and
// are passed over, and the pair at 6 and 7 ends the descriptor. The 800-byte descriptor runs past
// the 768 bytes read, so no terminator is found and the value is empty.
TEST(Id3v2Viewer, PassesOverTheCommentDescriptor) {
  struct Case {
    const char* name;
    Bytes body;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-16: descriptor and value each with their own mark",
       Bytes{1, 'e', 'n', 'g', 0xFF, 0xFE, 'd', 0, 's', 0, 0, 0, 0xFE, 0xFF, 0, 'T', 0, 'x'}, "box: Comment:Tx"},
      {"UTF-16: terminator found only at an even offset",
       Bytes{1, 'e', 'n', 'g', 0xFF, 0xFE, 'd', 0, 0, 1, 0, 0, 'V', 0}, "box: Comment:V"},
      {"ISO-8859-1: empty descriptor", Cat({Bytes{0}, B("eng"), Bytes{0}, B("text")}), "box: Comment:text"},
      {"no terminator: the value is empty", Cat({Bytes{0}, B("eng"), B("descriptor only")}), "box: Comment:"},
      {"a descriptor longer than the bytes read leaves the value empty",
       Cat({Bytes{0}, B("eng"), Bytes(800, 'd'), Bytes{0}, B("late")}), "box: Comment:"},
  };
  for (const Case& c : cases) EXPECT_EQ(View(Tag(3, Frame(3, "COMM", c.body))), c.expected) << c.name;
}

// Flag 0x80 in the tag header marks unsynchronisation. With it, FF 00 E0 becomes FF E0, which
// shows as two ISO-8859-1 characters.
TEST(Id3v2Viewer, UndoesUnsynchronisationWhenTheTagSaysSo) {
  const Bytes frame = Frame(3, "TIT2", Bytes{0, 'a', 0xFF, 0x00, 0xE0});
  EXPECT_EQ(View(Tag(3, frame, 0x80)), "box: Title:a\xC3\xBF\xC3\xA0");
  EXPECT_EQ(View(Tag(3, frame, 0x00)), "box: Title:a\xC3\xBF");  // the zero ends the value
}

// CHAP: element ID, 0, start, end, start offset, end offset (0xFFFFFFFF), sub-frames.
Bytes Chapter(std::string_view element, uint32_t startMs, uint32_t endMs, const Bytes& subframes = {}) {
  // The element ID gets no terminator of its own; the Bytes{0} after it supplies one, so the ID
  // must not contain a zero.
  return Cat(
      {B(element), Bytes{0}, testing::BigEndian(startMs, 4), testing::BigEndian(endMs, 4), Bytes(8, 0xFF), subframes});
}

// CTOC: element ID, 0, flags, entry count, the children's IDs each ended by 0, sub-frames.
Bytes Contents(std::string_view element, uint8_t flags, const std::vector<std::string>& children,
               const Bytes& subframes = {}) {
  // The entry count is a single byte, followed by each child ID with its own zero.
  Bytes out = Cat({B(element), Bytes{0, flags, uint8_t(children.size())}});
  for (const std::string& child : children) out = Cat({out, B(child), Bytes{0}});
  return Cat({out, subframes});
}

// A 2.4 frame with its format flags byte and the body as stored.
Bytes Frame24(std::string_view id, uint8_t format, const Bytes& stored) {
  // The size is synchsafe as in v2.4. It is followed by a zero status byte and then the format
  // flags byte.
  return Cat({B(id), testing::Synchsafe(uint32_t(stored.size())), Bytes{0, format}, stored});
}

// Times are milliseconds shown as h:mm:ss.mmm, so 3'665'500 gives 1:01:05.500. CTOC flags 0x02 and
// 0x01 add "top level" and "ordered". A numeric TLEN gets seconds appended, and any other TLEN is
// shown as it stands. In the v2.4 case, format 0x03 marks the frame as unsynchronised with a data
// length indicator: each FF 00 pair loses its zero, and 00 37 EE 5C is 3'665'500. Format 0x09
// marks a compressed frame, which is skipped.
TEST(Id3v2Viewer, ShowsChaptersAndTheLengthReadably) {
  struct Case {
    const char* name;
    Bytes file;
    std::string expected;
  };
  const Bytes chapter = Chapter("ch1", 2000, 3'665'500);
  const Case cases[] = {
      {"v2.3 table of contents, chapters with and without a title, length",
       Tag(3, Cat({Frame(3, "CTOC", Contents("toc", 0x03, {"ch0", "ch1"}, Frame(3, "TIT2", Latin1Body("All")))),
                   Frame(3, "CHAP", Chapter("ch0", 0, 2000, Cat({Frame(3, "TIT2", Latin1Body("Intro"))}))),
                   Frame(3, "CHAP", chapter), Frame(3, "TLEN", Latin1Body("7000"))})),
       "box: Table of contents:toc (All), top level, ordered: ch0, ch1\r\n"
       "Chapter:ch0 (Intro), 0:00:00.000 - 0:00:02.000\r\n"
       "Chapter:ch1, 0:00:02.000 - 1:01:05.500\r\n"
       "Length:7000 (7.000 s)"},
      {"v2.4 title in UTF-16 after a picture",
       Tag(4, Frame(4, "CHAP",
                    Chapter("c", 5, 61'000,
                            Cat({Frame(4, "APIC", Bytes(300, 0xFF)),
                                 Frame(4, "TIT2", Bytes{1, 0xFF, 0xFE, 'H', 0, 'i', 0})})))),
       "box: Chapter:c (Hi), 0:00:00.005 - 0:01:01.000"},
      {"v2.4 unsynchronised frame with a data length indicator",
       Tag(4, Frame24("CHAP", 0x03,
                      Cat({testing::Synchsafe(uint32_t(chapter.size())), B("ch1"),
                           Bytes{0,    0, 0,    0x07, 0xD0, 0, 0x37, 0xEE, 0x5C, 0xFF, 0,    0xFF, 0,
                                 0xFF, 0, 0xFF, 0,    0xFF, 0, 0xFF, 0,    0xFF, 0,    0xFF, 0}}))),
       "box: Chapter:ch1, 0:00:02.000 - 1:01:05.500"},
      {"v2.3 tag unsynchronisation", Tag(3, Frame(3, "CTOC", Contents("t", 0, {"a"})), 0x80),
       "box: Table of contents:t: a"},
      {"table without entries", Tag(3, Frame(3, "CTOC", Contents("t", 0x02, {}))),
       "box: Table of contents:t, top level:"},
      {"a compressed chapter is passed over",
       Tag(4, Cat({Frame24("CHAP", 0x09, Bytes(40, 1)), Frame(4, "TIT2", Latin1Body("x"))})), "box: Title:x"},
      {"a chapter too short for its times is passed over",
       Tag(3, Cat({Frame(3, "CHAP", Cat({B("c"), Bytes{0, 1, 2}})), Frame(3, "TIT2", Latin1Body("x"))})),
       "box: Title:x"},
      {"a chapter running past the tag", Tag(3, RawFrame(3, "CHAP", testing::BigEndian(900, 4), Chapter("c", 1, 2))),
       kFrameError},
      {"v2.2 has no chapters", Tag(2, Frame(2, "TLE", Latin1Body("61500"))), "box: Length:61500 (61.500 s)"},
      {"a length that is not a number", Tag(3, Frame(3, "TLEN", Latin1Body("7 s"))), "box: Length:7 s"},
  };
  // The audio bytes behind the tag let an oversized frame find data, so the case "a chapter
  // running past the tag" yields the frame error rather than a read failure.
  for (const Case& c : cases) EXPECT_EQ(View(Cat({c.file, kAudio})), c.expected) << c.name;
}

// The text is limited to 768 characters. In the first case "Title:" plus 700 is 706 characters,
// and the CR LF, "Performer:" and 60 letters would add 72, giving 778. So the box stops there,
// adds the note and never reads TALB. In the second case the 50 letters bring the total to exactly
// 768. A body over 768 bytes is cut while it is read, so no title line appears. The too-long note
// comes before the binary note.
TEST(Id3v2Viewer, StopsBeforeTheTextPassesItsLimit) {
  struct Case {
    const char* name;
    Bytes frames;
    std::string expected;
  };
  const std::string a700(700, 'a');
  const Case cases[] = {
      {"second line would pass 768 characters",
       Cat({Frame(3, "TIT2", Latin1Body(a700)), Frame(3, "TPE1", Latin1Body(std::string(60, 'b'))),
            Frame(3, "TALB", Latin1Body("never read"))}),
       "box: Title:" + a700 + "\r\n\n- tag too long to display -"},
      {"exactly 768 characters fit",
       Cat({Frame(3, "TIT2", Latin1Body(a700)), Frame(3, "TPE1", Latin1Body(std::string(768 - 706 - 2 - 10, 'b')))}),
       "box: Title:" + a700 + "\r\nPerformer:" + std::string(50, 'b')},
      {"a body longer than 768 bytes is read only that far", Frame(3, "TIT2", Latin1Body(std::string(1000, 'c'))),
       "box: \n- tag too long to display -"},
      {"the notes follow the cut",
       Cat({Frame(3, "TIT2", Latin1Body(a700)), Frame(3, "APIC", Bytes(9, 1)),
            Frame(3, "TPE1", Latin1Body(std::string(100, 'b')))}),
       "box: Title:" + a700 + "\r\n\n- tag too long to display -\r\n\n- more mixed/binary field exist -"},
  };
  for (const Case& c : cases) EXPECT_EQ(View(Tag(3, c.frames)), c.expected) << c.name;
}

// Lines that fill the box to 767 or 768 characters, then one more frame: the line break in front
// of that frame used to be added before the limit was tested, so the box ran one or two
// characters past it (the shapes the frame-walk fuzzer found).
TEST(Id3v2Viewer, TheLineBreakInFrontOfACutLineStaysWithinTheLimit) {
  struct Case {
    const char* name;
    Bytes frames;
    std::string lines;  // the box text in front of the closing note
  };
  const std::string a700(700, 'a');
  const Bytes title700 = Frame(3, "TIT2", Latin1Body(a700));
  const Bytes next = Frame(3, "TALB", Latin1Body("x"));
  // "Title:" + 700 + "\r\n" + "Performer:" = 718 characters; the rest of the second line follows.
  const auto second = [&](const Bytes& body) { return Cat({title700, Frame(3, "TPE1", body), next}); };
  const std::string secondStart = "Title:" + a700 + "\r\nPerformer:";
  // Widens ASCII to UTF-16LE by pairing each character with a zero byte.
  const auto Utf16Le = [](const std::string& ascii) {
    Bytes out;
    for (const char c : ascii) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
    return out;
  };
  // Each case ends at 767 or 768 characters, with the TALB frame left to push it over. The
  // surrogate case reaches 768 as 718 + 48 + 2, because the emoji is two UTF-16 units. The
  // line-feed case counts its CR LF as 2 units, and the euro sign counts as 1.
  const Case cases[] = {
      {"one line of 768", Cat({Frame(3, "TIT2", Latin1Body(std::string(762, 'a'))), next}),
       "Title:" + std::string(762, 'a')},
      {"one line of 767", Cat({Frame(3, "TIT2", Latin1Body(std::string(761, 'a'))), next}),
       "Title:" + std::string(761, 'a')},
      {"two lines of 768", second(Latin1Body(std::string(50, 'b'))), secondStart + std::string(50, 'b')},
      {"ended by a surrogate pair",
       second(Cat({Bytes{1, 0xFF, 0xFE}, Utf16Le(std::string(48, 'b')), Bytes{0x3D, 0xD8, 0x00, 0xDE}})),
       secondStart + std::string(48, 'b') + "\xF0\x9F\x98\x80"},
      {"ended by a line feed", second(Latin1Body(std::string(48, 'b') + "\n")),
       secondStart + std::string(48, 'b') + "\r\n"},
      {"ended by a three-byte UTF-8 character", second(Cat({Bytes{3}, B(std::string(49, 'b')), B("\xE2\x82\xAC")})),
       secondStart + std::string(49, 'b') + "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    const Bytes file = Tag(3, c.frames);
    const MemorySource source{std::span<const uint8_t>(file)};
    const ViewerOutcome outcome = Id3v2TagView(source, 0);
    ASSERT_TRUE(outcome.box) << c.name << ": " << Describe(outcome);
    EXPECT_EQ(outcome.box->text, c.lines + "\n- tag too long to display -") << c.name;
    // Utf16Length counts UTF-16 code units, the same unit the limit is kept in, rather than UTF-8
    // bytes.
    EXPECT_LE(Utf16Length(c.lines), 768u) << c.name;
  }
}

// A missing "ID3", an empty file or a header under 10 bytes gives the read warning. The version is
// checked before the header length, so major 0 in four bytes still reports an unknown version. A
// text frame of 0 or 1 bytes and a comment under 5 bytes are reported as invalid format. A frame
// or tag size that runs past the tag or the file, including 0xFFFFFFFF, gives the frame error and
// drops any lines already built. In v2.4 the top bits of a frame size are ignored, so 80 80 80 81
// means 1 and the walk goes on.
TEST(Id3v2Viewer, BadTagsGiveTheirWarning) {
  struct Case {
    const char* name;
    Bytes file;
    std::string expected;
  };
  const Bytes title = Frame(3, "TIT2", Latin1Body("T"));
  const Case cases[] = {
      {"not an ID3 tag", Cat({B("XYZ"), Bytes(20, 0)}), kReadError},
      {"empty file", Bytes{}, kReadError},
      {"header cut short", Bytes{'I', 'D', '3', 3, 0, 0, 0}, kReadError},
      {"major version 1", Cat({B("ID3"), Bytes{1, 0, 0, 0, 0, 0, 10}, Bytes(10, 0)}),
       "warning: - id3v2 version unknown -"},
      {"major version 0 with a header cut short", Bytes{'I', 'D', '3', 0}, "warning: - id3v2 version unknown -"},
      {"text frame of size 1", Tag(3, Frame(3, "TIT2", Bytes{0})), kInvalid},
      {"text frame of size 0", Tag(3, Frame(3, "TIT2", Bytes{})), kInvalid},
      {"comment shorter than 5 bytes", Tag(3, Frame(3, "COMM", Bytes{0, 'e', 'n', 'g'})), kInvalid},
      {"text frame runs past the tag", Cat({Tag(3, RawFrame(3, "TIT2", {0, 0, 0, 50}, Latin1Body("T"))), kAudio}),
       kFrameError},
      {"binary frame runs past the tag", Cat({Tag(3, RawFrame(3, "APIC", {0, 0, 1, 0}, Bytes(8, 1))), kAudio}),
       kFrameError},
      {"frame size near 4 GiB", Tag(3, RawFrame(3, "PRIV", {0xFF, 0xFF, 0xFF, 0xFF}, Bytes(8, 1))), kFrameError},
      {"tag size larger than the file",
       Cat({B("ID3"), Bytes{3, 0, 0}, testing::Synchsafe(5000), Frame(3, "TIT2", Latin1Body("A")),
            RawFrame(3, "TPE1", {0, 0, 0x10, 0}, Latin1Body("cut"))}),
       kFrameError},
      {"frame header cut by the end of the tag", Tag(3, Cat({title, B("TPE1"), Bytes{0, 0}})), kFrameError},
      {"frame size with top bits set in v2.4",
       Tag(4, Cat({RawFrame(4, "PRIV", {0x80, 0x80, 0x80, 0x81}, Bytes(1, 1)), Frame(4, "TIT2", Latin1Body("B"))})),
       "box: Title:B\r\n\n- more mixed/binary field exist -"},
      {"zero-size binary frames walk on", Tag(3, Cat({Frame(3, "PRIV", Bytes{}), Frame(3, "PRIV", Bytes{}), title})),
       "box: Title:T\r\n\n- more mixed/binary field exist -"},
      {"a frame error drops the text built so far",
       Cat({Tag(3, Cat({title, RawFrame(3, "TPE1", {0, 0, 0, 90}, Latin1Body("x"))})), kAudio}), kFrameError},
  };
  for (const Case& c : cases) EXPECT_EQ(View(c.file), c.expected) << c.name;
}

TEST(Id3v2Viewer, TagSizeWithTopBitsSetIsReadWithoutThem) {
  // Size bytes 0x80 0x80 0x80 0x8D: 13 when each byte keeps only its low seven bits.
  const Bytes file = Cat({B("ID3"), Bytes{3, 0, 0, 0x80, 0x80, 0x80, 0x8D}, Frame(3, "TIT2", Latin1Body("AB")),
                          Frame(3, "TPE1", Latin1Body("outside"))});
  // Read as 13, the tag covers exactly the TIT2 frame, a 10-byte header plus encoding byte and
  // "AB", so TPE1 lies outside it.
  EXPECT_EQ(View(file), "box: Title:AB");
}

TEST(Id3v2Viewer, StopsAtAFooterOfTheSameVersion) {
  // A tag whose size wrongly covers its footer: the walk ends at "3DI" + version 4.
  const Bytes frames = Cat({Frame(4, "TIT2", Latin1Body("A")), B("3DI"), Bytes{4, 0, 0x10, 0, 0, 0, 0}});
  // The "3DI" bytes come right after the title frame, inside the tag's stated size; matching them
  // together with version 4 ends the walk before they can be read as a frame header.
  EXPECT_EQ(View(Tag(4, frames)), "box: Title:A");
}

// The tag follows a 20-byte RIFF prefix, and the viewer reads it at the layout's offset with a
// fixed caption. Offset 0 points at "RIFF", which is not "ID3", so a file changed after analysis
// gives the read warning, as does a path that cannot be opened.
TEST(Id3v2Viewer, ReadsTheFileWhereTheAnalysisFoundTheTag) {
  testing::TempDir dir;
  const auto path = (dir / "riff.mp3").string();
  const Bytes riff = Cat({B("RIFF"), Bytes(16, 0)});
  testing::WriteBytes(path, Cat({riff, Tag(3, Frame(3, "TIT2", Latin1Body("Inside"))), kAudio}));
  SourceLayout layout;
  layout.Blocks[SourceBlock::Id3v2].found = true;
  layout.Blocks[SourceBlock::Id3v2].offset = static_cast<int64_t>(riff.size());
  EXPECT_EQ(Describe(ViewId3v2Tag(*testing::ViewerSource(path), layout)), "box: Title:Inside");
  const ViewerOutcome outcome = ViewId3v2Tag(*testing::ViewerSource(path), layout);
  ASSERT_TRUE(outcome.box);
  EXPECT_EQ(outcome.box->caption, "ID3v2 (header) TAG CONTENT");

  layout.Blocks[SourceBlock::Id3v2].offset = 0;  // the file no longer has the tag where the analysis saw it
  EXPECT_EQ(Describe(ViewId3v2Tag(*testing::ViewerSource(path), layout)), kReadError);
  EXPECT_EQ(Describe(ViewId3v2Tag(*testing::ViewerSource((dir / "missing.mp3").string()), layout)), kReadError);
}

// The offset is left unset and the tag starts at byte 0. Cutting 4 bytes leaves the header whole
// but makes the last frame run past the end of the data, so the outcome is the frame error and not
// the read warning.
TEST(Id3v2Viewer, FileCutAfterTheAnalysisGivesTheFrameError) {
  testing::TempDir dir;
  const auto path = (dir / "cut.mp3").string();
  const Bytes whole = Tag(3, Cat({Frame(3, "TIT2", Latin1Body("A")), Frame(3, "TPE1", Latin1Body("Performer"))}));
  SourceLayout layout;
  layout.Blocks[SourceBlock::Id3v2].found = true;
  testing::WriteBytes(path, Bytes(whole.begin(), whole.end() - 4));
  EXPECT_EQ(Describe(ViewId3v2Tag(*testing::ViewerSource(path), layout)), kFrameError);
}

}  // namespace
}  // namespace tarnwick
