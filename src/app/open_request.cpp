// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/open_request.h"

#include <QDir>
#include <QFile>

namespace tarnwick {
namespace {

bool AcceptableName(const QByteArray& name) {
  return !name.isEmpty() && name.front() == '/' && name.size() <= kMaxForwardedNameBytes && !name.contains('\0');
}

}  // namespace

QByteArray EncodeOpenRequest(const QStringList& absoluteNames) {
  if (absoluteNames.isEmpty()) return {};
  QByteArray request(kOpenRequestMagic, kOpenRequestMagicSize);
  for (const QString& name : absoluteNames) {
    const QByteArray bytes = QFile::encodeName(name);
    if (!AcceptableName(bytes)) return {};
    request += bytes;
    request += '\0';
    if (request.size() >= kMaxOpenRequestBytes) return {};
  }
  request += '\0';
  return request;
}

OpenRequestReading ReadOpenRequest(const QByteArray& received) {
  using State = OpenRequestReading::State;
  const QByteArray magic(kOpenRequestMagic, kOpenRequestMagicSize);
  if (received.size() > kMaxOpenRequestBytes) return {State::Invalid, {}};
  if (!magic.startsWith(received.left(kOpenRequestMagicSize))) return {State::Invalid, {}};
  // Every request ends in NUL; until then there is nothing to read (this keeps a request that
  // arrives in many pieces from being read over and over).
  if (received.size() <= kOpenRequestMagicSize || received.back() != '\0') return {State::Incomplete, {}};

  OpenRequestReading reading;
  qsizetype at = kOpenRequestMagicSize;
  while (true) {
    const qsizetype end = received.indexOf('\0', at);
    if (end < 0) return {State::Incomplete, {}};
    const QByteArray name = received.mid(at, end - at);
    at = end + 1;
    if (name.isEmpty()) break;  // the list's end
    if (!AcceptableName(name)) return {State::Invalid, {}};
    reading.names.push_back(QFile::decodeName(name));
  }
  if (reading.names.isEmpty() || at != received.size()) return {State::Invalid, {}};
  reading.state = State::Complete;
  return reading;
}

QStringList AbsoluteNames(const QStringList& names, const QString& workingFolder) {
  const QDir folder(workingFolder);
  QStringList absolute;
  absolute.reserve(names.size());
  // "." and ".." are resolved as a shell's cd does, by name: `tarnwick .` hands over the folder itself.
  for (const QString& name : names) absolute.push_back(QDir::cleanPath(folder.absoluteFilePath(name)));
  return absolute;
}

}  // namespace tarnwick
