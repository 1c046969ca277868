// The remote playback page and its windows against the simulated fleet: searching and ticking
// channels, rights, the month's marks, playing alone, fast control, snapshots, clips, zoom and
// sound.
#include "PlaybackPageFixture.h"

class tst_PlaybackPage : public PlaybackPageFixture
{
    Q_OBJECT

private slots:
    void searchWithoutChannels();
    void clickTicksTheChannelsSearched();
    void fifthTickIsToldOnce_data();
    void fifthTickIsToldOnce();
    void refusedChannelUsesNoWindow();
    void operatorWithoutRightsSearchesNothing();
    void monthSearchMarksDays();
    void playAloneJournalAndLog();
    void fastControlOfOptionOne();
    void snapshotAndClip();
    void clipStopFailureKeepsRecording();
    void zoomDragAndRectangle();
    void soundFollowsTheSelection();
};

namespace {
// Where the page's tree draws the check box of a row, found as the operator finds it: the
// pixels that differ between the row drawn ticked and unticked.
QRect paintedBoxOf(KvTreeView *tree, KVGroupsModel *model, const QModelIndex &index)
{
    const QRect row = tree->visualRect(index);
    const auto drawn = [&](int state) {
        model->setData(index, state, KVGroupsModel::SelectionCheckRole);
        return tree->viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage ticked = drawn(2);
    const QImage plain = drawn(0);
    QRect box;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) != ticked.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box.translated(row.topLeft());
}
} // namespace

// The operator ticks channels with the mouse in the page's tree, in the client's look: a click
// where a row's box is drawn ticks it (and the tick is drawn), a second click takes it away, and
// Search plays the ticked channels, one window each, in the order they were ticked, taking the
// ticks with it.
void tst_PlaybackPage::clickTicksTheChannelsSearched()
{
    // In the client's own look: its style sheet draws the boxes.
    qApp->setStyleSheet(KVSkin::styleSheet());
    const auto plain = qScopeGuard([]() { qApp->setStyleSheet(QString()); });
    KvTreeView *tree = m_page->tree();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    tree->expandAll();
    const QList<KVGroupChannel *> wanted = {channel(m_devices.at(0), 2),
                                            channel(m_devices.at(1), 1)};
    KVGroupChannel *changedMind = channel(m_devices.at(0), 1);
    QHash<KVGroupChannel *, QRect> boxes;
    for (KVGroupChannel *ch : {wanted.at(0), changedMind, wanted.at(1)}) {
        const QModelIndex index = m_model->indexForNode(ch);
        tree->scrollTo(index);
        boxes.insert(ch, paintedBoxOf(tree, m_model.get(), index));
        QVERIFY(boxes.value(ch).isValid());
        QVERIFY(tree->viewport()->rect().contains(boxes.value(ch)));
    }
    QVERIFY(m_model->checkedChannels().isEmpty());
    const auto click = [&](KVGroupChannel *ch) {
        const QRect box = boxes.value(ch);
        const QImage before = tree->viewport()->grab(box).toImage();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
        QCoreApplication::processEvents();
        // What the operator sees changes with the state.
        QVERIFY(tree->viewport()->grab(box).toImage() != before);
    };
    for (KVGroupChannel *ch : {wanted.at(0), changedMind, wanted.at(1)})
        click(ch);
    for (KVGroupChannel *ch : {wanted.at(0), changedMind, wanted.at(1)}) {
        QCOMPARE(m_model->indexForNode(ch).data(KVGroupsModel::SelectionCheckRole).toInt(),
                 int(Qt::Checked));
    }
    click(changedMind);
    QCOMPARE(m_model->indexForNode(changedMind).data(KVGroupsModel::SelectionCheckRole).toInt(),
             int(Qt::Unchecked));
    QCOMPARE(m_model->checkedChannels(), wanted);

    m_page->calendar()->setSelectedDate(recordDay());
    m_page->searchButton()->click();
    for (int i = 0; i < wanted.size(); ++i) {
        QCOMPARE(m_page->window(i)->channel(), wanted.at(i));
        QVERIFY(m_page->window(i)->recordsFound());
    }
    QVERIFY(!m_page->window(2)->channel());
    // The search took the ticks: the boxes show none, and a click ticks a box again.
    QVERIFY(m_model->checkedChannels().isEmpty());
    for (KVGroupChannel *ch : wanted) {
        QCOMPARE(m_model->indexForNode(ch).data(KVGroupsModel::SelectionCheckRole).toInt(),
                 int(Qt::Unchecked));
    }
    click(wanted.at(0));
    QCOMPARE(m_model->checkedChannels(), QList<KVGroupChannel *>{wanted.at(0)});
}

