#include "DetectServer.h"

#include "AccountFlows.h"
#include "JsonText.h"
#include "SmsService.h"
#include "StandinStore.h"
#include "Uploads.h"
#include "Validation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

Reply envelope(const QString &code, const QString &message,
               const QJsonValue &result = QJsonValue(QJsonValue::Undefined))
{
    QJsonObject object {{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!result.isUndefined())
        object.insert(QStringLiteral("result"), result);
    return Reply::json(object);
}

const QString kOk = QStringLiteral("10000");
const QString kBadParametersCode = QStringLiteral("10001");
const QString kBadTokenCode = QStringLiteral("10002");
const QString kRefusedCode = QStringLiteral("10003");
const QString kBadParameters = QStringLiteral("参数错误");
const QString kBadToken = QStringLiteral("登录已失效，请重新登录");
const QString kUserMismatch = QStringLiteral("用户不匹配");
const QString kBusy = QStringLiteral("服务器繁忙，请稍后再试");
const QString kOverBudget = QStringLiteral("今日上传已达上限，请明天再试");
constexpr int kPageSize = 10;
constexpr int kHistoryLimit = 100;
// Longest detail text of a detection (the application sends a short word); it bounds
// the history reply with the limits of the other fields.
constexpr int kMaxDetail = 2048;

Reply ok(const QJsonValue &result = QJsonObject())
{
    return envelope(kOk, QStringLiteral("操作成功"), result);
}

// An integer from a JSON number or a decimal text.
bool jsonInteger(const QJsonValue &value, qint64 *out)
{
    if (value.isDouble()) {
        // Only whole numbers that a 64-bit integer holds: converting others is undefined.
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return false;
        *out = qint64(d);
        return true;
    }
    if (value.isString())
        return Validation::toInteger(value.toString(), out);
    return false;
}

QString articlePage(const Article &a, const QString &base)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>body{font-family:sans-serif;color:#333;margin:12px;line-height:1.7}"
                          "h2{font-size:19px}.meta{color:#999;font-size:12px}.note{color:#999;font-size:12px}"
                          "img{max-width:100%}</style></head><body>"
                          "<p><img src=\"%2/media/%3\" width=\"240\" height=\"180\" alt=\"\"></p>%4</body></html>")
        .arg(a.title.toHtmlEscaped(), base, a.image, a.body);
}

QString messagePage(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h3>%1</h3></body></html>")
        .arg(title.toHtmlEscaped());
}

} // namespace

DetectServer::DetectServer(StandinContext context, QObject *parent)
    : HttpService(QStringLiteral("detect"), parent)
    , m_context(std::move(context))
{
    auto bind = [this](Reply (DetectServer::*handler)(const Request &)) -> Handler {
        return [this, handler](const Request &r) {
            if (r.malformedBody)
                return envelope(kBadParametersCode, kBadParameters);
            return (this->*handler)(r);
        };
    };
    auto bindAsync = [this](void (DetectServer::*handler)(const Request &, const Respond &)) -> AsyncHandler {
        return [this, handler](const Request &r, const Respond &respond) {
            if (r.malformedBody)
                respond(envelope(kBadParametersCode, kBadParameters));
            else
                (this->*handler)(r, respond);
        };
    };
    route(QStringLiteral("/customer/customerEdit"), "GET,POST", bind(&DetectServer::customerEdit), Access::Writes);
    route(QStringLiteral("/customer/customerGetRecord"), "GET,POST", bind(&DetectServer::medicalRecords));
    route(QStringLiteral("/news/getNews"), "GET,POST", bind(&DetectServer::newsList));
    route(QStringLiteral("/news/showNews"), "GET", bind(&DetectServer::showNews));
    route(QStringLiteral("/detect/receiveDetect"), "GET,POST", bind(&DetectServer::receiveDetect), Access::Writes);
    route(QStringLiteral("/detect/getDetect"), "GET,POST", bind(&DetectServer::getDetect));
    route(QStringLiteral("/index/InsertRecord"), "GET,POST", bind(&DetectServer::insertRecord), Access::Writes);
    routeAsync(QStringLiteral("/index/login"), "GET,POST", bindAsync(&DetectServer::login));
    route(QStringLiteral("/index/logout"), "GET,POST", bind(&DetectServer::logout), Access::Writes);
    route(QStringLiteral("/customer/customerView"), "GET,POST", bind(&DetectServer::customerView));
    routeAsync(QStringLiteral("/customer/customerCreate"), "GET,POST", bindAsync(&DetectServer::customerCreate));
    routeAsync(QStringLiteral("/customer/customerResetPassword"), "GET,POST", bindAsync(&DetectServer::resetPassword));
    route(QStringLiteral("/customer/customerViewFace"), "GET,POST", bind(&DetectServer::avatarUrl));
    routeAsync(QStringLiteral("/customer/customerSetFace"), "POST", bindAsync(&DetectServer::setAvatar));

    ServedFiles::route(*this, m_context);
    setWriteGate(m_context.writes, [](const Request &) { return envelope(kRefusedCode, kBusy); });
    setNotFoundReply([](const Request &) {
        Reply reply = envelope(QStringLiteral("404"), QStringLiteral("接口不存在"));
        reply.status = 404;
        return reply;
    });
}

