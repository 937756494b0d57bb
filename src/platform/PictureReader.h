#pragma once

#include <QImage>
#include <QString>

class QImageReader;

// Reads a picture that the user chose (the image picker's photo library): checks
// before decoding that the file can be read, is not empty, is a picture of a known
// raster format and is not larger than the picker accepts, then decodes it upright
// (EXIF orientation applied) and no larger than kMaxSide on its longest side, so a
// camera picture of many megapixels never sits in memory at full size. Every
// refusal carries a message for the user; nothing is decoded for a refused file.
class PictureReader
{
public:
    enum Error { NoError, CannotOpen, Empty, NotAPicture, TooLarge, Damaged };

    struct Result
    {
        QImage image; // null unless error is NoError
        Error error = NoError;
        QString message; // for the user; empty without an error
        bool ok() const { return error == NoError; }
    };

    // Pictures with more pixels than this are refused (50 megapixels: every phone
    // camera picture up to 8000 x 6000 fits, and the largest one accepted still
    // decodes within the image reader's memory limit).
    static constexpr qint64 kMaxPixels = 50'000'000;
    // The longest side of a decoded picture.
    static constexpr int kMaxSide = 2048;

    static Result read(const QString &path);

    // Decodes the picture the reader holds no larger than maxSide on its longest side
    // (0: as large as it is). Only a JPEG decoder is asked to decode smaller, which it
    // does in RGB or grey; any other picture larger than that is decoded whole, brought
    // to a 32-bit format and then scaled: the readers' own scaling (PNG's among them)
    // keeps a 1-bit or palette picture's format and turns it into noise. A picture
    // that needs no scaling keeps the format it was decoded in. Null when it cannot
    // be decoded.
    static QImage decodeWithin(QImageReader &reader, int maxSide);

    // The 32-bit format a picture is shown in: with alpha when it has any.
    static QImage toStandardFormat(const QImage &image);

    // The user's message for an error.
    static QString messageFor(Error error);
};
