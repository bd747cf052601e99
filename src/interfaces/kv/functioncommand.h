#pragma once

#include "kv/command.h"

#include <functional>
#include <string>

namespace kv {

// A command made of two functions: the change and its reverse, each capturing the values it
// needs.
class FunctionCommand : public Command
{
public:
    FunctionCommand(std::string text, std::function<void()> redo, std::function<void()> undo);

    void redo() override { m_redo(); }
    void undo() override { m_undo(); }
    std::string text() const override { return m_text; }

private:
    std::string m_text;
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};

} // namespace kv
