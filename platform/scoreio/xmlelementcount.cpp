/*
 * Bounds the work on a huge text by letting memchr jump from one '<' to the next and quitting as
 * soon as the count passes the limit.
 */
#include "scoreio/xmlelementcount.h"

#include <cstring>

namespace kv {

long long countXmlElements(const char* text, std::size_t size, long long limit)
{
    long long count = 0;
    const char* end = text + size;
    for (const char* at = text; at < end && count <= limit; ++at) {
        at = static_cast<const char*>(std::memchr(at, '<', std::size_t(end - at)));
        if (!at)
            break;
        if (at + 1 < end && at[1] != '/' && at[1] != '!' && at[1] != '?')
            ++count;
    }
    return count;
}

} // namespace kv
