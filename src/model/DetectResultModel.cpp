#include "model/DetectResultModel.h"

#include "model/Degree.h"
#include "platform/AppEnvironment.h"
#include "util/QWUtils.h"

#include <algorithm>
#include <limits>

namespace {

QString letterForDegree(const QString &degree)
{
    if (degree == Degree::severe)
        return QStringLiteral("A");
    if (degree == Degree::moderate)
        return QStringLiteral("B");
    if (degree == Degree::mild)
        return QStringLiteral("C");
    return QStringLiteral("D");
}

QString degreeForLetter(const QString &letter)
{
    if (letter == QStringLiteral("A"))
        return Degree::severe.toString();
    if (letter == QStringLiteral("B"))
        return Degree::moderate.toString();
    if (letter == QStringLiteral("C"))
        return Degree::mild.toString();
    return Degree::normal.toString();
}

} // namespace

void DetectResultModel::resetResultsOrder()
{
    convertValueDegreeString2Letter();
    QList<ResultValue> sorted = detailResults;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ResultValue &a, const ResultValue &b) { return a.valueDegree < b.valueDegree; });
    detailResults = sorted;
    convertValueLetter2DegreeString();
    if (!detailResults.isEmpty()) {
        department = detailResults.first().department;
        valueDegree = detailResults.first().valueDegree;
    }
}

void DetectResultModel::convertValueDegreeString2Letter()
{
    for (ResultValue &value : detailResults)
        value.valueDegree = letterForDegree(value.valueDegree);
}

void DetectResultModel::convertValueLetter2DegreeString()
{
    for (ResultValue &value : detailResults)
        value.valueDegree = degreeForLetter(value.valueDegree);
}

bool DetectResultModel::eachItemNormal() const
{
    return valueDegree == Degree::normal;
}

QString DetectResultModel::timeIntervalSinceNow() const
{
    const QDateTime now = AppEnvironment::now();
    QDateTime moment = QWUtils::convertStringToDate(dateString);
    if (!moment.isValid())
        moment = now;
    qint64 seconds = moment.secsTo(now);
    seconds = std::clamp<qint64>(seconds, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    const qint32 days = qint32(seconds) / 86400;
    return QStringLiteral("%1天").arg(days);
}

QString DetectResultModel::suggestedExamineDate() const
{
    const QDateTime now = AppEnvironment::now();
    const QDateTime moment = QWUtils::convertStringToDate(dateString);
    if (!moment.isValid())
        return QWUtils::convertDateToString(now, 0);
    const QDateTime next = moment.addSecs(2592000);
    if (next < now)
        return QWUtils::convertDateToString(now, 0);
    return QWUtils::convertDateToString(next, 0);
}

void DetectResultModel::setUploadState(bool pending, const QString &refusal)
{
    uploadPending = pending;
    uploadRefusal = pending ? refusal : QString();
    if (pending && uploadRefusal.isNull() && valuesMissing)
        uploadRefusal = damagedValuesText();
}
