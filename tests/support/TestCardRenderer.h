#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <array>

// Synthetic test cards for tests and benchmarks.
//
// The card model (units: QR modules of the card's code, x to the right, y downward):
// the card's QR code is a version-2 code (25 x 25 modules) covering 15.625 .. 40.625 on
// both axes, so its finder-pattern centres lie at (19.125, 19.125) top left,
// (37.125, 19.125) top right, (19.125, 37.125) bottom left and its alignment-pattern
// centre at (34.125, 34.125). Twelve square colour patches are centred on the grid
// 4.6875, 20.3125, 35.9375, 51.5625 in reading order around the code (patch index 0..11:
// the four of the top row, then left/right of the second row, left/right of the third
// row, then the four of the bottom row). Everything else on the card is white paper.
//
// The renderer draws that card flat, places it into a camera-sized frame through a
// projective mapping (scale, in-plane rotation, tilt of the card plane, position), then
// applies blur (optics), the light (colour cast and brightness), sensor noise and JPEG
// compression, in that order. It returns the frame and the ground truth: where the
// model points landed in frame pixels. A plain 1080 x 1920 render takes about a
// millisecond; noise adds about 15 ms, blur 30-40 ms, JPEG about 8 ms.
//
// With the defaults the code sits inside the scan screen's 405-pixel QR square and the
// patches inside its 844-pixel scan square. The code stays decodable inside the QR
// square up to modulePixels of about 15 for an upright card and about 12 for a card
// turned by up to 30 degrees.
//
// Frame coordinates are continuous pixel coordinates (pixel (i, j) covers
// [i, i + 1) x [j, j + 1)), the same convention as QRDecoder's points.

struct TestCardOptions
{
    // --- the card -----------------------------------------------------------------
    // The code's text. The card's product type is its first character; the analysis
    // wants at least 16 characters. Any text the QR writer can put into the requested
    // version works (up to 14..47 characters depending on the characters and the
    // error-correction level the renderer picks to reach that version).
    QString text = QStringLiteral("A2024121200000001");
    // Fill colours of patches 0..11 (patch number = list index). Missing entries are
    // drawn light grey (200, 200, 200); extra entries are ignored.
    QList<QColor> patchColors;
    // Edge length of each square patch, in modules (the cells of the grid are
    // 9.375 modules wide; the default leaves a thin white rim inside each cell).
    double patchSize = 8.0;
    // White paper around the patch grid, in modules (the grid spans 0 .. 56.25).
    double cardMargin = 3.0;
    // QR version to draw (the card's code is version 2). The code is always scaled to
    // cover 15.625 .. 40.625 of the model, so another version only serves error tests
    // (a version-1 code gives three position points, a larger one wrong geometry).
    int qrVersion = 2;

    // --- placement in the frame ---------------------------------------------------
    QSize frameSize = QSize(1080, 1920);    // upright camera frame
    QColor background = QColor(70, 62, 55); // table top around the card
    // Frame pixels per module at the card's centre (model point (28.125, 28.125)).
    // 12 puts the 25-module code (300 px) inside the 405-pixel QR square that the scan
    // screen decodes in a 1080 x 1920 frame, with the patches inside its 844-pixel
    // scan square.
    double modulePixels = 12.0;
    // Where the card's centre lands in the frame; a negative coordinate means the
    // frame's middle.
    QPointF centre = QPointF(-1, -1);
    // In-plane rotation of the card, degrees, clockwise as seen in the frame.
    double rotationDegrees = 0.0;
    // Perspective tilt: the card plane turns by tiltDegrees about an axis through the
    // card's centre that lies in the card plane at tiltAxisDegrees from the card's x
    // axis (0: about the horizontal axis, the top edge moves away from the camera for
    // positive angles; 90: about the vertical axis, the right edge moves away).
    double tiltDegrees = 0.0;
    double tiltAxisDegrees = 0.0;
    // Focal length of the pinhole camera in frame pixels (a phone's main camera sees a
    // 1080 x 1920 frame with about 1500). The card's centre is placed at the distance
    // at which it shows modulePixels per module.
    double focalLength = 1500.0;

    // --- light and sensor -----------------------------------------------------------
    // Colour cast of the light: per-channel gains applied to the whole frame
    // (e.g. warm 1.10, 1.00, 0.80; cool 0.85, 1.00, 1.15).
    double gainRed = 1.0;
    double gainGreen = 1.0;
    double gainBlue = 1.0;
    // Overall brightness factor on top of the gains.
    double brightness = 1.0;
    // Gaussian blur (defocus): standard deviation in frame pixels, 0 = sharp.
    double blurSigma = 0.0;
    // Gaussian sensor noise: standard deviation in 8-bit levels per channel, and the seed
    // of its generator (the same seed gives the same frame).
    double noiseSigma = 0.0;
    quint32 noiseSeed = 1;
    // JPEG compression quality 1..100; 0 or less means no compression.
    int jpegQuality = 0;
};

