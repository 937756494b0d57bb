#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <functional>

class ViewController;

// Stateless helpers shared by every screen: date texts, months since a date,
// input checks, torch, image scaling, QR-code images and the two database paths.
// All of them are called on the main thread.
class QWUtils
{
public:
    // Whole 30-day months from the date to now (AppEnvironment::now()), truncated
    // toward zero; negative for a date in the future, 0 for an invalid date.
    static qint64 calculateMonthsSince(const QDateTime &date);

    // Text of the date in the device's time zone: "yyyy-MM-dd HH:mm:ss" when type is
    // not 0, "yyyy-MM-dd" when it is 0. An invalid date gives an absent text.
    static QString convertDateToString(const QDateTime &date, int type);

    // Reads a text written by convertDateToString() back, in the device's time zone:
    // "yyyy-MM-dd HH:mm:ss" when the text contains ":", otherwise "yyyy-MM-dd"
    // (midnight). A text that does not fit gives an invalid QDateTime.
    static QDateTime convertStringToDate(const QString &text);

    // A new screen from the scene registry by storyboard name and identifier.
    static ViewController *getControllerInstanceInStoryboard(const QString &storyboard, const QString &identifier);

    // The application's error alert: title "错误", the text, one button "确定".
    static void showErrorMessage(const QString &message);
    // The same alert; dismissed is called once its button has closed it.
    static void showErrorMessage(const QString &message, std::function<void()> dismissed);

    // Switches the camera light: that of the camera the scan capture holds open, else
    // of the default camera. Where there is no camera with a torch, nothing changes
    // (a debug line says so).
    static void turnTorchOn(bool on);

    // A new image of exactly that size: the whole image stretched into it.
    static QImage scaleImage(const QImage &image, const QSize &size);

    // Path of the writable detection database: Documents/Kelvura_core.db of the home.
    static QString KXWritableDatabasePath();
    // Path of the read-only seed database in the application package.
    static QString KXSeedDatabasePath();

    // Input checks; each is a match of the whole text, false for an absent text.
    static bool checkTelNumber(const QString &text);
    static bool checkPassword(const QString &text);
    static bool checkVerifyCode(const QString &text);
    static bool checkEMail(const QString &text);
    static bool checkIdentityCard(const QString &text);

    // A QR-code image of the text (UTF-8), side length in pixels; every module is a
    // square block of whole pixels. A text that cannot be encoded gives a null image.
    static QImage createQRImageWithContent(const QString &content, qreal size);

    // Scales a generated code image (one pixel per module, black on white) to the
    // side length without interpolation: scale = min(size / width, size / height),
    // the bitmap is width x scale by height x scale, each truncated to a whole number.
    static QImage createNonInterpolatedUIImageFormCIImage(const QImage &codeImage, qreal size);
};
