// The map editor: canvas, overview, move panel, object widgets and their actions.
#include "EmapEditorFixture.h"
#include "NameRules.h"

using EmapTestEnv::login;
using EmapTestEnv::scalar;
using ModelTestEnv::query;
using namespace EmapEditorInput;

// Each test starts with no maps, two channels off any map and a 400 x 300 canvas with nothing
// open. Results are read in three places: the widgets, the rows of TEmapObject and the toasts,
// since an action can succeed in one and fail in another.
class tst_EmapEditor : public EmapEditorFixture
{
    Q_OBJECT

private slots:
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
    void renamedObjectsFollowTheNameRule_data();
    void renamedObjectsFollowTheNameRule();
    void channelsLeavingTheTreeLoseEveryRow();
};

// The overview's map is 210 x 180 units whatever the picture's size. Each row starts from a view
// rectangle, asks for a new size and a shift, and names the rectangle that must come out.
void tst_EmapEditor::overviewClampsTheViewRect_data()
{
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<QList<double>>("request"); // w, h, dx, dy
    QTest::addColumn<QRectF>("expected");
    const QRectF mid(100, 10, 50, 40);
    QTest::newRow("all zero: whole map") << mid << QList<double>{0, 0, 0, 0}
                                         << QRectF(0, 0, 210, 180);
    // Just short of the full 210 the width is widened to it, and x goes from 100 to 0.
    QTest::newRow("width 209 fills") << mid << QList<double>{209, 40, 0, 0}
                                     << QRectF(0, 10, 210, 40);
    // From x 100 a width of 200 would end at 300; the right edge is held at 209, so x becomes 209
    // - 200 = 9.
    QTest::newRow("width 200 moves left") << mid << QList<double>{200, 40, 0, 0}
                                          << QRectF(9, 10, 200, 40);
    QTest::newRow("exact width is taken") << mid << QList<double>{210, 40, 0, 0}
                                          << QRectF(0, 10, 210, 40);
    // 158 + 3 would end at 211, so x stops at 209 - 50 = 159, one unit on instead of three.
    QTest::newRow("move right at the edge") << QRectF(158, 10, 50, 40)
                                            << QList<double>{50, 40, 3, 0}
                                            << QRectF(159, 10, 50, 40);
    QTest::newRow("move left at 0 stays") << QRectF(0, 10, 50, 40)
                                          << QList<double>{50, 40, -3, 0}
                                          << QRectF(0, 10, 50, 40);
    // Only all four values at zero mean the whole map; one side at zero drops the request, its
    // shift included.
    QTest::newRow("zero height ignores all") << mid << QList<double>{80, 0, 5, 5} << mid;
    // 10 - 30 gives -20, which is held at 0 with the size kept.
    QTest::newRow("move up past the top") << mid << QList<double>{50, 40, 0, -30}
                                          << QRectF(100, 0, 50, 40);
}

void tst_EmapEditor::overviewClampsTheViewRect()
{
    QFETCH(QRectF, start);
    QFETCH(QList<double>, request);
    QFETCH(QRectF, expected);
    widget_emap_thumbnails_preview overview;
    // Set before the spy exists, so that only setViewRect() can be counted.
    overview.restoreViewRect(start);
    QSignalSpy changed(&overview, &widget_emap_thumbnails_preview::updateEditEmapRequest);
    overview.setViewRect(request[0], request[1], request[2], request[3]);
    QCOMPARE(overview.viewRect(), expected);
    // One signal for each request, even where the rectangle stays as it was.
    QCOMPARE(changed.size(), 1);
}

// Positions come relative to the view's top-left corner and are stored in units of the whole map,
// so the view's origin is added before the row is written.
void tst_EmapEditor::overviewStoresOnlyRealPositions()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(100, 100));
    auto *record = new KVEmapObject;
    record->EmapID = map->ID;
    record->ChannelID = channel(0)->ID;
    record->Name = QStringLiteral("x");
    // Neither refused call below could write a 1 by adding the origin (10 and 9), so a 1 read back
    // shows that the row was left alone.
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
    // View origin (10, 20) plus (5, 6) gives (15, 26).
    QCOMPARE(scalar(sql), qint64(15));
    QCOMPARE(scalar(QStringLiteral("SELECT CoordinateY FROM TEmapObject")), qint64(26));
}

