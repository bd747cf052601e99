#pragma once

#include <string>

namespace utils {

// Common polymorphic base of the model's objects: deleted through this base, never copied.
class Object
{
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Name of the concrete class, for logs and diagnostics.
    virtual std::string className() const;
    // Number of live objects derived from this base, for leak checks in tests.
    static long liveCount();
};

} // namespace utils
