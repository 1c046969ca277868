#pragma once

// The device pages' test environment: a fresh user database under a scratch home, the client's
// service registry with both batches of models over the simulated fleet, a logged-in user, a
// record of every toast, and a way to answer the next modal dialog.

#include "Dialog_Base.h"
#include "KVActionHooks.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVRegistryNotices.h"
#include "KVSimFleet.h"
#include "KVUser.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class DevicesTestEnv
{
public:
    static void prepareHome() { ModelTestEnv::prepareHome(QStringLiteral("vexadevices")); }

    explicit DevicesTestEnv(int userType = KVUser::SuperUser)
    {
        QVERIFY(ModelTestEnv::freshDatabase());
        fleet = KVSimFleet::instance();
        fleet->clearDevices();
        fleet->resetControls();
        fleet->setSearchInterval(1);
        QKVAdapterInit();
        auto *user = new KVUser;
        user->ID = 1;
        user->Type = quint8(userType);
        Model_ServiceLocator::setCurrentUser(user);
        registry = std::make_unique<Model_ServiceLocator>();
        registry->initBaseModels();
        registry->initModels();
        QObject::connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, &context,
                         [this](const QString &text) { toasts.append(text); });
        KVRegistryNotices::setQuestionHandler([this](const QString &) { return answer; });
    }

    ~DevicesTestEnv()
    {
        KVRegistryNotices::setQuestionHandler(nullptr);
        KVActionHooks::reset();
        setEdition(QStringLiteral("tarvelon"));
        registry.reset();
        QKVAdapterRelease();
        Model_ServiceLocator::setCurrentUser(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    KVDevicesModel *devices() const { return Model_ServiceLocator::getDevicesModel(); }

    // A simulated device of the given model, answering the LAN search.
    KVSimDevice addSim(KVSimDevice::Model model, const QString &name, const QString &address,
                       quint16 port = 7070)
    {
        KVSimDevice d = KVSimDevice::build(model, name, address, port,
                                           QStringLiteral("00:1A:7E:00:00:%1")
                                               .arg(fleet->deviceNames().size() + 1, 2, 10,
                                                    QLatin1Char('0')));
        fleet->addDevice(d);
        return fleet->device(name);
    }

    // A registered device reaching a simulated one (admin / admin123).
    KVDevice *registerDevice(const QString &name, const QString &address, quint16 port = 7070)
    {
        auto *d = new KVDevice;
        d->Name = name;
        d->Address = address;
        d->Port = port;
        d->User = QStringLiteral("admin");
        d->Password = QStringLiteral("admin123");
        d->ChannelNum = 4;
        if (devices()->addDevice(d, false) != 0) {
            delete d;
            return nullptr;
        }
        return d;
    }

    static QVariant scalar(const QString &sql)
    {
        QSqlQuery q = ModelTestEnv::query(sql);
        return q.next() ? q.value(0) : QVariant();
    }

    // Switches the edition for one test; the destructor goes back to the generic one.
    static void setEdition(const QString &company)
    {
        KVConfig *config = KVConfig::instance();
        for (unsigned char &flag : config->m_editionFlags)
            flag = 0;
        config->setEdition(company, QStringLiteral("1.0.0"), false);
    }

    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last(); }

    int calls(const QString &operation) const { return int(fleet->calls(operation).size()); }

    KVSimFleet *fleet = nullptr;
    std::unique_ptr<Model_ServiceLocator> registry;
    QObject context;
    QStringList toasts;
    bool answer = true;
};

// The first value the statement reads, as a number.
inline int scalarInt(const QString &sql)
{
    return DevicesTestEnv::scalar(sql).toInt();
}

// Runs an action on the next modal dialog frame once it is shown (the opener is blocked in its
// exec() meanwhile). Frames already shown are passed over. The opener never waits for ever: a
// frame the action leaves open after a failed check is ended at once, and one still open
// 30 s after the action is a failure and is ended too (past any lock of its own).
inline void onNextDialog(const std::function<void(Dialog_Base *)> &action)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, before, action, elapsed] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (frame && frame != before && frame->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<Dialog_Base> shown = frame;
            action(frame);
            if (shown && shown->isVisible() && QTest::currentTestFailed()) {
                shown->QDialog::done(-1);
                return;
            }
            QTimer::singleShot(30000, shown, [shown] {
                if (!shown || !shown->isVisible())
                    return;
                QTest::qFail("a dialog was left open after its action", __FILE__, __LINE__);
                shown->QDialog::done(-1);
            });
        } else if (elapsed->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

template <typename Content>
Content *contentOf(Dialog_Base *frame)
{
    return qobject_cast<Content *>(frame->contentWidget());
}

#define DEVICES_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char **argv)                                                             \
    {                                                                                           \
        DevicesTestEnv::prepareHome();                                                          \
        QApplication app(argc, argv);                                                           \
        TestClass test;                                                                         \
        return QTest::qExec(&test, argc, argv);                                                 \
    }
