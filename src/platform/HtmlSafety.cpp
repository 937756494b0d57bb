#include "platform/HtmlSafety.h"

#include <QHash>
#include <QList>
#include <QStringView>
#include <algorithm>
#include <array>

// The page is read the way the rich-text engine's own reader reads it, so that both
// agree on where every tag begins and ends: every '<' opens a tag (spaces may follow
// it), a word may be quoted, an attribute list ends at '>' or '/', and a '/' between
// the attributes and the '>' closes the element at once. Elements are tracked on a
// stack. Where the engine closes elements on its own (a cell closes what is open in
// the row before it, a paragraph or list item does not nest in itself) the stack
// follows it only where it is sure to; elsewhere it keeps them open, so it never
// counts less nesting than the engine builds.
namespace {

enum class Kind {
    Void, // img, br, hr, meta: never hold anything
    Table,
    List,
    Block,
    Inline, // every other element, the unknown ones too
    Row,
    Cell,
    Section,    // thead, tbody, tfoot, caption
    Item,       // li
    Structural, // p, dt, dd, html, head, body: counted in the whole depth only
};
constexpr int kKinds = 10;

// Every element, of any kind, nests at most this deep: the per-kind bounds allow
// less than this for an ordinary page (tables bring their rows and cells with them).
constexpr int kMaxTotalDepth = 64;

Kind kindOf(const QString &name)
{
    static const QHash<QString, Kind> kinds = [] {
        QHash<QString, Kind> k;
        for (const char *n : {"img", "br", "hr", "meta"})
            k.insert(QLatin1String(n), Kind::Void);
        k.insert(QStringLiteral("table"), Kind::Table);
        k.insert(QStringLiteral("ol"), Kind::List);
        k.insert(QStringLiteral("ul"), Kind::List);
        for (const char *n :
             {"div",     "blockquote", "center",  "dl",     "pre",    "h1",  "h2",    "h3",     "h4",   "h5",  "h6",
              "address", "section",    "article", "header", "footer", "nav", "aside", "figure", "main", "form"})
            k.insert(QLatin1String(n), Kind::Block);
        k.insert(QStringLiteral("tr"), Kind::Row);
        k.insert(QStringLiteral("td"), Kind::Cell);
        k.insert(QStringLiteral("th"), Kind::Cell);
        for (const char *n : {"thead", "tbody", "tfoot", "caption"})
            k.insert(QLatin1String(n), Kind::Section);
        k.insert(QStringLiteral("li"), Kind::Item);
        for (const char *n : {"p", "dt", "dd", "html", "head", "body"})
            k.insert(QLatin1String(n), Kind::Structural);
        return k;
    }();
    return kinds.value(name, Kind::Inline);
}

// The largest nesting of a kind, or none.
int kindLimit(Kind kind)
{
    switch (kind) {
    case Kind::Table:
    case Kind::List:
    case Kind::Block:
    case Kind::Inline:
        return HtmlSafety::kMaxNesting;
    default:
        return kMaxTotalDepth;
    }
}

struct Word
{
    qsizetype begin = 0; // raw text, quotes included
    qsizetype end = 0;
    QString text; // without quotes; entities not resolved
    bool hasEntity = false;
};

struct Attribute
{
    Word key;
    qsizetype end = 0; // end of the raw text of the attribute (its value included)
    QString value;
    bool hasValue = false;
    bool valueHasEntity = false;
};

struct Open
{
    QString name;
    Kind kind;
    bool kept;
    // Of a kept table: its grid as far as it is read, and how much a grid cell of it
    // weighs (it is laid out once more for every table around it).
    qint64 rows = 0;           // rows begun
    qint64 rowsSpanned = 0;    // rows reached, spans included
    qint64 columns = 0;        // the widest row
    qint64 rowColumns = 0;     // the row being read
    qint64 spannedColumns = 0; // columns that cells spanning rows take from later rows
    qint64 weight = 1;

    qint64 grid() const { return rowsSpanned * std::max<qint64>(columns, 1); }
};

class Sanitizer
{
public:
    explicit Sanitizer(const QString &html)
        : m_in(html)
        , m_len(html.size())
    {
        m_out.reserve(m_len + 64);
    }

