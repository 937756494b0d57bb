#include "detect/ScanPointModel.h"

#include "model/Degree.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "util/QWImageExtension.h"
#include "util/QWUtils.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

ScanPointModel::ScanPointModel(const float *positions, qint64 productID, const QString &qrString)
    : m_qrString(qrString)
{
    m_points.reserve(12);
    for (int i = 0; i < 12; ++i) {
        KXPoint point;
        point.setPosition(QPointF(double(positions[2 * i]), double(positions[2 * i + 1])));
        point.setProductID(productID);
        point.setIndex(i);
        m_points.append(point);
    }
    m_detectTableModel.qrcode = qrString;
    m_detectTableModel.product_id = productID;
}

bool ScanPointModel::checkIfAllPointsInImageRange(const QImage &image) const
{
    const double width = image.isNull() ? 0.0 : double(image.width());
    const double height = image.isNull() ? 0.0 : double(image.height());
    return std::all_of(m_points.cbegin(), m_points.cend(), [&](const KXPoint &point) {
        const QPointF p = point.position();
        // Written so that a coordinate that is not a number fails every comparison.
        return p.x() >= 0.0 && p.x() < width && p.y() >= 0.0 && p.y() < height;
    });
}

bool ScanPointModel::startAnalyze()
{
    for (KXPoint &point : m_points) {
        point.setColor(QWImageExtension::colorAtPosition(m_backImage, point.position()));
        if (!point.doDatabaseAction())
            return false;
    }
    calculateAverageScore();
    return save2DetectTable();
}

void ScanPointModel::calculateAverageScore()
{
    const qint64 total = m_points.size();
    qint64 severe = 0;
    qint64 normal = 0;
    for (const KXPoint &point : m_points) {
        const QString determine = point.determine();
        if (determine == Degree::severe)
            ++severe;
        if (determine != Degree::mild && determine != Degree::moderate && determine != Degree::severe)
            ++normal;
    }

    if (normal == total) {
        m_detectTableModel.qualified = 1;
        m_detectTableModel.score = 100;
        return;
    }

    m_detectTableModel.qualified = 0;
    if (severe == 0) {
        qint64 sum = 0;
        for (const KXPoint &point : m_points)
            sum += point.score();
        m_detectTableModel.score = total > 0 ? sum / total : 0;
    } else if (severe == 1) {
        qint64 lowest = 100;
        for (const KXPoint &point : m_points)
            lowest = std::min(lowest, point.score());
        m_detectTableModel.score = lowest;
    } else {
        // Each score above the running minimum scales the result down; one that is
        // not above it becomes the minimum instead. The order of the patches counts.
        double product = 1.0;
        double minimum = 100.0;
        for (const KXPoint &point : m_points) {
            const double s = double(point.score());
            if (s < minimum)
                minimum = s;
            if (minimum < s)
                product *= s / 100.0;
            else
                minimum = s;
        }
        m_detectTableModel.score = qint64(std::trunc(product * minimum));
    }
}

bool ScanPointModel::save2DetectTable()
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    m_detectTableModel.user_id = user->ID;
    m_detectTableModel.home_id = user->memberID;
    m_detectTableModel.detect_date = QWUtils::convertDateToString(AppEnvironment::now(), 1);
    m_detectTableModel.detail = QStringLiteral("PellundDetail");

    QList<DetailValue> values;
    for (const KXPoint &point : std::as_const(m_points)) {
        const std::array<int32_t, 3> rgb = point.rgbValuePointerFromColor();
        DetailValue value;
        value.standard_id = point.standardID();
        value.value_r = rgb[0];
        value.value_g = rgb[1];
        value.value_b = rgb[2];
        values.append(value);
    }

    m_detectTableModel.upload_flag = 0;
    // An unreadable birthday counts as born now: 0 months.
    m_detectTableModel.detect_age_month = QWUtils::calculateMonthsSince(QWUtils::convertStringToDate(user->birthday));

    // The patches and the Detect row are one write: a failure, or the end of the
    // process, leaves none of them behind.
    m_detectionID = KXDBManager::addDetectionWithValues(m_detectTableModel, values);
    for (int i = 0; i < m_points.size(); ++i)
        m_points[i].setDetectItemValueID(i < KXDetectTableModel::kValueCount ? m_detectTableModel.valueID(i) : -1);
    if (m_detectionID == -1)
        return false;
    DetectionHistory::sharedInstance()->restore();
    return true;
}
