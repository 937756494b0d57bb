#pragma once

#include <cstdint>

// 8-bit sRGB to CIE 1976 L*a*b* under the D65 white point, in double precision.
class RGB2Lab
{
public:
    // rgb: red, green, blue (0..255); lab receives L*, a*, b* in that order.
    // (The operation carries the class's name elsewhere; in C++ a member cannot.)
    static void convert(const int32_t rgb[3], double lab[3]);

    // The sRGB transfer function: a channel scaled to 0..1 to its linear value.
    static double gamma(double value);
};
