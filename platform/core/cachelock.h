#pragma once

#include <mutex>

namespace kv {

// Guards the rebuilding of the model's lazy caches (beat offsets, bar offsets), so that two
// threads may read one score at the same time. Changes still happen on the GUI thread only,
// and never while another thread reads. Recursive: bar offsets read beat offsets.
std::recursive_mutex& cacheLock();

} // namespace kv
