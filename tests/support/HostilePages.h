#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// Pages a hostile content server can send, small and within the page length, that
// would hold the article page or the item explanation for minutes or exhaust the
// application's memory if their layout and pictures were not bounded: huge margins,
// line heights and picture heights, very many blocks without text and list items,
// very many or large pictures, a letter under thousands of accents; and pages that
// take the width of the line with margins, indents or table columns under a tiny
// font and tall lines, lines of preformatted text, very many bidirectional
// controls, clusters of thousands of characters, wide letter spacing and one very
// long word.
namespace HostilePages {

struct Page
{
    QString name;
    QString html;
    // The picture every address the page names is answered with (empty: the page
    // names none).
    QByteArray picture;
    QByteArray pictureType;
    int pictures = 0;  // distinct pictures the page names
    QStringList words; // words of the page that must show
    // Far above what its content takes laid out honestly, far below the millions of
    // pixels it asks for.
    int maxHeight = 0;
    // Text that must show whole and in order, break opportunities and bidirectional
    // controls aside (empty: the words are enough).
    QString whole {};
};

// The pages, their pictures named below pictureBase (an http address ending in '/',
// as short as can be: the pages of most pictures are near the page length).
// With heavy false, the pictures of 4.7 MB are of one colour and half the size (a
// few kilobytes on the wire, still larger than the view), and the tall ones less
// tall (still taller than a picture is shown): quicker to decode.
QList<Page> pages(const QString &pictureBase, bool heavy = true);

} // namespace HostilePages

class ScriptedHttpPeer;
class ViewController;
class WebView;
class Window;

namespace HostilePages {

// A page shown as the user opens it: the server (a scripted peer) answers the
// article's or the explanation's request with the page and every other address
// with its picture; the screen is pushed in a phone-sized window.
class Shown
{
public:
    enum Screen { Article, Explanation };
    Shown(Screen screen, ScriptedHttpPeer &peer, const Page &page);
    ~Shown();
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;

    ViewController *screen() const { return m_screen; }
    // The screen's web view (null until it is made).
    WebView *webView() const;
    // True once the page's text is in the web view.
    bool textShown() const;

    static QString nameOf(Screen screen);

    // Waits for the page's text and every picture it fetched, then says what of the
    // page is not as bounded: its words not all shown, or its whole text not shown
    // whole, the layout not finished, a document taller than the
    // page's maxHeight or of more blocks than the bounds allow, more pictures
    // fetched than the page may have, their bytes over the page's budget, or more
    // layouts than batches of pictures. Empty when all is well.
    QString checkBounded(const Page &page, int downloadsBefore) const;

private:
    Screen m_kind;
    Window *m_window = nullptr;
    ViewController *m_screen = nullptr;
};

} // namespace HostilePages
