#include "detect/analysis/WhiteBalance.h"

#include <array>
#include <cmath>
#include <utility>

double WhiteBalance::max(double r, double g, double b)
{
    if (g >= b && g >= r)
        return g;
    return b;
}

namespace {

using Histogram = std::array<int64_t, 256>;

// The white level from a channel's histogram of width x height pixels: the walk
// from level 255 down stops at the first level where the running count exceeds a
// tenth of the pixels; the level is the mean over that bin and all brighter ones.
double whiteLevel(const Histogram &histogram, int32_t width, int32_t height)
{
    const int32_t threshold = static_cast<int32_t>(int64_t(width) * height) / 10;
    int64_t total = 0;
    int k = 255;
    for (; k >= 0; --k) {
        total += histogram[size_t(k)];
        if (total > threshold)
            break;
    }
    if (k < 0)
        return 0.0;

    double weighted = 0.0;
    double pixels = 0.0;
    for (int level = k; level <= 255; ++level) {
        // level x count is a 32-bit product; past 8,421,504 pixels it wraps.
        weighted += double(static_cast<int32_t>(int64_t(level) * histogram[size_t(level)]));
        pixels += double(histogram[size_t(level)]);
    }
    return weighted / pixels;
}

} // namespace

double WhiteBalance::calWhite(const uint32_t *buffer, int32_t width, int32_t height, int32_t channel)
{
    if (!buffer || width <= 0 || height <= 0 || channel < 0 || channel > 3)
        return 0.0;

    Histogram histogram {};
    const size_t count = size_t(width) * size_t(height);
    const int shift = 8 * channel;
    for (size_t i = 0; i < count; ++i)
        ++histogram[(buffer[i] >> shift) & 0xFFu];
    return whiteLevel(histogram, width, height);
}

PixelBuffer WhiteBalance::getWhiteBalance(const PixelBuffer &picture)
{
    PixelBuffer copy = picture;
    return getWhiteBalance(std::move(copy));
}

PixelBuffer WhiteBalance::getWhiteBalance(PixelBuffer &&picture)
{
    if (picture.isEmpty())
        return PixelBuffer();

    const int32_t width = picture.width();
    const int32_t height = picture.height();
    const size_t count = size_t(width) * size_t(height);
    const uint32_t *in = picture.data();

    // The three histograms of calWhite in one pass over the pixels.
    std::array<Histogram, 3> histograms {};
    for (size_t i = 0; i < count; ++i) {
        const uint32_t word = in[i];
        ++histograms[0][word & 0xFFu];
        ++histograms[1][(word >> 8) & 0xFFu];
        ++histograms[2][(word >> 16) & 0xFFu];
    }
    const double levels[3] = {whiteLevel(histograms[0], width, height), whiteLevel(histograms[1], width, height),
                              whiteLevel(histograms[2], width, height)};
    const double reference = max(levels[0], levels[1], levels[2]);

    // gain x value depends only on the 8-bit value: tabulate it once per channel.
    std::array<std::array<uint32_t, 256>, 3> table {};
    for (int c = 0; c < 3; ++c) {
        const double gain = reference / levels[c];
        for (int v = 0; v < 256; ++v) {
            const double product = gain * double(v);
            uint32_t value;
            if (std::isnan(product))
                value = 0;
            else if (product > 255.0)
                value = 255;
            else
                value = static_cast<uint32_t>(static_cast<int32_t>(product));
            table[size_t(c)][size_t(v)] = value << (8 * c);
        }
    }

    // Every pixel once, in place.
    PixelBuffer balanced = std::move(picture);
    uint32_t *out = balanced.data();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t word = out[i];
        out[i] = table[0][word & 0xFFu] | table[1][(word >> 8) & 0xFFu] | table[2][(word >> 16) & 0xFFu] | 0xFF000000u;
    }
    return balanced;
}
