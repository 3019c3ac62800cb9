// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/id3v2_frame_table.h"

namespace tarnwick {
namespace {

// Columns: ID3v2.2, ID3v2.3, ID3v2.4, later versions (always the ID3v2.4 identifier).
constexpr std::array<tagelement, kFrameTableRows> kFrameTable = {{
    {{{"", "", "", ""}}, "undefined", 0, 0, 0, false},                                             // 0
    {{{"CRA", "AENC", "AENC", "AENC"}}, "Audio encryption", 2, 4, 0, true},                        // 1
    {{{"PIC", "APIC", "APIC", "APIC"}}, "Attached picture", 3, 0, 0, true},                        // 2
    {{{"", "", "ASPI", "ASPI"}}, "Audio seek point index", 0, 0, 0, false},                        // 3
    {{{"COM", "COMM", "COMM", "COMM"}}, "Comment", 1, 7, 0, true},                                 // 4
    {{{"", "COMR", "COMR", "COMR"}}, "Commercial frame", 2, 1, 0, true},                           // 5
    {{{"CRM", "ENCR", "ENCR", "ENCR"}}, "Encryption method registration", 2, 68, 0, true},         // 6
    {{{"EQU", "EQUA", "EQU2", "EQU2"}}, "Equalization", 0, 20, 0, false},                          // 7
    {{{"ETC", "ETCO", "ETCO", "ETCO"}}, "Event timing codes", 0, 0, 0, false},                     // 8
    {{{"GEO", "GEOB", "GEOB", "GEOB"}}, "General encapsulated object", 2, 36, 0, true},            // 9
    {{{"", "GRID", "GRID", "GRID"}}, "Group identification registration", 2, 68, 0, true},         // 10
    {{{"LNK", "LINK", "LINK", "LINK"}}, "Linked information", 2, 0, 0, true},                      // 11
    {{{"MCI", "MCDI", "MCDI", "MCDI"}}, "Music CD identifier", 0, 0, 0, false},                    // 12
    {{{"MLL", "MLLT", "MLLT", "MLLT"}}, "MPEG location lookup table", 0, 0, 0, false},             // 13
    {{{"", "OWNE", "OWNE", "OWNE"}}, "Ownership frame", 2, 1, 0, false},                           // 14
    {{{"", "PRIV", "PRIV", "PRIV"}}, "Private frame", 2, 0, 0, true},                              // 15
    {{{"CNT", "PCNT", "PCNT", "PCNT"}}, "Play counter", 0, 0, 0, false},                           // 16
    {{{"POP", "POPM", "POPM", "POPM"}}, "Popularimeter", 2, 4, 0, true},                           // 17
    {{{"", "POSS", "POSS", "POSS"}}, "Position synchronisation frame", 0, 0, 0, false},            // 18
    {{{"BUF", "RBUF", "RBUF", "RBUF"}}, "Recommended buffer size", 0, 0, 8, false},                // 19
    {{{"RVA", "RVAD", "RVA2", "RVA2"}}, "Relative volume adjustment", 2, 4, 0, true},              // 20
    {{{"REV", "RVRB", "RVRB", "RVRB"}}, "Reverberation", 0, 0, 12, false},                         // 21
    {{{"SLT", "SYLT", "SYLT", "SYLT"}}, "Synchronized lyrics", 2, 3, 0, true},                     // 22
    {{{"", "SEEK", "SEEK", "SEEK"}}, "Seek frame", 0, 0, 4, false},                                // 23
    {{{"", "SIGN", "SIGN", "SIGN"}}, "Signature frame", 0, 0, 0, true},                            // 24
    {{{"STC", "SYTC", "SYTC", "SYTC"}}, "Synchronised tempo codes", 0, 0, 0, false},               // 25
    {{{"TAL", "TALB", "TALB", "TALB"}}, "Album", 1, 1, 0, false},                                  // 26
    {{{"TBP", "TBPM", "TBPM", "TBPM"}}, "BPM", 1, 1, 0, false},                                    // 27
    {{{"TCM", "TCOM", "TCOM", "TCOM"}}, "Composer", 1, 1, 0, false},                               // 28
    {{{"TCO", "TCON", "TCON", "TCON"}}, "Genre", 1, 1, 0, false},                                  // 29
    {{{"TCR", "TCOP", "TCOP", "TCOP"}}, "Copyright", 1, 1, 0, false},                              // 30
    {{{"TDA", "TDAT", "TDAT", "TDAT"}}, "Date", 1, 1, 0, false},                                   // 31
    {{{"", "TDEN", "TDEN", "TDEN"}}, "Encoding time", 1, 1, 0, false},                             // 32
    {{{"TDY", "TDLY", "TDLY", "TDLY"}}, "Playlist delay", 1, 1, 0, false},                         // 33
    {{{"", "TDOR", "TDOR", "TDOR"}}, "Original release time", 1, 1, 0, false},                     // 34
    {{{"", "TDRC", "TDRC", "TDRC"}}, "Recording time", 1, 1, 0, false},                            // 35
    {{{"", "TDRL", "TDRL", "TDRL"}}, "Release time", 1, 1, 0, false},                              // 36
    {{{"", "TDTG", "TDTG", "TDTG"}}, "Tagging time", 1, 1, 0, false},                              // 37
    {{{"TEN", "TENC", "TENC", "TENC"}}, "Encoded by", 1, 1, 0, false},                             // 38
    {{{"TXT", "TEXT", "TEXT", "TEXT"}}, "Lyricist", 1, 1, 0, false},                               // 39
    {{{"TFT", "TFLT", "TFLT", "TFLT"}}, "File type", 1, 1, 0, false},                              // 40
    {{{"TIM", "TIME", "TIME", "TIME"}}, "Time", 1, 1, 0, false},                                   // 41
    {{{"", "IPLS", "TIPL", "TIPL"}}, "Involved people list", 1, 1, 0, false},                      // 42
    {{{"TT1", "TIT1", "TIT1", "TIT1"}}, "Content group description", 1, 1, 0, false},              // 43
    {{{"TT2", "TIT2", "TIT2", "TIT2"}}, "Title", 1, 1, 0, false},                                  // 44
    {{{"TT3", "TIT3", "TIT3", "TIT3"}}, "Subtitle", 1, 1, 0, false},                               // 45
    {{{"TKE", "TKEY", "TKEY", "TKEY"}}, "Initial key", 1, 1, 0, false},                            // 46
    {{{"TLA", "TLAN", "TLAN", "TLAN"}}, "Language", 1, 1, 0, false},                               // 47
    {{{"TLE", "TLEN", "TLEN", "TLEN"}}, "Length", 1, 1, 0, false},                                 // 48
    {{{"", "TMCL", "TMCL", "TMCL"}}, "Musician credits list", 1, 1, 0, false},                     // 49
    {{{"TMT", "TMED", "TMED", "TMED"}}, "Media type", 1, 1, 0, false},                             // 50
    {{{"", "TMOO", "TMOO", "TMOO"}}, "Mood", 1, 1, 0, false},                                      // 51
    {{{"TOT", "TOAL", "TOAL", "TOAL"}}, "Original album", 1, 1, 0, false},                         // 52
    {{{"TOF", "TOFN", "TOFN", "TOFN"}}, "Original filename", 1, 1, 0, false},                      // 53
    {{{"TOL", "TOLY", "TOLY", "TOLY"}}, "Original lyricist", 1, 1, 0, false},                      // 54
    {{{"TOA", "TOPE", "TOPE", "TOPE"}}, "Original performer", 1, 1, 0, false},                     // 55
    {{{"TOR", "TORY", "TORY", "TORY"}}, "Original release year", 1, 1, 0, false},                  // 56
    {{{"", "TOWN", "TOWN", "TOWN"}}, "File owner", 1, 1, 0, false},                                // 57
    {{{"TP1", "TPE1", "TPE1", "TPE1"}}, "Performer", 1, 1, 0, false},                              // 58
    {{{"TP2", "TPE2", "TPE2", "TPE2"}}, "Band", 1, 1, 0, false},                                   // 59
    {{{"TP3", "TPE3", "TPE3", "TPE3"}}, "Conductor", 1, 1, 0, false},                              // 60
    {{{"TP4", "TPE4", "TPE4", "TPE4"}}, "Interpreted/remixed by", 1, 1, 0, false},                 // 61
    {{{"TPA", "TPOS", "TPOS", "TPOS"}}, "Part of a set", 1, 1, 0, false},                          // 62
    {{{"", "TPRO", "TPRO", "TPRO"}}, "Produced notice", 1, 1, 0, false},                           // 63
    {{{"TPB", "TPUB", "TPUB", "TPUB"}}, "Publisher", 1, 1, 0, false},                              // 64
    {{{"TRK", "TRCK", "TRCK", "TRCK"}}, "Track number", 1, 1, 0, false},                           // 65
    {{{"TRD", "TRDA", "TRDA", "TRDA"}}, "Recording dates", 1, 1, 0, false},                        // 66
    {{{"", "TRSN", "TRSN", "TRSN"}}, "Internet radio station name", 1, 1, 0, false},               // 67
    {{{"", "TRSO", "TRSO", "TRSO"}}, "Internet radio station owner", 1, 1, 0, false},              // 68
    {{{"", "TSOA", "TSOA", "TSOA"}}, "Album sort order", 1, 1, 0, false},                          // 69
    {{{"", "TSOP", "TSOP", "TSOP"}}, "Performer sort order", 1, 1, 0, false},                      // 70
    {{{"", "TSOT", "TSOT", "TSOT"}}, "Title sort order", 1, 1, 0, false},                          // 71
    {{{"TSI", "TSIZ", "TSIZ", "TSIZ"}}, "Size", 1, 1, 0, false},                                   // 72
    {{{"TRC", "TSRC", "TSRC", "TSRC"}}, "International standard recording code", 1, 1, 0, false},  // 73
    {{{"TSS", "TSSE", "TSSE", "TSSE"}}, "SW/HW and settings used for encoding", 1, 1, 0, false},   // 74
    {{{"", "TSST", "TSST", "TSST"}}, "Set subtitle", 1, 1, 0, false},                              // 75
    {{{"TYE", "TYER", "TYER", "TYER"}}, "Year", 1, 1, 0, false},                                   // 76
    {{{"TXX", "TXXX", "TXXX", "TXXX"}}, "User-defined text information frame", 1, 5, 0, true},     // 77
    {{{"UFI", "UFID", "UFID", "UFID"}}, "Unique file identifier", 2, 4, 0, true},                  // 78
    {{{"", "USER", "USER", "USER"}}, "Terms of use", 1, 3, 0, true},                               // 79
    {{{"ULT", "USLT", "USLT", "USLT"}}, "Unsychronized lyrics", 1, 7, 0, true},                    // 80
    {{{"WCM", "WCOM", "WCOM", "WCOM"}}, "Web commercial information", 1, 0, 0, true},              // 81
    {{{"WCP", "WCOP", "WCOP", "WCOP"}}, "Web copyright", 1, 0, 0, false},                          // 82
    {{{"WAF", "WOAF", "WOAF", "WOAF"}}, "Official audio file web page", 1, 0, 0, false},           // 83
    {{{"WAR", "WOAR", "WOAR", "WOAR"}}, "Official performer web page", 1, 0, 0, true},             // 84
    {{{"WAS", "WOAS", "WOAS", "WOAS"}}, "Official audio source web page", 1, 0, 0, false},         // 85
    {{{"", "WORS", "WORS", "WORS"}}, "Official internet radio station web page", 1, 0, 0, false},  // 86
    {{{"", "WPAY", "WPAY", "WPAY"}}, "Payment", 1, 0, 0, false},                                   // 87
    {{{"WPB", "WPUB", "WPUB", "WPUB"}}, "Publishers official webpage", 1, 0, 0, false},            // 88
    {{{"WXX", "WXXX", "WXXX", "WXXX"}}, "User defined URL link frame", 1, 5, 0, true},             // 89
    {{{"", "", "", ""}}, "Extended tag header", 0, 0, 0, false},                                   // 90
}};
// Ties kFrameTableRows to the 91 rows written out, numbered 0 to 90 in their trailing comments.
// The array takes its length from that constant, so a longer list fails to compile on its own,
// while a larger constant would still compile with rows the list does not give; this check stops
// that case. Rows 0 and 90 carry empty identifiers in all four columns, and the other rows leave
// column 0 empty where no ID3v2.2 identifier is listed.
static_assert(kFrameTable.size() == 91);

}  // namespace

// Hands out the table by reference. It is a constexpr array with static storage inside this file,
// so the reference stays valid for the whole run and every call returns the same array, rows in
// the order listed.
const std::array<tagelement, kFrameTableRows>& FrameTable() { return kFrameTable; }

// Maps a tag's major version to the column of identifiers that FindFrameRow searches. The
// three-letter identifiers of column 0 serve every major version up to 2, so 0 and 1 fall there
// too; 3 and 4 take columns 1 and 2; every major version from 5 on shares column 3, which repeats
// the ID3v2.4 identifier in each row. The result is always 0 to 3, inside FindFrameRow's range.
size_t FrameIdColumn(uint8_t majorVersion) {
  // Unsigned, so no version is below 0; this branch covers 0, 1 and 2.
  if (majorVersion <= 2) return 0;
  if (majorVersion >= 5) return 3;
  // Only 3 or 4 reach here: 3 - 2 gives column 1 and 4 - 2 gives column 2.
  return majorVersion - 2u;
}

// Finds the row whose identifier in `column` equals `id` by a linear scan of the rows in order, so
// the first match wins; a miss returns nullptr, which callers must check before reading the row.
// The comparison is exact and case-sensitive: "tit2" or "TIT2 " finds nothing. Example: "TIT2" in
// column 2 (version 4) gives row 44, "Title"; "TT2" in column 0 gives the same row; "EQUA" in
// column 2 misses, since version 4 lists "EQU2" there.
const tagelement* FindFrameRow(std::string_view id, size_t column) {
  // An empty id is refused first because rows 0 and 90 have empty identifiers in every column and
  // many rows have an empty column 0; without this check "" would match row 0. A column past 3
  // returns nullptr rather than reaching past the four identifier slots.
  if (id.empty() || column >= 4) return nullptr;
  // All 91 rows are tried, rows 0 and 90 included, though their empty identifiers can no longer
  // match.
  for (const tagelement& row : kFrameTable) {
    // Compares against the slot for the chosen version only, so "TT2" is not found in column 1
    // even though row 44 holds it in column 0.
    if (row.kod[column] == id) return &row;
  }
  // Also reached for any identifier the table lacks in that column, such as a 2.2 identifier
  // searched in a 2.3 column.
  return nullptr;
}

}  // namespace tarnwick
