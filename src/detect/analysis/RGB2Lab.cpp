#include "detect/analysis/RGB2Lab.h"

#include <cmath>

namespace {

double f(double t)
{
    if (t > 0.008856)
        return std::pow(t, 1.0 / 3.0);
    return 7.787 * t + 0.137931;
}

// 0.008856f and 903.3f widened to double: the lightness threshold is the
// single-precision one, a hair above the threshold of f().
constexpr double kLightnessThreshold = double(0.008856f);
constexpr double kLightnessSlope = double(903.3f);

} // namespace

double RGB2Lab::gamma(double value)
{
    if (value > 0.04045)
        return std::pow((value + 0.055) / 1.055, 2.4);
    return value / 12.92;
}

void RGB2Lab::convert(const int32_t rgb[3], double lab[3])
{
    const double r = gamma(double(rgb[0]) / 255.0);
    const double g = gamma(double(rgb[1]) / 255.0);
    const double b = gamma(double(rgb[2]) / 255.0);

    const double X = 0.412453 * r + 0.35758 * g + 0.180423 * b;
    const double Y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    const double Z = 0.019334 * r + 0.119193 * g + 0.950227 * b;

    const double x = X / 0.95047;
    const double y = Y;
    const double z = Z / 1.08883;

    const double fx = f(x);
    const double fy = f(y);
    const double fz = f(z);

    const double L = Y > kLightnessThreshold ? 116.0 * fy - 16.0 : kLightnessSlope * Y;
    lab[0] = L;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}
