// The map editor (canvas, overview, move panel, object widgets and actions) and the E-map tab,
// over a fresh database with one group device of two channels and the running client's models.
#include "../EmapTestEnv.h"
#include "DatabaseFaults.h"

#include "Dialog_Base.h"
#include "EmapAlarm.h"
#include "EmapDialogRunner.h"
#include "EmapDrag.h"
#include "EmapFiles.h"
#include "EmapThumbnailCache.h"
#include "KVEMapsModel.h"
#include "KVEditEmapWidget.h"
#include "KVEmap.h"
#include "KVEmapForwordAndBackup.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapPreview.h"
#include "KVEmapShowWidget.h"
#include "KVEmapTreeView.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPicLable.h"
#include "KVPreviewVideoForEmap.h"
#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "ModelTestEnv.h"
#include "Model_ServiceLocator.h"
#include "Widget_AddEmap.h"
#include "Widget_ConfirmBox.h"
#include "Widget_emap_Object.h"
#include "Widget_emap_addHotRegion.h"
#include "Widget_emap_modify_object.h"
#include "Widget_emap_movePanel.h"
#include "widget_Emap.h"
#include "widget_emap_thumbnails_preview.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <thread>

#include <sys/stat.h>

using EmapTestEnv::login;
using EmapTestEnv::scalar;
using ModelTestEnv::query;

namespace {
void editorMouse(QWidget *w, QEvent::Type type, QPoint pos,
                 Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Sends a drag of the channel onto the canvas at p; true when the drop was accepted.
bool drop(KVEditEmapWidget *canvas, qint64 channelId, QObject *source, QPoint p)
{
    std::unique_ptr<QMimeData> data(EmapDrag::make(channelId, source));
    QDragEnterEvent enter(p, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(p), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &dropped);
    return dropped.isAccepted();
}
} // namespace

class tst_EmapEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void overviewClampsTheViewRect_data();
    void overviewClampsTheViewRect();
    void overviewStoresOnlyRealPositions();
    void objectWidgetDrawsNameColourAndAlarms();
    void movePanelRepeatsWhileHeld();
    void zoomStepsThroughTheSlider();
    void fitBelowTheSliderRangeAndLargePictures();
    void neverStoredMapOpensInEditModeThenViewMode();
    void unloadablePictureGivesAnEmptyCanvas();
    void dropsMakeHotSpotsOnlyInEditMode();
    void hotRegionsLinkEachOtherMapOnce();
    void unreadObjectsAreNotTakenForNone();
    void deletingHotSpotsKeepsMarksOfOtherMaps();
    void modifyCancelRestoresAndYesStoresKeys();
    void channelsLeavingTheTreeLoseEveryRow();
    void pageModesRightsAndSession();
    void pageDeletesTheOpenMapAndExports();
    void firstMapFromTheBottomBarRemovesTheGridsButton();
    void onlyTheEmapRightStoresAMapsView();
    void deletingAChannelsLastMapClearsItsMark();
    void modifyingFromTheEditorRenewsTheThumbnail();
    void theModeIsSignedInWords();
    void hotSpotsNameTheirDeviceAndChannel();
    void addMapRefusesWhatIsNoPicture_data();
    void addMapRefusesWhatIsNoPicture();

private:
    QString picture(const QString &name, QSize size, QColor colour = Qt::darkCyan);
    KVEmap *storedMap(const QString &name, QSize size);
    KVPicLable *labelOf(KVEmap *emap);
    QStringList toastIds() const;
    KVGroupChannel *channel(int i) const;

    QTemporaryDir m_sources;
    QStringList m_toasts;
    std::unique_ptr<Model_ServiceLocator> m_registry;
    std::unique_ptr<KVEditEmapWidget> m_canvas;
    std::unique_ptr<KVEmapTreeView> m_tree;
    QList<KVPicLable *> m_labels;
};

void tst_EmapEditor::initTestCase()
{
    QVERIFY(m_sources.isValid());
    connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, this,
            [this](const QString &text) { m_toasts << text; });
}

void tst_EmapEditor::init()
{
    QVERIFY(ModelTestEnv::freshDatabase());
    QDir(EmapFiles::folder()).removeRecursively();
    EmapTestEnv::seedTree(QStringLiteral("nvr"), 1, 2, QStringLiteral("Door"));
    login(KVUser::SuperUser);
    m_registry = std::make_unique<Model_ServiceLocator>();
    m_registry->initBaseModels();
    m_registry->initModels();
    login(KVUser::SuperUser);
    m_toasts.clear();
    m_canvas = std::make_unique<KVEditEmapWidget>();
    m_canvas->resize(400, 300);
    m_tree = std::make_unique<KVEmapTreeView>();
}

void tst_EmapEditor::cleanup()
{
    EmapDialogRunner::setRunner(nullptr);
    m_canvas.reset();
    m_tree.reset();
    qDeleteAll(m_labels);
    m_labels.clear();
    m_registry.reset();
}

QString tst_EmapEditor::picture(const QString &name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_sources.filePath(name);
    image.save(path);
    return path;
}

KVEmap *tst_EmapEditor::storedMap(const QString &name, QSize size)
{
    auto *emap = new KVEmap(name, picture(name + QStringLiteral(".png"), size));
    return Model_ServiceLocator::getEMapsModel()->addEmap(emap) ? emap : nullptr;
}

KVPicLable *tst_EmapEditor::labelOf(KVEmap *emap)
{
    auto *label = new KVPicLable(emap);
    m_labels.append(label);
    return label;
}

QStringList tst_EmapEditor::toastIds() const
{
    QStringList ids;
    for (const QString &t : m_toasts) {
        for (int id : {454, 460, 462, 463, 465, 466, 835, 1371, 1376, 1377, 1482}) {
            if (t == getText(id))
                ids << QString::number(id);
        }
    }
    return ids;
}

KVGroupChannel *tst_EmapEditor::channel(int i) const
{
    return Model_ServiceLocator::getGroupsModel()->groups().at(0)->groupDevices().at(0)
        ->groupChannels().at(i);
}