void tst_PlaybackPage::fifthTickIsToldOnce_data()
{
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("refusals");
    QTest::newRow("click") << false << 1;
    // Two clicks, two refusals: the double-click's own event is no third.
    QTest::newRow("double-click") << true << 2;
}

// A click on the box of a fifth channel, four being ticked: refused, and said once a click.
void tst_PlaybackPage::fifthTickIsToldOnce()
{
    QFETCH(bool, twice);
    QFETCH(int, refusals);
    qApp->setStyleSheet(KVSkin::styleSheet());
    const auto plain = qScopeGuard([]() { qApp->setStyleSheet(QString()); });
    KvTreeView *tree = m_page->tree();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    tree->expandAll();
    KVGroupChannel *fifth = channel(m_devices.at(0), 2);
    const QModelIndex index = m_model->indexForNode(fifth);
    tree->scrollTo(index);
    const QRect box = paintedBoxOf(tree, m_model.get(), index);
    QVERIFY(box.isValid());
    for (int n = 0; n < 4; ++n)
        check(channel(m_devices.at(1), n));
    QCoreApplication::processEvents();
    QStringList told;
    const QMetaObject::Connection heard = connect(
        KVRegistryNotices::instance(), &KVRegistryNotices::shown, this,
        [&told](const QString &text) { told << text; });
    // Through the window, as the window system delivers them: a second press soon after the
    // first is a press and a double-click.
    QWindow *window = tree->window()->windowHandle();
    const QPoint at = tree->viewport()->mapTo(tree->window(), box.center());
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    // Whatever the click sets going has its turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    disconnect(heard);
    const QString limit = QStringLiteral("Only support 4 channel payback at the same time");
    QCOMPARE(told, QStringList(refusals, limit));
    QCOMPARE(m_model->checkedChannels().size(), 4);
    QCOMPARE(index.data(KVGroupsModel::SelectionCheckRole).toInt(), int(Qt::Unchecked));
}

void tst_PlaybackPage::searchWithoutChannels()
{
    m_page->searchButton()->click();
    QCOMPARE(toasts(), QStringList{QStringLiteral("#1111")});
    QCOMPARE(daySearches(), 0);
    QVERIFY(m_page->searchButton()->isEnabled());
    // The model refuses a fifth checked channel, so the page never sees more than four.
    for (int n = 0; n < 4; ++n)
        check(channel(m_devices.at(1), n));
    check(channel(m_devices.at(0), 3));
    QCOMPARE(m_model->checkedChannels().size(), 4);
}

