// Texts on coloured chips are readable: a contrast of at least 4.5:1 between the
// text and its chip, measured with the WCAG relative luminance. Chips are found in
// the intro pictures of the application package and in the screen kit.
#include "platform/AppEnvironment.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

namespace {

constexpr double kReadable = 4.5;

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Chip
{
    QString picture;
    QString text;
    QColor ink;
    QColor fill;
};

// Texts of an SVG picture that stand on a solid, opaque rectangle: the chip is the
// last such rectangle drawn before the text (the one on top).
QList<Chip> chipsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    struct Box
    {
        QRectF rect;
        QColor fill;
    };
    QList<Box> boxes;
    QList<Chip> chips;
    QXmlStreamReader xml(&file);
    auto number = [&xml](const char *name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
    auto solid = [&xml](const char *name) {
        const QString fill = xml.attributes().value(QLatin1String(name)).toString();
        const QString opacity = xml.attributes().value(QLatin1String("fill-opacity")).toString();
        const QColor color = QColor::fromString(fill);
        return (opacity.isEmpty() || opacity.toDouble() >= 1.0) && color.isValid() ? color : QColor();
    };
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("rect")) {
            const QColor fill = solid("fill");
            if (fill.isValid())
                boxes.append({QRectF(number("x"), number("y"), number("width"), number("height")), fill});
        } else if (xml.name() == QLatin1String("text")) {
            const QPointF anchor(number("x"), number("y"));
            const QColor ink = solid("fill");
            QString words = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            for (auto box = boxes.crbegin(); box != boxes.crend(); ++box) {
                // A whole-picture background is no chip.
                if (box->rect.contains(anchor) && box->rect.width() < 300) {
                    chips.append({QFileInfo(path).fileName(), words, ink, box->fill});
                    break;
                }
            }
        }
    }
    return chips;
}

// The colour farthest from the background among a picture's pixels: the core of
// the text drawn on it.
QColor inkOf(const QImage &picture, const QColor &background)
{
    QColor ink = background;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (contrast(c, background) > contrast(ink, background))
                ink = c;
        }
    return ink;
}

class OneRow : public TableViewDataSource
{
public:
    int numberOfRowsInSection(TableView *, int) override { return 1; }
    TableViewCell *cellForRowAtIndexPath(TableView *, const IndexPath &) override
    {
        auto *cell = new TableViewCell(TableViewCell::Default, QStringLiteral("Cell"));
        cell->textLabel()->setText(QStringLiteral("一行"));
        return cell;
    }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }
    void commitDeleteForRowAtIndexPath(TableView *, const IndexPath &) override { }
};

} // namespace

class TestTextContrast : public QObject
{
    Q_OBJECT
private slots:
    void theFormulaMatchesKnownRatios()
    {
        QCOMPARE(qRound(contrast(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(contrast(QColor(0x76, 0x76, 0x76), Qt::white) * 100), 454);
        QCOMPARE(qRound(contrast(Qt::white, QColor(0xfa, 0xdc, 0x00)) * 100), 137);
    }

    void introChipsAreReadable()
    {
        // The intro's three pages and its Done button.
        const QDir bundle(AppEnvironment::bundlePath());
        const QStringList pictures =
            bundle.entryList({QStringLiteral("intro0*.svg"), QStringLiteral("go.svg")}, QDir::Files, QDir::Name);
        QCOMPARE(pictures.size(), 4);
        QList<Chip> chips;
        for (const QString &name : pictures)
            chips += chipsOf(bundle.filePath(name));
        // The Done button, and the four degree words on their colours of the second page.
        QCOMPARE(chips.size(), 5);
        for (const Chip &chip : chips) {
            const double ratio = contrast(chip.ink, chip.fill);
            QVERIFY2(ratio >= kReadable, qPrintable(QStringLiteral("%1: \"%2\" %3 on %4 is %5:1")
                                                        .arg(chip.picture, chip.text, chip.ink.name(), chip.fill.name())
                                                        .arg(ratio, 0, 'f', 2)));
        }
    }

    void theDeleteButtonOfARowIsReadable()
    {
        OneRow rows;
        TableView table;
        table.resize(375, 300);
        table.setDataSource(&rows);
        table.reloadData();
        table.show();
        table.showDeleteConfirmationForRowAtIndexPath(IndexPath(0, 0));
        QAbstractButton *button = table.deleteConfirmationButton();
        QVERIFY(button);
        const QImage picture = button->grab().toImage();
        const QColor fill = picture.pixelColor(1, 1);
        const QColor ink = inkOf(picture, fill);
        const double ratio = contrast(ink, fill);
        QVERIFY2(ratio >= kReadable,
                 qPrintable(QStringLiteral("%1 on %2 is %3:1").arg(ink.name(), fill.name()).arg(ratio, 0, 'f', 2)));
    }
};

QTEST_MAIN(TestTextContrast)
#include "tst_textcontrast.moc"