void tst_EmapEditor::overviewClampsTheViewRect_data()
{
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<QList<double>>("request"); // w, h, dx, dy
    QTest::addColumn<QRectF>("expected");
    const QRectF mid(100, 10, 50, 40);
    QTest::newRow("all zero: whole map") << mid << QList<double>{0, 0, 0, 0}
                                         << QRectF(0, 0, 210, 180);
    QTest::newRow("width 209 fills") << mid << QList<double>{209, 40, 0, 0}
                                     << QRectF(0, 10, 210, 40);
    QTest::newRow("width 200 moves left") << mid << QList<double>{200, 40, 0, 0}
                                          << QRectF(9, 10, 200, 40);
    QTest::newRow("exact width is taken") << mid << QList<double>{210, 40, 0, 0}
                                          << QRectF(0, 10, 210, 40);
    QTest::newRow("move right at the edge") << QRectF(158, 10, 50, 40)
                                            << QList<double>{50, 40, 3, 0}
                                            << QRectF(159, 10, 50, 40);
    QTest::newRow("move left at 0 stays") << QRectF(0, 10, 50, 40)
                                          << QList<double>{50, 40, -3, 0}
                                          << QRectF(0, 10, 50, 40);
    QTest::newRow("zero height ignores all") << mid << QList<double>{80, 0, 5, 5} << mid;
    QTest::newRow("move up past the top") << mid << QList<double>{50, 40, 0, -30}
                                          << QRectF(100, 0, 50, 40);
}

void tst_EmapEditor::overviewClampsTheViewRect()
{
    QFETCH(QRectF, start);
    QFETCH(QList<double>, request);
    QFETCH(QRectF, expected);
    widget_emap_thumbnails_preview overview;
    overview.restoreViewRect(start);
    QSignalSpy changed(&overview, &widget_emap_thumbnails_preview::updateEditEmapRequest);
    overview.setViewRect(request[0], request[1], request[2], request[3]);
    QCOMPARE(overview.viewRect(), expected);
    QCOMPARE(changed.size(), 1);
}

void tst_EmapEditor::overviewStoresOnlyRealPositions()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(100, 100));
    auto *record = new KVEmapObject;
    record->EmapID = map->ID;
    record->ChannelID = channel(0)->ID;
    record->Name = QStringLiteral("x");
    record->CoordinateX = 1;
    record->CoordinateY = 1;
    QVERIFY(KVEmapObjectTable().insert(record));
    widget_emap_thumbnails_preview overview;
    overview.restoreViewRect(QRectF(10, 20, 50, 50));
    Widget_emap_Object object(record, nullptr);
    const QString sql = QStringLiteral("SELECT CoordinateX FROM TEmapObject");
    overview.storeObjectPosition(0, 0, &object);
    overview.storeObjectPosition(-1, 5, &object);
    QCOMPARE(scalar(sql), qint64(1));
    overview.storeObjectPosition(5, 6, &object);
    QCOMPARE(scalar(sql), qint64(15));
    QCOMPARE(scalar(QStringLiteral("SELECT CoordinateY FROM TEmapObject")), qint64(26));
}

