/*
 * Sets up one environment for the whole test class and a new page for each test, then lets tests
 * act on the page and compare what reached the fleet. Fleet, devices and model are built once in
 * initTestCase and outlive every page, so init and cleanup must undo whatever a test changed in
 * them. Signal handlers collect toasts and log rows into lists that init empties after building
 * the page, so a test sees only its own effects.
 */
#pragma once

// The remote playback page's tests share this: two recorders of the simulated fleet logged in,
// their record segments, the group tree, and a page shown for each test; the adapter's calls
// are read back from the fleet's journal, the toasts by text, the operation-log rows as they
// are written.
#include "../PlaybackDevices.h"
#include "../RecordDay.h"

#include "DevMsgDistributor.h"
#include "HashLanguage.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLog.h"
#include "KVOperationLog.h"
#include "KVSessionServices.h"
#include "KVSimFleet.h"
#include "LanguageTable.h"
#include "KvCalendar.h"
#include "KvCalendarButton.h"
#include "KVRegistryNotices.h"
#include "KVSkin.h"
#include "KvComboBox.h"
#include "KvTreeView.h"
#include "PlaybackCodes.h"
#include "PlaybackNotices.h"
#include "PlaybackPasswordChange.h"
#include "QKVAdapter.h"
#include "RegistryTestEnv.h"
#include "Widget_Playback.h"
#include "Widget_Playback_TimeCtrl.h"
#include "Widget_Playback_Video.h"
#include "Widget_Playback_Videos.h"
#include "Widget_Video.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace PlaybackPageFixtureData {

inline const QString kPlaybackDvr = QStringLiteral("Playback DVR");
inline const QString kOther = QStringLiteral("Playback DVR 2");
constexpr quint16 kPlaybackPort = 7611;
constexpr quint16 kOtherPort = 7612;

inline KVSimRecordSegment typedSegment(int channel, QTime from, QTime to, int type = 1)
{
    KVSimRecordSegment s;
    s.channel = channel;
    s.startUs = usAt(recordDay(), from);
    s.endUs = usAt(recordDay(), to);
    s.type = type;
    s.bytes = 4096;
    return s;
}

// Entries stay in journal order with repeats kept, so a test can check how different calls
// interleave, such as a stop coming last.
inline QStringList operations(const QStringList &wanted)
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->journal()) {
        if (wanted.contains(e.operation))
            out << e.operation;
    }
    return out;
}

inline QStringList argumentsOf(const QString &operation)
{
    QStringList out;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->calls(operation))
        out << e.arguments;
    return out;
}

// A day search carries "type 101" in its arguments and a month search "type 102", so the month
// query set off by ticking a channel is not counted.
inline int daySearches()
{
    int n = 0;
    for (const QString &a : argumentsOf(QStringLiteral("QueryRecord")))
        n += a.contains(QStringLiteral("type 101")) ? 1 : 0;
    return n;
}

} // namespace PlaybackPageFixtureData

using namespace PlaybackPageFixtureData;

class PlaybackPageFixture : public QObject
{
    Q_OBJECT

protected slots:
    // Qt Test finds these four by name, inherited or not, and runs only private slots as tests, so
    // they must keep their exact names.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

protected:
    KVDevice *addDevice(const QString &name, quint16 port);
    KVGroupChannel *channel(KVDevice *device, int no) const;
    void check(KVGroupChannel *ch);
    void search(const QList<KVGroupChannel *> &channels);
    QStringList toasts() const { return m_toasts; }

    std::unique_ptr<RegistryTestEnv> m_env;
    std::unique_ptr<DevMsgDistributor> m_distributor;
    std::unique_ptr<KVGroupsModel> m_model;
    // Tests index this by the order of addDevice: 0 is kPlaybackDvr, 1 is kOther. The pointers are
    // owned here until cleanupTestCase.
    QList<KVDevice *> m_devices;
    qint64 m_group = 0;
    QTemporaryDir m_media;
    std::unique_ptr<Widget_Playback> m_page;
    QStringList m_toasts;
    // Type and content of each operation row; playing and stopping one window gives {9, 3}, {9,
    // 4}.
    QList<QPair<int, int>> m_opLog;
};

inline KVDevice *PlaybackPageFixture::addDevice(const QString &name, quint16 port)
{
    // The size is read before the append, so the first device passes 0 and the second 1.
    KVDevice *device = insertPlaybackDevice(name, port, m_group, m_devices.size(), name);
    m_devices.append(device);
    return device;
}

// Looks in the first group only and gives nullptr for an unknown number, which check() turns into
// a test failure.
inline KVGroupChannel *PlaybackPageFixture::channel(KVDevice *device, int no) const
{
    for (KVGroupDevice *g : m_model->groups().at(0)->groupDevices()) {
        if (g->device() != device)
            continue;
        for (KVGroupChannel *ch : g->groupChannels()) {
            if (ch->NO == no)
                return ch;
        }
    }
    return nullptr;
}

// A failed QVERIFY leaves only this helper and the calling test runs on. It checks setData's
// answer, not the tick: searchWithoutChannels sends a fifth channel through here and still counts
// four.
inline void PlaybackPageFixture::check(KVGroupChannel *ch)
{
    QVERIFY(ch);
    QVERIFY(m_model->setData(m_model->indexForNode(ch), 2, KVGroupsModel::SelectionCheckRole));
}

inline void PlaybackPageFixture::search(const QList<KVGroupChannel *> &channels)
{
    // The date comes first because ticking a channel already queries the marks of the month shown.
    m_page->calendar()->setSelectedDate(recordDay());
    for (KVGroupChannel *ch : channels)
        check(ch);
    m_page->searchButton()->click();
}

