// SPDX-License-Identifier: GPL-3.0-or-later
// A process that ends before its rename (killed, power cut) leaves its temporary output behind.
// Every run clears the folders it writes into of such files, once per folder, before its first
// write there. A temporary whose writer is still at work is locked and stays.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace tarnwick {

class AbandonedTemporarySweep {
 public:
  // Clears the folder of `target` unless this run did so already. Safe from several jobs at once.
  void BeforeWritingInto(const std::string& target);

 private:
  std::mutex mutex_;
  std::set<std::string> swept_;
};

}  // namespace tarnwick