void tst_EmapEditor::objectWidgetDrawsNameColourAndAlarms()
{
    struct Case
    {
        QString name, colour, shown;
        QColor drawn;
    };
    const Case cases[] = {
        {QStringLiteral("Entrance"), QString(), QStringLiteral("Entrance"), Qt::black},
        // Names are cut where the icon's width ends, not after five characters.
        {QStringLiteral("Entrance9"), QStringLiteral("Magenta-ish"), QStringLiteral("Entrance9"),
         Qt::black},
        {QStringLiteral("Main entrance of the north yard"), QString(),
         QStringLiteral("Main entrance of the north yard"), Qt::black},
        {QStringLiteral("A"), QStringLiteral("RED"), QStringLiteral("A"), Qt::red},
        {QStringLiteral("B"), getText(1618), QStringLiteral("B"), Qt::green},
    };
    for (const Case &c : cases) {
        auto *record = new KVEmapObject;
        record->Name = c.name;
        record->ColorName = c.colour;
        Widget_emap_Object object(record, nullptr);
        if (c.shown.size() > 12)
            QVERIFY(object.displayText().endsWith(QChar(0x2026))
                    && object.displayText().size() < c.shown.size());
        else
            QCOMPARE(object.displayText(), c.shown);
        QCOMPARE(object.textColor(), c.drawn);
    }

    m_canvas->setEditMode(false);
    auto *record = new KVEmapObject;
    Widget_emap_Object object(record, m_canvas.get());
    QCOMPARE(object.width(), 60);
    EmapAlarm alarm;
    alarm.kind = EmapAlarm::Motion;
    alarm.time = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    alarm.typeText = QStringLiteral("Motion");
    alarm.infoText = QStringLiteral("Motion starts");
    object.showAlarm(alarm);
    QCOMPARE(object.width(), 100);
    QLabel *motion = object.mark(Widget_emap_Object::MotionMark);
    QVERIFY(!motion->isHidden());
    QVERIFY(object.mark(Widget_emap_Object::VideoLossMark)->isHidden());
    QCOMPARE(motion->toolTip(), QStringLiteral("AlarmTime : 2024-05-06 07:08:09  \n"
                                               "AlarmType : Motion\nAlarmInfo  : Motion starts"));
    QCOMPARE(object.blinkTimer()->interval(), 500);
    // Each tick flips the shown mark between its icon and nothing.
    const bool before = motion->pixmap().isNull();
    QSignalSpy tick(object.blinkTimer(), &QTimer::timeout);
    QVERIFY(tick.wait(2000));
    QCOMPARE(motion->pixmap().isNull(), !before);

    // Clearing the alarm list only hides; a press in view mode clears and stops.
    m_canvas->ProcessClearAllAlarmReq(); // no map open: nothing
    QVERIFY(!motion->isHidden());
    object.hideAlarm();
    QVERIFY(motion->isHidden());
    QVERIFY(object.blinkTimer()->isActive());
    QSignalSpy pressed(&object, &Widget_emap_Object::eMapObjectPress);
    editorMouse(&object, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    QCOMPARE(pressed.size(), 0);
    editorMouse(&object, QEvent::MouseButtonPress, QPoint(5, 5));
    QCOMPARE(pressed.size(), 1);
    QVERIFY(!object.blinkTimer()->isActive());
    QVERIFY(motion->pixmap().isNull());
}

void tst_EmapEditor::movePanelRepeatsWhileHeld()
{
    Widget_emap_movePanel panel;
    QSignalSpy up(&panel, &Widget_emap_movePanel::forwordToUp);
    QSignalSpy larger(&panel, &Widget_emap_movePanel::larger);
    QSignalSpy full(&panel, &Widget_emap_movePanel::fullScreen);
    editorMouse(panel.largerButton(), QEvent::MouseButtonPress, QPoint(3, 3));
    editorMouse(panel.largerButton(), QEvent::MouseButtonRelease, QPoint(3, 3));
    QCOMPARE(larger.size(), 1);
    panel.fullButton()->click();
    QCOMPARE(full.size(), 1);

    editorMouse(panel.upButton(), QEvent::MouseButtonPress, QPoint(3, 3));
    QCOMPARE(up.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(up.size() >= 4, 5000);
    editorMouse(panel.upButton(), QEvent::MouseButtonRelease, QPoint(3, 3));
    const int held = int(up.size());
    QTest::qWait(400); // the repeat must have stopped: no signal may follow the release
    QCOMPARE(up.size(), held);
    QCOMPARE(larger.size(), 1);

    QSignalSpy value(&panel, &Widget_emap_movePanel::valueChangedReq);
    panel.slider()->setValue(500);
    QCOMPARE(value.last().at(0).toInt(), 330);
}

void tst_EmapEditor::zoomStepsThroughTheSlider()
{
    // A stored map at zoom 1.00 whose picture fits the canvas.
    KVEmap *map = storedMap(QStringLiteral("small"), QSize(100, 80));
    map->ZoomRate = 1.0;
    map->Width = 210;
    map->Height = 180;
    m_canvas->showEmap(labelOf(map), 400, 300);
    QCOMPARE(m_canvas->zoomRate(), 1.0);
    QCOMPARE(m_canvas->isEditMode(), false);
    struct Step
    {
        void (KVEditEmapWidget::*step)();
        double expected;
    };
    const Step steps[] = {{&KVEditEmapWidget::largerres, 1.07},
                          {&KVEditEmapWidget::smaller, 0.93}};
    for (const Step &s : steps) {
        m_canvas->movePanel()->slider()->setValue(100);
        (m_canvas.get()->*s.step)();
        QCOMPARE(m_canvas->zoomRate(), s.expected);
    }
    for (const auto &[delta, expected] : {std::pair{120, 1.10}, std::pair{-120, 0.90}}) {
        m_canvas->movePanel()->slider()->setValue(100);
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_canvas.get(), &wheel);
        QCOMPARE(m_canvas->zoomRate(), expected);
    }
    // Fitting pictures are centred over the whole map; dragging them pans nothing.
    m_canvas->movePanel()->slider()->setValue(100);
    QCOMPARE(m_canvas->pictureRect(), QRectF(150, 110, 100, 80));
    QCOMPARE(m_canvas->viewRect(), QRectF(0, 0, 210, 180));
    QCOMPARE(m_canvas->sourceRect(), QRectF(0, 0, 100, 80));
    editorMouse(m_canvas.get(), QEvent::MouseButtonPress, QPoint(20, 20));
    editorMouse(m_canvas.get(), QEvent::MouseMove, QPoint(60, 60));
    QCOMPARE(m_canvas->viewRect(), QRectF(0, 0, 210, 180));
}

void tst_EmapEditor::fitBelowTheSliderRangeAndLargePictures()
{
    // The first never-stored map opens at 1.0: twice the canvas gives T = canvas.
    KVEmap *big = storedMap(QStringLiteral("big"), QSize(800, 600));
    m_canvas->showEmap(labelOf(big), 400, 300);
    QCOMPARE(m_canvas->zoomRate(), 1.0);
    QCOMPARE(m_canvas->pictureRect(), QRectF(0, 0, 400, 300));
    QCOMPARE(m_canvas->viewRect().size(), QSizeF(105, 90));
    // Panning with the buttons moves 3 map units; a press in the overview corner never pans.
    m_canvas->forwordToRight();
    QCOMPARE(m_canvas->viewRect().x(), 3.0);
    const QRectF before = m_canvas->viewRect();
    editorMouse(m_canvas.get(), QEvent::MouseButtonPress, QPoint(390, 290));
    editorMouse(m_canvas.get(), QEvent::MouseMove, QPoint(100, 100));
    QCOMPARE(m_canvas->viewRect(), before);
    // Dragging the picture to the right moves the view to the left.
    editorMouse(m_canvas.get(), QEvent::MouseButtonPress, QPoint(100, 100));
    editorMouse(m_canvas.get(), QEvent::MouseMove, QPoint(120, 100));
    QVERIFY(m_canvas->viewRect().x() < before.x());
    m_canvas->closeEmap();
    QCOMPARE(m_canvas->zoomRate(), 0.0);

    // After a map was left, a never-stored map opens at exactly its fit rate, below 0.33.
    KVEmap *huge = storedMap(QStringLiteral("huge"), QSize(2000, 1500));
    m_canvas->showEmap(labelOf(huge), 400, 300);
    QCOMPARE(m_canvas->zoomRate(), 0.2);
    QCOMPARE(m_canvas->movePanel()->slider()->value(), 33);
    m_canvas->largerres();
    m_canvas->smaller();
    m_canvas->fullScreen();
    QCOMPARE(m_canvas->zoomRate(), 0.2);
    m_canvas->movePanel()->slider()->setValue(34);
    QCOMPARE(m_canvas->zoomRate(), 0.34);
}

void tst_EmapEditor::neverStoredMapOpensInEditModeThenViewMode()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    QSignalSpy editButtons(m_canvas.get(), &KVEditEmapWidget::showMapEditButtonsReq);
    m_canvas->showEmap(labelOf(map), 400, 300);
    QVERIFY(m_canvas->isEditMode());
    QCOMPARE(editButtons.size(), 1);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
    QCOMPARE(m_canvas->objectWidgets().size(), 1);
    m_canvas->forwordToDown();
    const QRectF view = m_canvas->viewRect();
    const QPoint at = m_canvas->objectWidgets().first()->pos();
    m_canvas->closeEmap();
    QCOMPARE(m_canvas->objectWidgets().size(), 0);
    QCOMPARE(scalar("SELECT ZoomRate * 100 FROM TEmap WHERE ID = ?", {map->ID}), qint64(100));

    // Stored now: view mode, its objects where they were, the view as it was left.
    m_canvas->showEmap(labelOf(map), 400, 300);
    QVERIFY(!m_canvas->isEditMode());
    QCOMPARE(m_canvas->objectWidgets().size(), 1);
    QCOMPARE(m_canvas->viewRect(), view);
    QCOMPARE(m_canvas->objectWidgets().first()->pos(), at);
    // An object at map point (vx, vy) sits 20 pixels up and left of T's top-left.
    KVEmapObject *record = m_canvas->objectWidgets().first()->emapObject();
    record->CoordinateX = view.x();
    record->CoordinateY = view.y();
    m_canvas->updateEditEmapRes();
    QCOMPARE(m_canvas->objectWidgets().first()->pos(), QPoint(-20, -20));
    QVERIFY(m_canvas->hasChannel(int(channel(0)->ID)));
    QVERIFY(!m_canvas->hasChannel(int(channel(1)->ID)));
}

