#pragma once

#include "PngFile.h"

#include <functional>

// Every generated resource, by the file name it is committed and embedded under.
struct GeneratedImage
{
    juce::String fileName;
    juce::Image image;
    PngKind kind;
};

// Renders each picture at 1x and "_2x" and hands it over one at a time, so the largest strips
// never have to be held together.
void forEachGeneratedImage (const std::function<void (const GeneratedImage&)>& use);

extern const char* const logoMarkFileName;
