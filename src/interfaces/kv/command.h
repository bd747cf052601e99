#pragma once

#include <string>

namespace kv {

// One undoable change of a score. redo() applies it (also the first time), undo() restores
// what was there before; the command stack calls them alternately.
class Command
{
public:
    virtual ~Command() = default;
    virtual void redo() = 0;
    virtual void undo() = 0;
    virtual std::string text() const = 0;
};

} // namespace kv
