// The row tables of the personal centre and the profile settings list, and the
// field key of a settings row.
#include "account/SettingConfigHelper.h"
#include "model/UserInfoModel.h"
#include "support/TestHome.h"

#include <QtTest>

class TestSettingConfig : public QObject
{
    Q_OBJECT
private slots:
    void init() { UserInfoModel::resetSharedInstanceForTesting(); }
    void cleanup() { UserInfoModel::resetSharedInstanceForTesting(); }

    void personalCentreRows()
    {
        TestHome home;
        const auto sections = SettingConfigHelper::getPersonalCentreConfig();
        QCOMPARE(sections.size(), 3);
        QStringList titles, targets;
        for (const auto &row : sections.at(0)) {
            titles << row.title;
            targets << row.target;
            QVERIFY2(!row.ico.isNull(), qPrintable(row.title));
        }
        QCOMPARE(titles, QStringList({"历史数据", "用户详细信息", "我的二维码", "关于"}));
        QCOMPARE(targets, QStringList({"HistoryTableViewController", "PersonalSettingTableViewController",
                                       "UserQRViewController", "AboutViewController"}));
        QCOMPARE(sections.at(1).size(), 1);
        QCOMPARE(sections.at(1).at(0).title, QStringLiteral("清理缓存"));
        QVERIFY(!sections.at(1).at(0).ico.isNull());
        QVERIFY(sections.at(1).at(0).target.isNull());
        QCOMPARE(sections.at(2).size(), 1);
        QCOMPARE(sections.at(2).at(0).title, QStringLiteral("退出"));
        QVERIFY(sections.at(2).at(0).ico.isNull());
        QVERIFY(sections.at(2).at(0).target.isNull());
    }

    void settingRowsCarryTheCurrentValues_data()
    {
        QTest::addColumn<qint64>("gender");
        QTest::addColumn<QString>("genderText");
        QTest::newRow("male") << qint64(1) << "男";
        QTest::newRow("female") << qint64(2) << "女";
        QTest::newRow("unset") << qint64(0) << "";
        QTest::newRow("other value") << qint64(3) << "";
    }

    void settingRowsCarryTheCurrentValues()
    {
        QFETCH(qint64, gender);
        QFETCH(QString, genderText);
        TestHome home;
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->realname = QStringLiteral("李华");
        user->gender = gender;
        user->birthday = QStringLiteral("1988-08-08");
        user->telephone = QStringLiteral("13912345678");
        const auto sections = SettingConfigHelper::getPersonalSettingConfig();
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).size(), 1);
        QCOMPARE(sections.at(0).at(0).title, QStringLiteral("我的头像"));
        QVERIFY(sections.at(0).at(0).value.isNull());
        QStringList titles, values;
        for (const auto &row : sections.at(1)) {
            titles << row.title;
            values << row.value;
        }
        QCOMPARE(titles, QStringList({"我的姓名", "我的性别", "出生日期", "手机号码"}));
        QCOMPARE(values, QStringList({"李华", genderText, "1988-08-08", "13912345678"}));
        // The empty text, not an absent one, for a gender that is not set.
        QVERIFY(!sections.at(1).at(1).value.isNull());

        // Read at the call: a later change shows in the next table.
        user->realname = QString();
        const auto again = SettingConfigHelper::getPersonalSettingConfig();
        QVERIFY(again.at(1).at(0).value.isNull());
        QCOMPARE(sections.at(1).at(0).value, QStringLiteral("李华"));
    }

    void keysOfSettingTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("name") << "我的姓名"
                              << "realname";
        QTest::newRow("mobile") << "手机号码"
                                << "telephone";
        QTest::newRow("e-mail") << "邮箱地址"
                                << "email";
        QTest::newRow("residence") << "居住地"
                                   << "";
        QTest::newRow("gender") << "我的性别"
                                << "";
        QTest::newRow("birthday") << "出生日期"
                                  << "";
        QTest::newRow("anything else") << "头像"
                                       << "";
    }

    void keysOfSettingTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        const QString result = SettingConfigHelper::getKeyForSettingTitle(title);
        QCOMPARE(result, key);
        QVERIFY(!result.isNull());
    }
};

QTEST_MAIN(TestSettingConfig)
#include "tst_settingconfig.moc"