// First the drawn name and colour for several stored values, then one alarm's life on a widget:
// shown, blinking, hidden, and ended by a press.
void tst_EmapEditor::objectWidgetDrawsNameColourAndAlarms()
{
    struct Case
    {
        QString name, colour, shown;
        QColor drawn;
    };
    // A colour is matched as a key in any letter case or as the language's own word; an empty or
    // unknown one falls back to black. Long names are not shortened.
    const Case cases[] = {
        {QStringLiteral("Entrance"), QString(), QStringLiteral("Entrance"), Qt::black},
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
        QCOMPARE(object.displayText(), c.shown);
        QCOMPARE(object.textColor(), c.drawn);
    }

    // View mode is set because the press at the end clears an alarm only there.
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
    // The widget grows from 60 to 100 to make room for the marks; other tests read this width to
    // tell whether an alarm has arrived.
    QCOMPARE(object.width(), 100);
    QLabel *motion = object.mark(Widget_emap_Object::MotionMark);
    QVERIFY(!motion->isHidden());
    QVERIFY(object.mark(Widget_emap_Object::VideoLossMark)->isHidden());
    QCOMPARE(motion->toolTip(), QStringLiteral("AlarmTime : 2024-05-06 07:08:09  \n"
                                               "AlarmType : Motion\nAlarmInfo  : Motion starts"));
    QCOMPARE(object.blinkTimer()->interval(), 500);
    // Each tick flips the shown mark between its icon and nothing.
    const bool before = motion->pixmap().isNull();
    // wait() returns after the timer's signal has been handled, so the flip is done when the
    // pixmap is read. No events run between reading the old state and this wait.
    QSignalSpy tick(object.blinkTimer(), &QTimer::timeout);
    QVERIFY(tick.wait(kTestWaitMs));
    QCOMPARE(motion->pixmap().isNull(), !before);

    // Clearing the alarm list only hides; a press in view mode clears and stops.
    m_canvas->ProcessClearAllAlarmReq(); // no map open: nothing
    QVERIFY(!motion->isHidden());
    object.hideAlarm();
    QVERIFY(motion->isHidden());
    // Hiding leaves the timer running; only the press further down stops it and empties the mark.
    QVERIFY(object.blinkTimer()->isActive());
    QSignalSpy pressed(&object, &Widget_emap_Object::eMapObjectPress);
    // The right button is not taken as a press on the object: no signal, and the alarm stays.
    editorMouse(&object, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    QCOMPARE(pressed.size(), 0);
    editorMouse(&object, QEvent::MouseButtonPress, QPoint(5, 5));
    QCOMPARE(pressed.size(), 1);
    QVERIFY(!object.blinkTimer()->isActive());
    QVERIFY(motion->pixmap().isNull());
}

// A press acts at once and then repeats until the release, while a short press gives exactly one
// step.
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
    // One signal came from the press itself, so at least three more must come from the repeat.
    QTRY_VERIFY(up.size() >= 4);
    editorMouse(panel.upButton(), QEvent::MouseButtonRelease, QPoint(3, 3));
    const int held = int(up.size());
    QTest::qWait(400); // the repeat must have stopped: no signal may follow the release
    QCOMPARE(up.size(), held);
    // Holding one button must not set off another.
    QCOMPARE(larger.size(), 1);

    QSignalSpy value(&panel, &Widget_emap_movePanel::valueChangedReq);
    panel.slider()->setValue(500);
    // The slider ends at 330 and cuts 500 down to that. Its value is the zoom in hundredths, so
    // 330 stands for 3.30.
    QCOMPARE(value.last().at(0).toInt(), 330);
}

