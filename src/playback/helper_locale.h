// SPDX-License-Identifier: GPL-3.0-or-later
// The locale of the desktop's helper programs. xdg-mime and xdg-open (and the Perl tools they run
// where no desktop session answers, mimetype and mimeopen) read a file name in the charset of their
// locale and give up on bytes that charset cannot hold. Names reach them in UTF-8, as Qt passes
// every argument; so in a session whose locale is not UTF-8 (no locale variable at all, C, POSIX,
// or a locale the machine does not have: all of them ASCII) a name like "Müller.mp3" can be
// neither typed nor opened. For such a name the helpers, and only they, get the UTF-8 locale that
// every Debian system has; the user's own environment and a player started directly keep theirs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr const char* kHelperLocale = "C.UTF-8";

// The charset of the locale a program started from here sets up from the locale variables
// (LC_ALL, LC_CTYPE, LANG, ...), as the C library reads them: "UTF-8", or "ANSI_X3.4-1968" for
// the C locale and wherever one of the variables names a locale the machine does not have (the
// program then falls back to the C locale as a whole). This process's own locale plays no part.
std::string ChildLocaleCharset();

// The locale to set as LC_ALL for a helper that is given `name`: kHelperLocale when the name holds
// bytes beyond ASCII and `childCharset` is not UTF-8; none where the session's locale serves.
std::optional<std::string> HelperLocaleFor(std::string_view name, std::string_view childCharset);

}  // namespace tarnwick
