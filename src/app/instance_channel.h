// SPDX-License-Identifier: GPL-3.0-or-later
// How a second copy hands its files to the running one: a local socket beside the single-instance
// lock, in a folder only the user can enter, and itself open to the user alone. The running copy
// listens; a refused copy sends the names it was started with and waits for the answer.
#pragma once

#include <QObject>
#include <QStringList>
#include <string>

class QByteArray;
class QLocalServer;
class QLocalSocket;

namespace tarnwick {

class UserPort;

inline constexpr const char* kInstanceSocketName = "QvTarnwick7x.socket";
// How long a second copy waits for the running one to take its names.
inline constexpr int kForwardTimeoutMs = 2000;

std::string InstanceSocketPath(const std::string& folder);

// True when `folder` is a folder owned by this user that no one else may enter: only there can
// the socket's name not be taken or replaced by another user.
bool IsPrivateFolder(const std::string& folder);

// The running copy's end.
class InstanceServer : public QObject {
  Q_OBJECT

 public:
  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;

  // Listens in `folder`, which must be private. Call it only while holding the single-instance
  // lock: a socket left there by a crashed copy is removed first. False when nothing listens.
  bool Listen(const std::string& folder);

 signals:
  // The names of one accepted request, absolute, in the order they were given; emitted after the
  // sender has had its answer.
  void NamesArrived(const QStringList& names);

 private:
  void TakeConnections();
  void ReadFrom(QLocalSocket& socket, QByteArray& received);
  static void Drop(QLocalSocket& socket);

  QLocalServer* server_ = nullptr;
};

// The second copy's end: true once the running copy in `folder` has taken `absoluteNames`;
// false when the folder is not private, nothing listens, or no answer comes within `timeoutMs`.
bool ForwardToRunningCopy(const std::string& folder, const QStringList& absoluteNames,
                          int timeoutMs = kForwardTimeoutMs);

// What a refused copy does: hands `arguments` (relative ones made absolute against
// `workingFolder`) to the running copy, or shows the refusal when there are none or no answer
// comes. True when they were handed over.
bool HandOverOrRefuse(const std::string& folder, const QStringList& arguments, const QString& workingFolder,
                      UserPort& port, int timeoutMs = kForwardTimeoutMs);

}  // namespace tarnwick
