#pragma once

#include <QScopeGuard>

#include <utility>

// Sets a flag until the end of the scope, then gives it back its previous value (also on an
// exception).
inline auto raise(bool& flag)
{
    return qScopeGuard([&flag, previous = std::exchange(flag, true)] { flag = previous; });
}
