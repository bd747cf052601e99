#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A failure of the MIDI system, with its message.
class MidiPortError : public std::runtime_error
{
public:
    explicit MidiPortError(const std::string& message) : std::runtime_error(message) {}
};

// An open MIDI output device.
class MidiPortSink
{
public:
    virtual ~MidiPortSink() = default;
    virtual void send(const unsigned char* bytes, std::size_t size) = 0;
};

// The system's MIDI output devices. Failures throw MidiPortError.
class MidiPortSystem
{
public:
    virtual ~MidiPortSystem() = default;
    virtual int deviceCount() = 0;
    virtual QString deviceName(int device) = 0;
    virtual std::unique_ptr<MidiPortSink> open(int device) = 0;
};

// The time base of the MIDI dispatcher, in milliseconds.
class MidiClock
{
public:
    virtual ~MidiClock() = default;
    virtual std::int64_t nowMs() const = 0;
};
