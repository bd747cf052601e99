/*
 * Builds a command from a text and two callables, which it takes over by move.
 */
#include "kv/functioncommand.h"

#include <utility>

namespace kv {

FunctionCommand::FunctionCommand(std::string text, std::function<void()> redo,
                                 std::function<void()> undo)
    : m_text(std::move(text)), m_redo(std::move(redo)), m_undo(std::move(undo))
{
}

} // namespace kv