// Buttons and wheel change the zoom through the slider's value: 7 hundredths for a button, 10 for
// a wheel notch.
void tst_EmapEditor::zoomStepsThroughTheSlider()
{
    // A stored map at zoom 1.00 whose picture fits the canvas.
    KVEmap *map = storedMap(QStringLiteral("small"), QSize(100, 80));
    // A zoom other than 0 marks a map that was laid out before, so it opens in view mode at this
    // rate. Width and height of 210 x 180 make the stored view the whole map.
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
        // Back to 100 before each step, or the steps would add up: 100 + 7 - 7 would end at 1.00
        // and not at 0.93.
        m_canvas->movePanel()->slider()->setValue(100);
        (m_canvas.get()->*s.step)();
        QCOMPARE(m_canvas->zoomRate(), s.expected);
    }
    for (const auto &[delta, expected] : {std::pair{120, 1.10}, std::pair{-120, 0.90}}) {
        m_canvas->movePanel()->slider()->setValue(100);
        // The pixel delta is left empty, so the angle delta alone has to drive the zoom.
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_canvas.get(), &wheel);
        QCOMPARE(m_canvas->zoomRate(), expected);
    }
    // Fitting pictures are centred over the whole map; dragging them pans nothing.
    m_canvas->movePanel()->slider()->setValue(100);
    // Centred: (400 - 100) / 2 = 150 and (300 - 80) / 2 = 110.
    QCOMPARE(m_canvas->pictureRect(), QRectF(150, 110, 100, 80));
    QCOMPARE(m_canvas->viewRect(), QRectF(0, 0, 210, 180));
    QCOMPARE(m_canvas->sourceRect(), QRectF(0, 0, 100, 80));
    editorMouse(m_canvas.get(), QEvent::MouseButtonPress, QPoint(20, 20));
    editorMouse(m_canvas.get(), QEvent::MouseMove, QPoint(60, 60));
    // With the whole map in view there is nowhere to pan to.
    QCOMPARE(m_canvas->viewRect(), QRectF(0, 0, 210, 180));
}

void tst_EmapEditor::fitBelowTheSliderRangeAndLargePictures()
{
    // The first never-stored map opens at 1.0: twice the canvas gives T = canvas.
    KVEmap *big = storedMap(QStringLiteral("big"), QSize(800, 600));
    m_canvas->showEmap(labelOf(big), 400, 300);
    QCOMPARE(m_canvas->zoomRate(), 1.0);
    QCOMPARE(m_canvas->pictureRect(), QRectF(0, 0, 400, 300));
    // Half of the 800 x 600 picture shows in each direction, so the view is 210 / 2 = 105 by 180 /
    // 2 = 90 units.
    QCOMPARE(m_canvas->viewRect().size(), QSizeF(105, 90));
    // Panning with the buttons moves 3 map units; a press in the overview corner never pans.
    m_canvas->forwordToRight();
    QCOMPARE(m_canvas->viewRect().x(), 3.0);
    const QRectF before = m_canvas->viewRect();
    // The press decides whether a drag pans: begun over the overview it pans nothing, even when
    // the pointer then moves far out onto the picture.
    editorMouse(m_canvas.get(), QEvent::MouseButtonPress, QPoint(390, 290));
    editorMouse(m_canvas.get(), QEvent::MouseMove, QPoint(100, 100));
    QCOMPARE(m_canvas->viewRect(), before);
    // Dragging the picture to the right moves the view to the left.
    editorMouse(m_canvas.get(), QEvent::MouseButtonPress, QPoint(100, 100));
    editorMouse(m_canvas.get(), QEvent::MouseMove, QPoint(120, 100));
    QVERIFY(m_canvas->viewRect().x() < before.x());
    m_canvas->closeEmap();
    // Zoom 0 stands for no map open, the same value that a never-stored map carries.
    QCOMPARE(m_canvas->zoomRate(), 0.0);

    // After a map was left, a never-stored map opens at exactly its fit rate, below 0.33.
    KVEmap *huge = storedMap(QStringLiteral("huge"), QSize(2000, 1500));
    m_canvas->showEmap(labelOf(huge), 400, 300);
    // 400 / 2000 and 300 / 1500 both give 0.2.
    QCOMPARE(m_canvas->zoomRate(), 0.2);
    // The slider cannot go below 33, so here it does not show the real zoom; zoomRate() is the
    // value to trust.
    QCOMPARE(m_canvas->movePanel()->slider()->value(), 33);
    m_canvas->largerres();
    m_canvas->smaller();
    m_canvas->fullScreen();
    // After both steps and the full-screen call the map is still at its fit rate, not at one taken
    // from the slider's 33.
    QCOMPARE(m_canvas->zoomRate(), 0.2);
    // 34 and not 33: a slider already at 33 emits no change, and the zoom would stay at 0.2.
    m_canvas->movePanel()->slider()->setValue(34);
    QCOMPARE(m_canvas->zoomRate(), 0.34);
}

