#pragma once

// The remote configuration tests' environment: the shared model test environment, language
// texts that read "t<id>" so that composed status lines show which texts they hold, logged-in
// devices of the simulated fleet, toasts on screen, and a scriptable stand-in page.

#include "KVConfig.h"
#include "KVDevice.h"
#include "KVSdkEvent.h"
#include "KVSimFleet.h"
#include "KVSimParamTable.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "ModelTestEnv.h"
#include "PageInterfaces.h"
#include "PageProtocol.h"
#include "ParamDlg.h"
#include "QKVAdapter.h"
#include "TestLanguageFile.h"
#include "Widget_Popup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QtEndian>

namespace ConfigTestEnv {

using ModelTestEnv::freshDatabase;
using ModelTestEnv::tempDir;

// Text n reads "t<n>".
inline void loadNumberedTexts()
{
    TestLanguageFile::load(tempDir().filePath(QStringLiteral("numbered.xml")),
                           [](int n) { return QStringLiteral("t%1").arg(n); });
}

inline void prepareHome(const QString &name)
{
    ModelTestEnv::prepareHome(name);
    loadNumberedTexts();
}

inline void setEdition(const QString &company)
{
    KVConfig *config = KVConfig::instance();
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
    config->setEdition(company, QStringLiteral("1.0.0"), false);
}

inline QStringList toastsOnScreen()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *popup = qobject_cast<Widget_Popup *>(w);
        if (popup && popup->isVisible() && popup->textLabel())
            texts << popup->textLabel()->text();
    }
    return texts;
}

inline void closeToasts()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Widget_Popup *>(w))
            w->close();
    }
}

// Fleet device names that several page tests give their own device of that kind.
inline const QString kNetDvr16 = QStringLiteral("Net DVR 16");
inline const QString kCampusNvr32 = QStringLiteral("Campus NVR 32");
inline const QString kCampusNvr64 = QStringLiteral("Campus NVR 64");

// A device of the fleet under a name of its own, on a port of its own.
inline KVSimDevice fleetDevice(KVSimDevice::Model model, const QString &name, quint16 port)
{
    return KVSimDevice::build(model, name, QStringLiteral("192.168.77.200"), port,
                              QStringLiteral("00:1A:7E:00:09:%1").arg(port % 100, 2, 10,
                                                                       QLatin1Char('0')));
}

inline void setDeviceType(KVSimDevice &device, int type)
{
    device.info.classWord = (device.info.classWord & ~(quint64(0xF) << 40))
        | (quint64(type & 0xF) << 40);
}

// A registered device whose session is logged in; null when the login did not happen.
inline KVDevice *loginDevice(const KVSimDevice &profile)
{
    auto *device = new KVDevice;
    device->Name = profile.name;
    device->Address = profile.address;
    device->Port = profile.port;
    device->User = QStringLiteral("admin");
    device->Password = QStringLiteral("admin123");
    device->ChannelNum = profile.info.channelCount;
    device->FactoryType = profile.factoryType;
    device->ID = ModelTestEnv::insertRow(
        "INSERT INTO TDevice (Name, Address, Port, User, Password, ChannelNum) "
        "VALUES (?, ?, ?, 'admin', 'admin123', ?)",
        {profile.name, profile.address, profile.port, int(profile.info.channelCount)});
    device->login();
    if (!QTest::qWaitFor([device] { return device->status() == KVDevice::LoggedIn; },
                         kTestWaitMs)) {
        delete device;
        return nullptr;
    }
    return device;
}

inline int callCount(const QString &operation, const QString &argumentPart = QString())
{
    int n = 0;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->calls(operation))
        n += argumentPart.isEmpty() || e.arguments.contains(argumentPart);
    return n;
}

// As the operator does it: the edit's text replaced by typing (the page hears textEdited, not
// the program's setText).
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->setText(text);
    emit edit->textEdited(edit->text());
}

// As a pick from the open list does.
inline void pickEntry(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The operator sets a clock field: the kit counts its change only while it has the focus.
inline void setTimeAsOperator(QDateTimeEdit *edit, const QTime &time)
{
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(edit, &in);
    edit->setTime(time);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &out);
}

// A click with the pointer over the box, as the operator's own.
inline void clickBox(QCheckBox *box)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(box, &enter);
    box->click();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(box, &leave);
}

// The box ticked or cleared by the operator's click, when it is not so already.
inline void setTicked(QCheckBox *box, bool on)
{
    if (box->isChecked() != on)
        clickBox(box);
}

