#include "detect/analysis/getResultId.h"

#include "detect/analysis/RGB2Lab.h"

#include <cmath>

int32_t getResultId::getResult(const int32_t rgb[3], const StandardRecord *standardRGB, int32_t length)
{
    if (length < 1)
        return 0;

    double best = 100000.0;
    int32_t bestIndex = 0;
    for (int32_t i = 0; i < length; ++i) {
        const int32_t standard[3] = {standardRGB[i].red, standardRGB[i].green, standardRGB[i].blue};
        double s[3];
        double m[3];
        RGB2Lab::convert(standard, s);
        RGB2Lab::convert(rgb, m);
        const double dL = m[0] - s[0];
        const double da = m[1] - s[1];
        const double db = m[2] - s[2];
        const double distance = std::sqrt(dL * dL + da * da + db * db);
        if (distance <= best) {
            best = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}