void tst_PlaybackPage::refusedChannelUsesNoWindow()
{
    KVDevice *dvr = m_devices.at(0);
    // P refused, Q without recordings, R with.
    KVGroupChannel *p = channel(dvr, 0);
    KVGroupChannel *q = channel(dvr, 3);
    KVGroupChannel *r = channel(dvr, 2);
    // "All" record types: R's alarm and normal recordings.
    m_page->fileTypeCombo()->setCurrentIndex(2);
    search({p, q, r});
    QCOMPARE(daySearches(), 2);
    QCOMPARE(m_page->window(0)->channel(), q);
    QCOMPARE(m_page->window(1)->channel(), r);
    QVERIFY(!m_page->window(0)->recordsFound());
    QVERIFY(m_page->window(1)->recordsFound());
    QCOMPARE(m_page->ruler()->recordCount(1), 2);
    QCOMPARE(m_page->ruler()->recordList(1).at(0).colour, PlaybackCodes::barColour(2));
    QCOMPARE(m_page->ruler()->recordFilter(1), -1);
    QCOMPARE(m_page->window(1)->recordTypeMask(), -1);
    // The refused channel by its name, not a bare number before the reason.
    const QString refusedP = QStringLiteral("#576") + p->Name + QStringLiteral(" #1482");
    QCOMPARE(toasts(), QStringList{refusedP});
    QVERIFY(m_model->checkedChannels().isEmpty());

    // Only refused and empty channels: the refusal, then 1112 as one was not refused.
    m_toasts.clear();
    search({p, q});
    QCOMPARE(toasts(), QStringList{refusedP + QStringLiteral("#1112")});
    m_toasts.clear();
    search({p});
    QCOMPARE(toasts(), QStringList{refusedP});
    m_toasts.clear();
    search({q});
    QCOMPARE(toasts(), QStringList{QStringLiteral("#1095")});
}

void tst_PlaybackPage::operatorWithoutRightsSearchesNothing()
{
    // An operator without the Playback right on any channel: the day search, the month marks
    // and a drop draw none of the channel's recordings.
    auto *op = new KVUser;
    op->ID = 77;
    op->Type = KVUser::Operator;
    Model_ServiceLocator::setCurrentUser(op);
    KVGroupChannel *r = channel(m_devices.at(0), 2);
    m_page->fileTypeCombo()->setCurrentIndex(2);
    KVSimFleet::instance()->clearJournal();
    search({r});
    QCOMPARE(argumentsOf(QStringLiteral("QueryRecord")).size(), 0);
    QCOMPARE(m_page->ruler()->recordCount(0), 0);
    QVERIFY(!m_page->window(0)->recordsFound());
    QCOMPARE(toasts(), QStringList{QStringLiteral("#576") + r->Name + QStringLiteral(" #1482")});
    // Several refused and none searched: "none of the channels", not "some".
    m_toasts.clear();
    search({r, channel(m_devices.at(0), 3)});
    QCOMPARE(toasts(), QStringList{QStringLiteral("#4731#1482")});
    m_toasts.clear();
    m_page->searchResponse(r, m_page->window(1)->surface());
    QCOMPARE(toasts(), QStringList{QStringLiteral("#1482")});
    QCOMPARE(argumentsOf(QStringLiteral("QueryRecord")).size(), 0);
    QVERIFY(!m_page->window(1)->playHandle());
}

void tst_PlaybackPage::monthSearchMarksDays()
{
    auto marked = [this]() {
        int n = 0;
        for (int i = 0; i < 42; ++i) {
            KvCalendarButton *b = m_page->calendar()->dayButton(i);
            n += b && b->isMarked() ? 1 : 0;
        }
        return n;
    };
    m_page->calendar()->setSelectedDate(recordDay());
    KVSimFleet::instance()->clearJournal();
    check(channel(m_devices.at(0), 2));
    const QStringList months = argumentsOf(QStringLiteral("QueryRecord"));
    QCOMPARE(months.size(), 1);
    QVERIFY2(months.last().contains(QStringLiteral("type 102 channel 4 mask -1")),
             qPrintable(months.last()));
    QTRY_COMPARE(marked(), 1);
    // No checked channel: the marks go and nothing is asked.
    m_model->takeCheckedChannels();
    m_page->searchRecFilesByMonth();
    QCOMPARE(marked(), 0);
    QCOMPARE(argumentsOf(QStringLiteral("QueryRecord")).size(), 1);
}