void tst_EmapEditor::unloadablePictureGivesAnEmptyCanvas()
{
    auto *broken = new KVEmap(QStringLiteral("broken"), m_sources.filePath("none.png"));
    QVERIFY(Model_ServiceLocator::getEMapsModel()->addEmap(broken));
    m_canvas->showEmap(labelOf(broken), 400, 300);
    QCOMPARE(m_canvas->fitZoomRate(), 1.0);
    QVERIFY(m_canvas->pictureRect().isEmpty());
    const double zoom = m_canvas->zoomRate();
    m_canvas->largerres();
    editorMouse(m_canvas.get(), QEvent::MouseButtonPress, QPoint(50, 50));
    editorMouse(m_canvas.get(), QEvent::MouseMove, QPoint(80, 80));
    QCOMPARE(m_canvas->zoomRate(), zoom);
    m_canvas->resize(500, 400);
    QVERIFY(m_canvas->pictureRect().isEmpty());
}

void tst_EmapEditor::dropsMakeHotSpotsOnlyInEditMode()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    m_canvas->showEmap(labelOf(map), 400, 300);
    QSignalSpy buttons(m_canvas.get(), &KVEditEmapWidget::showEditEmapObjectButton);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM TEmapObject");
    // Foreign drags and drops outside the picture are refused.
    QVERIFY(!drop(m_canvas.get(), channel(0)->ID, nullptr, QPoint(100, 100)));
    QCOMPARE(toastIds(), QStringList({"465"}));
    m_canvas->setEditMode(false);
    QVERIFY(!drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
    QCOMPARE(scalar(rows), qint64(0));
    m_canvas->setEditMode(true);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
    QCOMPARE(scalar(rows), qint64(1));
    QSqlQuery q = query("SELECT Type, ColorName, LinkMapID IS NULL, ChannelID, Name, EmapID "
                        "FROM TEmapObject");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Black"));
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toLongLong(), channel(0)->ID);
    QCOMPARE(q.value(4).toString(), QStringLiteral("Door 0"));
    QCOMPARE(q.value(5).toLongLong(), map->ID);
    QVERIFY(channel(0)->m_isHotSpot);
    QCOMPARE(buttons.last(), QVariantList({true, 0}));
    QVERIFY(m_canvas->selectedObject()->isSelected());
    QVERIFY(Model_ServiceLocator::getEMapsModel()->channelIndex().contains(int(channel(0)->ID)));
    // The tree refuses to drag a channel already on the map, and rows that are not channels.
    widget_Emap page(nullptr);
    KVEmapTreeView *tree = page.tree();
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    const QModelIndex ch1 = groups->indexForNode(channel(1));
    QCOMPARE(tree->draggableChannel(ch1), channel(1)->ID);
    QCOMPARE(tree->draggableChannel(ch1.parent()), qint64(0));
    QCOMPARE(toastIds(), QStringList({"465", "465"}));

    // Alarms reach the hot spot of their channel only.
    EmapAlarm alarm;
    alarm.kind = EmapAlarm::VideoLoss;
    m_canvas->processArrivedAlarm(alarm, channel(1));
    QCOMPARE(m_canvas->objectWidgets().first()->width(), 60);
    m_canvas->processArrivedAlarm(alarm, channel(0));
    QCOMPARE(m_canvas->objectWidgets().first()->width(), 100);
    m_canvas->ProcessClearAllAlarmReq();
    QCOMPARE(m_canvas->objectWidgets().first()->width(), 60);
}

void tst_EmapEditor::hotRegionsLinkEachOtherMapOnce()
{
    KVEmap *map = storedMap(QStringLiteral("hall"), QSize(800, 600));
    storedMap(QStringLiteral("cellar"), QSize(80, 60));
    storedMap(QStringLiteral("roof"), QSize(80, 60));
    m_canvas->showEmap(labelOf(map), 400, 300);
    int offered = 0;
    EmapDialogRunner::setRunner([&offered](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_addHotRegion *>(dialog->contentWidget());
        QTableWidget *table = form->mapsTable();
        offered = table->rowCount();
        for (int row = 0; row < table->rowCount(); ++row)
            table->item(row, 0)->setCheckState(Qt::Checked);
        return 1;
    });
    m_canvas->addHotRegion();
    QCOMPARE(offered, 2);
    QSqlQuery q = query("SELECT Type, ColorName, CoordinateX, CoordinateY, Name "
                        "FROM TEmapObject ORDER BY ID");
    QStringList names;
    while (q.next()) {
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Green"));
        const QPointF centre = m_canvas->mapPoint(m_canvas->pictureRect().center());
        QCOMPARE(q.value(2).toDouble(), centre.x());
        QCOMPARE(q.value(3).toDouble(), centre.y());
        names << q.value(4).toString();
    }
    QCOMPARE(names, QStringList({"cellar", "roof"}));
    QCOMPARE(m_canvas->objectWidgets().size(), 2);
    offered = -1;
    m_canvas->addHotRegion();
    QCOMPARE(offered, -1);
    QCOMPARE(toastIds(), QStringList({"460"}));
}