// Closing a map stores its zoom and view, and that stored zoom decides the mode at the next
// opening.
void tst_EmapEditor::neverStoredMapOpensInEditModeThenViewMode()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    QSignalSpy editButtons(m_canvas.get(), &KVEditEmapWidget::showMapEditButtonsReq);
    m_canvas->showEmap(labelOf(map), 400, 300);
    QVERIFY(m_canvas->isEditMode());
    QCOMPARE(editButtons.size(), 1);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
    QCOMPARE(m_canvas->objectWidgets().size(), 1);
    // Moves the view off its starting place; otherwise a view that was not restored would look the
    // same as one that was.
    m_canvas->forwordToDown();
    const QRectF view = m_canvas->viewRect();
    // Taken as a copy, because closing the map removes the widgets.
    const QPoint at = m_canvas->objectWidgets().first()->pos();
    m_canvas->closeEmap();
    QCOMPARE(m_canvas->objectWidgets().size(), 0);
    // Multiplied by 100 because scalar() returns whole numbers; a rate of 0.93 would otherwise
    // lose its fraction.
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
    // The widgets do not follow the record by themselves; this call places them again from its
    // coordinates.
    m_canvas->updateEditEmapRes();
    QCOMPARE(m_canvas->objectWidgets().first()->pos(), QPoint(-20, -20));
    QVERIFY(m_canvas->hasChannel(int(channel(0)->ID)));
    QVERIFY(!m_canvas->hasChannel(int(channel(1)->ID)));
}

// A map whose file does not exist can still be stored and opened. Without a picture there is no
// size to fit, so the fit rate is 1.0, and zooming, dragging and resizing must leave the empty
// canvas as it is.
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

// A drop is taken only from a channel tree and only in edit mode. One accepted drop has to reach
// the row, the channel's mark, the selection and the model's channel index together.
void tst_EmapEditor::dropsMakeHotSpotsOnlyInEditMode()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    // A first opening is in edit mode, so the refusal that follows comes from the missing source
    // and not from the mode.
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
    // A hot spot is type 0 with no linked map. Its colour is stored as the key "Black", not as a
    // word of the current language, and its name is taken from the channel.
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
    // The parent row is the device; 0 means that there is nothing to drag.
    QCOMPARE(tree->draggableChannel(ch1.parent()), qint64(0));
    QCOMPARE(toastIds(), QStringList({"465", "465"}));

    // Alarms reach the hot spot of their channel only.
    EmapAlarm alarm;
    alarm.kind = EmapAlarm::VideoLoss;
    // Channel 1 has no spot here, so the only widget must keep its width of 60.
    m_canvas->processArrivedAlarm(alarm, channel(1));
    QCOMPARE(m_canvas->objectWidgets().first()->width(), 60);
    m_canvas->processArrivedAlarm(alarm, channel(0));
    QCOMPARE(m_canvas->objectWidgets().first()->width(), 100);
    // With a map open this ends the alarm and the width goes back to 60; with none open it does
    // nothing.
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
    // The runner stands in for the dialog on screen: it fills in the form and its return value is
    // the dialog's answer.
    EmapDialogRunner::setRunner([&offered](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_addHotRegion *>(dialog->contentWidget());
        QTableWidget *table = form->mapsTable();
        offered = table->rowCount();
        for (int row = 0; row < table->rowCount(); ++row)
            table->item(row, 0)->setCheckState(Qt::Checked);
        // This dialog takes 1 as its yes, while the modify and delete dialogs take 0.
        return 1;
    });
    m_canvas->addHotRegion();
    // Three maps are stored; the open one is not offered as a link to itself.
    QCOMPARE(offered, 2);
    QSqlQuery q = query("SELECT Type, ColorName, CoordinateX, CoordinateY, Name "
                        "FROM TEmapObject ORDER BY ID");
    QStringList names;
    while (q.next()) {
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Green"));
        // New regions all land on the map point under the picture's centre, whatever part is in
        // view.
        const QPointF centre = m_canvas->mapPoint(m_canvas->pictureRect().center());
        QCOMPARE(q.value(2).toDouble(), centre.x());
        QCOMPARE(q.value(3).toDouble(), centre.y());
        names << q.value(4).toString();
    }
    QCOMPARE(names, QStringList({"cellar", "roof"}));
    QCOMPARE(m_canvas->objectWidgets().size(), 2);
    // Reset so that a dialog opened by mistake would show: with each other map linked, the call
    // must only give toast 460.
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
    // The notice fills in %1, so only the part before it can be compared.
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
    // No dialog may open: the links already made are unknown, so the list of maps to offer would
    // be a guess.
    QCOMPARE(offered, -1);
    QCOMPARE(toldNotRead(), 2);
    // The failed reading is not among the ids that toastIds() knows; an empty list shows that 460,
    // "none left", was not said.
    QCOMPARE(toastIds(), QStringList());
}