inline void PlaybackPageFixture::initTestCase()
{
    m_env = std::make_unique<RegistryTestEnv>();
    // The texts that name a play's channel and reason keep their places.
    HashLanguage::load(
        {{5071, QStringLiteral("ended %1|%2")}, {5073, QStringLiteral("refused %1")}});
    QVERIFY(m_media.isValid());
    KVConfig::instance()->m_picturePath.setString(m_media.filePath(QStringLiteral("pictures")));
    KVConfig::instance()->m_videoPath.setString(m_media.filePath(QStringLiteral("video")));
    m_distributor = std::make_unique<DevMsgDistributor>();
    connect(PlaybackNotices::instance(), &PlaybackNotices::shown, this,
            [this](const QString &text, int) { m_toasts.append(text); });
    // The direct connection appends the row before the emit returns, so tests can compare without
    // waiting. The record is deleted here whatever its kind, so no other receiver may use it
    // afterwards.
    connect(KVLog::instance(), &KVLog::writeLog, this, [this](KVLogStruct *record) {
        if (auto *op = dynamic_cast<KVOperationLog *>(record))
            m_opLog.append(qMakePair(int(op->m_nLogType), int(op->m_nContent)));
        delete record;
    }, Qt::DirectConnection);

    KVSimFleet *fleet = KVSimFleet::instance();
    QKVAdapterRelease();
    fleet->clearDevices();
    for (const auto &[name, port] :
         {qMakePair(kPlaybackDvr, kPlaybackPort), qMakePair(kOther, kOtherPort)}) {
        // The last field comes from the port, 11 for 7611 and 12 for 7612; ports with the same
        // last two digits would share it.
        const QString mac = QStringLiteral("00:1A:7E:00:06:%1").arg(port % 100);
        addBareRecorder(name, port, mac);
    }
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    // The account may not play back channel 0 of the first recorder.
    fleet->setInfoByte(kPlaybackDvr, 128, 0x0e);
    fleet->addRecordSegment(kPlaybackDvr, typedSegment(1, QTime(1, 0), QTime(1, 30)));
    // Channel 2 gets one segment of type 2 and one of type 1, so a search for all types finds two
    // and a search with mask 1 leaves out the first. Channel 3 stays empty for the tests that need
    // no recordings.
    fleet->addRecordSegment(kPlaybackDvr, typedSegment(2, QTime(2, 0), QTime(2, 20), 2));
    fleet->addRecordSegment(kPlaybackDvr, typedSegment(2, QTime(3, 0), QTime(3, 20)));
    fleet->addRecordSegment(kOther, typedSegment(1, QTime(1, 0), QTime(1, 30)));
    QKVAdapterInit();

    // The group row must exist before addDevice, which passes its id on with each device.
    m_group = ModelTestEnv::insertRow("INSERT INTO TGroup (Name, OrderNum) VALUES ('site', 0)",
                                      {});
    KVDevice *dvr = addDevice(kPlaybackDvr, kPlaybackPort);
    KVDevice *other = addDevice(kOther, kOtherPort);
    m_model = std::make_unique<KVGroupsModel>();
    bindPlaybackDevices(m_model.get(), m_devices);
    dvr->login();
    other->login();
    // Login completes through the event loop, so this waits; a failure in initTestCase keeps every
    // test from running.
    QTRY_COMPARE(dvr->status(), int(KVDevice::LoggedIn));
    QTRY_COMPARE(other->status(), int(KVDevice::LoggedIn));
}

inline void PlaybackPageFixture::init()
{
    KVConfig *config = KVConfig::instance();
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
    // snapshotAndClip leaves this at 1, which gives .avi clips; 0 gives .rf.
    config->m_recordType.setInt(0);
    config->m_autoOpenSound.setBool(false);
    config->m_enableMultiSound.setBool(false);
    m_page = std::make_unique<Widget_Playback>();
    m_page->setObjectName(QStringLiteral("playback"));
    m_page->resize(1200, 800);
    m_page->show();
    QObject *page = m_page.get();
    KVSessionServices::setPageSource([page]() { return QList<QObject *>{page}; });
    KVSimFleet::instance()->clearJournal();
    KVSimFleet::instance()->clearFaults();
    // fastControlOfOptionOne sets this byte to 1, which changes the window's play option.
    KVSimFleet::instance()->setInfoByte(kPlaybackDvr, 282, 0);
    m_toasts.clear();
    m_env->toasts.clear();
    m_opLog.clear();
}

inline void PlaybackPageFixture::cleanup()
{
    const KVUser *current = Model_ServiceLocator::getCurrentUser();
    // A test may leave an operator without rights as current user; cleanup also runs after a
    // failed test, so the super user is restored here.
    if (!current || !current->isSuperUser()) {
        auto *super = new KVUser;
        super->ID = 1;
        super->Type = KVUser::SuperUser;
        Model_ServiceLocator::setCurrentUser(super);
    }
    m_page->stop();
    m_page.reset();
    KVSessionServices::setPageSource(nullptr);
    PlaybackPasswordChange::setHandler(nullptr);
    for (KVDevice *d : std::as_const(m_devices))
        d->m_needChangePassword = 0;
    // The model outlives the page, so leftover ticks would count towards the next test's limit of
    // four.
    m_model->takeCheckedChannels();
}

inline void PlaybackPageFixture::cleanupTestCase()
{
    KVSessionServices::reset();
    QKVAdapterRelease();
    // The model goes before the devices its nodes point to, and the distributor forgets each
    // device while the pointer is still valid.
    m_model.reset();
    for (KVDevice *d : std::as_const(m_devices))
        m_distributor->forgetDevice(d);
    qDeleteAll(m_devices);
    m_distributor.reset();
    m_env.reset();
}