    QString run()
    {
        while (m_pos < m_len) {
            const QChar c = m_in.at(m_pos);
            if (c == u'<') {
                tag();
                continue;
            }
            qsizetype end = m_in.indexOf(u'<', m_pos);
            if (end < 0)
                end = m_len;
            const QStringView text = QStringView(m_in).mid(m_pos, end - m_pos);
            countText(text.size());
            if (m_afterBreak && !text.trimmed().isEmpty())
                m_afterBreak = false;
            const qsizetype at = m_out.size();
            m_out += text;
            breakLines(at);
            m_pos = end;
        }
        return m_out;
    }

private:
    bool hasPrefix(QChar c, qsizetype offset = 0) const
    {
        return m_pos + offset < m_len && m_in.at(m_pos + offset) == c;
    }

    void eatSpace()
    {
        while (m_pos < m_len && m_in.at(m_pos).isSpace() && m_in.at(m_pos) != QChar::ParagraphSeparator)
            ++m_pos;
    }

    Word word()
    {
        Word w;
        w.begin = m_pos;
        if (hasPrefix(u'"')) {
            ++m_pos;
            while (m_pos < m_len) {
                const QChar c = m_in.at(m_pos++);
                if (c == u'"')
                    break;
                w.hasEntity |= c == u'&';
                w.text += c;
            }
        } else if (hasPrefix(u'\'')) {
            ++m_pos;
            while (m_pos < m_len) {
                const QChar c = m_in.at(m_pos++);
                if (c == u'\'' && m_in.at(m_pos - 2) != u'\\')
                    break;
                w.hasEntity |= c == u'&';
                w.text += c;
            }
        } else {
            while (m_pos < m_len) {
                const QChar c = m_in.at(m_pos);
                if (c == u'>' || (c == u'/' && hasPrefix(u'>', 1)) || c == u'<' || c == u'=' || c.isSpace())
                    break;
                w.hasEntity |= c == u'&';
                w.text += c;
                ++m_pos;
            }
        }
        w.end = m_pos;
        return w;
    }

    QList<Attribute> attributes()
    {
        QList<Attribute> list;
        while (m_pos < m_len) {
            eatSpace();
            if (hasPrefix(u'>') || hasPrefix(u'/'))
                break;
            Attribute a;
            a.key = word();
            if (a.key.text.isEmpty())
                break;
            eatSpace();
            if (hasPrefix(u'=')) {
                ++m_pos;
                eatSpace();
                const Word value = word();
                a.value = value.text;
                a.hasValue = true;
                a.valueHasEntity = value.hasEntity;
            }
            a.end = m_pos;
            list.append(a);
        }
        return list;
    }

    // Reads to the tag's '>'; true when a '/' on the way closes the element at once.
    bool finishTag()
    {
        bool closed = false;
        while (m_pos < m_len && m_in.at(m_pos) != u'>') {
            closed |= m_in.at(m_pos) == u'/';
            ++m_pos;
        }
        if (m_pos < m_len)
            ++m_pos;
        return closed;
    }

    void tag()
    {
        const qsizetype start = m_pos;
        ++m_pos;
        eatSpace();
        if (hasPrefix(u'!')) {
            ++m_pos;
            if (hasPrefix(u'-') && hasPrefix(u'-', 1)) {
                const qsizetype end = m_in.indexOf(QLatin1String("-->"), m_pos + 2);
                m_pos = end >= 0 ? end + 3 : m_len;
            } else {
                finishTag();
            }
            m_out += QStringView(m_in).mid(start, m_pos - start);
            return;
        }
        if (hasPrefix(u'/')) {
            ++m_pos;
            const Word name = word();
            finishTag();
            if (!name.hasEntity)
                closeTag(name.text.toLower().trimmed(), start);
            return;
        }
        const Word name = word();
        const QString lower = name.text.toLower();
        QList<Attribute> attrs;
        if (m_pos < m_len && m_in.at(m_pos).isSpace())
            attrs = attributes();
        const bool closed = finishTag();
        // An element of no name holds nothing; one whose name is written with
        // entities, quotes or other signs could read as any element, and a closing
        // tag made for it might not find it: left out.
        if (lower.isEmpty()) {
            m_out += QStringView(m_in).mid(start, m_pos - start);
            return;
        }
        if (name.hasEntity || !plainName(lower))
            return;
        openTag(lower, start, attrs, closed);
    }

