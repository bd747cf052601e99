#pragma once

#include "utils/exception.h"

namespace kv {

// Thrown by Core::initLogFiles when the previous run did not close its logs: that run crashed.
// The logs are open and usable when it is thrown.
class LogCrashException : public utils::Exception
{
public:
    using utils::Exception::Exception;
};

} // namespace kv
