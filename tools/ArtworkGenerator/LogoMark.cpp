#include "LogoMark.h"

juce::String makeLogoMarkSvg()
{
    // A ring with a tail and a V. Every outline runs clockwise except the ring's inner edge,
    // so the non-zero rule leaves the ring open and fills the tail where it crosses the ring.
    const char* const ring = "M50 2A48 48 0 1 1 50 98A48 48 0 1 1 50 2Z"
                             "M50 17A33 33 0 1 0 50 83A33 33 0 1 0 50 17Z";
    const char* const tail = "M58 70L72 56L98 86L84 100Z";
    const char* const vee = "M104 4L122 4L143 70L164 4L182 4L152 96L134 96Z";

    return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 182 100\">\n")
         + "<path fill=\"#000000\" fill-rule=\"nonzero\" d=\"" + ring + tail + vee + "\"/>\n"
         + "</svg>\n";
}