    int lastOpen(std::initializer_list<const char *> names) const
    {
        int index = -1;
        for (const char *n : names) {
            const auto it = m_byName.constFind(QLatin1String(n));
            if (it != m_byName.constEnd() && !it->isEmpty())
                index = std::max(index, it->last());
        }
        return index;
    }

    void push(const QString &name, Kind kind, bool kept)
    {
        m_byName[name].append(int(m_stack.size()));
        Open open {name, kind, kept};
        if (kind == Kind::Table)
            open.weight = qint64(1) << std::clamp(m_depth[int(Kind::Table)], 0, HtmlSafety::kMaxNesting - 1);
        m_stack.append(open);
        if (kept) {
            ++m_depth[int(kind)];
            ++m_total;
        }
    }

    void forget(const Open &open)
    {
        if (open.kept) {
            --m_depth[int(open.kind)];
            --m_total;
        }
    }

    // Closes the elements above index, as the engine does when a later tag implies
    // their end (they get no closing tags of their own).
    void popAbove(int index)
    {
        while (m_stack.size() > index + 1) {
            const Open open = m_stack.takeLast();
            m_byName[open.name].removeLast();
            forget(open);
        }
    }

    // What a block in a table cell weighs: it is laid out once more for every table
    // around it.
    qint64 tableWeight() const
    {
        const int tables = m_depth[int(Kind::Table)];
        return qint64(1) << std::clamp(tables - 1, 0, HtmlSafety::kMaxNesting);
    }

    // True while the page may have one more block or line break (and counts it).
    bool takeBlock()
    {
        if (m_blocks + tableWeight() > HtmlSafety::kMaxBlocks)
            return false;
        m_blocks += tableWeight();
        return true;
    }

    // The line breaks of the text from at on: in preformatted text each is a line
    // (or a block) for the layout, elsewhere white space. Past the page's bound they
    // are spaces.
    void breakLines(qsizetype at)
    {
        for (qsizetype i = at; i < m_out.size(); ++i) {
            const char16_t c = m_out.at(i).unicode();
            if (c != u'\n' && c != u'\r' && c != 0x2028 && c != 0x2029)
                continue;
            if (m_lineBreaks < HtmlSafety::kMaxLineBreaks)
                ++m_lineBreaks;
            else
                m_out[i] = u' ';
        }
    }

    // A space where a left-out element stood, once between two words.
    void spaceOut()
    {
        countText(1);
        m_out += u' ';
    }

    // Text in a table cell is laid out once more for every table around it.
    void countText(qsizetype length)
    {
        if (const int tables = m_depth[int(Kind::Table)]; tables > 0) {
            m_tableText += qint64(length) << (tables - 1);
            if (m_tableText > HtmlSafety::kMaxTableText)
                endTables();
        }
    }

    void breakLine()
    {
        if (!m_afterBreak) {
            if (!takeBlock()) {
                spaceOut();
                return;
            }
            countText(1);
            m_out += QLatin1String("<br>");
        }
        m_afterBreak = true;
    }

    // What stands for a left-out element, so that the words around it stay apart.
    void leaveOut(Kind kind)
    {
        switch (kind) {
        case Kind::Row:
        case Kind::Item:
        case Kind::Structural:
            breakLine();
            break;
        case Kind::Cell:
            countText(1);
            m_out += u' ';
            break;
        default:
            break;
        }
    }

    static bool isKey(const Attribute &a, QStringView key) { return a.key.text.compare(key, Qt::CaseInsensitive) == 0; }

    static int span(const Attribute &a)
    {
        if (!a.hasValue || a.valueHasEntity)
            return 1;
        bool ok = false;
        const int value = a.value.trimmed().toInt(&ok);
        return ok ? std::clamp(value, 1, HtmlSafety::kMaxSpan) : 1;
    }

