#include "detect/analysis/Four2Twelve.h"

#include "detect/analysis/ZXPerspectiveTransform.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr float kA = 4.6875f;
constexpr float kB = 20.3125f;
constexpr float kC = 35.9375f;
constexpr float kD = 51.5625f;

// Reference points of the model.
constexpr float kTopLeftX = 19.125f, kTopLeftY = 19.125f;
constexpr float kTopRightX = 37.125f, kTopRightY = 19.125f;
constexpr float kBottomLeftX = 19.125f, kBottomLeftY = 37.125f;
constexpr float kAlignmentX = 34.125f, kAlignmentY = 34.125f;
// Partner of the point made up from three finder centres.
constexpr float kSynthesisedX = 40.125f, kSynthesisedY = 34.125f;

} // namespace

const float Four2Twelve::kModelPatchCentres[24] = {
    kA, kA, kB, kA, kC, kA, kD, kA, // patches 0-3: top row
    kA, kB, kD, kB,                 // 4, 5
    kA, kC, kD, kC,                 // 6, 7
    kA, kD, kB, kD, kC, kD, kD, kD, // 8-11: bottom row
};

void Four2Twelve::transform(const float *points, int length, float *twelvePoint)
{
    const float blX = points[0], blY = points[1];
    const float tlX = points[2], tlY = points[3];
    const float trX = points[4], trY = points[5];

    float fourthX, fourthY, modelX, modelY;
    if (length == 4) {
        fourthX = points[6];
        fourthY = points[7];
        modelX = kAlignmentX;
        modelY = kAlignmentY;
    } else {
        // Not the parallelogram's corner: 3 pixels left of BL + TR - TL, paired
        // with the model point (40.125, 34.125).
        fourthX = float(double((blX + trX) - tlX) + (-3.0));
        fourthY = blY + trY - tlY;
        modelX = kSynthesisedX;
        modelY = kSynthesisedY;
    }

    const ZXPerspectiveTransform_vqe transform = ZXPerspectiveTransform_vqe::quadrilateralToQuadrilateral(
        kTopLeftX, kTopLeftY, kTopRightX, kTopRightY, modelX, modelY, kBottomLeftX, kBottomLeftY, //
        tlX, tlY, trX, trY, fourthX, fourthY, blX, blY);

    std::copy(std::begin(kModelPatchCentres), std::end(kModelPatchCentres), twelvePoint);
    transform.transformPoints(twelvePoint, 24);
}