std::optional<Account> DetectServer::signedIn(const Request &r, Reply *failure)
{
    if (r.value(QStringLiteral("sid")) != QLatin1String("Session") || !r.has(QStringLiteral("token"))) {
        *failure = envelope(kBadParametersCode, kBadParameters);
        return std::nullopt;
    }
    auto account = m_context.store->accountByToken(r.value(QStringLiteral("token")));
    if (!account)
        *failure = envelope(kBadTokenCode, kBadToken);
    return account;
}

QJsonObject DetectServer::customerJson(const Account &a)
{
    const auto person = m_context.store->personOfAccount(a.id);
    return QJsonObject {{QStringLiteral("id"), a.id},
                        {QStringLiteral("realname"), a.realname},
                        {QStringLiteral("gender"), a.sex},
                        {QStringLiteral("telephone"), a.telephone},
                        {QStringLiteral("email"), a.email},
                        {QStringLiteral("avatar_url"), a.avatar},
                        {QStringLiteral("province_id"), a.provinceId},
                        {QStringLiteral("city_id"), a.cityId},
                        {QStringLiteral("birthday"), person ? person->age : QString()},
                        {QStringLiteral("registday"), a.registTime}};
}

Reply DetectServer::customerEdit(const Request &r)
{
    Reply failure;
    const auto account = signedIn(r, &failure);
    if (!account)
        return failure;
    const QString key = r.value(QStringLiteral("key"));
    const QString val = r.value(QStringLiteral("val"));
    if (key.isEmpty() || !r.has(QStringLiteral("val")))
        return envelope(kBadParametersCode, kBadParameters);
    QVariant stored = val;
    if (key == QLatin1String("realname")) {
        const QString problem = Validation::personNameProblem(val);
        if (!problem.isEmpty())
            return envelope(kRefusedCode, problem);
        stored = val.trimmed();
    } else if (key == QLatin1String("telephone")) {
        // The number is the account's sign-in name, proven by SMS at registration: an
        // edit may name it unchanged, never another one.
        if (val != account->telephone)
            return envelope(kRefusedCode, QStringLiteral("不支持修改该字段"));
        return ok(QJsonObject {{QStringLiteral("key"), key}, {QStringLiteral("val"), val}});
    } else if (key == QLatin1String("email")) {
        if (!Validation::isEmail(val))
            return envelope(kRefusedCode, QStringLiteral("邮箱格式不正确"));
        const auto other = m_context.store->accountByLogin(val);
        if (other && other->id != account->id)
            return envelope(kRefusedCode, QStringLiteral("该邮箱已注册"));
    } else if (key == QLatin1String("sex") || key == QLatin1String("province_id") || key == QLatin1String("city_id")) {
        qint64 number = 0;
        if (!Validation::toInteger(val, &number) || number < 0 || (key == QLatin1String("sex") && number > 2))
            return envelope(kBadParametersCode, kBadParameters);
        stored = number;
    } else {
        return envelope(kRefusedCode, QStringLiteral("不支持修改该字段"));
    }
    if (!m_context.store->setAccountField(account->id, key, stored))
        return envelope(kRefusedCode, kBusy);
    return ok(QJsonObject {{QStringLiteral("key"), key}, {QStringLiteral("val"), val}});
}

