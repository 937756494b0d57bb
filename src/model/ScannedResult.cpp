#include "model/ScannedResult.h"

#include "platform/JsonMapper.h"

#include <QJsonArray>

std::optional<QList<ScannedResult>> ScannedResult::getResultsFromObject(const QJsonValue &result)
{
    const QJsonObject object = JsonMapper::toObject(result);
    if (!object.contains(QStringLiteral("detectValueList")))
        return std::nullopt;
    const QJsonArray records = object.value(QStringLiteral("detectValueList")).toArray();
    QList<ScannedResult> list;
    list.reserve(records.size());
    for (const QJsonValue &record : records)
        list.append(fromRecord(JsonMapper::toObject(record)));
    return list;
}

ScannedResult ScannedResult::fromRecord(const QJsonObject &record)
{
    const QJsonObject detect = JsonMapper::toObject(record.value(QStringLiteral("detect")));
    ScannedResult result;
    result.user_id = JsonMapper::intValue(detect, QStringLiteral("user_id"));
    result.home_id = JsonMapper::intValue(detect, QStringLiteral("home_id"));
    result.score = JsonMapper::intValue(detect, QStringLiteral("score"));
    result.qualified = JsonMapper::intValue(detect, QStringLiteral("qualified"));
    result.product_id = JsonMapper::intValue(detect, QStringLiteral("product_id"));
    result.detect_age_month = JsonMapper::intValue(detect, QStringLiteral("detect_age_month"));
    result.detect_date = JsonMapper::textValue(detect, QStringLiteral("detect_date"));
    result.qrcode = JsonMapper::textValue(detect, QStringLiteral("qrcode"));
    result.detail = JsonMapper::textValue(detect, QStringLiteral("detail"));
    result.detailValues.reserve(12);
    for (int i = 1; i <= 12; ++i)
        result.detailValues.append(DetailValue::fromJson(record.value(QStringLiteral("value_%1").arg(i))));
    return result;
}

QVariantMap ScannedResult::convertToServerUploadParamDict() const
{
    QVariantMap params;
    params.insert(QStringLiteral("user_id"), user_id);
    params.insert(QStringLiteral("home_id"), home_id);
    params.insert(QStringLiteral("score"), score);
    params.insert(QStringLiteral("qualified"), qualified);
    params.insert(QStringLiteral("product_id"), product_id);
    params.insert(QStringLiteral("detect_age_month"), detect_age_month);
    if (!detect_date.isNull())
        params.insert(QStringLiteral("detect_date"), detect_date);
    if (!qrcode.isNull())
        params.insert(QStringLiteral("qrcode"), qrcode);
    if (!detail.isNull())
        params.insert(QStringLiteral("detail"), detail);
    for (int i = 0; i < detailValues.size(); ++i)
        params.insert(QStringLiteral("value_%1").arg(i + 1), JsonMapper::compactText(detailValues.at(i).toJson()));
    return params;
}