// The map's objects, or the maps a hot region may lead to, could not be read (another program
// held that part of the database): the operator is told so, not shown an empty map or "no map
// left to link".
void tst_EmapEditor::unreadObjectsAreNotTakenForNone()
{
    KVEmap *map = storedMap(QStringLiteral("hall"), QSize(800, 600));
    map->ZoomRate = 1.0; // laid out by the editor before: it opens with its objects
    storedMap(QStringLiteral("cellar"), QSize(80, 60));
    const QString notRead = getText(4653).section(QStringLiteral("%1"), 0, 0);
    const auto toldNotRead = [&] {
        return int(std::count_if(m_toasts.cbegin(), m_toasts.cend(),
                                 [&](const QString &t) { return t.startsWith(notRead); }));
    };
    UnreadableTable unread(QStringLiteral("TEmapObject"));
    QVERIFY(unread.moved());
    m_canvas->showEmap(labelOf(map), 400, 300);
    QCOMPARE(toldNotRead(), 1);
    int offered = -1;
    EmapDialogRunner::setRunner([&offered](Dialog_Base *) {
        offered = 1;
        return 0;
    });
    m_canvas->addHotRegion();
    unread.back();
    QCOMPARE(offered, -1);
    QCOMPARE(toldNotRead(), 2);
    QCOMPARE(toastIds(), QStringList());
}

void tst_EmapEditor::deletingHotSpotsKeepsMarksOfOtherMaps()
{
    KVEmap *first = storedMap(QStringLiteral("one"), QSize(800, 600));
    KVEmap *second = storedMap(QStringLiteral("two"), QSize(800, 600));
    EmapDialogRunner::setRunner([](Dialog_Base *) { return 0; });
    for (KVEmap *map : {first, second}) {
        m_canvas->showEmap(labelOf(map), 400, 300);
        m_canvas->setEditMode(true);
        QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
        m_canvas->closeEmap();
    }
    m_canvas->showEmap(labelOf(second), 400, 300);
    m_canvas->setEditMode(true);
    Widget_emap_Object *object = m_canvas->objectWidgets().first();
    editorMouse(object, QEvent::MouseButtonPress, QPoint(5, 5));
    QCOMPARE(m_canvas->selectedObject(), object);
    m_canvas->deleteEmapObject();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(1));
    QVERIFY(channel(0)->m_isHotSpot);
    m_canvas->closeEmap();
    m_canvas->showEmap(labelOf(first), 400, 300);
    m_canvas->setEditMode(true);
    editorMouse(m_canvas->objectWidgets().first(), QEvent::MouseButtonPress, QPoint(5, 5));
    m_canvas->deleteEmapObject();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(0));
    QVERIFY(!channel(0)->m_isHotSpot);
    m_canvas->deleteEmapObject();
    QCOMPARE(toastIds(), QStringList({"454"}));
}

void tst_EmapEditor::modifyCancelRestoresAndYesStoresKeys()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    m_canvas->showEmap(labelOf(map), 400, 300);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
    Widget_emap_Object *object = m_canvas->selectedObject();
    int answer = -1;
    EmapDialogRunner::setRunner([&answer, object](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_modify_object *>(dialog->contentWidget());
        // The stored key opens on its own entry, shown in the language's word.
        if (form->colorBox()->currentText() != getText(1624))
            return -2;
        QTest::keyClicks(form->nameEdit(), QStringLiteral("X"));
        if (object->objectText() != QStringLiteral("Door 0X"))
            return -2;
        form->colorBox()->setCurrentIndex(0);
        if (object->textColor() != QColor(Qt::red))
            return -2;
        return answer;
    });
    m_canvas->modifyEmapObject();
    QCOMPARE(object->objectText(), QStringLiteral("Door 0"));
    QCOMPARE(object->textColor(), QColor(Qt::black));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject WHERE Name = 'Door 0' AND "
                    "ColorName = 'Black'"),
             qint64(1));
    answer = 0;
    m_canvas->modifyEmapObject();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject WHERE Name = 'Door 0X' AND "
                    "ColorName = 'Red'"),
             qint64(1));
    QCOMPARE(object->textColor(), QColor(Qt::red));

    // Yes without touching the colour keeps whatever was stored.
    object->emapObject()->ColorName = getText(1620).toLower();
    Widget_emap_modify_object form(object->emapObject());
    QCOMPARE(form.colorBox()->currentIndex(), 0);
    QCOMPARE(form.colorName(), getText(1620).toLower());
}

void tst_EmapEditor::channelsLeavingTheTreeLoseEveryRow()
{
    KVEmap *first = storedMap(QStringLiteral("one"), QSize(800, 600));
    KVEmap *second = storedMap(QStringLiteral("two"), QSize(800, 600));
    for (KVEmap *map : {first, second}) {
        m_canvas->showEmap(labelOf(map), 400, 300);
        m_canvas->setEditMode(true);
        QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
        QVERIFY(drop(m_canvas.get(), channel(1)->ID, m_tree.get(), QPoint(150, 100)));
        if (map == first)
            m_canvas->closeEmap();
    }
    QCOMPARE(m_canvas->objectWidgets().size(), 2);
    const int gone = int(channel(0)->ID);
    m_canvas->deleteEmapObject(QList<int>{gone});
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject WHERE ChannelID = ?", {gone}), qint64(0));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(2));
    QCOMPARE(m_canvas->objectWidgets().size(), 1);
    QVERIFY(!m_canvas->hotSpotChannels().contains(gone));
    QVERIFY(!Model_ServiceLocator::getEMapsModel()->channelIndex().contains(gone));
}

