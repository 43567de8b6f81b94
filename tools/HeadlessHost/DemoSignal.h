#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short stereo groove made here rather than downloaded: four bars at 120 BPM of a warm chord
// pad over Am - F - C - G, a plucked bass, kick, snare and hi-hats, peaking at -3 dBFS. It is
// the same for every run at a given rate.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
