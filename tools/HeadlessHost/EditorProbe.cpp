/*
 * Examines a plug-in's editor in two stages and gathers the answers in one report. ViewQuestions
 * first makes a separate controller and view and asks them about sizes, which needs no display. If
 * an X display is open, showInWindow then puts JUCE's editor window on it, pumps messages so that
 * the plug-in can draw, and saves a screenshot if one is wanted. A missing display is an error
 * only when a screenshot was asked for.
 */
#include "EditorProbe.h"

#include "Vst3Module.h"
#include "X11Screen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

namespace
{
    // Releases a VST3 interface when it goes out of scope.
    template <typename Interface>
    struct Reference
    {
        // Whatever is stored here is released once, so it must bring a reference of its own.
        // Copying is deleted because two copies would release the same reference twice.
        Interface* pointer = nullptr;

        Reference() = default;
        Reference (const Reference&) = delete;
        Reference& operator= (const Reference&) = delete;
        ~Reference() { reset(); }

        void reset()
        {
            if (pointer != nullptr)
                pointer->release();
            pointer = nullptr;
        }

        Interface* operator->() const { return pointer; }
        explicit operator bool() const { return pointer != nullptr; }
        // For calls that write an interface pointer through a void**. It does not release a
        // pointer already held, so use it on an empty Reference.
        void** out() { return reinterpret_cast<void**> (&pointer); }
    };

    // Stays null unless the instance presents itself as a VST3 client. The pointer is borrowed:
    // callers here do not release it.
    Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;