void tst_EmapEditor::pageModesRightsAndSession()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    widget_Emap page(nullptr);
    page.resize(900, 700);
    QCOMPARE(page.currentMapId(), -1);
    QVERIFY(!page.gridArea()->isHidden());
    QVERIFY(page.mapEditor()->isHidden());
    QVERIFY(!page.toolButton("m_pAddMap")->isHidden());
    QVERIFY(page.toolButton("m_pBackUpPicList")->isHidden());
    page.openMap(-1);
    QVERIFY(!page.gridArea()->isHidden());

    page.openMap(int(map->ID));
    QCOMPARE(page.currentMapId(), int(map->ID));
    QVERIFY(page.gridArea()->isHidden());
    // Adding a map opens it and then records the grid in the history: the map on screen is
    // still the one the session keeps.
    page.grid()->history()->visit(KVEmapForwordAndBackup::Grid);
    QCOMPARE(page.currentMapId(), int(map->ID));
    // Never stored: edit state inside the view-mode set, whose checks offer the edit mode
    // (the button of the current mode is the unchecked one).
    QVERIFY(page.mapEditor()->isEditMode());
    QVERIFY(!page.toolButton("m_pAddHotRegion")->isHidden());
    QVERIFY(!page.button("m_pMapPreview")->isChecked());
    QVERIFY(page.button("m_pMapEdit")->isChecked());
    page.button("m_pMapEdit")->click();
    QVERIFY(page.mapEditor()->isEditMode());
    QVERIFY(page.button("m_pMapPreview")->isChecked());
    QVERIFY(!page.button("m_pMapEdit")->isChecked());
    page.button("m_pMapPreview")->click();
    QVERIFY(!page.mapEditor()->isEditMode());
    QVERIFY(!page.button("m_pMapPreview")->isChecked());
    QVERIFY(page.button("m_pMapEdit")->isChecked());
    QVERIFY(page.toolButton("m_pAddHotRegion")->isHidden());
    QVERIFY(!page.toolButton("m_pClearAlarm")->isHidden());
    page.toolButton("m_pNext")->click();
    QCOMPARE(toastIds(), QStringList({"1376"}));
    QVERIFY(page.toolButton("m_pNext")->isHidden());

    page.toolButton("m_pBackUpPicList")->click();
    QCOMPARE(page.currentMapId(), -1);
    QVERIFY(page.mapEditor()->openMap() == nullptr);
    QVERIFY(scalar("SELECT ZoomRate * 100 FROM TEmap WHERE ID = ?", {map->ID}) > 0);

    // Without the right every map and object button is off, and nothing writes.
    login(KVUser::Operator);
    emit Model_ServiceLocator::getUsersModel()->curUserChangeSingal();
    for (const char *name : {"m_pAddMap", "m_pEditMap", "m_pDelMap", "m_pAddHotRegion",
                             "m_pBackupParMap", "m_pBackUpPicList", "m_pClearAlarm",
                             "m_pDelhotSpot", "m_pModifyHotSPot"})
        QVERIFY2(!page.toolButton(name)->isEnabled(), name);
    QVERIFY(!page.button("m_pMapPreview")->isEnabled());
    QVERIFY(!page.button("m_pMapEdit")->isEnabled());
    QVERIFY(page.toolButton("m_pNext")->isEnabled());
    page.openMap(int(map->ID));
    QVERIFY(!page.mapEditor()->isEditMode());
    QVERIFY(!drop(page.mapEditor(), channel(1)->ID, page.tree(), QPoint(100, 100)));
    page.mapEditor()->setEditMode(true);
    QVERIFY(!drop(page.mapEditor(), channel(1)->ID, page.tree(), QPoint(100, 100)));
    page.mapEditor()->addHotRegion();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(0));
}

void tst_EmapEditor::firstMapFromTheBottomBarRemovesTheGridsButton()
{
    const QString plan = picture(QStringLiteral("first.png"), QSize(80, 60));
    widget_Emap page(nullptr);
    page.resize(900, 700);
    page.show();
    QPushButton *own = page.grid()->addButton();
    QVERIFY(own && own->isVisible());
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = dialog->findChild<Widget_AddEmap *>();
        form->nameEdit()->setText(QStringLiteral("First"));
        form->chooseFiles({plan});
        form->okButton()->click();
        return dialog->result();
    });
    QTest::mouseClick(page.toolButton("m_pAddMap"), Qt::LeftButton);
    QCOMPARE(page.grid()->thumbnails().size(), 1);
    QVERIFY(own->isHidden());
    // Back on the grid the first thumbnail lies uncovered.
    page.toolButton("m_pBackUpPicList")->click();
    QVERIFY(!page.gridArea()->isHidden());
    QVERIFY(own->isHidden());
}