// A checkable group box's title box, clicked by the operator.
inline void setTicked(QGroupBox *box, bool on)
{
    if (box->isChecked() == on)
        return;
    box->setChecked(on);
    emit box->clicked(on);
}

// A remote test's 132-byte result: the code, then the device's text.
inline QByteArray resultBlock(qint32 code, const QByteArray &text)
{
    QByteArray block(132, '\0');
    qToLittleEndian<qint32>(code, block.data());
    block.replace(4, text.size(), text);
    return block;
}

// A configuration page the tests script: counts its operations, writes its parameter (when it
// has one) through the adapter, optionally shows a preview and runs remote tests.
class FakePage : public ParamDlg, public PreviewPage, public RemoteTestHost
{
public:
    FakePage(QWidget *parent, int index, QStringList *log)
        : ParamDlg(parent)
        , m_log(log)
    {
        setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
        m_pInfo->setText(QStringLiteral("t%1: the page's hint").arg(1000 + index));
        edit = new LineEdit(this, 8);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_pInfo);
        layout->addWidget(edit);
    }

    int queryParam() override
    {
        ++queries;
        if (queryResult == 0)
            RemoteConfig::setPageReady(true);
        return queryResult;
    }
    int queryDefaultParam() override
    {
        ++defaults;
        return 0;
    }
    int setParam() override
    {
        ++sets;
        if (m_log)
            *m_log << QStringLiteral("set %1").arg(catalogueIndex());
        if (paramId == 0)
            return setResult;
        const KVSimParamShape *shape = KVSimParamTable::find(paramId);
        if (!shape)
            return 1;
        QByteArray header(int(shape->headerSize), '\0');
        const int count = shape->itemSize ? channelCount() : 0;
        QByteArray items(int(shape->itemSize) * count, '\0');
        if (header.size() >= 4)
            qToLittleEndian<quint32>(shape->headerSize, header.data());
        ParamSetRequest request;
        request.paramId = paramId;
        request.header = header.isEmpty() ? nullptr : header.constData();
        request.items = items.isEmpty() ? nullptr : items.constData();
        request.itemCount = quint32(count);
        return RemoteConfig::countedWrite(QKVAdapterSetParam(loginHandle(), &request));
    }
    void initControls() override { ++inits; }

    // ---- preview
    bool previewRunning() const override { return running; }
    void startPreview() override
    {
        running = true;
        if (m_log)
            *m_log << QStringLiteral("start preview %1").arg(catalogueIndex());
    }
    void stopPreview() override
    {
        running = false;
        if (m_log)
            *m_log << QStringLiteral("stop preview %1").arg(catalogueIndex());
    }

    // ---- remote tests
    QList<RemoteTestKind> remoteTests() const override { return kinds; }
    QAbstractButton *testButton(RemoteTestKind kind) const override
    {
        return buttons.value(int(kind));
    }
    int startRemoteTest(RemoteTestKind kind) override
    {
        RemoteTestState &state = states[int(kind)];
        state.awaitResult();
        setEnabled(false);
        RemoteTestRequest request;
        request.testId = quint16(remoteTestId(kind));
        request.timeoutMs = 0;
        request.receiver = this;
        const int answer = QKVAdapterRemoteTest(loginHandle(), &request);
        state.running = answer != 0;
        return answer;
    }
    RemoteTestState *remoteTestState(RemoteTestKind kind) override
    {
        return &states[int(kind)];
    }
    void runTests(const QList<RemoteTestKind> &list)
    {
        kinds = list;
        for (RemoteTestKind kind : list)
            buttons.insert(int(kind), new QPushButton(this));
    }

    int queryResult = 0;
    int setResult = 0;
    quint32 paramId = 0;
    int queries = 0;
    int defaults = 0;
    int sets = 0;
    int inits = 0;
    bool running = false;
    LineEdit *edit = nullptr;
    QList<RemoteTestKind> kinds;
    QMap<int, QAbstractButton *> buttons;
    QMap<int, RemoteTestState> states;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Type(KVSdkEvent::RemoteTestResult)) {
            const auto *result = static_cast<KVSdkEvent *>(event);
            for (RemoteTestKind kind : std::as_const(kinds)) {
                if (remoteTestId(kind) == (result->code & 0xFFFF)) {
                    states[int(kind)].takeResult(*result);
                    states[int(kind)].running = false;
                }
            }
            RemoteConfig::notifyFrame(this);
            return;
        }
        ParamDlg::customEvent(event);
    }

private:
    QStringList *m_log = nullptr;
};

} // namespace ConfigTestEnv
