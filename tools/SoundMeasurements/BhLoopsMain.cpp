// Draws the B-H loops of the three Characters at Hysteresis 0, 50 and 100 % for a 50 Hz sine,
// from the (H, B) pairs the left channel's model publishes for the scope. Its text is set in the
// editor's embedded Figtree, so the picture is the same whatever fonts a machine has installed.
#include "ProcessorRig.h"
#include "ToolCommandLine.h"
#include "editor/UiFont.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
constexpr double loopFrequency = 50.0;
constexpr double sampleRate = 44100.0; // 882 samples a period: scope pairs land on many phases
// measureLoop() turns a pair's index into a sample time with this, so it must equal the interval
// at which the model publishes; otherwise the phases, and with them the drawn order, would be
// wrong.
constexpr int samplesPerPair = 32;
constexpr float hysteresisSteps[] { 0.0f, 50.0f, 100.0f };
constexpr double settleSeconds = 1.0;
// 882 and 32 share only the factor 2, so the pairs step through 441 different phases and repeat
// after 16 periods; 20 periods cover them all.
constexpr int measuredPeriods = 20;

struct Loop
{
    float hysteresisPercent;
    std::vector<ScopePair> pairs; // one period, in order of phase
};

// Runs one rig through a settling part and a measured part of the same unbroken sine, then folds
// the pairs of all measured periods into a single period by sorting them on phase.
Loop measureLoop (int character, float hysteresisPercent, double amplitude)
{
    ProcessorRig rig ({ character, hysteresisPercent, 0.0f, true, sampleRate, 512 });
    const int settle = (int) (settleSeconds * sampleRate);
    const double period = sampleRate / loopFrequency;
    const int measured = (int) std::lround (measuredPeriods * period);

    const auto signal = makeSine (loopFrequency, amplitude, sampleRate, settle + measured);
    rig.run ({ signal.begin(), signal.begin() + settle });
    // Empties the ring so that the settling part stays out of the loop. The count is kept because
    // it gives the position in time of the pairs that follow.
    const auto skipped = rig.takeScopePairs().size();
    rig.run ({ signal.begin() + settle, signal.end() });
    const auto pairs = rig.takeScopePairs();

    // A pair is published every 32 samples; its phase in the period orders the loop.
    std::vector<std::pair<double, ScopePair>> byPhase;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        // Pair 0 belongs to sample 31, pair 1 to sample 63, and so on. After one second, 1378
        // pairs are skipped, so the next one lies at 1379 * 32 - 1 = 44127, which is 27 samples
        // into a period: phase 27 / 882 = 0.031.
        const double sample = (double) (skipped + i + 1) * samplesPerPair - 1.0;
        byPhase.push_back ({ std::fmod (sample, period) / period, pairs[i] });
    }
    std::sort (byPhase.begin(), byPhase.end(), [] (auto& x, auto& y) { return x.first < y.first; });

    Loop loop { hysteresisPercent, {} };
    for (auto& p : byPhase)
        loop.pairs.push_back (p.second);
    return loop;
}

