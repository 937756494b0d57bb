#pragma once

#include <QString>

// Makes a server's HTML cheap to lay out before the rich-text engine reads it.
//
// The engine lays out a table inside a table cell twice (once to learn its widths),
// so a page of nested tables costs time doubling with every level, and very deep
// nesting of any kind overflows the stack of its recursive layout. A flat table
// costs in proportion to its grid, which a single colspan can make huge. So:
//
// - tables, lists, block containers (div, blockquote, ...) and inline elements
//   (b, span, font, a, ...) nest at most kMaxNesting deep, each kind counted on its
//   own; a deeper element is left out and its content joins the enclosing one (a
//   row of a left-out table starts a new line, a cell is set off by a space, an
//   item of a left-out list starts a new line);
// - colspan and rowspan are at most kMaxSpan;
// - the grids of a page's tables (rows x columns, spans included) hold at most
//   kMaxTableCells cells, a cell of a table inside tables counting twice for every
//   table around its own (it is laid out that many times): the table that would
//   pass the bound ends there, and the rest of the page reads on as plain lines;
// - so do they when their cells' text passes kMaxTableText characters, text in a
//   table inside tables again counting twice for every table around its own;
// - a page has at most kMaxBlocks blocks and line breaks (paragraphs, divisions,
//   headings, list items, rules, <br>: each a line for the layout, text or not),
//   again twice for every table around: past the bound such an element is left out
//   and a space keeps the words around it apart;
// - at most kMaxLineBreaks line breaks in its text (each a line of preformatted
//   text, elsewhere white space): later ones are spaces;
// - at most kMaxListItems list items: a later item starts a new line of the one
//   before (the layout numbers an item by searching its list, so every item costs
//   as much as the list has);
// - at most kMaxPictures pictures: a later one shows as its alternative text.
//
// The text of the page is kept whole; only markup is left out or changed. Comments
// and the content of script, style, title and textarea elements pass through as
// they are (they are never laid out as markup). The function reads the text once,
// in time and memory proportional to its length.
namespace HtmlSafety {
constexpr int kMaxNesting = 8;
constexpr int kMaxSpan = 50;
constexpr int kMaxTableCells = 2'000;
constexpr int kMaxTableText = 200'000;
constexpr int kMaxBlocks = 3'000;
constexpr int kMaxLineBreaks = 3'000;
constexpr int kMaxListItems = 1'000;
constexpr int kMaxPictures = 500;

QString sanitizeHtmlForLayout(const QString &html);
} // namespace HtmlSafety
