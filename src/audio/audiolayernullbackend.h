#pragma once

#include "audio/audiolayerprivateinterface.h"

// A back end without a device: it keeps the feeder it is given, never starts and never pulls.
class AudioLayerNullBackend : public AudioLayerPrivateInterface
{
public:
    void setFeeder(wyn::AudioFeeder* feeder) override { m_feeder = feeder; }
    bool start() override { return false; }
    void stop() override {}
    bool isRunning() const override { return false; }

    wyn::AudioFeeder* feeder() const { return m_feeder; }

private:
    wyn::AudioFeeder* m_feeder = nullptr;
};
