#include "flows/InformationLoad.h"

#include "net/QWNetworkManager.h"
#include "store/KXDBManager.h"

InformationLoad::List InformationLoad::knowledge(qint64 type)
{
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
    if (head) {
        param.ID = articles.isEmpty() ? 0 : articles.first().ID;
        param.d = 0;
    } else {
        param.ID = articles.isEmpty() ? 0 : articles.last().ID;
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

void InformationLoad::apply(QList<BriefInformationModel> &articles, const BriefInformationList &reply, bool head)
{
    if (head)
        articles = reply.newsList + articles;
    else
        articles.append(reply.newsList);
}
