// The map editor in view mode, a hot spot's live video open, while the registry removes the
// hot spot's channel: the video closes and the editor lets go of it and of the channel, so a
// later double-click on the spot or the editor's end reads nothing that is gone.
#include "../EmapTestEnv.h"
#include "RegistryFleet.h"

#include "EmapDrag.h"
#include "KVEMapsModel.h"
#include "KVEditEmapWidget.h"
#include "KVEmap.h"
#include "KVEmapTreeView.h"
#include "KVPicLable.h"
#include "Widget_emap_Object.h"

#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QtTest>

#include <memory>

class tst_EditorRemoval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void popupAndSpotGoWithTheChannel_data();
    void popupAndSpotGoWithTheChannel();

private:
    QTemporaryDir m_sources;
};

void tst_EditorRemoval::initTestCase()
{
    QVERIFY(m_sources.isValid());
    KVSimFleet *fleet = KVSimFleet::instance();
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Spot DVR"),
                                        QStringLiteral("127.0.0.1"), 7841,
                                        QStringLiteral("00:1A:7E:00:0B:41")));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
}

void tst_EditorRemoval::cleanupTestCase()
{
    QKVAdapterRelease();
}

void tst_EditorRemoval::popupAndSpotGoWithTheChannel_data()
{
    RegistryFleet::removalRows();
}

void tst_EditorRemoval::popupAndSpotGoWithTheChannel()
{
    QFETCH(int, removal);
    // The running client's models over a tree of one group holding the recorder's channels.
    QVERIFY(ModelTestEnv::freshDatabase());
    EmapTestEnv::seedTree(QStringLiteral("Spot DVR"), 7841, 4, QStringLiteral("Gate"));
    EmapTestEnv::login(KVUser::SuperUser);
    auto registry = std::make_unique<Model_ServiceLocator>();
    registry->initBaseModels();
    registry->initModels();
    EmapTestEnv::login(KVUser::SuperUser);
    KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel();
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    QTRY_COMPARE(devices->devices().value(0)->status(), int(KVDevice::LoggedIn));
    KVGroupChannel *channel = groups->groups().at(0)->groupDevices().at(0)->groupChannels().at(1);
    const int channelId = int(channel->ID);

    // A map with the channel's hot spot, shown in view mode.
    QImage image(QSize(800, 600), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString picture = m_sources.filePath(QStringLiteral("site.png"));
    QVERIFY(image.save(picture));
    auto *map = new KVEmap(QStringLiteral("site"), picture);
    QVERIFY(Model_ServiceLocator::getEMapsModel()->addEmap(map));
    KVPicLable label(map);
    auto editor = std::make_unique<KVEditEmapWidget>();
    editor->resize(400, 300);
    editor->showEmap(&label, 400, 300);
    editor->setEditMode(true);
    {
        KVEmapTreeView tree;
        std::unique_ptr<QMimeData> data(EmapDrag::make(channelId, &tree));
        QDragEnterEvent enter(QPoint(100, 100), Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(editor.get(), &enter);
        QDropEvent drop(QPointF(100, 100), Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(editor.get(), &drop);
    }
    QCOMPARE(editor->objectWidgets().size(), 1);
    editor->setEditMode(false);
    QPointer<Widget_emap_Object> spot = editor->objectWidgets().first();
    QTest::mouseDClick(spot.data(), Qt::LeftButton);
    QPointer<Dialog_Base> popup = editor->popupDialog();
    QVERIFY(popup);
    KVSimFleet *fleet = KVSimFleet::instance();
    QTRY_COMPARE(fleet->calls(QStringLiteral("StartPreview")).size(), qsizetype(1));
    fleet->clearJournal();

    QVERIFY(RegistryFleet::remove(removal, *devices, *groups));

    // The video stopped while its stream still ran; the editor holds neither it nor the channel.
    QCOMPARE(fleet->calls(QStringLiteral("StopPreview")).size(), qsizetype(1));
    QCOMPARE(fleet->calls(QStringLiteral("StopPreview")).first().result, 0);
    QVERIFY(!editor->popupDialog());
    QVERIFY(!editor->hotSpotChannels().contains(channelId));
    QTRY_VERIFY(popup.isNull());

    // The spot (gone with its channel) double-clicked and the editor closed: nothing opens and
    // nothing of the channel is read.
    if (spot)
        QTest::mouseDClick(spot.data(), Qt::LeftButton);
    QTest::mouseDClick(editor.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(!editor->popupDialog());
    editor.reset();
    QCOMPARE(fleet->calls(QStringLiteral("StartPreview")).size(), qsizetype(0));
    QCOMPARE(fleet->calls(QStringLiteral("StopPreview")).size(), qsizetype(1));
    registry.reset();
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("editorremoval"));
    QApplication app(argc, argv);
    tst_EditorRemoval test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorremoval.moc"
