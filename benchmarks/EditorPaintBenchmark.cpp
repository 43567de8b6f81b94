// How long the editor takes to draw: the whole window as the host repaints it, in each skin
// at the default and the largest size, both at a size already drawn (as every frame of a skin
// change's fade is) and as the first paint after a resize; one frame of the Modern skin's scope;
// and, with a display, how long a skin change's fade takes in a real window.

#include <benchmark/benchmark.h>

#include "EditorRig.h"
#include "EditorTestAccess.h"
#include "X11Screen.h"

#include <functional>
#include <iostream>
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

// Every paint comes after a resize by one pixel and back, alternately, so each one is the first
// at its size; the resizes themselves are not timed.
void paintWindowAfterResize (benchmark::State& state, EditorRig& rig)
{
    auto& editor = rig.getEditor();
    const auto width = editor.getWidth();
    juce::Image image (juce::Image::RGB, width, width, true);
    bool atOwnSize = true;

    for (auto _ : state)
    {
        state.PauseTiming();
        atOwnSize = ! atOwnSize;
        const auto side = atOwnSize ? width : width - 1;
        editor.setSize (side, side);
        state.ResumeTiming();

        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (300, 300));
    }

    editor.setSize (width, width);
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

void runMessagesWhile (const std::function<bool()>& condition)
{
    while (condition())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// How long the black of a skin change takes to clear in a window on the desktop: from the
// switch until the window shows the fade's last frame. Each switch goes the other way.
void fadeAfterSkinChange (benchmark::State& state, int width)
{
    EditorRig rig (true, width);
    auto& editor = dynamic_cast<PluginEditor&> (rig.getEditor());
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.getPeer()->performAnyPendingRepaintsNow();

    // Untimed: the first drawing of each skin in a process decodes its images and glyphs.
    for (int i = 0; i < 2; ++i)
    {
        EditorTestAccess::setVintageSkin (editor, ! EditorTestAccess::vintageSkin (editor));
        runMessagesWhile ([&] { return EditorTestAccess::isFadeRunning (editor); });
    }

    double slowestMs = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EditorTestAccess::setVintageSkin (editor, ! EditorTestAccess::vintageSkin (editor));
        runMessagesWhile ([&] { return EditorTestAccess::fadeAlpha (editor) > 0.0f; });
        editor.getPeer()->performAnyPendingRepaintsNow();
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;

        state.SetIterationTime (ms / 1000.0);
        slowestMs = juce::jmax (slowestMs, ms);
        runMessagesWhile ([&] { return EditorTestAccess::isFadeRunning (editor); });
    }

    state.counters["slowest_ms"] = slowestMs;
    editor.removeFromDesktop();
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    TemporaryUserFolder userFolder;
    const X11Screen screen;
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
        benchmark::RegisterBenchmark (("EditorPaintAfterResize/" + suffix).toRawUTF8(), paintWindowAfterResize, std::ref (rig))
            ->Unit (benchmark::kMillisecond);

        if (! window.vintage)
            benchmark::RegisterBenchmark (("ScopeFrame/" + suffix).toRawUTF8(), paintScopeFrame, std::ref (rig))
                ->Unit (benchmark::kMillisecond);
    }

    if (! screen.isOpen())
        std::cerr << "SkinFade: no display, not measured (run under xvfb-run to measure it)" << std::endl;
    else
        for (auto width : { 600, 1200 })
            benchmark::RegisterBenchmark (("SkinFade/" + juce::String (width)).toRawUTF8(), fadeAfterSkinChange, width)
                ->UseManualTime()
                ->Iterations (8)
                ->Unit (benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows.clear();
    return 0;
}
