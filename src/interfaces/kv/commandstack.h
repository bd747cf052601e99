#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kv {

class Command;
class Score;

// The undo history of a score. push() applies a command and records it, dropping the commands
// that had been undone; undo() and redo() walk the history. Every change of the history is
// announced as CommandStackChanged on the score. GUI thread only.
class CommandStack
{
public:
    static constexpr int DefaultLimit = 1000;

    explicit CommandStack(Score* score);
    ~CommandStack();
    CommandStack(const CommandStack&) = delete;
    CommandStack& operator=(const CommandStack&) = delete;

    // Applies the command (redo) and records it; the oldest command goes past the limit.
    void push(std::unique_ptr<Command> command);
    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < count(); }
    // False when there is nothing to undo / redo.
    bool undo();
    bool redo();
    // Forgets the whole history.
    void clear();

    int count() const { return int(m_commands.size()); }
    // Number of applied commands: the position between undone and done.
    int index() const { return m_index; }
    std::string undoText() const;
    std::string redoText() const;
    int limit() const { return m_limit; }
    // At least 1; trims the oldest commands.
    void setLimit(int limit);

private:
    void trim();
    void changed();

    Score* m_score;
    std::vector<std::unique_ptr<Command>> m_commands;
    int m_index = 0;
    int m_limit = DefaultLimit;
    bool m_running = false;
};

} // namespace kv