    // Ends every table still open: the page has all the cells it may have.
    void endTables()
    {
        m_tablesEnded = true;
        int outermost = -1;
        for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
            if (m_stack.at(i).kind == Kind::Table && m_stack.at(i).kept) {
                m_out += QLatin1String("</table>");
                outermost = i;
            }
        }
        if (outermost < 0)
            return;
        // What the tables held is closed with them; their closing tags are left out.
        for (qsizetype i = outermost; i < m_stack.size(); ++i) {
            Open &open = m_stack[i];
            forget(open);
            open.kept = false;
        }
        breakLine();
    }

    // Elements the layout makes a block or a line of (cells and rows are counted in
    // their tables' grids).
    static bool makesBlock(const QString &name, Kind kind)
    {
        switch (kind) {
        case Kind::Block:
        case Kind::Item:
            return true;
        case Kind::Structural:
            return name == u"p" || name == u"dt" || name == u"dd";
        case Kind::Void:
            return name == u"hr" || name == u"br";
        default:
            return false;
        }
    }

    // A picture past the page's bound: its alternative text, as text.
    void showAlternative(const QList<Attribute> &attrs)
    {
        for (const Attribute &a : attrs) {
            if (!isKey(a, u"alt") || !a.hasValue || a.value.trimmed().isEmpty())
                continue;
            QString text = a.value;
            text.replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
            countText(text.size() + 2);
            m_out += u' ';
            m_out += text;
            m_out += u' ';
            m_afterBreak = false;
            return;
        }
    }

