#pragma once

#include "model/BriefInformationList.h"
#include "model/BriefInformationModel.h"
#include "model/QWInformationParamModel.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One load of a news or knowledge list ("/news/getNews") with its local cache, as the
// home page, the information pages and the knowledge lists run it.
//
// A head load asks for the articles newer than the first one the list holds (the
// newest page when it holds none); an end load for those older than the last one
// (the newest page again when the list is empty). Articles whose id is 0 (it did not
// read as a number) are passed over in choosing where to ask from. What a head load brings is added
// to the list's cache (News rows of its cache type, which keeps the 10 highest ids);
// an end load caches nothing. The cache is written when the reply comes, whether or
// not the screen that asked is still there.
class InformationLoad
{
public:
    // A list: its server class ids and the type of its cached rows.
    struct List
    {
        qint64 classid = 0;
        qint64 classid1 = 0;
        qint64 cacheType = 0;
    };
    // "热门资讯" (also the home page's hot news) and "健康养生".
    static List hotNews() { return {101, 0, 0}; }
    static List healthCare() { return {103, 0, 1}; }
    // The knowledge categories 1 "疾病", 2 "系统", 3 "常识" (classid 102); any other
    // category number reads and writes the cache of category 3.
    static List knowledge(qint64 type);

    // The cached articles of the list, highest id first.
    static QList<BriefInformationModel> cachedArticles(const List &list);

    // The request of a head or end load of a list holding these articles.
    static QWInformationParamModel request(const List &list, const QList<BriefInformationModel> &articles, bool head);

    // Sends the request; on success caches a head load's reply and hands the reply
    // over, on failure hands over no reply and the failure text.
    using Completion = std::function<void(const std::optional<BriefInformationList> &reply, const QString &failure)>;
    static void load(const List &list, const QList<BriefInformationModel> &articles, bool head, Completion done);

    // The reply's articles put into the list: at the front in reply order (head) or
    // appended (end), leaving out those whose id the list already shows, so that a
    // page that brings nothing new adds nothing. Returns how many were added.
    static int apply(QList<BriefInformationModel> &articles, const BriefInformationList &reply, bool head);
};
