#include "model/ScannedResult.h"

#include "platform/JsonMapper.h"

#include <QJsonArray>

namespace {

// The fields by their server keys, the one list that parsing and the upload go by.
struct IntegerField
{
    const char *key;
    qint64 ScannedResult::*member;
};

struct TextField
{
    const char *key;
    QString ScannedResult::*member;
};

constexpr IntegerField kIntegers[] = {
    {"user_id", &ScannedResult::user_id},       {"home_id", &ScannedResult::home_id},
    {"score", &ScannedResult::score},           {"qualified", &ScannedResult::qualified},
    {"product_id", &ScannedResult::product_id}, {"detect_age_month", &ScannedResult::detect_age_month},
};

constexpr TextField kTexts[] = {
    {"detect_date", &ScannedResult::detect_date},
    {"qrcode", &ScannedResult::qrcode},
    {"detail", &ScannedResult::detail},
};

} // namespace

std::optional<QList<ScannedResult>> ScannedResult::getResultsFromObject(const QJsonValue &result, qsizetype maxRecords,
                                                                       const RecordFilter &take)
{
    const QJsonObject object = JsonMapper::toObject(result);
    if (!object.contains(QStringLiteral("detectValueList")))
        return std::nullopt;
    const QJsonArray records = object.value(QStringLiteral("detectValueList")).toArray();
    const qsizetype count = maxRecords < 0 ? records.size() : qMin(records.size(), maxRecords);
    QList<ScannedResult> list;
    list.reserve(count);
    for (qsizetype i = 0; i < records.size() && list.size() < count; ++i) {
        const QJsonObject record = JsonMapper::toObject(records.at(i));
        ScannedResult result = fromDetect(record);
        if (take && !take(result))
            continue;
        readValues(record, result);
        list.append(std::move(result));
    }
    return list;
}

ScannedResult ScannedResult::fromRecord(const QJsonObject &record)
{
    ScannedResult result = fromDetect(record);
    readValues(record, result);
    return result;
}

ScannedResult ScannedResult::fromDetect(const QJsonObject &record)
{
    const QJsonObject detect = JsonMapper::toObject(record.value(QStringLiteral("detect")));
    ScannedResult result;
    for (const IntegerField &field : kIntegers)
        result.*field.member = JsonMapper::intValue(detect, QLatin1String(field.key));
    for (const TextField &field : kTexts)
        result.*field.member = JsonMapper::textValue(detect, QLatin1String(field.key));
    return result;
}

void ScannedResult::readValues(const QJsonObject &record, ScannedResult &result)
{
    result.detailValues.reserve(12);
    for (int i = 1; i <= 12; ++i)
        result.detailValues.append(DetailValue::fromJson(record.value(QStringLiteral("value_%1").arg(i))));
}

QVariantMap ScannedResult::convertToServerUploadParamDict() const
{
    QVariantMap params;
    for (const IntegerField &field : kIntegers)
        params.insert(QLatin1String(field.key), this->*field.member);
    for (const TextField &field : kTexts) {
        const QString &text = this->*field.member;
        if (!text.isNull()) // an absent text sends no entry; an empty one is sent
            params.insert(QLatin1String(field.key), text);
    }
    for (int i = 0; i < detailValues.size(); ++i)
        params.insert(QStringLiteral("value_%1").arg(i + 1), JsonMapper::compactText(detailValues.at(i).toJson()));
    return params;
}
