// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include "app/data_dir.h"
#include "common/message_box.h"
#include "common/paths.h"

namespace tarnwick {

std::string InstanceLockFolder() {
  const QByteArray overrideDir = qgetenv(kDataDirVariable);
  if (!overrideDir.isEmpty()) return overrideDir.toStdString();
  return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).toStdString();
}

SingleInstanceGuard::SingleInstanceGuard(std::string lockFolder) : lockFolder_(std::move(lockFolder)) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;  // QLockFile unlocks when destroyed

bool SingleInstanceGuard::TryAcquire() {
  if (HoldsLock()) return true;
  if (lockFolder_.empty()) return true;
  const QString folder = QFile::decodeName(QByteArray::fromStdString(lockFolder_));
  QDir().mkdir(folder);  // one level, as the data folder; a failure shows as a lock that cannot be made
  lock_ = std::make_unique<QLockFile>(
      QFile::decodeName(QByteArray::fromStdString(WithTrailingSeparator(lockFolder_) + kSingleInstanceLockName)));
  // A lock is stale only when its process is gone: the first copy may run for days.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return true;
  return lock_->error() != QLockFile::LockFailedError;
}

bool SingleInstanceGuard::HoldsLock() const { return lock_ && lock_->isLocked(); }

void ShowOneInstanceRefusal(UserPort& port) {
  ShowMessageBox(port, kOneInstanceText, kOneInstanceStyle, kOneInstanceCaption);
}

}  // namespace tarnwick