// One channel has a spot on two maps. Its m_isHotSpot mark covers all maps, so it may go only with
// the last of its rows.
void tst_EmapEditor::deletingHotSpotsKeepsMarksOfOtherMaps()
{
    KVEmap *first = storedMap(QStringLiteral("one"), QSize(800, 600));
    KVEmap *second = storedMap(QStringLiteral("two"), QSize(800, 600));
    // 0 is yes to the question asked before a deletion.
    EmapDialogRunner::setRunner([](Dialog_Base *) { return 0; });
    for (KVEmap *map : {first, second}) {
        m_canvas->showEmap(labelOf(map), 400, 300);
        m_canvas->setEditMode(true);
        QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
        m_canvas->closeEmap();
    }
    m_canvas->showEmap(labelOf(second), 400, 300);
    // Stored maps open in view mode, where a press does not select; without this the deletion
    // would have no object.
    m_canvas->setEditMode(true);
    Widget_emap_Object *object = m_canvas->objectWidgets().first();
    editorMouse(object, QEvent::MouseButtonPress, QPoint(5, 5));
    QCOMPARE(m_canvas->selectedObject(), object);
    m_canvas->deleteEmapObject();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(1));
    // The row on the first map is still there, so the channel stays marked.
    QVERIFY(channel(0)->m_isHotSpot);
    m_canvas->closeEmap();
    m_canvas->showEmap(labelOf(first), 400, 300);
    m_canvas->setEditMode(true);
    editorMouse(m_canvas->objectWidgets().first(), QEvent::MouseButtonPress, QPoint(5, 5));
    m_canvas->deleteEmapObject();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(0));
    QVERIFY(!channel(0)->m_isHotSpot);
    // Nothing is selected after the deletion, which gives toast 454 and changes no row.
    m_canvas->deleteEmapObject();
    QCOMPARE(toastIds(), QStringList({"454"}));
}

