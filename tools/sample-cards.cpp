// Writes the sample cards of resources/sample-cards (see tests/support/SampleCards.h).
// Usage: kelvura-sample-cards SEED_DATABASE FOLDER
#include "support/SampleCards.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

// Renders each sample card from the seed database named by the first argument and saves it as a
// quality-90 JPEG in the folder named by the second. It stops at the first card that fails,
// exiting 1, and exits 2 on a wrong argument count.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kelvura-sample-cards SEED_DATABASE FOLDER\n");
        return 2;
    }
    const QDir folder(args.at(2));
    // mkpath(".") creates the folder and any missing parents, and also succeeds when it already
    // exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "sample-cards: cannot make %s\n", qPrintable(args.at(2)));
        return 1;
    }
    for (const SampleCards::Card &card : SampleCards::cards()) {
        QString error;
        const QImage picture = SampleCards::picture(card, args.at(1), &error);
        const QString path = folder.filePath(card.fileName);
        QImageWriter writer(path, "jpg");
        writer.setQuality(90);
        // The picture's own error text is reported only when rendering gave a null image;
        // otherwise the writer's message explains the failure.
        if (picture.isNull() || !writer.write(picture)) {
            std::fprintf(stderr, "sample-cards: %s: %s\n", qPrintable(path),
                         qPrintable(picture.isNull() ? error : writer.errorString()));
            return 1;
        }
        std::printf("sample-cards: %s (%s)\n", qPrintable(path), qPrintable(card.serial));
    }
    return 0;
}
