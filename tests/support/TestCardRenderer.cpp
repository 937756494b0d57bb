#include "support/TestCardRenderer.h"

QList<QPointF> TestCardGroundTruth::decoderPoints() const
{
    return {bottomLeft, topLeft, topRight, alignment};
}

bool TestCardGroundTruth::allPatchesInside(const QRectF &rect) const
{
    for (const QPointF &p : patchCentres) {
        if (!(p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top()
              && p.y() < rect.bottom()))
            return false;
    }
    return true;
}

TestCardRender TestCardRenderer::render(const TestCardOptions &)
{
    TestCardRender r;
    r.error = QStringLiteral("not implemented yet");
    return r;
}

QImage TestCardRenderer::renderFlatCard(const TestCardOptions &, double) { return {}; }
QList<bool> TestCardRenderer::qrModules(const QString &, int, int *side)
{
    if (side)
        *side = 0;
    return {};
}
QList<QColor> TestCardRenderer::samplePatchColors() { return {}; }
QImage TestCardRenderer::toSensorOrientation(const QImage &upright) { return upright; }
TestCardOptions TestCardRenderer::shortText(TestCardOptions base) { return base; }
TestCardOptions TestCardRenderer::unknownProduct(TestCardOptions base) { return base; }
TestCardOptions TestCardRenderer::patchesOutside(TestCardOptions base) { return base; }
std::array<QPointF, 12> TestCardRenderer::modelPatchCentres() { return {}; }
