#include "detect/analysis/ZXPerspectiveTransform.h"

using Transform = ZXPerspectiveTransform_vqe;

Transform::ZXPerspectiveTransform_vqe(float a11, float a21, float a31, float a12, float a22, float a32, float a13,
                                      float a23, float a33)
    : m_a11(a11)
    , m_a12(a12)
    , m_a13(a13)
    , m_a21(a21)
    , m_a22(a22)
    , m_a23(a23)
    , m_a31(a31)
    , m_a32(a32)
    , m_a33(a33)
{ }

void Transform::transformPoints(float *points, int pointsLen) const
{
    for (int i = 0; i + 1 < pointsLen; i += 2) {
        const float x = points[i];
        const float y = points[i + 1];
        const float w = (m_a13 * x + m_a23 * y) + m_a33;
        points[i] = ((m_a11 * x + m_a21 * y) + m_a31) / w;
        points[i + 1] = ((m_a12 * x + m_a22 * y) + m_a32) / w;
    }
}

void Transform::transformPoints(float *xValues, float *yValues, int pointsLen) const
{
    for (int i = 0; i < pointsLen; ++i) {
        const float x = xValues[i];
        const float y = yValues[i];
        const float w = (m_a13 * x + m_a23 * y) + m_a33;
        xValues[i] = ((m_a11 * x + m_a21 * y) + m_a31) / w;
        yValues[i] = ((m_a12 * x + m_a22 * y) + m_a32) / w;
    }
}

Transform Transform::buildAdjoint() const
{
    return Transform(m_a22 * m_a33 - m_a23 * m_a32,  // a11
                     m_a23 * m_a31 - m_a21 * m_a33,  // a21
                     m_a21 * m_a32 - m_a22 * m_a31,  // a31
                     m_a13 * m_a32 - m_a12 * m_a33,  // a12
                     m_a11 * m_a33 - m_a13 * m_a31,  // a22
                     m_a12 * m_a31 - m_a11 * m_a32,  // a32
                     m_a12 * m_a23 - m_a13 * m_a22,  // a13
                     m_a13 * m_a21 - m_a11 * m_a23,  // a23
                     m_a11 * m_a22 - m_a12 * m_a21); // a33
}

Transform Transform::times(const Transform &o) const
{
    return Transform(m_a11 * o.m_a11 + m_a21 * o.m_a12 + m_a31 * o.m_a13,  // a11
                     m_a11 * o.m_a21 + m_a21 * o.m_a22 + m_a31 * o.m_a23,  // a21
                     m_a11 * o.m_a31 + m_a21 * o.m_a32 + m_a31 * o.m_a33,  // a31
                     m_a12 * o.m_a11 + m_a22 * o.m_a12 + m_a32 * o.m_a13,  // a12
                     m_a12 * o.m_a21 + m_a22 * o.m_a22 + m_a32 * o.m_a23,  // a22
                     m_a12 * o.m_a31 + m_a22 * o.m_a32 + m_a32 * o.m_a33,  // a32
                     m_a13 * o.m_a11 + m_a23 * o.m_a12 + m_a33 * o.m_a13,  // a13
                     m_a13 * o.m_a21 + m_a23 * o.m_a22 + m_a33 * o.m_a23,  // a23
                     m_a13 * o.m_a31 + m_a23 * o.m_a32 + m_a33 * o.m_a33); // a33
}

Transform Transform::quadrilateralToQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                                  float y3, float x0p, float y0p, float x1p, float y1p, float x2p,
                                                  float y2p, float x3p, float y3p)
{
    const Transform q = quadrilateralToSquare(x0, y0, x1, y1, x2, y2, x3, y3);
    const Transform s = squareToQuadrilateral(x0p, y0p, x1p, y1p, x2p, y2p, x3p, y3p);
    return s.times(q);
}

Transform Transform::squareToQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                           float y3)
{
    const float dx3 = x0 - x1 + x2 - x3;
    const float dy3 = y0 - y1 + y2 - y3;
    if (dx3 == 0.0f && dy3 == 0.0f) {
        // A parallelogram: affine.
        return Transform(x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0.0f, 0.0f, 1.0f);
    }
    const float dx1 = x1 - x2;
    const float dx2 = x3 - x2;
    const float dy1 = y1 - y2;
    const float dy2 = y3 - y2;
    const float denominator = dx1 * dy2 - dx2 * dy1;
    const float a13 = (dx3 * dy2 - dx2 * dy3) / denominator;
    const float a23 = (dx1 * dy3 - dx3 * dy1) / denominator;
    return Transform(x1 - x0 + a13 * x1, x3 - x0 + a23 * x3, x0, y1 - y0 + a13 * y1, y3 - y0 + a23 * y3, y0, a13, a23,
                     1.0f);
}

Transform Transform::quadrilateralToSquare(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                           float y3)
{
    return squareToQuadrilateral(x0, y0, x1, y1, x2, y2, x3, y3).buildAdjoint();
}
