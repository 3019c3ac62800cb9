// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/open_request.h"
#include "app/single_instance.h"
#include "common/paths.h"

namespace tarnwick {
namespace {

// A sender that stops half-way is dropped after this long.
constexpr int kRequestTimeoutMs = 5000;
// While the running copy is still starting, nothing listens yet: try again this often.
constexpr int kConnectRetryMs = 50;

QString SocketPathText(const std::string& folder) {
  return QFile::decodeName(QByteArray::fromStdString(InstanceSocketPath(folder)));
}

}  // namespace

std::string InstanceSocketPath(const std::string& folder) {
  return WithTrailingSeparator(folder) + kInstanceSocketName;
}

bool IsPrivateFolder(const std::string& folder) {
  struct stat info {};
  if (folder.empty() || stat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  // Bound in a private temporary place and moved in with owner-only rights, so it is never open
  // to others, not even for a moment.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::TakeConnections);
}

InstanceServer::~InstanceServer() = default;  // QLocalServer removes its socket when it closes

bool InstanceServer::Listen(const std::string& folder) {
  if (!IsPrivateFolder(folder)) return false;
  const QString path = SocketPathText(folder);
  QLocalServer::removeServer(path);  // what a crashed copy left; no live copy owns it while we hold the lock
  return server_->listen(path);
}

void InstanceServer::TakeConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] { ReadFrom(*socket, *received); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { Drop(*socket); });
  }
}

void InstanceServer::Drop(QLocalSocket& socket) {
  socket.abort();
  socket.deleteLater();
}

void InstanceServer::ReadFrom(QLocalSocket& socket, QByteArray& received) {
  if (socket.state() != QLocalSocket::ConnectedState) return;
  // Never hold more than one byte over the bound: that much is enough to refuse the request.
  received += socket.read(kMaxOpenRequestBytes + 1 - received.size());
  const OpenRequestReading reading = ReadOpenRequest(received);
  switch (reading.state) {
    case OpenRequestReading::State::Incomplete: return;
    case OpenRequestReading::State::Invalid: Drop(socket); return;
    case OpenRequestReading::State::Complete: break;
  }
  socket.write(&kOpenRequestAccepted, 1);
  socket.disconnectFromServer();  // after the answer has gone out
  // The window loads the names from the event loop, after this sender has been let go.
  QMetaObject::invokeMethod(
      this, [this, names = reading.names] { emit NamesArrived(names); }, Qt::QueuedConnection);
}

bool ForwardToRunningCopy(const std::string& folder, const QStringList& absoluteNames, int timeoutMs) {
  if (!IsPrivateFolder(folder)) return false;
  const QByteArray request = EncodeOpenRequest(absoluteNames);
  if (request.isEmpty()) return false;
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  while (true) {
    socket.connectToServer(SocketPathText(folder));
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
    if (deadline.hasExpired()) return false;
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kConnectRetryMs, deadline.remainingTime())));
    if (deadline.hasExpired()) return false;
  }
  socket.write(request);
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  }
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
  }
  char answer = 0;
  return socket.read(&answer, 1) == 1 && answer == kOpenRequestAccepted;
}

bool HandOverOrRefuse(const std::string& folder, const QStringList& arguments, const QString& workingFolder,
                      UserPort& port, int timeoutMs) {
  if (!arguments.isEmpty() && ForwardToRunningCopy(folder, AbsoluteNames(arguments, workingFolder), timeoutMs)) {
    return true;
  }
  ShowOneInstanceRefusal(port);
  return false;
}

}  // namespace tarnwick