// Draws one Character's loops on a common scale, so their sizes compare within a panel but not
// between panels. The area is a copy from which title and legend strips are cut before the plot
// takes the rest. Each loop needs at least one pair.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, const std::vector<Loop>& loops)
{
    const juce::Colour colours[] { juce::Colour (0xffe1d2b5), juce::Colour (0xffc7734b), juce::Colour (0xffe04848) };

    g.setColour (juce::Colour (0xfff8f2ed));
    g.setFont (getUiFont (20.0f, true));
    g.drawText (title, area.removeFromTop (36.0f), juce::Justification::centred);

    auto legend = area.removeFromBottom (30.0f);
    auto plot = area.reduced (24.0f, 12.0f);

    // The tiny starting values keep toPoint() from dividing by zero when all pairs are zero.
    float hMax = 1e-9f, bMax = 1e-12f;
    for (auto& loop : loops)
        for (auto& p : loop.pairs)
        {
            hMax = std::max (hMax, std::abs (p.h));
            bMax = std::max (bMax, std::abs (p.b));
        }
    // Leaves a margin: the largest value lands at 1 / 1.1, about 91 %, of the way from the centre
    // to the edge. The axis labels print these enlarged values, so they name the plot's edge and
    // not the peak.
    hMax *= 1.1f;
    bMax *= 1.1f;

    g.setColour (juce::Colour (0xff3b3835));
    // Seven lines each way make eight divisions; the fourth is drawn over by the brighter axis
    // through the centre.
    for (int i = 1; i < 8; ++i)
    {
        g.drawHorizontalLine ((int) (plot.getY() + plot.getHeight() * (float) i / 8.0f), plot.getX(), plot.getRight());
        g.drawVerticalLine ((int) (plot.getX() + plot.getWidth() * (float) i / 8.0f), plot.getY(), plot.getBottom());
    }
    g.setColour (juce::Colour (0xff6b6660));
    g.drawHorizontalLine ((int) plot.getCentreY(), plot.getX(), plot.getRight());
    g.drawVerticalLine ((int) plot.getCentreX(), plot.getY(), plot.getBottom());
    g.setColour (juce::Colour (0xffaba6a0));
    g.drawRect (plot);
    g.setFont (getUiFont (14.0f, false));
    g.drawText ("H  " + juce::String (hMax, 1) + " A/m", plot.reduced (6.0f), juce::Justification::bottomRight);
    g.drawText ("B  " + juce::String (bMax, 4) + " T", plot.reduced (6.0f), juce::Justification::topLeft);

    const auto toPoint = [&] (const ScopePair& p) {
        // Zero field sits at the centre. B is subtracted because y grows downwards on the image.
        return juce::Point<float> (plot.getCentreX() + p.h / hMax * plot.getWidth() * 0.5f,
                                   plot.getCentreY() - p.b / bMax * plot.getHeight() * 0.5f);
    };

    for (size_t i = 0; i < loops.size(); ++i)
    {
        const auto& pairs = loops[i].pairs;
        juce::Path path;
        path.startNewSubPath (toPoint (pairs.front()));
        for (size_t k = 1; k < pairs.size(); ++k)
            path.lineTo (toPoint (pairs[k]));
        // Joins the last phase of the period to the first, as the loop has no end.
        path.closeSubPath();
        g.setColour (colours[i % 3]);
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved));

        // Dividing what is left by the loops still to come gives equal shares: 600 / 3, then 400 /
        // 2, then 200 / 1.
        auto key = legend.removeFromLeft (legend.getWidth() / (float) (loops.size() - i));
        g.drawText ("Hysteresis " + juce::String ((int) loops[i].hysteresisPercent) + " %", key, juce::Justification::centred);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    const ToolCommandLine line ("BhLoops", "usage: BhLoops <output.png>\n",
                                "  draws the B-H loops of the three Characters at Hysteresis 0, 50 and 100 % for a\n"
                                "  50 Hz sine into a PNG file.\n",
                                {}, argc, argv);
    if (const auto status = line.exitStatus())
        return *status;
    if (line.positional().size() != 1)
        return line.misuse();
    // A relative argument is resolved against the working directory; an absolute one is taken as
    // it is.
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (line.positional()[0]));

    // Declared ahead of the image, the graphics context and the rigs, so JUCE shuts down only
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI juce;

    constexpr int panel = 600;
    // 1800 by 650 pixels: the panels fill y from 10 to 610 and the caption the 40 rows below.
    juce::Image image (juce::Image::RGB, 3 * panel, panel + 50, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1b1a19));
    g.setColour (juce::Colour (0xffaba6a0));
    g.setFont (getUiFont (15.0f, false));
    // This text is fixed, so it has to be changed along with the amplitude passed below and the
    // settings in measureLoop().
    g.drawText ("B over H in the left channel's core: 50 Hz sine at 0 dBFS, Input Gain 0 dB, oversampling 4x, 44.1 kHz",
                image.getBounds().removeFromBottom (40), juce::Justification::centred);

    for (int character = 0; character < 3; ++character)
    {
        std::vector<Loop> loops;
        for (float hysteresis : hysteresisSteps)
            loops.push_back (measureLoop (character, hysteresis, 1.0));

        const auto profile = makeTransformerProfile (profileIndexForMode (character));
        drawPanel (g, juce::Rectangle<float> ((float) (character * panel), 10.0f, (float) panel, (float) panel),
                   juce::String (characterName (character)) + juce::String::fromUTF8 (" \xc2\xb7 ") + profile.name, loops);
    }

    // FileOutputStream appends to a file that exists, which would leave the old picture in front
    // of the new one.
    target.deleteFile();
    juce::FileOutputStream out (target);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << target.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << target.getFullPathName() << "\n";
    return 0;
}