        instance.getExtensions (visitor);
        return visitor.component;
    }

    juce::String sizeText (int width, int height) { return juce::String (width) + " x " + juce::String (height); }

    // Squares from small to large and one oblong, which shows what the view makes of unequal
    // sides.
    const juce::Rectangle<int> requestedSizes[] = { { 300, 300 }, { 450, 450 }, { 600, 600 },
                                                    { 800, 500 }, { 1200, 1200 }, { 1300, 1300 } };

    // A second edit controller of the loaded plug-in, connected to its component one way only
    // (the host's own controller keeps its connection), whose view answers the size questions
    // without a display. JUCE's host does not hand out its own view.
    class ViewQuestions
    {
    public:
        // May stop at any step. The flags record how far it got, and the destructor undoes just
        // those steps, so a failed object can simply be dropped.
        bool open (HostedPlugin& plugin, const juce::File& bundle, juce::String& error)
        {
            auto* component = componentOf (plugin.getInstance());
            Steinberg::TUID controllerId {};
            if (component == nullptr || component->getControllerClassId (controllerId) != Steinberg::kResultOk)
            {
                error = "the plug-in names no edit controller";
                return false;
            }
            if (! module.open (moduleBinaryOf (bundle), error))
                return false;

            factory.pointer = module.getFactory();
            // The tests run in order, so initialize() is reached only with a controller in hand.
            // If it fails, initialised stays false and terminate() is not called later.
            if (! factory || factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, controller.out()) != Steinberg::kResultOk
                || controller->initialize (nullptr) != Steinberg::kResultOk)
            {
                error = "cannot create the plug-in's edit controller";
                return false;
            }
            initialised = true;

            // Either side may lack a connection point; its Reference then stays empty and the view
            // is questioned without a connection.
            component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, componentPoint.out());
            controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, controllerPoint.out());
            connected = componentPoint && controllerPoint && controllerPoint->connect (componentPoint.pointer) == Steinberg::kResultOk;

            view.pointer = controller->createView (Steinberg::Vst::ViewType::kEditor);
            if (! view)
            {
                error = "the plug-in has no editor view";
                return false;
            }
            return true;
        }

        // Takes things down in the reverse order of open(): the view goes before its controller,
        // and the connection ends before the controller is terminated. The members release their
        // interfaces after that.
        ~ViewQuestions()
        {
            view.reset();
            if (connected)
                controllerPoint->disconnect (componentPoint.pointer);
            if (initialised)
                controller->terminate();
        }

        // Needs an open() that returned true, since the view is used unchecked. A requestedWidth
        // of 0 adds no request to the list.
        juce::var answers (int requestedWidth)
        {
            Steinberg::ViewRect size;
            view->getSize (&size);

            auto requests = std::vector<juce::Rectangle<int>> (std::begin (requestedSizes), std::end (requestedSizes));
            if (requestedWidth > 0)
                requests.emplace_back (requestedWidth, requestedWidth);

            juce::Array<juce::var> sizes;
            for (const auto& request : requests)
            {
                // The view may change this rectangle to the size it would take instead. The return
                // value is not used: the report shows what the rectangle holds afterwards, which
                // is the request itself if the view left it alone.
                Steinberg::ViewRect rect (0, 0, request.getWidth(), request.getHeight());
                view->checkSizeConstraint (&rect);
                // The var made from this object below shares its ownership by reference count, so
                // nothing here deletes it.
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("requested", sizeText (request.getWidth(), request.getHeight()));
                entry->setProperty ("width", rect.getWidth());
                entry->setProperty ("height", rect.getHeight());
                sizes.add (juce::var (entry));
            }

            auto* result = new juce::DynamicObject();
            result->setProperty ("width", size.getWidth());
            result->setProperty ("height", size.getHeight());
            result->setProperty ("resizable", view->canResize() == Steinberg::kResultTrue);
            result->setProperty ("acceptedSizes", sizes);
            return juce::var (result);
        }

    private:
        // Declared first and therefore destroyed last, so the module outlives the references
        // below, whose release() calls run in the plug-in's code.
        Vst3Module module;
        Reference<Steinberg::IPluginFactory> factory;
        Reference<Steinberg::Vst::IEditController> controller;
        Reference<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
        Reference<Steinberg::IPlugView> view;
        bool initialised = false, connected = false;
    };

    struct Picture
    {
        juce::Image image;
        std::vector<juce::uint32> pixels;
        int distinctColours = 0;
    };

    // Keeps the pixels row by row so that two readings can be compared, and sorts a copy to count
    // the colours: A B A becomes A A B, which makes 2. An image without pixels counts 0 colours.
    Picture describe (const juce::Image& image)
    {
        Picture picture { image, {}, 0 };
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                picture.pixels.push_back (image.getPixelAt (x, y).getARGB());

        auto sorted = picture.pixels;
        std::sort (sorted.begin(), sorted.end());
        picture.distinctColours = (int) (std::unique (sorted.begin(), sorted.end()) - sorted.begin());
        return picture;
    }

    // The plug-in paints through its own connection to the X server, in its own time: read the
    // screen until two readings agree and show more than one colour, or time runs out.
    Picture captureSettled (HostedPlugin& plugin, const X11Screen& screen, juce::Rectangle<int> area)
    {
        constexpr double patienceMilliseconds = 5000.0;
        const auto end = juce::Time::getMillisecondCounterHiRes() + patienceMilliseconds;
        auto previous = describe (screen.capture (area));

        // The time limit is checked after a reading, so there are at least two. When time runs out
        // the latest reading is returned although it has not settled; a screen of a single colour,
        // or one that cannot be read, uses up the whole wait.
        for (;;)
        {
            plugin.pumpMessages (150);
            auto current = describe (screen.capture (area));
            const auto settled = current.distinctColours > 1 && current.pixels == previous.pixels;
            if (settled || juce::Time::getMillisecondCounterHiRes() > end)
                return current;
            previous = std::move (current);
        }
    }

    bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
    {
        // Writing to a temporary file first leaves an existing picture untouched if the writing
        // fails. The inner block closes the stream before the file takes the target's place.
        juce::TemporaryFile temporary (file);
        {
            auto stream = temporary.getFile().createOutputStream();
            const auto written = stream != nullptr && juce::PNGImageFormat().writeImageToStream (image, *stream);
            if (written)
                stream->flush();
            // The status is read after the flush, since a write may fail only then. Without a
            // stream, written is false and the pointer is not followed.
            if (! written || stream->getStatus().failed())
            {
                error = "cannot write " + file.getFullPathName().quoted();
                return false;
            }
        }
        if (! temporary.overwriteTargetFileWithTemporary())
        {
            error = "cannot replace " + file.getFullPathName().quoted();
            return false;
        }
        return true;
    }

    // Shows JUCE's host window for the plug-in's editor on the desktop, as a host embeds it.
    std::optional<juce::var> showInWindow (HostedPlugin& plugin, X11Screen& screen, const EditorProbeSettings& settings,
                                           juce::String& error)
    {
        // The window belongs to this function, so the early returns below destroy it as well.
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.getInstance().createEditorIfNeeded());
        if (window == nullptr)
        {
            error = "the plug-in did not open its editor";
            return std::nullopt;
        }

        window->setTopLeftPosition (0, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        // Gives the plug-in time to set up its view in the new window before the size is changed
        // or read.
        plugin.pumpMessages (300);

        if (settings.width > 0)
        {
            window->setSize (settings.width, settings.width);
            plugin.pumpMessages (300);
        }
        auto* result = new juce::DynamicObject();
        // Takes hold of the object at once, so that it is freed on an early return; result remains
        // valid as long as report does.
        juce::var report (result);
        result->setProperty ("width", window->getWidth());
        result->setProperty ("height", window->getHeight());

        if (settings.screenshot != juce::File())
        {
            // Read after the resize, so the picture covers the size the window really took, which
            // may differ from the one requested.
            const auto area = window->getScreenBounds();
            const auto picture = captureSettled (plugin, screen, area);
            if (! picture.image.isValid())
            {
                error = "cannot read the screen back";
                return std::nullopt;
            }
            if (! writePng (picture.image, settings.screenshot, error))
                return std::nullopt;

            result->setProperty ("screenshot", settings.screenshot.getFullPathName());
            result->setProperty ("screenshotSize", sizeText (picture.image.getWidth(), picture.image.getHeight()));
            // The picture starts at 0, 0, so the area is moved there too and the comparison comes
            // down to size: a picture of another size than the window counts as clipped.
            result->setProperty ("clippedToScreen", picture.image.getBounds() != area.withZeroOrigin());
            result->setProperty ("distinctColours", picture.distinctColours);
        }

        // The window is closed and its messages are pumped before the errors are counted, so that
        // errors caused by closing can still be included.
        window->removeFromDesktop();
        window.reset();
        plugin.pumpMessages (100);
        result->setProperty ("ignoredXErrors", X11Screen::getErrorCount());
        return report;
    }
}

std::optional<juce::var> probeEditor (HostedPlugin& plugin, const juce::File& bundle, const EditorProbeSettings& settings,
                                      juce::String& error)
{
    // The inner block ends the second controller and its view before the host's own window opens;
    // the report outlives them because it holds plain values.
    juce::var report;
    {
        ViewQuestions questions;
        if (! questions.open (plugin, bundle, error))
            return std::nullopt;
        report = questions.answers (settings.width);
    }

    X11Screen screen;
    if (! screen.isOpen())
    {
        if (settings.screenshot != juce::File())
        {
            error = "a screenshot needs an X display (run under xvfb-run)";
            return std::nullopt;
        }
        // Here "window" is a text, whereas with a display it is an object, so readers of the
        // report must expect both.
        report.getDynamicObject()->setProperty ("window", "not shown: no X display");
        return report;
    }

    auto window = showInWindow (plugin, screen, settings, error);
    if (! window)
        return std::nullopt;
    report.getDynamicObject()->setProperty ("window", *window);
    return report;
}
