#pragma once

#include "audio/audiolayerprivateinterface.h"

// A back end without a device: it keeps the feeder it is given, never plays and never pulls.
class AudioLayerNullBackend : public AudioLayerPrivateInterface
{
    Q_OBJECT

public:
    void setFeeder(wyn::AudioFeeder* feeder) override { m_feeder = feeder; }
    int state() override { return Stopped; }
    void stop() override {}
    void suspend() override {}
    void resume() override {}

    wyn::AudioFeeder* feeder() const { return m_feeder; }

private:
    wyn::AudioFeeder* m_feeder = nullptr;
};
