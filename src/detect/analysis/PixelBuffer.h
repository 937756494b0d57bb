#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture as the colour analysis sees it: width x height pixels, row after row,
// each row exactly width words long. A pixel is one 32-bit word holding red in
// bits 0-7, green in 8-15, blue in 16-23 and alpha in 24-31 (colour premultiplied
// by alpha); in memory on a little-endian machine that is the byte order R, G, B, A.
// Channel numbers 0, 1 and 2 name red, green and blue.
class PixelBuffer
{
public:
    PixelBuffer() = default;
    // A zero-filled buffer.
    PixelBuffer(int32_t width, int32_t height);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }

    uint32_t *data() { return m_pixels.data(); }
    const uint32_t *data() const { return m_pixels.data(); }

    uint32_t pixel(int32_t x, int32_t y) const
    {
        return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
    }
    void setPixel(int32_t x, int32_t y, uint32_t word)
    {
        m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = word;
    }

    static uint32_t pack(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 255)
    {
        return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16) | ((alpha & 0xFFu) << 24);
    }
    static uint32_t channel(uint32_t word, int32_t channel) { return (word >> (8 * channel)) & 0xFFu; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_pixels;
};
