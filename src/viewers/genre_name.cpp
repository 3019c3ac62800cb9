// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewers/genre_name.h"

#include <array>
#include <string_view>

namespace tarnwick {
namespace {

// Indexed by the ID3v1 genre byte: 0-79 the original list, 80-147 its common extension, with the
// spellings this program has always shown.
constexpr std::array<std::string_view, 148> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangs", "Heavy Metal", "Black Metal",
    "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Trash Metal",
    "Anime", "Jpop", "Synthpop",
};
static_assert(kGenres.size() == 148);

}  // namespace

// The text Id3v1TagText puts after "Genre:" for the tag's byte at offset 127; no byte value is
// rejected.
std::string GenreName(uint8_t genre) {
  // uint8_t cannot be negative, so this bound alone keeps the index inside the 148 names: 0 gives
  // "Blues" and 147 gives "Synthpop". The name is copied out of the string_view into the returned
  // string.
  if (genre < kGenres.size()) return std::string(kGenres[genre]);
  // 255 gets the plain word; every other number past the table, 148 to 254, keeps its number, so
  // 200 gives "unknown (200)".
  if (genre == 255) return "unknown";
  // genre promotes to int in std::to_string, so it prints as digits rather than as a character.
  return "unknown (" + std::to_string(genre) + ")";
}

}  // namespace tarnwick