void tst_EmapEditor::pageDeletesTheOpenMapAndExports()
{
    // The maps go through the dialog's folder, as the grid adds them.
    const QString source = picture(QStringLiteral("floor.png"), QSize(80, 60));
    const QString copy = EmapFiles::folder() + QStringLiteral("floor.png");
    QCOMPARE(EmapFiles::copyPicture(source, copy), EmapFiles::CopyResult::Copied);
    auto *map = new KVEmap(QStringLiteral("floor"), copy);
    QVERIFY(Model_ServiceLocator::getEMapsModel()->addEmap(map));
    const qint64 id = map->ID;

    // Export keeps the operator's file of the same name (the copy takes a free one and the
    // operator is told where), skipping sub-folders.
    QTemporaryDir target;
    QFile stale(target.filePath("floor.png"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    QDir(EmapFiles::folder()).mkdir(QStringLiteral("sub"));
    QVERIFY(widget_Emap::exportPictures(EmapFiles::folder(), target.path()));
    QVERIFY(stale.open(QIODevice::ReadOnly));
    QCOMPARE(stale.readAll(), QByteArray("old"));
    stale.close();
    QCOMPARE(QFileInfo(target.filePath("floor (1).png")).size(), QFileInfo(copy).size());
    QCOMPARE(m_toasts.size(), 1);
    QVERIFY(m_toasts.first().contains(QStringLiteral("floor (1).png")));
    m_toasts.clear();
    QVERIFY(!QFileInfo::exists(target.filePath("sub")));
    QVERIFY(!widget_Emap::exportPictures(EmapFiles::folder(), "/proc/no/such/dir"));
    QCOMPARE(toastIds(), QStringList({"835"}));

    widget_Emap page(nullptr);
    page.resize(900, 700);
    page.openMap(int(id));
    QVERIFY(page.mapEditor()->openMap());
    EmapDialogRunner::setRunner([](Dialog_Base *dialog) {
        return qobject_cast<Widget_ConfirmBox *>(dialog->contentWidget()) ? 0 : -1;
    });
    page.toolButton("m_pDelMap")->click();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE ID = ?", {id}), qint64(0));
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(!page.gridArea()->isHidden());
    QVERIFY(page.mapEditor()->isHidden());
    QCOMPARE(page.currentMapId(), -1);
}

void tst_EmapEditor::onlyTheEmapRightStoresAMapsView()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(1600, 1200));
    QVERIFY(EmapTestEnv::exec(QStringLiteral(
        "UPDATE TEmap SET ZoomRate = 0.5, CoordinateX = 10, CoordinateY = 20, Width = 100, "
        "Height = 90 WHERE ID = %1").arg(map->ID)));
    const auto stored = [&] {
        QSqlQuery q = query(QStringLiteral("SELECT ZoomRate, CoordinateX, CoordinateY, Width, "
                                           "Height FROM TEmap WHERE ID = ?"),
                            {map->ID});
        QList<double> values;
        if (q.next()) {
            for (int i = 0; i < 5; ++i)
                values << q.value(i).toDouble();
        }
        return values;
    };
    const QList<double> before = stored();
    QCOMPARE(before, QList<double>({0.5, 10, 20, 100, 90}));
    map->ZoomRate = 0.5;

    // Each operator zooms in twice and pans, then leaves the map as the page does when the
    // tab goes.
    const auto zoomAndLeave = [&] {
        widget_Emap page(nullptr);
        page.resize(900, 700);
        page.openMap(int(map->ID));
        QVERIFY(page.mapEditor()->openMap());
        page.mapEditor()->largerres();
        page.mapEditor()->largerres();
        page.mapEditor()->forwordToRight();
    };
    login(KVUser::Operator);
    zoomAndLeave();
    QCOMPARE(stored(), before);
    QCOMPARE(map->ZoomRate, 0.5);
    QVERIFY(!map->IsOpen);

    login(KVUser::SuperUser);
    zoomAndLeave();
    QVERIFY2(stored() != before, "the E-map right keeps its view");
}

void tst_EmapEditor::deletingAChannelsLastMapClearsItsMark()
{
    KVEmap *one = storedMap(QStringLiteral("one"), QSize(800, 600));
    KVEmap *two = storedMap(QStringLiteral("two"), QSize(800, 600));
    // Channel 0 lies on the first map only, channel 1 on both.
    const QList<QPair<KVEmap *, int>> spots = {{one, 0}, {one, 1}, {two, 1}};
    for (const auto &spot : spots) {
        m_canvas->showEmap(labelOf(spot.first), 400, 300);
        m_canvas->setEditMode(true);
        QVERIFY(drop(m_canvas.get(), channel(spot.second)->ID, m_tree.get(), QPoint(100, 100)));
        m_canvas->closeEmap();
    }
    QVERIFY(channel(0)->m_isHotSpot);
    QVERIFY(channel(1)->m_isHotSpot);

    // The page that deletes the map has never shown it in its own editor.
    widget_Emap page(nullptr);
    page.resize(900, 700);
    EmapDialogRunner::setRunner([](Dialog_Base *dialog) {
        return qobject_cast<Widget_ConfirmBox *>(dialog->contentWidget()) ? 0 : -1;
    });
    // The map object goes with the delete; its id is kept for the check.
    const qint64 oneId = one->ID;
    page.grid()->selectEmap(int(oneId));
    page.toolButton("m_pDelMap")->click();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE ID = ?", {oneId}), qint64(0));
    QVERIFY(!channel(0)->m_isHotSpot);
    QVERIFY(channel(1)->m_isHotSpot);
}

void tst_EmapEditor::modifyingFromTheEditorRenewsTheThumbnail()
{
    // The map as the dialog adds it: its picture copied into the map folder.
    const QString source = picture(QStringLiteral("floor.png"), QSize(80, 60), Qt::darkCyan);
    const QString former = EmapFiles::folder() + QStringLiteral("floor.png");
    QCOMPARE(EmapFiles::copyPicture(source, former), EmapFiles::CopyResult::Copied);
    auto *map = new KVEmap(QStringLiteral("floor"), former);
    QVERIFY(Model_ServiceLocator::getEMapsModel()->addEmap(map));
    const QString replacement = picture(QStringLiteral("wing.png"), QSize(80, 60), Qt::red);

    widget_Emap page(nullptr);
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    KVEmapShowWidget *thumbnail = page.grid()->thumbnails().value(0);
    QVERIFY(thumbnail);
    const auto shownColour = [thumbnail] {
        const QImage shown = thumbnail->picLable()->pixmap().toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.rect().center());
    };
    QTRY_COMPARE(shownColour(), QColor(Qt::darkCyan));
    QTRY_VERIFY(QFileInfo::exists(EmapThumbnailCache::entryFor(former, QSize(200, 200))));

    page.openMap(int(map->ID));
    QVERIFY(!page.mapEditor()->isHidden());
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_AddEmap *>(dialog->contentWidget());
        if (!form)
            return -1;
        form->nameEdit()->setText(QStringLiteral("wing"));
        form->pathEdit()->setText(replacement);
        form->okButton()->click();
        return dialog->result();
    });
    page.toolButton("m_pEditMap")->click();
    QVERIFY(map->Path != former);
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE Name = 'wing'"), qint64(1));
    page.toolButton("m_pBackUpPicList")->click();
    QVERIFY(!page.gridArea()->isHidden());
    QTRY_COMPARE(shownColour(), QColor(Qt::red));
    // The former picture's thumbnail goes with it.
    QVERIFY(!QFileInfo::exists(EmapThumbnailCache::entryFor(former, QSize(200, 200))));
}

