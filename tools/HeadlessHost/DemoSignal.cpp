/*
 * Synthesises the groove sample by sample. makeDemoSignal clears a stereo buffer, addPad and
 * addRhythm add their voices to what is already there, and the finished mix is scaled to a fixed
 * peak. Both parts derive bars and beats from the sample index and hold on to the last bar during
 * the tail, where the pad fades out and the rhythm is silent.
 */
#include "DemoSignal.h"

#include <cmath>

namespace
{
    constexpr double beatSeconds = 0.5; // 120 BPM
    constexpr int beatsPerBar = 4;
    constexpr int bars = 4;
    constexpr double tailSeconds = 0.5;
    constexpr float peakGain = 0.70795f; // -3 dBFS

    struct Bar
    {
        int chord[3]; // MIDI notes of the pad
        int bass;
    };

    constexpr Bar progression[bars] = {
        { { 57, 60, 64 }, 45 }, // Am
        { { 57, 60, 65 }, 41 }, // F
        { { 55, 60, 64 }, 48 }, // C
        { { 55, 59, 62 }, 43 }, // G
    };

    // Note 69 is 440 Hz and 12 notes double the frequency: note 57 gives 220 Hz, and 4 cents more
    // about 220.51 Hz.
    double noteFrequency (double midiNote, double cents = 0.0)
    {
        return 440.0 * std::pow (2.0, (midiNote - 69.0 + cents / 100.0) / 12.0);
    }

    // Band-limited sawtooth (PolyBLEP), so the pad has no aliasing of its own.
    struct Saw
    {
        // Position within the cycle, from 0 up to 1. It carries on when the chord changes, so a
        // new note alters the slope without a jump in the wave.
        double phase = 0.0;

        float next (double frequency, double sampleRate)
        {
            const auto dt = frequency / sampleRate;
            auto value = 2.0 * phase - 1.0 - blep (phase, dt);
            phase += dt;
            if (phase >= 1.0)
                phase -= 1.0;
            return (float) value;
        }

        // Rounds off the saw's jump within one sample on either side of the wrap; t is the phase
        // and dt the phase step. At phase 0 the plain saw is -1 and the correction -1, so the
        // output is 0, the middle of the jump.
        static double blep (double t, double dt)
        {
            if (t < dt)
            {
                t /= dt;
                return t + t - t * t - 1.0;
            }
            if (t > 1.0 - dt)
            {
                t = (t - 1.0) / dt;
                return t * t + t + t + 1.0;
            }
            return 0.0;
        }
    };

    // Falls to about 37 % after one time constant; zero before the onset.
    float decay (double secondsSinceOnset, double timeConstant)
    {
        return secondsSinceOnset < 0.0 ? 0.0f : (float) std::exp (-secondsSinceOnset / timeConstant);
    }

