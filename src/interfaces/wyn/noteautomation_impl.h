#pragma once

#include "wyn/automation_impl.h"

namespace kv {
class Note;
}

namespace wyn {

// A note that starts or ends, as handed to the note event filters (process type 4).
class NoteAutomation_impl : public Automation_impl
{
public:
    static constexpr int kType = 4;

    int type() const override { return kType; }
    // The score's note, or null when the note has none (e.g. built in code).
    const kv::Note* kvNote() const { return m_note; }
    // The sounding MIDI key.
    int getMidi() const { return m_midi; }

    void set(const kv::Note* note, int midi)
    {
        m_note = note;
        m_midi = midi;
    }

private:
    const kv::Note* m_note = nullptr;
    int m_midi = 0;
};

} // namespace wyn
