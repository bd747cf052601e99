/*
 * Counts live objects in one atomic, raised by the constructor and lowered by the destructor.
 */
#include "utils/object.h"

#include <atomic>

namespace utils {

namespace {
std::atomic<long> s_live{0};
}

Object::Object()
{
    ++s_live;
}

Object::~Object()
{
    --s_live;
}

std::string Object::className() const
{
    return "utils::Object";
}

long Object::liveCount()
{
    return s_live.load();
}

} // namespace utils
