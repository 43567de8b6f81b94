/*
 * Turns a JUCE image into PNG bytes in memory. The pixels are first unpacked to straight RGBA,
 * then reduced to palette indices with libimagequant, stripped of alpha, or left as they are, and
 * finally written row by row through libpng. Failures in quantising or in writing the PNG surface
 * as std::runtime_error.
 */
#include "PngFile.h"

#include <libimagequant.h>
#include <png.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
// Straight (not premultiplied) RGBA rows, as PNG and the quantiser expect.
std::vector<juce::uint8> straightRgba (const juce::Image& image)
{
    const auto w = image.getWidth();
    const auto h = image.getHeight();
    std::vector<juce::uint8> out ((size_t) w * (size_t) h * 4);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    auto* dest = out.data();
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // JUCE keeps ARGB pixels premultiplied; getPixelColour undoes that, which a raw copy
            // of the bitmap's bytes would not.
            const auto c = data.getPixelColour (x, y);
            *dest++ = c.getRed();
            *dest++ = c.getGreen();
            *dest++ = c.getBlue();
            *dest++ = c.getAlpha();
        }
    }
    return out;
}

struct Palette
{
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    std::vector<juce::uint8> indices;
};

// One deleter serves the three libimagequant handles, the pointer type choosing the matching
// destroy call. In quantise the handles are released in reverse order of creation: result, image,
// attributes.
struct LiqDeleter
{
    void operator() (liq_attr* p) const { liq_attr_destroy (p); }
    void operator() (liq_image* p) const { liq_image_destroy (p); }
    void operator() (liq_result* p) const { liq_result_destroy (p); }
};

Palette quantise (std::vector<juce::uint8>& rgba, int width, int height)
{
    std::unique_ptr<liq_attr, LiqDeleter> attr (liq_attr_create());
    liq_set_max_colors (attr.get(), 256);
    liq_set_speed (attr.get(), 4);

    // The image handle refers to the caller's pixels instead of copying them, so rgba must stay
    // alive and unresized until input is destroyed.
    std::unique_ptr<liq_image, LiqDeleter> input (liq_image_create_rgba (attr.get(), rgba.data(), width, height, 0.0));
    liq_result* rawResult = nullptr;
    if (input == nullptr || liq_image_quantize (input.get(), attr.get(), &rawResult) != LIQ_OK)
        throw std::runtime_error ("quantisation failed");
    std::unique_ptr<liq_result, LiqDeleter> result (rawResult);
    // Dithering is applied during remapping, so it has to be set before liq_write_remapped_image.
    liq_set_dithering_level (result.get(), 0.5f);

    Palette palette;
    palette.indices.resize ((size_t) width * (size_t) height);
    if (liq_write_remapped_image (result.get(), input.get(), palette.indices.data(), palette.indices.size()) != LIQ_OK)
        throw std::runtime_error ("remapping failed");

    // Read after remapping, which may still refine the palette. The entries belong to result, so
    // they are copied out before it is destroyed.
    const auto* entries = liq_get_palette (result.get());
    for (unsigned i = 0; i < entries->count; ++i)
    {
        const auto& e = entries->entries[i];
        palette.colours.push_back ({ e.r, e.g, e.b });
        palette.alphas.push_back (e.a);
    }
    return palette;
}

void appendToBlock (png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the stream that encodePng hands to png_set_write_fn, so the cast must
    // match the type given there.
    static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (png))->write (data, length);
}

void flushNothing (png_structp) {}

// libpng must not get control back from its error handler, so this throws; during writing,
// encodePng catches it to free both structs and passes it on.
[[noreturn]] void failOnError (png_structp, png_const_charp message)
{
    throw std::runtime_error (message);
}
} // namespace

juce::MemoryBlock encodePng (const juce::Image& image, PngKind kind, int compressionLevel)
{
    const auto w = image.getWidth();
    const auto h = image.getHeight();
    auto rgba = straightRgba (image);

    Palette palette;
    std::vector<juce::uint8> rows;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bytesPerPixel = 4;

    if (kind == PngKind::indexed)
    {
        palette = quantise (rgba, w, h);
        colourType = PNG_COLOR_TYPE_PALETTE;
        bytesPerPixel = 1;
    }
    else if (kind == PngKind::rgb)
    {
        colourType = PNG_COLOR_TYPE_RGB;
        bytesPerPixel = 3;
        rows.resize ((size_t) w * (size_t) h * 3);
        // i steps over four source bytes while j advances by three, dropping alpha. Colours are
        // not blended with any background, so a transparent pixel keeps its straight colour.
        for (size_t i = 0, j = 0; i < rgba.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                rows[j++] = rgba[i + c];
    }
    // All three choices are vectors of the same type, so this is a reference to one of them and
    // not a copy.
    const auto& pixels = kind == PngKind::indexed ? palette.indices : (kind == PngKind::rgb ? rows : rgba);

    juce::MemoryOutputStream out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, failOnError, nullptr);
    auto* info = png_create_info_struct (png);
    try
    {
        png_set_write_fn (png, &out, appendToBlock, flushNothing);
        png_set_compression_level (png, compressionLevel);
        png_set_IHDR (png, info, (png_uint_32) w, (png_uint_32) h, 8, colourType,
                      PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (kind == PngKind::indexed)
        {
            // Colours and alphas were filled in step, so entry n of both chunks describes the same
            // index. Both must be set before png_write_info, which writes them out ahead of the
            // pixel rows.
            png_set_PLTE (png, info, palette.colours.data(), (int) palette.colours.size());
            png_set_tRNS (png, info, palette.alphas.data(), (int) palette.alphas.size(), nullptr);
        }
        png_write_info (png, info);
        // Rows are tightly packed: for an image 10 pixels wide they start 40 bytes apart as RGBA,
        // 30 as RGB and 10 as indices.
        for (int y = 0; y < h; ++y)
            png_write_row (png, pixels.data() + (size_t) y * (size_t) w * (size_t) bytesPerPixel);
        png_write_end (png, info);
    }
    catch (...)
    {
        png_destroy_write_struct (&png, &info);
        throw;
    }
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}
