// Prints, per Character, the small-signal gain and the 2nd to 5th harmonics of a 1 kHz sine
// at -20, -6 and 0 dBFS, as a Markdown table.
#include "ProcessorRig.h"
#include "ToolCommandLine.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double toneFrequency = 1000.0;
constexpr double sampleRate = 48000.0;

double toDb (double linear)
{
    // The lower limit keeps silence finite: a level of 0 gives -240 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (linear, 1e-12));
}

// The output over whole periods after the processor has settled.
std::vector<float> settledResponse (int character, double amplitude, bool quick)
{
    ProcessorRig rig ({ character, 0.0f, 0.0f, true, sampleRate, 512 });
    const int settle = (int) (sampleRate * (quick ? 0.1 : 0.5));
    // A whole number of periods, as toneAmplitude() needs: 48 samples each, so 960 samples when
    // quick and 9600 otherwise. With a part period, the fundamental would leak into the harmonics'
    // readings.
    const int window = (int) (sampleRate / toneFrequency) * (quick ? 20 : 200);
    const auto output = rig.run (makeSine (toneFrequency, amplitude, sampleRate, settle + window));
    return { output.begin() + settle, output.end() };
}

// Below this a harmonic is the model's numerical floor, not part of its sound.
constexpr double floorDbc = -120.0;

void printHarmonic (double dbc)
{
    if (dbc < floorDbc)
        std::printf (" | < %.0f dBc", floorDbc);
    else
        std::printf (" | %.1f dBc", dbc);
}

// The signal must come from settledResponse(), whose window suits 1 kHz and its multiples.
double levelAt (const std::vector<float>& signal, double frequency)
{
    return toneAmplitude (signal.data(), (int) signal.size(), frequency, sampleRate);
}
} // namespace

int main (int argc, char* argv[])
{
    const ToolCommandLine line ("Harmonics", "usage: Harmonics [--quick]\n",
                                "  prints, per Character, the small-signal gain and the 2nd to 5th harmonics of a\n"
                                "  1 kHz sine at -20, -6 and 0 dBFS as a Markdown table; --quick measures briefly.\n",
                                { "--quick" }, argc, argv);
    if (const auto status = line.exitStatus())
        return *status;
    // The size check turns away a repeated --quick, since the parser keeps each occurrence.
    if (! line.positional().empty() || line.options().size() > 1)
        return line.misuse();
    const bool quick = ! line.options().empty();
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("| Character | small-signal gain | level | 2nd | 3rd | 4th | 5th |\n");
    std::printf ("|---|---|---|---|---|---|---|\n");
    for (int character = 0; character < 3; ++character)
    {
        const double smallAmplitude = 0.01; // -40 dBFS
        // Output amplitude over input amplitude at the tone alone, so harmonics do not count
        // towards the gain.
        const double gain = toDb (levelAt (settledResponse (character, smallAmplitude, quick), toneFrequency) / smallAmplitude);
        const auto profile = makeTransformerProfile (profileIndexForMode (character));

        for (double levelDb : { -20.0, -6.0, 0.0 })
        {
            // Turns dBFS into a peak amplitude: -20 gives 0.1, -6 about 0.501 and 0 gives 1. Each
            // level gets a new rig, so no state is carried over from the one before.
            const auto out = settledResponse (character, std::pow (10.0, levelDb / 20.0), quick);
            const double fundamental = levelAt (out, toneFrequency);
            // The exact comparison holds because levelDb is a copy of the same literal. Only a
            // Character's first row carries its name and gain; the other rows leave both cells
            // blank.
            if (levelDb == -20.0)
                std::printf ("| %s (%s) | %+.2f dB", characterName (character), profile.name.c_str(), gain);
            else
                std::printf ("| |");
            std::printf (" | %.0f dBFS", levelDb);
            // Levels are relative to the fundamental in the output, not to the input: a harmonic
            // of 0.0001 beside a fundamental of 0.1 prints as -60.0 dBc.
            for (int harmonic = 2; harmonic <= 5; ++harmonic)
                printHarmonic (toDb (levelAt (out, harmonic * toneFrequency) / fundamental));
            std::printf (" |\n");
        }
    }
    return 0;
}