// The form changes the widget while it is open, so a cancel has to undo what is already on screen,
// while the row changes only on yes.
void tst_EmapEditor::modifyCancelRestoresAndYesStoresKeys()
{
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    m_canvas->showEmap(labelOf(map), 400, 300);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
    Widget_emap_Object *object = m_canvas->selectedObject();
    // Captured by reference: -1 cancels the first run and 0 accepts the second, with the same
    // runner.
    int answer = -1;
    EmapDialogRunner::setRunner([&answer, object](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_modify_object *>(dialog->contentWidget());
        // The stored key opens on its own entry, shown in the language's word.
        if (form->colorBox()->currentText() != getText(1624))
            return -2;
        // Typed after the existing text, which makes "Door 0X".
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

void tst_EmapEditor::renamedObjectsFollowTheNameRule_data()
{
    QTest::addColumn<QString>("typed");
    // Empty: refused, the name stored before kept; otherwise the name stored.
    QTest::addColumn<QString>("stored");
    QString half = QStringLiteral("ab");
    // The first half of a surrogate pair without its second, which is not valid text.
    half += QChar(0xD83D);
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
    // Written as two literals because b is a hex digit: in one literal it would be read as part of
    // the escape.
    QTest::newRow("control") << QStringLiteral("a\x01" "b") << "";
    QTest::newRow("tab") << QStringLiteral("a\tb") << "";
    QTest::newRow("direction mark") << QString::fromUtf8("a\u200Fb") << "";
    QTest::newRow("zero width") << QString::fromUtf8("a\u200Bb") << "";
    QTest::newRow("5000") << QString(5000, QLatin1Char('n')) << "";
    QTest::newRow("blank") << QStringLiteral("   ") << "";
    QTest::newRow("half a character") << half << "";
    QTest::newRow("trimmed") << QStringLiteral("  Gate  ") << "Gate";
    // The longest name allowed, taken from the rule itself, so the row follows if the limit
    // changes.
    QTest::newRow("at the limit") << QString(NameRules::ChannelNameLimit, QLatin1Char('g'))
                                  << QString(NameRules::ChannelNameLimit, QLatin1Char('g'));
}

// A hot spot's new name follows the rule of the device tree's names: refused at the field
// with its reason, and refused again where it would be stored.
void tst_EmapEditor::renamedObjectsFollowTheNameRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    m_canvas->showEmap(labelOf(map), 400, 300);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
    Widget_emap_Object *object = m_canvas->selectedObject();
    bool closedOnYes = false;
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_modify_object *>(dialog->contentWidget());
        form->nameEdit()->setText(typed);
        // Watches for the form's own wish to close; the runner's return value cannot show it,
        // being 0 in every case.
        QSignalSpy done(form, &Widget_DialogBase::doneRequest);
        form->yesButton()->click();
        closedOnYes = !done.isEmpty();
        // Stored as if the dialog had closed on Yes whatever it said.
        return 0;
    });
    m_canvas->modifyEmapObject();
    // Rows still under the old name: 1 after a refusal.
    const qint64 refused = scalar("SELECT COUNT(*) FROM TEmapObject WHERE Name = 'Door 0'");
    if (stored.isEmpty()) {
        // The form stayed open, and although the runner answered yes, neither the row nor the
        // widget took the name.
        QVERIFY(!closedOnYes);
        QCOMPARE(refused, qint64(1));
        QCOMPARE(object->objectText(), QStringLiteral("Door 0"));
        return;
    }
    QVERIFY(closedOnYes);
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject WHERE Name = ?", {stored}), qint64(1));
    QCOMPARE(object->objectText(), stored);
}

// Removing channels by id reaches every map, open or closed: the rows go from the table, the
// widget from the open canvas, and the channel from both lookups.
void tst_EmapEditor::channelsLeavingTheTreeLoseEveryRow()
{
    KVEmap *first = storedMap(QStringLiteral("one"), QSize(800, 600));
    KVEmap *second = storedMap(QStringLiteral("two"), QSize(800, 600));
    for (KVEmap *map : {first, second}) {
        m_canvas->showEmap(labelOf(map), 400, 300);
        m_canvas->setEditMode(true);
        QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), QPoint(100, 100)));
        QVERIFY(drop(m_canvas.get(), channel(1)->ID, m_tree.get(), QPoint(150, 100)));
        // The second map stays open, so that one of the two affected maps is on the canvas and the
        // other only in the database.
        if (map == first)
            m_canvas->closeEmap();
    }
    QCOMPARE(m_canvas->objectWidgets().size(), 2);
    const int gone = int(channel(0)->ID);
    m_canvas->deleteEmapObject(QList<int>{gone});
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject WHERE ChannelID = ?", {gone}), qint64(0));
    // Two maps with two channels each made 4 rows; one channel takes 2 of them with it.
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmapObject"), qint64(2));
    QCOMPARE(m_canvas->objectWidgets().size(), 1);
    QVERIFY(!m_canvas->hotSpotChannels().contains(gone));
    QVERIFY(!Model_ServiceLocator::getEMapsModel()->channelIndex().contains(gone));
}

int main(int argc, char **argv)
{
    // Runs before QApplication is built, under a name of this test's own, so that test programs do
    // not share a home.
    ModelTestEnv::prepareHome(QStringLiteral("emapeditor"));
    QApplication app(argc, argv);
    tst_EmapEditor test;
    // The number of failed tests becomes the exit code, 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emapeditor.moc"