Reply DetectServer::medicalRecords(const Request &r)
{
    Reply failure;
    const auto account = signedIn(r, &failure);
    if (!account)
        return failure;
    QJsonArray list;
    const QList<MedicalRecord> records = m_context.store->medicalRecordsOf(account->id);
    for (const MedicalRecord &m : records) {
        list.append(QJsonObject {{QStringLiteral("set_day"), m.setDay},
                                 {QStringLiteral("hospital_id"), m.hospitalId},
                                 {QStringLiteral("department"), m.department},
                                 {QStringLiteral("realname"), m.realname}});
    }
    return envelope(QStringLiteral("10006"), QStringLiteral("操作成功"),
                    QJsonObject {{QStringLiteral("record.list"), list}});
}

Reply DetectServer::newsList(const Request &r)
{
    const QString badCode = QStringLiteral("400");
    qint64 classid = 0, classid1 = 0, anchor = 0, d = 0;
    auto number = [&r](const char *key, qint64 *out) {
        const QString text = r.value(QString::fromLatin1(key));
        return text.isEmpty() ? (*out = 0, true) : Validation::toInteger(text, out);
    };
    if (!number("classid", &classid) || !number("classid1", &classid1) || !number("id", &anchor) || !number("d", &d)
        || (d != 0 && d != 1) || anchor < 0)
        return envelope(badCode, kBadParameters);
    if (classid == 102) {
        if (classid1 < 1 || classid1 > 3)
            return envelope(badCode, QStringLiteral("栏目不存在"));
    } else if (classid == 101 || classid == 103) {
        classid1 = 0;
    } else {
        return envelope(badCode, QStringLiteral("栏目不存在"));
    }
    QJsonArray list;
    const QList<Article> page = m_context.store->articles(classid, classid1, anchor, d, kPageSize);
    const QString base = ServedFiles::baseOf(r);
    for (const Article &a : page) {
        list.append(QJsonObject {{QStringLiteral("id"), a.id},
                                 {QStringLiteral("publish_date"), a.publishDate},
                                 {QStringLiteral("title"), a.title},
                                 {QStringLiteral("content"), a.content},
                                 {QStringLiteral("img_url"), base + QStringLiteral("/media/") + a.image}});
    }
    return envelope(QStringLiteral("200"), QStringLiteral("操作成功"),
                    QJsonObject {{QStringLiteral("news.list"), list}});
}

Reply DetectServer::showNews(const Request &r)
{
    qint64 id = 0;
    if (!Validation::toInteger(r.value(QStringLiteral("id")), &id))
        return Reply::html(messagePage(QStringLiteral("参数错误")), 400);
    const auto article = m_context.store->article(id);
    if (!article)
        return Reply::html(messagePage(QStringLiteral("文章不存在或已删除")), 404);
    return Reply::html(articlePage(*article, ServedFiles::baseOf(r)));
}