Q_DECLARE_METATYPE(TestCardOptions) // usable as a column of data-driven tests

struct TestCardGroundTruth
{
    // The model-to-frame mapping (a projective QTransform); model points in modules.
    QTransform modelToFrame;
    // Patch centres 0..11 in frame pixels.
    std::array<QPointF, 12> patchCentres {};
    // Reference points in frame pixels.
    QPointF topLeft;    // top-left finder-pattern centre
    QPointF topRight;   // top-right finder-pattern centre
    QPointF bottomLeft; // bottom-left finder-pattern centre
    QPointF alignment;  // alignment-pattern centre (version-2 code)
    // Outer corners of the code's module grid: top-left, top-right, bottom-right,
    // bottom-left.
    std::array<QPointF, 4> qrCorners {};
    // Corners of the card (paper edge) in the same order.
    std::array<QPointF, 4> cardCorners {};
    // Frame pixels per module at the card's centre (the modulePixels option).
    double modulePixels = 0.0;
    // The colours that were asked for (12 entries, missing ones filled in).
    QList<QColor> patchColors;

    // The reference points in the decoder's order: bottom-left, top-left, top-right,
    // alignment.
    QList<QPointF> decoderPoints() const;
    // True when every patch centre satisfies 0 <= x < width, 0 <= y < height of rect
    // (a rectangle in frame pixels, e.g. the scan square or the whole frame).
    bool allPatchesInside(const QRectF &rect) const;
};

struct TestCardRender
{
    bool ok = false;
    QString error; // why nothing was rendered (e.g. text does not fit)
    QImage frame;  // QImage::Format_RGB32 (BGRA bytes in memory), frameSize
    TestCardGroundTruth truth;
};

class TestCardRenderer
{
public:
    // Renders a card into a frame. Fails (ok false, null frame) only when the text cannot
    // be encoded in the requested QR version or the options are unusable (empty frame,
    // module size not above 0).
    static TestCardRender render(const TestCardOptions &options);

    // The flat card alone, untouched by light and sensor: the model frame from
    // -cardMargin to 56.25 + cardMargin at pixelsPerModule pixels per module (model
    // point p lands at (p + cardMargin) * pixelsPerModule). Null when the text does not
    // fit.
    static QImage renderFlatCard(const TestCardOptions &options, double pixelsPerModule);

    // The QR module matrix of text at the requested version (true = dark), row by row,
    // side x side; empty when the text does not fit that version.
    static QList<bool> qrModules(const QString &text, int version, int *side);

    // Twelve distinct, saturated colours (handy defaults for patch tests).
    static QList<QColor> samplePatchColors();

    // The upright frame turned back into the sensor's landscape orientation: turning the
    // result clockwise by 90 degrees (as the capture does) gives the upright frame again.
    static QImage toSensorOrientation(const QImage &upright);

    // Options that give a card the analysis must refuse:
    // - shortText: the code's text has 15 characters;
    // - unknownProduct: 16+ characters starting with '~', which is no product type;
    // - patchesOutside: the card is so large (modulePixels 20) that its patch centres fall
    //   outside the 250-point scan square (844 x 844 pixels around the frame's middle of
    //   a 1080 x 1920 frame) while the code is still decodable from the whole frame. The
    //   code is then larger than the 405-pixel QR square, so decode a larger region.
    static TestCardOptions shortText(TestCardOptions base = {});
    static TestCardOptions unknownProduct(TestCardOptions base = {});
    static TestCardOptions patchesOutside(TestCardOptions base = {});

    // Model positions (modules) of the patch centres and reference points.
    static std::array<QPointF, 12> modelPatchCentres();
    // One module's size in pixels around a module point under a module-to-pixel
    // mapping (the shorter of its two sides): how far off a point may be.
    static double modulePixelsAt(const QTransform &moduleToPixel, const QPointF &modulePoint);
    static QPointF modelTopLeft() { return {19.125, 19.125}; }
    static QPointF modelTopRight() { return {37.125, 19.125}; }
    static QPointF modelBottomLeft() { return {19.125, 37.125}; }
    static QPointF modelAlignment() { return {34.125, 34.125}; }
    static constexpr double modelQrOrigin = 15.625; // first module of the code
    static constexpr double modelQrSize = 25.0;     // modules covered by the code
    static constexpr double modelCardSize = 56.25;  // the patch grid's extent
};
