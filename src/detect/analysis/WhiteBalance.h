#pragma once

#include "detect/analysis/PixelBuffer.h"

#include <cstdint>

// Balances a card picture against its brightest pixels: each channel is scaled so
// that its white level (the mean of roughly the brightest tenth) meets the
// reference level of green or blue.
class WhiteBalance
{
public:
    // The reference level: green when it is at least blue and at least red,
    // otherwise blue. Red is never the reference.
    static double max(double r, double g, double b);

    // The white level of one channel (0 red, 1 green, 2 blue) of a buffer of
    // width x height words. An empty buffer gives 0.
    static double calWhite(const uint32_t *buffer, int32_t width, int32_t height, int32_t channel);

    // A new, balanced picture of the same size; alpha becomes 255. An empty picture
    // gives an empty picture.
    static PixelBuffer getWhiteBalance(const PixelBuffer &picture);
    // The same for a buffer the caller gives up: balanced in place and handed back,
    // which spares a second picture-sized buffer.
    static PixelBuffer getWhiteBalance(PixelBuffer &&picture);
};
