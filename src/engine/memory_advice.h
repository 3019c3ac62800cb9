// SPDX-License-Identifier: GPL-3.0-or-later
// Hints about large memory blocks that the engine fills front to back.
#pragma once

#include <cstddef>

namespace tarnwick {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge pages when
// they are first touched. Page faults are dear on the virtual machines we measure on: the 13 MB
// frame table of a 208 MB file took 36 ms to fault in 4 KiB at a time and 3 ms in huge pages,
// more than the scan that fills it. Only a hint: nothing changes but the speed (and the memory
// of at most one partly used huge page at the end).
void AdviseHugePages(void* data, size_t bytes);

}  // namespace tarnwick
