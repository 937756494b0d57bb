#pragma once

#include "account/PersonalCentreConfigModel.h"
#include "account/PersonalSettingConfigModel.h"

#include <QList>
#include <QString>

// The fixed row tables of the personal centre and of the profile settings list, and
// the server field key of a settings row. Every call builds new rows; the settings
// rows carry the current user's values at the moment of the call.
class SettingConfigHelper
{
public:
    using CentreSections = QList<QList<PersonalCentreConfigModel>>;
    using SettingSections = QList<QList<PersonalSettingConfigModel>>;

    // Three sections: the four screens, "清理缓存", "退出".
    static CentreSections getPersonalCentreConfig();
    // Two sections: "我的头像"; "我的姓名", "我的性别", "出生日期", "手机号码".
    static SettingSections getPersonalSettingConfig();
    // The customer/detection server's field key of a settings row title
    // ("realname", "telephone", "email"); the empty text for any other title.
    static QString getKeyForSettingTitle(const QString &title);

    // The row titles that the screens compare against.
    static QString avatarTitle() { return QStringLiteral("我的头像"); }
    static QString nameTitle() { return QStringLiteral("我的姓名"); }
    static QString genderTitle() { return QStringLiteral("我的性别"); }
    static QString birthdayTitle() { return QStringLiteral("出生日期"); }
    static QString telephoneTitle() { return QStringLiteral("手机号码"); }
    static QString emailTitle() { return QStringLiteral("邮箱地址"); }
    static QString addressTitle() { return QStringLiteral("居住地"); }
    static QString medicalRecordTitle() { return QStringLiteral("就医记录"); }
    static QString diseaseTitle() { return QStringLiteral("疾病史"); }
};
