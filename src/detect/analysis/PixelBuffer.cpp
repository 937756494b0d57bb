#include "detect/analysis/PixelBuffer.h"

PixelBuffer::PixelBuffer(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(size_t(width) * size_t(height), 0u);
}
