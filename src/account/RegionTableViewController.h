#pragma once

#include "account/ChineseToPinyin.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QString>
#include <algorithm>

class TableView;

// A section of a region list: the first letter of the names' pinyin and the rows
// of that letter in the order they came in.
template<class Row>
struct RegionGroup
{
    QString letter;
    QList<Row> rows;
};

// Groups rows by the first letter of ChineseToPinyin::pinyinFromChiniseString of
// their name: a row joins the first group of its letter or starts a new one, then
// the groups are sorted by letter (character code); rows keep their order inside a
// group. A name without any spelling goes to the group "#", ahead of the letters.
template<class Row, class NameOf>
QList<RegionGroup<Row>> groupRegionsByLetter(const QList<Row> &rows, NameOf nameOf)
{
    QList<RegionGroup<Row>> groups;
    for (const Row &row : rows) {
        const QString pinyin = ChineseToPinyin::pinyinFromChiniseString(nameOf(row));
        const QString letter = pinyin.isEmpty() ? QStringLiteral("#") : pinyin.left(1);
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const RegionGroup<Row> &g) { return g.letter == letter; });
        if (it != groups.end())
            it->rows.append(row);
        else
            groups.append({letter, {row}});
    }
    std::sort(groups.begin(), groups.end(),
              [](const RegionGroup<Row> &a, const RegionGroup<Row> &b) { return a.letter < b.letter; });
    return groups;
}

// What the province and city lists share: a plain table built in code whose
// sections are the letters of a region list, with those letters as the section
// index at the right edge, plain cells ("reuseIdentifier") showing the names, no
// separators below the last row and an opaque navigation bar. Neither sets a title.
class RegionTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit RegionTableViewController(QWidget *parent = nullptr);

    TableView *tableView() const { return m_tableView; }

    int numberOfSectionsInTableView(TableView *tableView) override;
    QString titleForHeaderInSection(TableView *tableView, int section) override;
    QStringList sectionIndexTitlesForTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    // The region list as the table sees it.
    virtual int regionGroupCount() = 0;
    virtual QString regionLetter(int group) = 0;
    virtual int regionRowCount(int group) = 0;
    virtual QString regionName(const IndexPath &indexPath) = 0;

private:
    TableView *m_tableView = nullptr;
};
