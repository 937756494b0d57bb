#pragma once

#include "support/TestCardRenderer.h"

#include <QList>
#include <QString>
#include <QStringList>

// The sample cards of resources/sample-cards: pictures of product "A" cards, one with
// every item normal, one with mild and one with severe findings, each with a serial of
// its own, for a new user to hold before the application's camera
// (`tools/run --camera-frames resources/sample-cards`). tools/sample-cards writes them
// with this list; the scan tests read them back with it.
namespace SampleCards {

struct Card
{
    QString fileName;       // in resources/sample-cards
    QString serial;         // the card's QR text
    QList<qint64> standards; // the seed standard printed on patches 0..11
    // What the result shows once stored: every item that is not "正常", as
    // "item name: degree" in patch order (degrees read one step milder than stored).
    QStringList findings;
};

QList<Card> cards();

// The folder of the committed pictures in the source tree.
QString folder();

// The card photographed as a phone held upright sees it: flat on a table, a
// little turned and tilted, slightly dim, soft and noisy, saved as JPEG. The patch
// colours are read from the seed database at seedPath; a null image when a standard
// is missing there or the code cannot be drawn.
QImage picture(const Card &card, const QString &seedPath, QString *error);

} // namespace SampleCards
