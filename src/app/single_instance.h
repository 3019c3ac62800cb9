// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user logon: a lock file that a second copy finds held. The lock goes with
// the process, so a copy that crashed does not keep the next one out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QLockFile;

namespace tarnwick {

class UserPort;

inline constexpr const char* kSingleInstanceLockName = "QvTarnwick7x.lock";
// What a refused second copy shows before it ends (with exit code 0).
inline constexpr const char* kOneInstanceText = "You can run just one instance of this program.";
inline constexpr const char* kOneInstanceCaption = "Tarnwick";
inline constexpr uint16_t kOneInstanceStyle = 48;

// Where the lock lives: $TARNWICK_DATA_DIR when set (so tests stay apart), else the user's
// runtime folder.
std::string InstanceLockFolder();

class SingleInstanceGuard {
 public:
  explicit SingleInstanceGuard(std::string lockFolder = InstanceLockFolder());
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // False only when another running copy holds the lock. When no lock can be made at all (no
  // folder, no permission) the program runs unguarded and this is true as well.
  bool TryAcquire();
  // Whether this guard holds the lock; it is released when the guard goes.
  bool HoldsLock() const;

 private:
  std::string lockFolder_;
  std::unique_ptr<QLockFile> lock_;
};

// Shows the refusal of a second copy.
void ShowOneInstanceRefusal(UserPort& port);

}  // namespace tarnwick
