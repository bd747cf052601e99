#pragma once

#include "utils/exception.h"

namespace kv {

// Failure of the score core library: a message and the place that raised it.
class CoreException : public utils::Exception
{
public:
    using utils::Exception::Exception;
};

} // namespace kv

#define KV_THROW(message) UTILS_THROW(::kv::CoreException, message)