void tst_PlaybackPage::playAloneJournalAndLog()
{
    KVGroupChannel *r = channel(m_devices.at(0), 2);
    // The page starts on "All"; the normal recordings alone are asked for here.
    QCOMPARE(m_page->fileTypeCombo()->currentData().toInt(), -1);
    m_page->fileTypeCombo()->setCurrentIndex(0);
    search({r});
    Widget_Playback_Video *w = m_page->window(0);
    QVERIFY(w->recordsFound());
    w->play(0);
    QVERIFY(w->playHandle());
    const QString args = argumentsOf(QStringLiteral("StartNetRecordPlay")).value(0);
    QVERIFY2(args.contains(QStringLiteral("channel 2 mask 1 option 64 group 0 window 0")),
             qPrintable(args));
    QCOMPARE(r->playbackState(), int(KVGroupChannel::Playing));
    QVERIFY(m_page->isPlaying());
    QVERIFY(!m_page->synchronousBox()->isEnabled());
    QVERIFY(m_page->ruler()->isPlaying(0));
    // The played time reaches the title and the ruler.
    QTRY_VERIFY(QKVAdapterGetCurPlayedTime(m_devices.at(0)->handle(), w->playId(),
                1, nullptr) != 0);
    w->SetTitelTime();
    QVERIFY(w->titleTime().startsWith(recordDay().toString(QStringLiteral("yyyy-MM-dd"))));
    QVERIFY(m_page->ruler()->playTime(0) >= QTime(2, 0));
    // A ruler seek on the row repositions the window's play.
    m_page->changePlayPos(QTime(3, 5), 0);
    QVERIFY(argumentsOf(QStringLiteral("ReposRecordData")).size() == 1);
    // Search while the window plays: refused, and said so; the ticked channel stays ticked
    // and the window keeps playing what it found.
    m_toasts.clear();
    const int queries = daySearches();
    search({channel(m_devices.at(0), 1)});
    QCOMPARE(toasts(), QStringList{QStringLiteral("#5475")});
    QCOMPARE(m_model->checkedChannels().size(), 1);
    QCOMPARE(daySearches(), queries);
    QVERIFY(w->playHandle());
    QVERIFY(m_page->searchButton()->isEnabled());
    QVERIFY(m_model->setData(m_model->indexForNode(channel(m_devices.at(0), 1)), 0,
                             KVGroupsModel::SelectionCheckRole));
    w->stop();
    QVERIFY(!w->playHandle());
    QCOMPARE(r->playbackState(), int(KVGroupChannel::Idle));
    // Idle, the window shows no time: a row of zeros is none.
    QCOMPARE(w->titleTime(), QString());
    QVERIFY(m_page->synchronousBox()->isEnabled());
    QCOMPARE(m_opLog, (QList<QPair<int, int>>{{9, 3}, {9, 4}}));
    QCOMPARE(operations({"StartNetRecordPlay", "StopNetRecordPlay"}),
             (QStringList{"StartNetRecordPlay", "StopNetRecordPlay"}));
}