Reply DetectServer::receiveDetect(const Request &r)
{
    Reply failure;
    const auto account = signedIn(r, &failure);
    if (!account)
        return failure;
    Detection d;
    const struct
    {
        const char *key;
        qint64 *field;
    } numbers[] = {{"user_id", &d.userId},      {"home_id", &d.homeId},       {"score", &d.score},
                   {"qualified", &d.qualified}, {"product_id", &d.productId}, {"detect_age_month", &d.detectAgeMonth}};
    for (const auto &n : numbers) {
        if (!Validation::toInteger(r.value(QString::fromLatin1(n.key)), n.field))
            return envelope(kBadParametersCode, kBadParameters);
    }
    if (d.userId != account->id)
        return envelope(kRefusedCode, kUserMismatch);
    if (d.score < 0 || d.score > 100)
        return envelope(kBadParametersCode, kBadParameters);
    d.detectDate = r.value(QStringLiteral("detect_date"));
    d.qrcode = r.value(QStringLiteral("qrcode"));
    if (r.has(QStringLiteral("detail")))
        d.detail = r.value(QStringLiteral("detail"));
    if (!Validation::isDateTime(d.detectDate) || d.qrcode.isEmpty() || d.qrcode.size() > 512
        || d.detail.size() > kMaxDetail)
        return envelope(kBadParametersCode, kBadParameters);
    for (int i = 1; i <= 12; ++i) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.value(QStringLiteral("value_%1").arg(i)).toUtf8());
        if (!doc.isObject())
            return envelope(kBadParametersCode, kBadParameters);
        const QJsonObject o = doc.object();
        DetectValue v;
        if (!jsonInteger(o.value(QStringLiteral("standard_id")), &v.standardId)
            || !jsonInteger(o.value(QStringLiteral("value_r")), &v.r)
            || !jsonInteger(o.value(QStringLiteral("value_g")), &v.g)
            || !jsonInteger(o.value(QStringLiteral("value_b")), &v.b))
            return envelope(kBadParametersCode, kBadParameters);
        if (o.contains(QStringLiteral("spot")) && !jsonInteger(o.value(QStringLiteral("spot")), &v.spot))
            return envelope(kBadParametersCode, kBadParameters);
        for (const qint64 colour : {v.r, v.g, v.b}) {
            if (colour < 0 || colour > 255)
                return envelope(kBadParametersCode, kBadParameters);
        }
        d.values.append(v);
    }
    bool overBudget = false;
    const qint64 id = m_context.store->addDetection(account->id, d, &overBudget);
    if (id == 0)
        return envelope(kRefusedCode, overBudget ? kOverBudget : kBusy);
    return ok(QJsonObject {{QStringLiteral("id"), id}});
}

