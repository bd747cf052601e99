#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace kv {
class Note;
}

// The strings the instrument panel chose for the notes of a pitched track shown on a fretboard,
// kept beside the score rather than in it, so that a note that comes back is shown on the same
// string. The GUI thread writes the choices while the panel shows the cursor's beat; the
// engine's thread reads them while the score plays, and both may write them. Every slot is an
// atomic, nothing allocates after construction and nothing waits.
//
// The table has a fixed room; when it is full a new choice is dropped, and the note is placed
// afresh the next time (the placement is the same for the same free strings).
class StringHints
{
public:
    static constexpr std::size_t Capacity = 4096;

    // The string chosen for the note, or -1. Any thread.
    int hint(const kv::Note* note) const;
    // Keeps the string chosen for a note (-1 forgets it). Any thread.
    void setHint(const kv::Note* note, int string);
    // Forgets every choice; a choice written meanwhile may survive or be lost. Any thread.
    void clear();

private:
    // How far a note is looked for past its home slot.
    static constexpr std::size_t MaxProbe = 32;

    struct Slot
    {
        std::atomic<const kv::Note*> note{nullptr};
        std::atomic<int> string{-1};
    };
    static std::size_t home(const kv::Note* note);

    std::array<Slot, Capacity> m_slots;
};