    void addPad (juce::AudioBuffer<float>& out, double sampleRate)
    {
        const auto barSamples = (int) std::lround (beatSeconds * beatsPerBar * sampleRate);
        // Coefficient of a one-pole low-pass at 2500 Hz, about 0.28 at a rate of 48000 Hz.
        const auto lowPass = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 2500.0 / sampleRate));

        for (int side = 0; side < 2; ++side)
        {
            Saw voices[3];
            float filtered = 0.0f;
            // The outer voices are detuned in opposite directions on the two sides, by 4 cents
            // each, while the middle voice (v = 1) stays in tune. This difference gives the pad
            // its width.
            const auto detune = side == 0 ? -4.0 : 4.0;
            auto* samples = out.getWritePointer (side);

            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                // The tail counts as part of the last bar, so its chord goes on without a new
                // attack while the release fades it.
                const auto bar = juce::jmin (i / barSamples, bars - 1);
                const auto t = (double) (i - bar * barSamples) / sampleRate;
                const auto attack = (float) juce::jmin (1.0, t / 0.02);
                const auto release = i >= bars * barSamples ? decay ((double) (i - bars * barSamples) / sampleRate, 0.1) : 1.0f;
                // Each bar rises from zero within 20 ms, then sinks towards 0.55 of full level.
                const auto envelope = attack * (0.55f + 0.45f * decay (t, 0.6)) * release;

                float chord = 0.0f;
                for (int v = 0; v < 3; ++v)
                    chord += voices[v].next (noteFrequency (progression[bar].chord[v], detune * (v - 1)), sampleRate);

                filtered += lowPass * (chord - filtered);
                samples[i] += 0.16f * envelope * filtered;
            }
        }
    }

    void addRhythm (juce::AudioBuffer<float>& out, double sampleRate)
    {
        const auto twoPi = juce::MathConstants<double>::twoPi;
        const auto eighth = beatSeconds / 2.0;
        const auto totalEighths = bars * beatsPerBar * 2;
        // The fixed seed makes the noise repeat from run to run.
        juce::Random noise (20240611);
        double bassPhase = 0.0, kickPhase = 0.0;
        float previousNoise = 0.0f;

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto time = (double) i / sampleRate;
            // At 0.6 s the step is 2 and the beat 1, both 0.1 s old, so a snare is sounding. The
            // limit keeps the tail in step 31.
            const auto step = juce::jmin ((int) (time / eighth), totalEighths - 1);
            const auto sinceStep = time - step * eighth;
            const auto beat = step / 2;
            const auto onBeat = step % 2 == 0;
            const auto sinceBeat = time - beat * beatSeconds;
            const auto playing = time < bars * beatsPerBar * beatSeconds;

            // Bass: root on every eighth, a plucked sine with a touch of its octave.
            const auto bar = juce::jmin (beat / beatsPerBar, bars - 1);
            // Adding up the phase keeps the sine continuous when the root changes; computing it
            // from time times frequency would jump there.
            bassPhase += noteFrequency (progression[bar].bass) / sampleRate;
            const auto bassEnvelope = playing ? decay (sinceStep, 0.12) : 0.0f;
            const auto bass = bassEnvelope * (float) (std::sin (twoPi * bassPhase) + 0.3 * std::sin (2.0 * twoPi * bassPhase));

            // Kick on beats 1 and 3: a falling sine.
            const auto kickBeat = beat % 2 == 0;
            // Falls from 110 Hz at the onset towards 45 Hz.
            const auto kickFrequency = 45.0 + 65.0 * std::exp (-sinceBeat / 0.03);
            kickPhase += kickFrequency / sampleRate;
            const auto kick = kickBeat && playing ? decay (sinceBeat, 0.18) * (float) std::sin (twoPi * kickPhase) : 0.0f;

            // Snare on beats 2 and 4, hi-hats on the off-beats: noise, the hats high-passed.
            const auto white = noise.nextFloat() * 2.0f - 1.0f;
            const auto snare = ! kickBeat && playing
                                   ? decay (sinceBeat, 0.09) * (0.6f * white + 0.4f * (float) std::sin (twoPi * 185.0 * sinceBeat))
                                   : 0.0f;
            // Subtracting the previous noise sample takes out the low frequencies. That sample is
            // stored on every pass, also while no hat sounds, so the difference is right from the
            // first sample of a hit.
            const auto hat = ! onBeat && playing ? decay (sinceStep, 0.025) * (white - previousNoise) * 0.5f : 0.0f;
            previousNoise = white;

            const auto centre = 0.35f * bass + 0.55f * kick + 0.3f * snare;
            out.addSample (0, i, centre + 0.12f * hat);
            out.addSample (1, i, centre + 0.2f * hat);
        }
    }
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    const auto length = (int) std::lround ((bars * beatsPerBar * beatSeconds + tailSeconds) * sampleRate);
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    addPad (out, sampleRate);
    addRhythm (out, sampleRate);

    // One gain, taken from the louder side, keeps the stereo balance; a silent buffer is left
    // alone to avoid dividing by zero.
    const auto peak = juce::jmax (out.getMagnitude (0, 0, length), out.getMagnitude (1, 0, length));
    if (peak > 0.0f)
        out.applyGain (peakGain / peak);
    return out;
}
