#pragma once

#include "processor/CharacterModes.h"

#include <cmath>

// One channel's settings as a user makes them, and the steps the processor takes to set up
// and steer a channel's engine from them. A template, so the engine and the reference build
// are driven the very same way.
struct ChannelSettings
{
    int character = 0;
    bool oversamplingOff = false;
    float sampleRate = 48000.0f;
    int blockSize = 512;
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float hysteresisPercent = 0.0f;
};

// Gives the engine's smoothers their targets, as the processor does before every chunk.
template <typename Engine>
void setTargetsLikeProcessor (Engine& engine, const ChannelSettings& settings)
{
    const auto targets = engineTargetsFor (settings.inputGainDb, settings.outputGainDb,
                                           settings.hysteresisPercent, settings.character);
    engine.setSmoothedTarget (engine.inputGainRamp, std::pow (10.0f, targets.inputDb / 20.0f));
    engine.setSmoothedTarget (engine.outputGainRamp, std::pow (10.0f, targets.outputDb / 20.0f));
    engine.setSmoothedTarget (engine.driveGainRamp, driveGainFor (targets.drive));
    engine.setSmoothedTarget (engine.outputCompensationRamp, outputCompensationFor (targets.drive));
    engine.setSmoothedTarget (engine.amountRamp, targets.amount);
}

// Loads the Character, prepares, and snaps the targets as the first block does; from then on
// every change of settings ramps.
template <typename Engine>
void prepareLikeProcessor (Engine& engine, const ChannelSettings& settings)
{
    engine.oversamplingOff = settings.oversamplingOff ? 1 : 0;
    engine.profile = makeTransformerProfile (profileIndexForMode (settings.character));
    engine.updateCoefficients();
    engine.modeCurve = modeCurveTable (settings.character);
    engine.applyHysteresisAmount (engine.amountRamp.current);
    engine.prepare (settings.sampleRate, settings.blockSize);

    setTargetsLikeProcessor (engine, settings);
    engine.snapTargets = false;
}
