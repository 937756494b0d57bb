#pragma once

// The test card's printed layout, in QR modules (x right, y down): a 25-module code
// at 15.625..40.625 on both axes and twelve colour patches in a ring around it.
// Maps the patch centres into a picture from the code's reference points there.
class Four2Twelve
{
public:
    // points: bottom-left x, y, top-left x, y, top-right x, y and, when length is 4,
    // the alignment-pattern centre x, y, all in pixels of the picture.
    // length: 3 or 4. twelvePoint receives 24 floats: x, y of patches 0 to 11.
    static void transform(const float *points, int length, float *twelvePoint);

    // The patch centres of the card model, x, y of patches 0 to 11.
    static const float kModelPatchCentres[24];
};
