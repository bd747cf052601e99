#pragma once

#include <memory>
#include <vector>

// One MIDI message for a port, due at a time in milliseconds.
struct MidiMessage
{
    int port = 0;
    int tick = 0;
    int time = 0;
    bool hasDataBlock = false;
    // Sent as it is when hasDataBlock is set (a system-exclusive block).
    std::shared_ptr<const std::vector<unsigned char>> dataBlock;
    unsigned char status = 0; // channel in the low four bits
    unsigned char data1 = 0;
    unsigned char data2 = 0;
};
