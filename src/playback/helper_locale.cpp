// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/helper_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>

namespace tarnwick {

namespace {

// The charset of the C locale, the fallback of every program whose locale cannot be set up.
constexpr const char* kAsciiCharset = "ANSI_X3.4-1968";

}  // namespace

std::string ChildLocaleCharset() {
  // Every category at once, as setlocale(LC_ALL, "") does in a new program: one category naming a
  // locale that is not installed fails them all. newlocale reads the variables without touching
  // this process's locale (Qt switches its own character type to UTF-8 at start-up).
  const locale_t session = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (session == static_cast<locale_t>(nullptr)) return kAsciiCharset;
  std::string charset = nl_langinfo_l(CODESET, session);
  freelocale(session);
  return charset;
}

std::optional<std::string> HelperLocaleFor(std::string_view name, std::string_view childCharset) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || childCharset == "UTF-8") return std::nullopt;
  return std::string(kHelperLocale);
}

}  // namespace tarnwick
