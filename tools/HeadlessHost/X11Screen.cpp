/*
 * Opens the X display, prepares it for JUCE windows and reads regions of its root window back as
 * RGB images. The connection is made once in the constructor; if that fails, isOpen() is false,
 * and bounds and captures come back empty. The error count is shared by the whole process, not
 * kept per screen. On other platforms each method is a stub that reports a closed screen.
 */
#include "X11Screen.h"

#if JUCE_LINUX

#include <atomic>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    // Xlib has one error handler for the process, so errors on JUCE's own connections are counted
    // here too, on whichever thread meets them.
    std::atomic<int> errorCount { 0 };

    int countError (Display*, XErrorEvent*)
    {
        ++errorCount;
        return 0;
    }

    // The atoms JUCE looks up with "only if exists" when it creates and decorates a window.
    const char* const windowManagerAtoms[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
    };

    // Cuts one colour channel out of a pixel and scales it to 0..255 by the width of its mask.
    // With mask 0xf800 the shift is 11 and the maximum 31, so a channel value of 16 gives 16 * 255
    // / 31 = 131.
    int channelOf (unsigned long pixel, unsigned long mask)
    {
        // Without a set bit the search below would have nowhere to stop.
        if (mask == 0)
            return 0;
        auto shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const auto value = (pixel & mask) >> shift;
        const auto maximum = mask >> shift;
        return (int) (value * 255 / maximum);
    }
}

struct X11Screen::Connection
{
    Display* display = nullptr;
};

X11Screen::X11Screen() : connection (std::make_unique<Connection>())
{
    // Has to come before the other Xlib calls for Xlib's locking to cover them.
    XInitThreads();
    connection->display = XOpenDisplay (nullptr);
    if (connection->display == nullptr)
        return;

    XSetErrorHandler (countError);
    // False for "only if exists" makes the server create a missing atom.
    for (auto* name : windowManagerAtoms)
        XInternAtom (connection->display, name, False);
    // Waits until the server has handled the requests so far, so their errors are counted before
    // the constructor returns.
    XSync (connection->display, False);
}

X11Screen::~X11Screen()
{
    // The error handler stays: JUCE's own connections outlive this one.
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool X11Screen::isOpen() const noexcept
{
    return connection->display != nullptr;
}

juce::Rectangle<int> X11Screen::getBounds() const
{
    if (! isOpen())
        return {};
    const auto screen = DefaultScreen (connection->display);
    return { DisplayWidth (connection->display, screen), DisplayHeight (connection->display, screen) };
}

juce::Image X11Screen::capture (juce::Rectangle<int> area) const
{
    // XGetImage fails with BadMatch when the area reaches outside the root window. After clipping,
    // pixel (0, 0) of the result is the corner of the clipped area, not of the one asked for.
    area = area.getIntersection (getBounds());
    if (area.isEmpty())
        return {};

    auto* display = connection->display;
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    // Not cleared first, as the loops write every pixel.
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            result.setPixelAt (x, y, juce::Colour ((juce::uint8) channelOf (pixel, image->red_mask),
                                                   (juce::uint8) channelOf (pixel, image->green_mask),
                                                   (juce::uint8) channelOf (pixel, image->blue_mask)));
        }

    XDestroyImage (image);
    return result;
}

int X11Screen::getErrorCount() noexcept
{
    return errorCount.load();
}

#else

// The Windows build runs under wine without a display: the editor is never shown there.
struct X11Screen::Connection {};

X11Screen::X11Screen() = default;
X11Screen::~X11Screen() = default;
bool X11Screen::isOpen() const noexcept { return false; }
juce::Rectangle<int> X11Screen::getBounds() const { return {}; }
juce::Image X11Screen::capture (juce::Rectangle<int>) const { return {}; }
int X11Screen::getErrorCount() noexcept { return 0; }

#endif
