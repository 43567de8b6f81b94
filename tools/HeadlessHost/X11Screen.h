#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

// The X display an editor is shown on. A bare X server (Xvfb without a window manager) lacks
// the window-manager atoms that JUCE asks for, and Xlib's default error handler ends the
// process on the first error; opening this screen creates those atoms and installs an error
// handler that counts errors instead.
class X11Screen
{
public:
    X11Screen();
    ~X11Screen();
    X11Screen (const X11Screen&) = delete;
    X11Screen& operator= (const X11Screen&) = delete;

    bool isOpen() const noexcept;
    juce::Rectangle<int> getBounds() const;

    // What the screen shows in `area` (clipped to the screen), read back from the root window.
    juce::Image capture (juce::Rectangle<int> area) const;

    static int getErrorCount() noexcept;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