void tst_EmapEditor::theModeIsSignedInWords()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    widget_Emap page(nullptr);
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QLabel *sign = page.modeSign();
    QVERIFY(sign);
    QVERIFY(!sign->isVisible());
    // A map never stored opens in the edit state, whatever the checks of the mode buttons.
    page.openMap(int(map->ID));
    QVERIFY(page.mapEditor()->isEditMode());
    QVERIFY(sign->isVisible());
    QCOMPARE(sign->text(), getText(1369));
    page.button("m_pMapPreview")->click();
    QCOMPARE(sign->text(), getText(1370));
    page.button("m_pMapEdit")->click();
    QCOMPARE(sign->text(), getText(1369));
    // The two modes look different, not only read differently.
    const QImage edit = sign->grab().toImage();
    page.button("m_pMapPreview")->click();
    const QImage view = sign->grab().toImage();
    QVERIFY(edit.pixelColor(2, sign->height() / 2) != view.pixelColor(2, sign->height() / 2));
    // A change of user leaves the edit state, and the sign says so.
    page.button("m_pMapEdit")->click();
    emit Model_ServiceLocator::getUsersModel()->curUserChangeSingal();
    QCOMPARE(sign->text(), getText(1370));
    page.toolButton("m_pBackUpPicList")->click();
    QVERIFY(!sign->isVisible());
}

void tst_EmapEditor::hotSpotsNameTheirDeviceAndChannel()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    m_canvas->showEmap(labelOf(map), 400, 300);
    m_canvas->setEditMode(true);
    QVERIFY(drop(m_canvas.get(), channel(1)->ID, m_tree.get(), QPoint(100, 100)));
    const auto checkNames = [this](Widget_emap_Object *spot) {
        QVERIFY(spot);
        QCOMPARE(spot->deviceName(), QStringLiteral("nvr"));
        QCOMPARE(spot->displayText(), QStringLiteral("Door 1"));
        QCOMPARE(spot->displayDeviceText(), QStringLiteral("nvr"));
        const QString tip = spot->iconArea()->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("nvr")) && tip.contains(QStringLiteral("Door 1")),
                 qPrintable(tip));
    };
    checkNames(m_canvas->objectWidgets().value(0));
    // Opened again, as stored.
    m_canvas->closeEmap();
    m_canvas->showEmap(labelOf(map), 400, 300);
    checkNames(m_canvas->objectWidgets().value(0));
    // Renamed, the spot keeps telling where its video comes from.
    Widget_emap_Object *spot = m_canvas->objectWidgets().value(0);
    spot->emapObject()->Name = QStringLiteral("Front entrance of the yard");
    spot->setObjectText(spot->emapObject()->Name);
    spot->refreshToolTip();
    QVERIFY(spot->displayText().endsWith(QChar(0x2026)));
    QVERIFY(spot->iconArea()->toolTip().contains(QStringLiteral("nvr - Door 1")));
    // The live video a spot opens is titled with the device and the channel.
    const QString title = KVPreviewVideoForEmap::titleFor(channel(1));
    QVERIFY2(title.startsWith(getText(464)) && title.contains(QStringLiteral("nvr"))
                 && title.contains(QStringLiteral("Door 1")),
             qPrintable(title));
}

void tst_EmapEditor::addMapRefusesWhatIsNoPicture_data()
{
    QTest::addColumn<QString>("cause");
    for (const char *cause : {"sparse 1 GB picture", "random bytes", "a recording", "FIFO"})
        QTest::newRow(cause) << QString::fromLatin1(cause);
}

// A picture for a map is looked at and decoded before a byte is copied into the settings
// folder: a sparse giant, random bytes or a video named as a picture, or a FIFO, give no map,
// no copy, and a notice with the reason.
void tst_EmapEditor::addMapRefusesWhatIsNoPicture()
{
    QFETCH(QString, cause);
    const QString path = m_sources.filePath(cause + QStringLiteral(".png"));
    QFile::remove(path);
    if (cause == QLatin1String("FIFO")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (cause == QLatin1String("sparse 1 GB picture")) {
            // A real picture's header, then a hole.
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::green);
            QVERIFY(picture.save(&file, "PNG"));
            QVERIFY(file.resize((1LL << 30) + 1));
        } else if (cause == QLatin1String("random bytes")) {
            QByteArray random(17 * 1024 * 1024, Qt::Uninitialized);
            QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(random.data()),
                                          random.size() / 4);
            file.write(random);
        } else {
            // A Matroska file's first bytes, as a recording starts.
            file.write(QByteArray::fromHex("1a45dfa39f4286810142f7810142f2810442f381"));
            file.write(QByteArray(4096, '\0'));
        }
    }
    Widget_AddEmap form;
    QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
    form.nameEdit()->setText(QStringLiteral("Hall"));
    form.pathEdit()->setText(path);
    std::atomic_bool over{false};
    std::atomic_bool waited{false};
    // Lets a read stuck on the FIFO go after 20 s, so a failing test ends.
    std::thread writer([&] {
        for (int i = 0; i < 2000 && !over; ++i)
            QThread::msleep(10);
        if (!over && cause == QLatin1String("FIFO")) {
            waited = true;
            QFile end(path);
            if (end.open(QIODevice::WriteOnly))
                end.close();
        }
    });
    form.okButton()->click();
    over = true;
    writer.join();
    QVERIFY2(!waited, "the dialog waited for a writer of the FIFO");
    QCOMPARE(done.count(), 0);
    QCOMPARE(QDir(EmapFiles::folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!m_toasts.isEmpty());
    QFile::remove(path);
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("emapeditor"));
    QApplication app(argc, argv);
    tst_EmapEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emapeditor.moc"
