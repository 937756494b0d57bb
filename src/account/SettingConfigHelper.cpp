#include "account/SettingConfigHelper.h"

#include "model/UserInfoModel.h"

SettingConfigHelper::CentreSections SettingConfigHelper::getPersonalCentreConfig()
{
    return {
        {
            {QStringLiteral("历史数据"), QStringLiteral("setting_history"),
             QStringLiteral("HistoryTableViewController")},
            {QStringLiteral("用户详细信息"), QStringLiteral("setting_user"),
             QStringLiteral("PersonalSettingTableViewController")},
            {QStringLiteral("我的二维码"), QStringLiteral("setting_qr"), QStringLiteral("UserQRViewController")},
            {QStringLiteral("关于"), QStringLiteral("setting_about"), QStringLiteral("AboutViewController")},
        },
        {{QStringLiteral("清理缓存"), QStringLiteral("setting_clear"), QString()}},
        {{QStringLiteral("退出"), QString(), QString()}},
    };
}

SettingConfigHelper::SettingSections SettingConfigHelper::getPersonalSettingConfig()
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    QString gender = QStringLiteral("");
    if (user->gender == 1)
        gender = QStringLiteral("男");
    else if (user->gender == 2)
        gender = QStringLiteral("女");
    return {
        {{avatarTitle(), QString()}},
        {
            {nameTitle(), user->realname},
            {genderTitle(), gender},
            {birthdayTitle(), user->birthday},
            {telephoneTitle(), user->telephone},
        },
    };
}

QString SettingConfigHelper::getKeyForSettingTitle(const QString &title)
{
    if (title == nameTitle())
        return QStringLiteral("realname");
    if (title == telephoneTitle())
        return QStringLiteral("telephone");
    if (title == emailTitle())
        return QStringLiteral("email");
    return QStringLiteral("");
}