Reply DetectServer::getDetect(const Request &r)
{
    Reply failure;
    const auto account = signedIn(r, &failure);
    if (!account)
        return failure;
    qint64 userId = 0;
    if (!Validation::toInteger(r.value(QStringLiteral("user_id")), &userId))
        return envelope(kBadParametersCode, kBadParameters);
    if (userId != account->id)
        return envelope(kRefusedCode, kUserMismatch);
    // The largest reply of both servers, written as text directly.
    const QList<Detection> detections = m_context.store->detectionsOf(account->id, kHistoryLimit, kMaxDetail);
    JsonText json(1500 * detections.size() + 200);
    json.beginObject();
    json.key(u"code");
    json.value(kOk);
    json.key(u"message");
    json.value(u"操作成功");
    json.key(u"result");
    json.beginObject();
    json.key(u"detectValueList");
    json.beginArray();
    for (const Detection &d : detections) {
        json.beginObject();
        json.key(u"id");
        json.value(d.id);
        json.key(u"detect");
        json.beginObject();
        for (const auto &[name, number] : {std::pair {u"id", d.id},
                                           {u"user_id", d.userId},
                                           {u"home_id", d.homeId},
                                           {u"score", d.score},
                                           {u"qualified", d.qualified},
                                           {u"product_id", d.productId},
                                           {u"detect_age_month", d.detectAgeMonth}}) {
            json.key(name);
            json.value(number);
        }
        json.key(u"detect_date");
        json.value(d.detectDate);
        json.key(u"qrcode");
        json.value(d.qrcode);
        if (!d.detail.isNull()) {
            json.key(u"detail");
            json.value(d.detail);
        }
        json.endObject();
        for (int i = 0; i < d.values.size(); ++i) {
            const DetectValue &v = d.values.at(i);
            json.key(QStringLiteral("value_%1").arg(i + 1));
            json.beginObject();
            for (const auto &[name, number] : {std::pair {u"id", v.id},
                                               {u"standard_id", v.standardId},
                                               {u"value_r", v.r},
                                               {u"value_g", v.g},
                                               {u"value_b", v.b},
                                               {u"spot", v.spot}}) {
                json.key(name);
                json.value(number);
            }
            json.endObject();
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.endObject();
    return Reply::bytes("application/json", json.text());
}

Reply DetectServer::insertRecord(const Request &r)
{
    const auto account = m_context.store->accountByToken(r.value(QStringLiteral("token")));
    if (!account)
        return envelope(kBadTokenCode, kBadToken);
    const QString code = r.value(QStringLiteral("code"));
    if (code.isEmpty() || code.size() > 512)
        return envelope(kBadParametersCode, kBadParameters);
    bool overBudget = false;
    if (!m_context.store->addRecord(account->id, code, &overBudget))
        return envelope(kRefusedCode, overBudget ? kOverBudget : kBusy);
    return ok();
}

void DetectServer::login(const Request &r, const Respond &respond)
{
    const QString name = r.value(QStringLiteral("name"));
    const QString pass = r.value(QStringLiteral("pass"));
    if (name.isEmpty() || pass.isEmpty()) {
        respond(envelope(kBadParametersCode, kBadParameters));
        return;
    }
    m_context.accounts->signIn(name, pass, r.client, [this, respond](const AccountFlows::Outcome &outcome) {
        if (!outcome.failure.isEmpty()) {
            respond(envelope(kRefusedCode, outcome.failure));
            return;
        }
        QJsonObject customer = customerJson(*outcome.account);
        customer.insert(QStringLiteral("token"), outcome.token);
        respond(ok(QJsonObject {{QStringLiteral("Customer"), customer}}));
    });
}

Reply DetectServer::logout(const Request &r)
{
    Reply failure;
    if (!signedIn(r, &failure))
        return failure;
    m_context.store->deleteSession(r.value(QStringLiteral("token")));
    return ok();
}

Reply DetectServer::customerView(const Request &r)
{
    // This older operation carries the sign-in token as "sid".
    const auto account = m_context.store->accountByToken(r.value(QStringLiteral("sid")));
    if (!account)
        return envelope(kBadTokenCode, kBadToken);
    return ok(QJsonObject {{QStringLiteral("Customer"), customerJson(*account)}});
}

void DetectServer::customerCreate(const Request &r, const Respond &respond)
{
    const QString phone = r.value(QStringLiteral("telephone"));
    const QString password = r.value(QStringLiteral("password"));
    if (!Validation::isMobileNumber(phone) || !Validation::isPassword(password)) {
        respond(envelope(kBadParametersCode, kBadParameters));
        return;
    }
    m_context.accounts->registerAccount(phone, password, SmsService::proofOf(r), false, r.client, [respond](const AccountFlows::Outcome &outcome) {
        respond(outcome.failure.isEmpty() ? ok(QJsonObject {{QStringLiteral("id"), outcome.account->id}})
                                          : envelope(kRefusedCode, outcome.failure));
    });
}

void DetectServer::resetPassword(const Request &r, const Respond &respond)
{
    const QString phone = r.value(QStringLiteral("telephone"));
    const QString password = r.value(QStringLiteral("newpass"));
    if (phone.isEmpty() || !Validation::isPassword(password)) {
        respond(envelope(kBadParametersCode, kBadParameters));
        return;
    }
    m_context.accounts->resetPassword(phone, password, SmsService::proofOf(r), r.client, [respond](const AccountFlows::Outcome &outcome) {
        respond(outcome.failure.isEmpty() ? ok() : envelope(kRefusedCode, outcome.failure));
    });
}

Reply DetectServer::avatarUrl(const Request &r)
{
    Reply failure;
    const auto account = signedIn(r, &failure);
    if (!account)
        return failure;
    // The path below the server's base address (the client puts "/" in between).
    const QString path = account->avatar.isEmpty() ? QString() : QStringLiteral("p/FacePic/") + account->avatar;
    return envelope(QStringLiteral("10101"), QStringLiteral("操作成功"),
                    QJsonObject {{QStringLiteral("faceurl"), path}});
}

void DetectServer::setAvatar(const Request &r, const Respond &respond)
{
    Reply failure;
    const auto account = signedIn(r, &failure);
    if (!account) {
        respond(failure);
        return;
    }
    const auto it = r.files.constFind(QStringLiteral("imagefile"));
    if (it == r.files.constEnd()) {
        respond(envelope(kBadParametersCode, QStringLiteral("请选择要上传的图片")));
        return;
    }
    const qint64 id = account->id;
    m_context.uploads->store(*it, r.client, id, [this, id, client = r.client, respond](const Uploads::Stored &stored) {
        if (stored.name.isEmpty()) {
            respond(envelope(kRefusedCode, stored.failure));
            return;
        }
        if (const QString failure = m_context.uploads->adopt(id, stored.name, client); !failure.isEmpty())
            respond(envelope(kRefusedCode, failure));
        else
            respond(ok(QJsonObject {{QStringLiteral("faceurl"), stored.name}}));
    });
}