void tst_PlaybackPage::fastControlOfOptionOne()
{
    KVSimFleet::instance()->setInfoByte(kPlaybackDvr, 282, 1);
    search({channel(m_devices.at(0), 2)});
    Widget_Playback_Video *w = m_page->window(0);
    w->play(0);
    w->setSelected(true);
    QCOMPARE(w->playOption(), 1);
    QTRY_VERIFY(QKVAdapterGetCurPlayedTime(m_devices.at(0)->handle(), w->playId(),
                0, nullptr) != 0);
    KVSimFleet::instance()->clearJournal();
    const QStringList ops = {"ReqRecordPlayCtrol", "ReposRecordData", "SetPlayMode"};
    w->fast(); // 1 -> 16
    QCOMPARE(operations(ops), (QStringList{"ReqRecordPlayCtrol", "SetPlayMode"}));
    QVERIFY(argumentsOf("ReqRecordPlayCtrol").last().endsWith(QStringLiteral("option 1")));
    QVERIFY(argumentsOf("SetPlayMode").last().contains(QStringLiteral("mode 16 ")));
    QVERIFY(argumentsOf("SetPlayMode").last().endsWith(QStringLiteral("extra 1000")));
    QVERIFY(w->fastControl());
    w->fast(); // 17
    w->fast(); // 18
    QCOMPARE(argumentsOf("ReqRecordPlayCtrol").size(), 1);
    KVSimFleet::instance()->clearJournal();
    w->fast(); // 18 -> 19 leaves the fast-control mode
    QCOMPARE(operations(ops),
             (QStringList{"ReqRecordPlayCtrol", "ReposRecordData", "SetPlayMode"}));
    QVERIFY(argumentsOf("ReqRecordPlayCtrol").last().endsWith(QStringLiteral("option 0")));
    QVERIFY(argumentsOf("SetPlayMode").last().contains(QStringLiteral("mode 19 ")));
    QVERIFY(argumentsOf("SetPlayMode").last().endsWith(QStringLiteral("extra 0")));
    QCOMPARE(m_page->speedText(), QStringLiteral("x 16"));
    // Play returns to normal speed from any speed.
    w->play();
    QCOMPARE(w->speedState(), 1);
    QVERIFY(argumentsOf("SetPlayMode").last().contains(QStringLiteral("mode 1 ")));
}

void tst_PlaybackPage::snapshotAndClip()
{
    search({channel(m_devices.at(0), 2)});
    Widget_Playback_Video *w = m_page->window(0);
    w->play(0);
    QTRY_VERIFY(QKVAdapterGetCurPlayedTime(m_devices.at(0)->handle(), w->playId(),
                1, nullptr) != 0);
    w->capture();
    QCOMPARE(toasts().size(), 1);
    const QString picture = toasts().first();
    QImageReader reader(picture);
    QVERIFY2(!reader.read().isNull(), qPrintable(picture));

    for (int type : {0, 1}) {
        KVConfig::instance()->m_recordType.setInt(type);
        m_toasts.clear();
        w->record();
        QVERIFY(w->isRecording());
        QVERIFY(KVSimFleet::instance()->play(w->playId()).clipping);
        // A second of the recording goes into the clip.
        const qint64 from = QKVAdapterGetCurPlayedTime(m_devices.at(0)->handle(), w->playId(),
                                                       1, nullptr);
        QTRY_VERIFY(QKVAdapterGetCurPlayedTime(m_devices.at(0)->handle(),
                    w->playId(), 1, nullptr)
                    > from + 1000000);
        w->record();
        QVERIFY(!w->isRecording());
        QCOMPARE(toasts(), QStringList{w->recordFilePath()});
        QVERIFY(w->recordFilePath().endsWith(type ? QStringLiteral(".avi")
                                                  : QStringLiteral(".rf")));
        QVERIFY2(QFileInfo(w->recordFilePath()).size() > 0, qPrintable(w->recordFilePath()));
    }
}

void tst_PlaybackPage::clipStopFailureKeepsRecording()
{
    search({channel(m_devices.at(0), 2)});
    Widget_Playback_Video *w = m_page->window(0);
    w->play(0);
    QTRY_VERIFY(QKVAdapterGetCurPlayedTime(m_devices.at(0)->handle(), w->playId(),
                1, nullptr) != 0);
    w->record();
    QVERIFY(w->isRecording());
    KVSimFleet::instance()->failOperation(QStringLiteral("Stoplocalrecord"), 1, kPlaybackDvr, -1,
                                          true);
    m_toasts.clear();
    w->record();
    QVERIFY(w->isRecording());
    QVERIFY(toasts().isEmpty());
    // Stop ends the clip (with its toast), then closes the stream.
    w->zoom();
    QVERIFY(w->isZooming());
    w->stop();
    QVERIFY(!w->isRecording());
    QVERIFY(!w->isZooming());
    QCOMPARE(toasts(), QStringList{w->recordFilePath()});
    QCOMPARE(operations({"Stoplocalrecord", "StopNetRecordPlay"}).last(),
             QStringLiteral("StopNetRecordPlay"));
}

