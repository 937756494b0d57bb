#pragma once

// A projective transform of the plane in single precision. A point (x, y) maps to
// (X / w, Y / w) with X = a11 x + a21 y + a31, Y = a12 x + a22 y + a32 and
// w = a13 x + a23 y + a33. Built by the four-point construction (square to
// quadrilateral in closed form, its adjoint for the inverse). Immutable.
class ZXPerspectiveTransform_vqe
{
public:
    // The coefficients column by column.
    ZXPerspectiveTransform_vqe(float a11, float a21, float a31, float a12, float a22, float a32, float a13, float a23,
                               float a33);

    // Maps x0, y0, x1, y1, ... in place; pointsLen is the number of floats (even).
    void transformPoints(float *points, int pointsLen) const;
    // Maps separate x and y arrays of pointsLen values each, in place.
    void transformPoints(float *xValues, float *yValues, int pointsLen) const;

    // The adjoint (transposed cofactor matrix): the inverse up to scale.
    ZXPerspectiveTransform_vqe buildAdjoint() const;
    // A transform that applies `other` first, then this one.
    ZXPerspectiveTransform_vqe times(const ZXPerspectiveTransform_vqe &other) const;

    // Maps (x0, y0) ... (x3, y3) onto (x0p, y0p) ... (x3p, y3p), point i onto point i.
    static ZXPerspectiveTransform_vqe quadrilateralToQuadrilateral(float x0, float y0, float x1, float y1, float x2,
                                                                   float y2, float x3, float y3, float x0p, float y0p,
                                                                   float x1p, float y1p, float x2p, float y2p,
                                                                   float x3p, float y3p);
    // Maps the unit square's corners (0,0), (1,0), (1,1), (0,1) onto points 0 to 3.
    static ZXPerspectiveTransform_vqe squareToQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2,
                                                            float x3, float y3);
    // Maps points 0 to 3 onto the unit square's corners.
    static ZXPerspectiveTransform_vqe quadrilateralToSquare(float x0, float y0, float x1, float y1, float x2, float y2,
                                                            float x3, float y3);

    float a11() const { return m_a11; }
    float a12() const { return m_a12; }
    float a13() const { return m_a13; }
    float a21() const { return m_a21; }
    float a22() const { return m_a22; }
    float a23() const { return m_a23; }
    float a31() const { return m_a31; }
    float a32() const { return m_a32; }
    float a33() const { return m_a33; }

private:
    float m_a11, m_a12, m_a13, m_a21, m_a22, m_a23, m_a31, m_a32, m_a33;
};
