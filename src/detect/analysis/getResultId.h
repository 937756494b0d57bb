#pragma once

#include <cstdint>

// One standard colour as the matching reads it: 16 bytes, records back to back.
// The id travels with the record; the matching does not read it.
struct StandardRecord
{
    int32_t id = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};
static_assert(sizeof(StandardRecord) == 16, "standard records are four 32-bit integers");

// Picks the standard colour nearest to a measured colour by the CIE76 difference.
class getResultId
{
public:
    // rgb: the measured red, green, blue. Returns the index of the nearest of the
    // `length` records; of equal distances the later record wins. A length below 1
    // gives 0.
    static int32_t getResult(const int32_t rgb[3], const StandardRecord *standardRGB, int32_t length);
};
