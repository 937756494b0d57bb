#include "util/CameraAbility.h"
#include "util/IPhoneDeviceModel.h"

#include <QCameraDevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTest>

#include <sys/utsname.h>

namespace {
// Every line written while it exists, whatever its kind (what would reach the terminal).
class MessagesSeen
{
public:
    MessagesSeen() { m_previous = qInstallMessageHandler(&MessagesSeen::record); }
    ~MessagesSeen()
    {
        qInstallMessageHandler(m_previous);
        store().clear();
    }
    QStringList lines() const { return store(); }

private:
    static QStringList &store()
    {
        static QStringList lines;
        return lines;
    }
    static void record(QtMsgType, const QMessageLogContext &, const QString &message) { store().append(message); }
    QtMessageHandler m_previous = nullptr;
};
} // namespace

class TestDeviceAbility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceNames_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("name");
        QTest::newRow("4 first") << "iPhone3,1"
                                 << "iPhone 4";
        QTest::newRow("4 second") << "iPhone3,3"
                                  << "iPhone 4";
        QTest::newRow("4S") << "iPhone4,1"
                            << "iPhone 4S";
        QTest::newRow("5") << "iPhone5,2"
                           << "iPhone 5";
        QTest::newRow("5C") << "iPhone5,4"
                            << "iPhone 5C";
        QTest::newRow("5S") << "iPhone6,1"
                            << "iPhone 5S";
        QTest::newRow("6") << "iPhone7,2"
                           << "iPhone 6";
        QTest::newRow("6 Plus") << "iPhone7,1"
                                << "iPhone 6 Plus";
        QTest::newRow("6S") << "iPhone8,1"
                            << "iPhone 6S";
        QTest::newRow("6S Plus") << "iPhone8,2"
                                 << "iPhone 6S Plus";
        QTest::newRow("SE") << "iPhone8,4"
                            << "iPhone SE";
        QTest::newRow("iPad") << "iPad1,1"
                              << "iPad";
        QTest::newRow("iPad 2") << "iPad2,3"
                                << "iPad 2";
        QTest::newRow("iPad Mini") << "iPad4,7"
                                   << "iPad Mini";
    }

    void deviceNames()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, name);
        QCOMPARE(IPhoneDeviceModel::deviceModelForIdentifier(identifier), name);
    }

    void unknownIdentifiersComeBackWithAnInformationalLine_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("later model") << "iPhone9,1";
        QTest::newRow("iPad 2 variant not in the table") << "iPad2,4";
        QTest::newRow("iPad Mini variant not in the table") << "iPad2,6";
        QTest::newRow("case differs") << "iphone7,2";
        QTest::newRow("prefix of a known one") << "iPhone7";
        QTest::newRow("this machine") << "x86_64";
    }

    // The line is one of the application's informational lines: nothing reaches the
    // terminal unless "kelvura.info" is asked for, and then the line does.
    void unknownIdentifiersComeBackWithAnInformationalLine()
    {
        QFETCH(QString, identifier);
        const QString line = "my device -> " + identifier;
        {
            const MessagesSeen seen;
            QCOMPARE(IPhoneDeviceModel::deviceModelForIdentifier(identifier), identifier);
            QVERIFY2(!seen.lines().contains(line), qPrintable(seen.lines().join('\n')));
        }
        QLoggingCategory::setFilterRules(QStringLiteral("kelvura.info=true"));
        QTest::ignoreMessage(QtInfoMsg, qPrintable(line));
        QCOMPARE(IPhoneDeviceModel::deviceModelForIdentifier(identifier), identifier);
        QLoggingCategory::setFilterRules(QString());
    }

    void platformIsTheMachineOfUname()
    {
        struct utsname info;
        QCOMPARE(uname(&info), 0);
        QCOMPARE(IPhoneDeviceModel::platform(), QString::fromUtf8(info.machine));
        QVERIFY(!IPhoneDeviceModel::platform().isEmpty());
        const MessagesSeen seen;
        QCOMPARE(IPhoneDeviceModel::currentDeviceModel(), IPhoneDeviceModel::platform());
        QVERIFY2(seen.lines().isEmpty(), qPrintable(seen.lines().join('\n')));
    }

    void cameraAbilityFollowsTheVideoInputs()
    {
        const bool camera = !QMediaDevices::videoInputs().isEmpty();
        QCOMPARE(CameraAbility::isCameraAvailable(), camera);
        QCOMPARE(CameraAbility::doesCameraSupportTakingPhotos(), camera);
        if (!camera) {
            QVERIFY(!CameraAbility::isFrontCameraAvailable());
            QVERIFY(!CameraAbility::isRearCameraAvailable());
        }
        // The file chooser stands in for the photo library: still images, no movies.
        QVERIFY(CameraAbility::isPhotoLibraryAvailable());
        QVERIFY(CameraAbility::canUserPickPhotosFromPhotoLibrary());
        QVERIFY(!CameraAbility::canUserPickVideosFromPhotoLibrary());
    }

    void emptyMediaTypeIsNeverSupported()
    {
        QVERIFY(!CameraAbility::cameraSupportsMedia(QString(), CameraAbility::PhotoLibrary));
        QVERIFY(!CameraAbility::cameraSupportsMedia(QStringLiteral(""), CameraAbility::PhotoLibrary));
        QVERIFY(CameraAbility::cameraSupportsMedia(CameraAbility::imageMediaType(), CameraAbility::PhotoLibrary));
        QVERIFY(!CameraAbility::cameraSupportsMedia(QStringLiteral("imag"), CameraAbility::PhotoLibrary));
    }
};

QTEST_MAIN(TestDeviceAbility)
#include "tst_deviceability.moc"
