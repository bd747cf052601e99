/*
 * Creates the one shared recursive mutex on the first call; the language makes that initialisation
 * thread-safe.
 */
#include "cachelock.h"

namespace kv {

std::recursive_mutex& cacheLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace kv