    static bool plainName(const QString &name)
    {
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':';
        });
    }

    void openTag(const QString &name, qsizetype start, const QList<Attribute> &attrs, bool closed)
    {
        const Kind kind = kindOf(name);
        // The ends the engine implies before the new element.
        switch (kind) {
        case Kind::Cell:
            if (const int row = lastOpen({"tr"}); row >= 0)
                popAbove(row);
            break;
        case Kind::Row:
            if (const int group = lastOpen({"table", "thead", "tbody", "tfoot"}); group >= 0)
                popAbove(group);
            break;
        case Kind::Section:
            if (const int table = lastOpen({"table"}); table >= 0)
                popAbove(table);
            break;
        case Kind::Item:
        case Kind::Structural:
            if ((name == u"li" || name == u"p") && !m_stack.isEmpty() && m_stack.last().name == name)
                popAbove(int(m_stack.size()) - 2);
            else if (name == u"dt" || name == u"dd")
                if (const int list = lastOpen({"dl"}); list >= 0)
                    popAbove(list);
            break;
        default:
            break;
        }

        // Whether the element is kept: within its kind's and the whole depth, and
        // where its container is kept (a cell without a kept row would make the
        // engine build a table of its own around it).
        bool kept = kind == Kind::Void || (m_depth[int(kind)] < kindLimit(kind) && m_total < kMaxTotalDepth);
        const auto keptAt = [this](int index) { return index >= 0 && m_stack.at(index).kept; };
        switch (kind) {
        case Kind::Table:
            kept = kept && !m_tablesEnded;
            break;
        case Kind::Row:
            kept = kept && keptAt(lastOpen({"table", "thead", "tbody", "tfoot"}));
            break;
        case Kind::Cell:
            kept = kept && keptAt(lastOpen({"tr"}));
            break;
        case Kind::Section:
            kept = kept && keptAt(lastOpen({"table"}));
            break;
        case Kind::Item:
            kept = kept && keptAt(lastOpen({"ol", "ul"}));
            break;
        default:
            break;
        }

        // Blocks, list items and pictures, each within the page's bound.
        if (kept && kind == Kind::Item && ++m_items > HtmlSafety::kMaxListItems)
            kept = false;
        if (kept && name == u"img" && ++m_pictures > HtmlSafety::kMaxPictures) {
            showAlternative(attrs);
            return;
        }
        if (kept && makesBlock(name, kind) && !takeBlock()) {
            if (kind != Kind::Void && !closed)
                push(name, kind, false);
            spaceOut();
            return;
        }

        int colspan = 1;
        int rowspan = 1;
        bool rewrite = false;
        if (kept && kind == Kind::Cell) {
            for (const Attribute &a : attrs) {
                rewrite |= a.key.hasEntity;
                const bool col = isKey(a, u"colspan");
                if (!col && !isKey(a, u"rowspan"))
                    continue;
                (col ? colspan : rowspan) = span(a);
                // Written anew unless the engine reads the very number counted.
                bool ok = false;
                rewrite |= !a.hasValue || a.value.toInt(&ok) != span(a) || !ok;
            }
        }
        // The grid of the table grows with every row and cell: past the bound, the
        // tables end.
        const int index = kept && (kind == Kind::Row || kind == Kind::Cell) ? lastOpen({"table"}) : -1;
        if (index >= 0) {
            Open grown = m_stack.at(index);
            if (kind == Kind::Row) {
                ++grown.rows;
                grown.rowColumns = 0;
            } else {
                grown.rowColumns += colspan;
                if (rowspan > 1)
                    grown.spannedColumns += colspan;
                grown.rowsSpanned = std::max(grown.rowsSpanned, grown.rows + rowspan - 1);
            }
            grown.rowsSpanned = std::max(grown.rowsSpanned, grown.rows);
            grown.columns = std::max(grown.columns, grown.rowColumns + grown.spannedColumns);
            const qint64 cells = m_cells + (grown.grid() - m_stack.at(index).grid()) * grown.weight;
            if (cells > HtmlSafety::kMaxTableCells) {
                endTables();
                kept = false;
            } else {
                m_cells = cells;
                m_stack[index] = grown;
            }
        }

        if (!kept) {
            leaveOut(kind);
        } else if (kind == Kind::Cell && rewrite) {
            // Written anew: the spans as counted, no attribute whose name could read
            // as another.
            m_out += u'<';
            m_out += name;
            for (const Attribute &a : attrs) {
                if (a.key.hasEntity || isKey(a, u"colspan") || isKey(a, u"rowspan"))
                    continue;
                m_out += u' ';
                m_out += QStringView(m_in).mid(a.key.begin, a.end - a.key.begin);
            }
            if (colspan > 1)
                m_out += QStringLiteral(" colspan=\"%1\"").arg(colspan);
            if (rowspan > 1)
                m_out += QStringLiteral(" rowspan=\"%1\"").arg(rowspan);
            m_out += closed ? QLatin1String("/>") : QLatin1String(">");
        } else {
            m_out += QStringView(m_in).mid(start, m_pos - start);
        }
        if (kept && kind != Kind::Void)
            m_afterBreak = false;
        if (kind != Kind::Void && !closed)
            push(name, kind, kept);
    }

    void closeTag(const QString &name, qsizetype start)
    {
        const auto it = m_byName.constFind(name);
        if (it == m_byName.constEnd() || it->isEmpty())
            return; // nothing of that name is open: the engine ignores it too
        const int index = it->last();
        if (m_stack.at(index).kept) {
            m_out += QStringView(m_in).mid(start, m_pos - start);
        } else {
            // The element was left out, but what it holds may not be: those get their
            // own closing tags, innermost first.
            for (int i = int(m_stack.size()) - 1; i > index; --i) {
                const Open &open = m_stack.at(i);
                if (open.kept && open.kind != Kind::Void)
                    m_out += QStringLiteral("</%1>").arg(open.name);
            }
        }
        popAbove(index - 1);
    }

    const QString &m_in;
    const qsizetype m_len;
    qsizetype m_pos = 0;
    QString m_out;
    QList<Open> m_stack;
    QHash<QString, QList<int>> m_byName;
    std::array<int, kKinds> m_depth {};
    int m_total = 0;
    qint64 m_cells = 0;
    qint64 m_tableText = 0;
    qint64 m_blocks = 0;
    int m_lineBreaks = 0;
    int m_items = 0;
    int m_pictures = 0;
    bool m_tablesEnded = false;
    bool m_afterBreak = false;
};

} // namespace

QString HtmlSafety::sanitizeHtmlForLayout(const QString &html)
{
    return Sanitizer(html).run();
}
