// How long the editor takes to draw: the whole window as the host repaints it, in each skin
// at the default and the largest size, and one frame of the Modern skin's scope.

#include <benchmark/benchmark.h>

#include "EditorRig.h"

#include <memory>
#include <vector>

namespace
{
void paintWindow (benchmark::State& state, EditorRig& rig)
{
    auto& editor = rig.getEditor();
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (300, 300));
    }
}

// A scope repaint draws the grid and the trace's two strokes over the Modern background, at
// the window's scale.
void paintScopeFrame (benchmark::State& state, EditorRig& rig)
{
    auto& scope = rig.getScope();
    const auto scale = (float) rig.getEditor().getWidth() / 600.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) scope.getWidth() * scale),
                       juce::roundToInt ((float) scope.getHeight() * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        scope.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    TemporaryUserFolder userFolder;
    juce::ScopedJuceInitialiser_GUI juce;

    struct Window
    {
        bool vintage;
        int width;
        std::unique_ptr<EditorRig> rig;
    };

    std::vector<Window> windows;
    for (auto vintage : { true, false })
        for (auto width : { 600, 1200 })
            windows.push_back ({ vintage, width, std::make_unique<EditorRig> (vintage, width) });

    // Only once every window is open: opening one runs the message loop, where the others'
    // scopes would see the sine has stopped and fade their loops out.
    for (auto& window : windows)
    {
        auto& rig = *window.rig;
        if (! window.vintage)
            rig.playSine (0.5);

        const auto suffix = juce::String (window.vintage ? "Vintage/" : "Modern/") + juce::String (window.width);
        benchmark::RegisterBenchmark (("EditorPaint/" + suffix).toRawUTF8(), paintWindow, std::ref (rig))
            ->Unit (benchmark::kMillisecond);

        if (! window.vintage)
            benchmark::RegisterBenchmark (("ScopeFrame/" + suffix).toRawUTF8(), paintScopeFrame, std::ref (rig))
                ->Unit (benchmark::kMillisecond);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows.clear();
    return 0;
}
