#pragma once

#include "ModelTestEnv.h"

#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A scratch copy of the shipped database on this thread's connection, the English texts, a
// logged-in user of the given type and a record of every toast shown.
class RegistryTestEnv
{
public:
    // Before the application object: the settings, the log writer's database and the data
    // folder all live in a scratch folder, never in the real home.
    static void prepareHome() { ModelTestEnv::prepareHome(QStringLiteral("vexatest")); }

    explicit RegistryTestEnv(int userType = KVUser::SuperUser)
    {
        loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
        dbPath = dir.filePath(QStringLiteral("test.db"));
        QVERIFY(copyTemplate(QStringLiteral(VEXA_PROGRAM_DIR "/default.db"), dbPath));
        SqlConnection conn;
        QVERIFY(conn.openFile(dbPath));
        auto *user = new KVUser;
        user->ID = 1;
        user->Type = quint8(userType);
        Model_ServiceLocator::setCurrentUser(user);
        QObject::connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, &context,
                         [this](const QString &text) { toasts.append(text); });
        KVRegistryNotices::setQuestionHandler([this](const QString &text) {
            questions.append(text);
            return answer;
        });
    }

    ~RegistryTestEnv()
    {
        KVRegistryNotices::setQuestionHandler(nullptr);
        Model_ServiceLocator::setCurrentUser(nullptr);
    }

    // The single value of a scalar query, or an invalid value.
    static QVariant scalar(const QString &sql)
    {
        QSqlQuery q = ModelTestEnv::query(sql);
        return q.next() ? q.value(0) : QVariant();
    }

    static bool exec(const QString &sql)
    {
        bool ok = false;
        ModelTestEnv::query(sql, {}, &ok);
        return ok;
    }

    QTemporaryDir dir;
    QString dbPath;
    QObject context;
    QStringList toasts;
    QStringList questions;
    bool answer = true;
};

// A test main that moves the home folder aside before the application starts.
#define REGISTRY_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                             \
    {                                                                                           \
        RegistryTestEnv::prepareHome();                                                         \
        QApplication app(argc, argv);                                                           \
        TestClass test;                                                                         \
        return QTest::qExec(&test, argc, argv);                                                 \
    }