void tst_PlaybackPage::zoomDragAndRectangle()
{
    search({channel(m_devices.at(0), 2)});
    Widget_Playback_Video *w = m_page->window(0);
    w->play(0);
    QTRY_VERIFY(QKVAdapterGetCurPlayedTime(m_devices.at(0)->handle(), w->playId(),
                1, nullptr) != 0);
    w->zoom();
    QVERIFY(w->isZooming());
    QWidget *surface = w->surface();
    auto send = [surface](QEvent::Type type, QPoint pos) {
        QMouseEvent e(type, QPointF(pos), QPointF(surface->mapToGlobal(pos)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &e);
    };
    // Less than 4 pixels either way: no selection.
    send(QEvent::MouseButtonPress, QPoint(20, 20));
    send(QEvent::MouseMove, QPoint(23, 23));
    QVERIFY(!w->selection().isValid());
    // A real drag: the draw callback paints the red rectangle over the picture.
    send(QEvent::MouseMove, QPoint(80, 60));
    QCOMPARE(w->selection(), QRect(QPoint(20, 20), QPoint(80, 60)));
    const QImage picture = surface->grab().toImage();
    QCOMPARE(picture.pixelColor(50, 20), QColor(255, 0, 0));
    QCOMPARE(picture.pixelColor(20, 40), QColor(255, 0, 0));
    send(QEvent::MouseButtonRelease, QPoint(80, 60));
    QVERIFY(!w->isSelecting());
    const QString zoomed = argumentsOf(QStringLiteral("SetViewArea")).value(0);
    QVERIFY2(zoomed.endsWith(QStringLiteral("rect 20 20 80 60 size %1x%2")
                                 .arg(surface->width()).arg(surface->height())),
             qPrintable(zoomed));
    // Press and release in place: the whole picture again (width and height 0).
    send(QEvent::MouseButtonPress, QPoint(30, 30));
    send(QEvent::MouseButtonRelease, QPoint(30, 30));
    QVERIFY(argumentsOf(QStringLiteral("SetViewArea")).last().endsWith(
        QStringLiteral("rect 30 30 30 30 size 0x0")));
    // Off: the whole picture, no callback.
    w->zoom();
    QVERIFY(!w->isZooming());
    QVERIFY(argumentsOf(QStringLiteral("SetViewArea")).last().endsWith(
        QStringLiteral("rect 0 0 0 0 size 0x0")));
}

void tst_PlaybackPage::soundFollowsTheSelection()
{
    KVDevice *dvr = m_devices.at(0);
    search({channel(dvr, 1), channel(dvr, 2)});
    Widget_Playback_Video *a = m_page->window(0);
    Widget_Playback_Video *b = m_page->window(1);
    a->play(0);
    b->play(0);
    QVERIFY(a->playHandle() && b->playHandle());
    // sound() needs a play and selects the window.
    a->sound();
    QVERIFY(a->isSoundOn() && a->isSoundOpen());
    QCOMPARE(m_page->selectedWindow(), a);
    QVERIFY(KVSimFleet::instance()->play(a->playId()).soundOn);
    // Another window selected: a's sound is suspended but stays wanted.
    b->setSelected(true);
    QVERIFY(a->isSoundOn());
    QVERIFY(!a->isSoundOpen());
    a->setSelected(true);
    QVERIFY(a->isSoundOpen());
    // With one sound at a time, b's sound silences a's.
    b->sound();
    QVERIFY(b->isSoundOpen());
    QVERIFY(!a->isSoundOpen());
    QVERIFY(a->isSoundOn());
    // stop() closes the sound first.
    b->stop();
    QVERIFY(!b->isSoundOn());
    a->closeSound();
    QVERIFY(!a->isSoundOn());
    Widget_Playback_Video *idle = m_page->window(3);
    idle->sound();
    QVERIFY(!idle->isSoundOn());
}

REGISTRY_TEST_MAIN(tst_PlaybackPage)
#include "tst_playbackpage.moc"
