/*
 * Builds a news request anchored on the list's first or last article with a nonzero id, sends it,
 * and caches the reply of a head load under the list's cache type. load only reports the reply;
 * the caller merges it with apply, which drops ids the list already shows.
 */
#include "flows/InformationLoad.h"

#include "net/QWNetworkManager.h"
#include "store/KXDBManager.h"

#include <QSet>
#include <algorithm>

InformationLoad::List InformationLoad::knowledge(qint64 type)
{
    // Categories 1 and 2 get cache types 3 and 4; any other number, say 7, asks for classid1 7 but
    // shares cache type 2.
    switch (type) {
    case 1:
        return {102, 1, 3};
    case 2:
        return {102, 2, 4};
    default:
        return {102, type, 2};
    }
}

QList<BriefInformationModel> InformationLoad::cachedArticles(const List &list)
{
    return KXDBManager::getInformationListWithTypeID(list.cacheType);
}

QWInformationParamModel InformationLoad::request(const List &list, const QList<BriefInformationModel> &articles,
                                                 bool head)
{
    QWInformationParamModel param;
    param.classid = list.classid;
    param.classid1 = list.classid1;
    // The anchor is the first (head) or last (end) article that has an id: an article
    // whose id did not read as a number has 0, which would ask for the newest page
    // again and again.
    param.ID = 0;
    if (head) {
        // Ids [0, 55, 40, 0]: a head load anchors on 55 with d 0, an end load on 40 with d 1.
        const auto it = std::find_if(articles.cbegin(), articles.cend(), [](const auto &a) { return a.ID != 0; });
        param.ID = it != articles.cend() ? it->ID : 0;
        param.d = 0;
    } else {
        const auto it = std::find_if(articles.crbegin(), articles.crend(), [](const auto &a) { return a.ID != 0; });
        param.ID = it != articles.crend() ? it->ID : 0;
        // d is 1 only when an anchor was found, so an empty or all-zero list asks exactly as a
        // head load does.
        param.d = param.ID != 0 ? 1 : 0;
    }
    return param;
}

void InformationLoad::load(const List &list, const QList<BriefInformationModel> &articles, bool head, Completion done)
{
    const qint64 cacheType = list.cacheType;
    QWNetworkManager::getBriefInformationListWithModel(
        request(list, articles, head),
        [done, head, cacheType](const BriefInformationList &reply) {
            // Only a head reply is cached, under the type captured before sending.
            if (head)
                KXDBManager::updateInformationListWithList(reply, cacheType);
            if (done)
                done(reply, QString());
        },
        [done](const QString &failure) {
            if (done)
                done(std::nullopt, failure);
        });
}

int InformationLoad::apply(QList<BriefInformationModel> &articles, const BriefInformationList &reply, bool head)
{
    // With the list [9, 8] and a head reply [10, 9], the list becomes [10, 9, 8] and 1 is
    // returned.
    QSet<qint64> shown;
    shown.reserve(articles.size());
    for (const BriefInformationModel &a : articles)
        shown.insert(a.ID);
    QList<BriefInformationModel> fresh;
    for (const BriefInformationModel &a : reply.newsList)
        if (!shown.contains(a.ID))
            fresh.append(a);
    if (head)
        articles = fresh + articles;
    else
        articles.append(fresh);
    return int(fresh.size());
}
