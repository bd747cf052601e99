#include "audio/midioutbackend.h"

MidiOutBackend::MidiOutBackend() = default;

MidiOutBackend::~MidiOutBackend() = default;

void MidiOutBackend::setWindow(int startMs, int endMs)
{
    m_windowStart = startMs;
    m_windowEnd = endMs;
}

void MidiOutBackend::processWindow() {}

void MidiOutBackend::resetAll() {}

void MidiOutBackend::allSoundOff() {}
