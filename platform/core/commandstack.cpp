/*
 * Keeps executed commands in one list, where m_index counts those now applied: the entry before it
 * is the next to undo, the entry at it the next to redo. Changes to the list or the index end in a
 * notification to the score. While a command runs, m_running blocks undo and redo.
 */
#include "kv/commandstack.h"

#include "kv/command.h"
#include "kv/score.h"

#include <algorithm>

namespace kv {

CommandStack::CommandStack(Score* score) : m_score(score) {}

CommandStack::~CommandStack() = default;

void CommandStack::push(std::unique_ptr<Command> command)
{
    // A command pushed while another runs (from an event handler) is applied but not
    // recorded: its effect belongs to the running one.
    if (!command)
        return;
    if (m_running) {
        command->redo();
        return;
    }
    m_running = true;
    command->redo();
    m_running = false;
    // After an undo, a new command discards the ones that could be redone: with five commands and
    // index 3, the last two go.
    m_commands.erase(m_commands.begin() + m_index, m_commands.end());
    m_commands.push_back(std::move(command));
    m_index = count();
    trim();
    changed();
}

bool CommandStack::undo()
{
    if (!canUndo() || m_running)
        return false;
    m_running = true;
    m_commands[std::size_t(m_index - 1)]->undo();
    m_running = false;
    --m_index;
    changed();
    return true;
}

bool CommandStack::redo()
{
    if (!canRedo() || m_running)
        return false;
    m_running = true;
    m_commands[std::size_t(m_index)]->redo();
    m_running = false;
    ++m_index;
    changed();
    return true;
}

void CommandStack::clear()
{
    m_commands.clear();
    m_index = 0;
    changed();
}

std::string CommandStack::undoText() const
{
    return canUndo() ? m_commands[std::size_t(m_index - 1)]->text() : std::string();
}

std::string CommandStack::redoText() const
{
    return canRedo() ? m_commands[std::size_t(m_index)]->text() : std::string();
}

void CommandStack::setLimit(int limit)
{
    // The limit is at least one, so trimming after a push keeps the newest command.
    m_limit = std::max(1, limit);
    if (count() > m_limit) {
        trim();
        changed();
    }
}

void CommandStack::trim()
{
    const int excess = count() - m_limit;
    if (excess <= 0)
        return;
    // The oldest commands go first and the index moves down with them: after a push that makes 11
    // with a limit of 10, one is dropped and the index goes from 11 to 10.
    m_commands.erase(m_commands.begin(), m_commands.begin() + excess);
    m_index = std::max(0, m_index - excess);
}

void CommandStack::changed()
{
    m_score->notify(evt::CommandStackChanged{});
}

} // namespace kv
