#include "AccountServer.h"

#include "AccountFlows.h"
#include "Clock.h"
#include "Credentials.h"
#include "SeedContent.h"
#include "SmsService.h"
#include "StandinStore.h"
#include "Uploads.h"
#include "Validation.h"

#include <QJsonArray>

namespace {

const QString kSuccess = QStringLiteral("Success");
const QString kFail = QStringLiteral("Fail");

Reply envelope(const QString &code, const QString &message, const QJsonValue &info = QJsonObject())
{
    QJsonObject object {{QStringLiteral("return_code"), code}, {QStringLiteral("return_msg"), message}};
    if (!info.isUndefined())
        object.insert(QStringLiteral("return_info"), info);
    return Reply::json(object);
}

Reply ok(const QJsonValue &info = QJsonObject(), const QString &message = QStringLiteral("操作成功"))
{
    return envelope(kSuccess, message, info);
}

Reply fail(const QString &message)
{
    return envelope(kFail, message, QJsonValue(QJsonValue::Undefined));
}

const QString kBadParameters = QStringLiteral("参数错误");
const QString kBadToken = QStringLiteral("登录已失效，请重新登录");
const QString kBadName = QStringLiteral("用户名格式不正确");
const QString kBadPassword = QStringLiteral("密码必须是6-20位，不支持特殊符号");

// The address of a stored avatar on this server (empty for none).
QString avatarAddress(const Request &r, const QString &name)
{
    return name.isEmpty() ? QString() : ServedFiles::baseOf(r) + QStringLiteral("/p/FacePic/") + name;
}

QJsonObject signInInfo(const Request &r, const QString &token, const Account &account)
{
    return QJsonObject {{QStringLiteral("token"), token},
                        {QStringLiteral("headimgurl"), avatarAddress(r, account.avatar)},
                        {QStringLiteral("id"), account.id}};
}

QString pictureUrl(const Request &r, const QString &file)
{
    return ServedFiles::baseOf(r) + QStringLiteral("/media/") + file;
}

QString plainHtml(const QString &title, const QString &text)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h3>%1</h3><p>%2</p></body></html>")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

AccountServer::AccountServer(StandinContext context, QObject *parent)
    : HttpService(QStringLiteral("account"), parent)
    , m_context(std::move(context))
{
    routeAsync(QStringLiteral("/index/UserLogin"), "POST", keyed(&AccountServer::login));
    routeAsync(QStringLiteral("/index/UserReg"), "POST", keyed(&AccountServer::registerAccount));
    route(QStringLiteral("/index/VeriPhoneExist"), "POST", keyed(&AccountServer::verifyPhone));
    routeAsync(QStringLiteral("/index/FindPass"), "POST", keyed(&AccountServer::resetPassword));
    route(QStringLiteral("/index/OutLogin"), "POST", keyed(&AccountServer::logout), Access::Writes);
    route(QStringLiteral("/index/FindHomeItem"), "POST", keyed(&AccountServer::findPerson));
    route(QStringLiteral("/index/InsertPerson"), "POST", keyed(&AccountServer::insertPerson), Access::Writes);
    route(QStringLiteral("/index/EditUserAvatar"), "POST", keyed(&AccountServer::editAvatar), Access::Writes);
    route(QStringLiteral("/index/IndexV1"), "POST", keyed(&AccountServer::banners));
    route(QStringLiteral("/index/IndexNews"), "POST", keyed(&AccountServer::homeNews));
    route(QStringLiteral("/index/LoadAdvert"), "POST", keyed(&AccountServer::launchAdvert));
    // The avatar upload carries no request key.
    routeAsync(QStringLiteral("/fileupload/douploadimg/client"), "POST",
               [this](const Request &r, const Respond &respond) { uploadImage(r, respond); });
    route(QStringLiteral("/index/FindTestNotes"), "GET", keyed(&AccountServer::testNotes));

    ServedFiles::route(*this, m_context);
    setWriteGate(m_context.writes, [](const Request &) { return fail(QStringLiteral("服务器繁忙，请稍后再试")); });
    setNotFoundReply([](const Request &) {
        Reply reply = fail(QStringLiteral("接口不存在"));
        reply.status = 404;
        return reply;
    });
    m_context.sms->install(*this);
}

bool AccountServer::keyMatches(const Request &r) const
{
    return r.has(QStringLiteral("PostKey"))
           && Credentials::equalConstantTime(r.value(QStringLiteral("PostKey")).toUtf8(), m_context.postKey.toUtf8());
}

HttpService::Handler AccountServer::keyed(Reply (AccountServer::*handler)(const Request &))
{
    return [this, handler](const Request &r) {
        if (r.malformedBody)
            return fail(kBadParameters);
        if (!keyMatches(r))
            return fail(QStringLiteral("非法请求"));
        return (this->*handler)(r);
    };
}

HttpService::AsyncHandler AccountServer::keyed(void (AccountServer::*handler)(const Request &, const Respond &))
{
    return [this, handler](const Request &r, const Respond &respond) {
        if (r.malformedBody)
            respond(fail(kBadParameters));
        else if (!keyMatches(r))
            respond(fail(QStringLiteral("非法请求")));
        else
            (this->*handler)(r, respond);
    };
}

void AccountServer::login(const Request &r, const Respond &respond)
{
    const QString phone = r.value(QStringLiteral("phone"));
    const QString password = r.value(QStringLiteral("password"));
    if (phone.isEmpty() || password.isEmpty()) {
        respond(fail(kBadParameters));
        return;
    }
    m_context.accounts->signIn(phone, password, r.client, [r, respond](const AccountFlows::Outcome &outcome) {
        respond(outcome.failure.isEmpty()
                    ? ok(signInInfo(r, outcome.token, *outcome.account), QStringLiteral("登录成功"))
                    : fail(outcome.failure));
    });
}

void AccountServer::registerAccount(const Request &r, const Respond &respond)
{
    const QString phone = r.value(QStringLiteral("phone"));
    const QString password = r.value(QStringLiteral("password"));
    if (phone.isEmpty() || !r.has(QStringLiteral("password")))
        respond(fail(kBadParameters));
    else if (!Validation::isMobileNumber(phone) && !Validation::isEmail(phone))
        respond(fail(kBadName));
    else if (!Validation::isPassword(password))
        respond(fail(kBadPassword));
    else
        m_context.accounts->registerAccount(phone, password, SmsService::proofOf(r), true, r.client, [r, respond](const AccountFlows::Outcome &outcome) {
            respond(outcome.failure.isEmpty()
                        ? ok(signInInfo(r, outcome.token, *outcome.account), QStringLiteral("注册成功"))
                        : fail(outcome.failure));
        });
}

Reply AccountServer::verifyPhone(const Request &r)
{
    const QString phone = r.value(QStringLiteral("phone"));
    if (phone.isEmpty())
        return fail(kBadParameters);
    if (m_context.store->accountByLogin(phone))
        return ok(QJsonObject(), QStringLiteral("existed"));
    return ok(QJsonObject(), QStringLiteral("available"));
}

void AccountServer::resetPassword(const Request &r, const Respond &respond)
{
    const QString phone = r.value(QStringLiteral("phone"));
    const QString password = r.value(QStringLiteral("new_password"));
    if (phone.isEmpty() || !r.has(QStringLiteral("new_password")))
        respond(fail(kBadParameters));
    else if (!Validation::isPassword(password))
        respond(fail(kBadPassword));
    else
        m_context.accounts->resetPassword(phone, password, SmsService::proofOf(r), r.client, [respond](const AccountFlows::Outcome &outcome) {
            respond(outcome.failure.isEmpty() ? ok(QJsonObject(), QStringLiteral("密码修改成功"))
                                              : fail(outcome.failure));
        });
}

Reply AccountServer::logout(const Request &r)
{
    const QString token = r.value(QStringLiteral("token"));
    if (token.isEmpty())
        return fail(kBadParameters);
    if (!m_context.store->deleteSession(token))
        return fail(kBadToken);
    return ok(QJsonObject(), QStringLiteral("已退出登录"));
}

Reply AccountServer::findPerson(const Request &r)
{
    const auto account = m_context.store->accountByToken(r.value(QStringLiteral("token")));
    if (!account)
        return fail(kBadToken);
    const auto person = m_context.store->personOfAccount(account->id);
    if (!person)
        return fail(QStringLiteral("没有绑定个人信息"));
    return ok(QJsonObject {{QStringLiteral("id"), person->id},
                           {QStringLiteral("name"), person->name},
                           {QStringLiteral("sex"), person->sex},
                           {QStringLiteral("age"), person->age},
                           {QStringLiteral("create_time"), person->createTime}});
}

Reply AccountServer::insertPerson(const Request &r)
{
    const auto account = m_context.store->accountByToken(r.value(QStringLiteral("token")));
    if (!account)
        return fail(kBadToken);
    const auto existing = m_context.store->personOfAccount(account->id);
    Person person = existing.value_or(Person());
    if (r.has(QStringLiteral("id"))) {
        qint64 id = 0;
        if (!Validation::toInteger(r.value(QStringLiteral("id")), &id))
            return fail(kBadParameters);
        if (!existing || existing->id != id)
            return fail(QStringLiteral("个人信息不存在"));
    }
    if (r.has(QStringLiteral("name"))) {
        // A person without a name yet sends an empty one; any other is a name.
        const QString name = r.value(QStringLiteral("name"));
        const QString problem = name.isEmpty() ? QString() : Validation::personNameProblem(name);
        if (!problem.isEmpty())
            return fail(problem);
        person.name = name.trimmed();
    }
    if (r.has(QStringLiteral("sex"))) {
        qint64 sex = 0;
        if (!Validation::toInteger(r.value(QStringLiteral("sex")), &sex) || sex < 0 || sex > 2)
            return fail(QStringLiteral("性别参数错误"));
        person.sex = sex;
    }
    if (r.has(QStringLiteral("age"))) {
        const QString age = r.value(QStringLiteral("age"));
        if (!age.isEmpty() && !Validation::isDate(age))
            return fail(QStringLiteral("出生日期格式不正确"));
        // Nobody is born after today (the stand-in's day).
        if (!age.isEmpty() && QDate::fromString(age, QStringLiteral("yyyy-MM-dd")) > Clock::now().date())
            return fail(QStringLiteral("出生日期不能晚于今天"));
        person.age = age;
    }
    const qint64 id = m_context.store->savePerson(account->id, person);
    if (id == 0)
        return fail(QStringLiteral("服务器繁忙，请稍后再试"));
    return ok(QJsonObject {{QStringLiteral("id"), id}}, QStringLiteral("保存成功"));
}

void AccountServer::uploadImage(const Request &r, const Respond &respond)
{
    if (r.malformedBody) {
        respond(fail(kBadParameters));
        return;
    }
    const auto it = r.files.constFind(QStringLiteral("updoimgfile"));
    if (it == r.files.constEnd()) {
        respond(fail(QStringLiteral("请选择要上传的图片")));
        return;
    }
    m_context.uploads->store(*it, r.client, 0, [r, respond](const Uploads::Stored &stored) {
        respond(stored.name.isEmpty() ? fail(stored.failure)
                                      : ok(QJsonObject {{QStringLiteral("file_path"), avatarAddress(r, stored.name)}},
                                           QStringLiteral("上传成功")));
    });
}

Reply AccountServer::editAvatar(const Request &r)
{
    const auto account = m_context.store->accountByToken(r.value(QStringLiteral("token")));
    if (!account)
        return fail(kBadToken);
    // Only the address of a picture stored here, as the upload gave it.
    const QString name = m_context.uploads->nameInAddress(r.value(QStringLiteral("url")));
    if (name.isEmpty())
        return fail(QStringLiteral("头像地址无效"));
    if (const QString failure = m_context.uploads->adopt(account->id, name, r.client); !failure.isEmpty())
        return fail(failure);
    return ok(QJsonObject {{QStringLiteral("avatar"), avatarAddress(r, name)}}, QStringLiteral("头像修改成功"));
}

Reply AccountServer::banners(const Request &r)
{
    QJsonArray top, bottom;
    const QList<Banner> all = m_context.store->banners();
    for (const Banner &b : all) {
        const QJsonObject item {{QStringLiteral("url"), pictureUrl(r, b.image)},
                                {QStringLiteral("value"), b.value},
                                {QStringLiteral("mark"), b.mark}};
        (b.position == QLatin1String("LtAdvert") ? bottom : top).append(item);
    }
    return ok(QJsonObject {{QStringLiteral("IndexAdvert"), top}, {QStringLiteral("LtAdvert"), bottom}});
}

Reply AccountServer::homeNews(const Request &r)
{
    QJsonArray list;
    const QList<Article> news = m_context.store->articles(101, 0, 0, 0, 6);
    for (const Article &a : news) {
        list.append(QJsonObject {{QStringLiteral("id"), a.id},
                                 {QStringLiteral("title"), a.title},
                                 {QStringLiteral("content"), a.content},
                                 {QStringLiteral("img_url"), pictureUrl(r, a.image)}});
    }
    return ok(QJsonObject {{QStringLiteral("list"), list}});
}

Reply AccountServer::launchAdvert(const Request &r)
{
    const QList<Banner> all = m_context.store->banners();
    return ok(QJsonObject {{QStringLiteral("open"), false},
                           {QStringLiteral("url"), all.isEmpty() ? QString() : pictureUrl(r, all.first().image)},
                           {QStringLiteral("time"), 3}});
}

Reply AccountServer::testNotes(const Request &r)
{
    qint64 type = 0, state = 0;
    if (!Validation::toInteger(r.value(QStringLiteral("type")), &type)
        || !Validation::toInteger(r.value(QStringLiteral("state")), &state))
        return Reply::html(plainHtml(QStringLiteral("参数错误"), QStringLiteral("请求缺少检测项目或检测状态。")), 400);
    // 3 severe, 2 mild, anything else normal.
    const int page = state == 3 ? 3 : state == 2 ? 2 : 1;
    const QString html =
        (type >= 0 && type < SeedContent::kItemTypes) ? m_context.store->explanation(int(type), page) : QString();
    if (html.isEmpty())
        return Reply::html(plainHtml(QStringLiteral("暂无说明"), QStringLiteral("暂无该检测项目的说明。")));
    return Reply::html(html);
}
