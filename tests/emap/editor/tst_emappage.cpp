// The E-map tab: modes, rights, the session, maps deleted, exported and added, names shown.
#include "EmapEditorFixture.h"

#include "CloseInWait.h"

#include <QPointer>

using EmapTestEnv::login;
using EmapTestEnv::scalar;
using ModelTestEnv::query;
using namespace EmapEditorInput;

class tst_EmapPage : public EmapEditorFixture
{
    Q_OBJECT

private slots:
    void pageModesRightsAndSession();
    void firstMapFromTheBottomBarRemovesTheGridsButton();
    void pageDeletesTheOpenMapAndExports();
    void onlyTheEmapRightStoresAMapsView();
    void deletingAChannelsLastMapClearsItsMark();
    void modifyingFromTheEditorRenewsTheThumbnail();
    void aChangeNotStoredKeepsTheMapsPicture_data();
    void aChangeNotStoredKeepsTheMapsPicture();
    void aMapKeepsTheNameItShares_data();
    void aMapKeepsTheNameItShares();
    void theModeIsSignedInWords();
    void hotSpotsNameTheirDeviceAndChannel();
    void namesShowWholeUnderAnIconThatStays_data();
    void namesShowWholeUnderAnIconThatStays();
    void namesStayInsideTheMapAtItsEdges_data();
    void namesStayInsideTheMapAtItsEdges();
    void addMapRefusesWhatIsNoPicture_data();
    void addMapRefusesWhatIsNoPicture();
    void pageClosedWhileItsMapIsRead_data();
    void pageClosedWhileItsMapIsRead();
    void pageClosedWhileAnAddedMapOpens();
    void formClosedWhileItsPictureIsCopied();
};

void tst_EmapPage::pageModesRightsAndSession()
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

void tst_EmapPage::firstMapFromTheBottomBarRemovesTheGridsButton()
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

void tst_EmapPage::pageDeletesTheOpenMapAndExports()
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

void tst_EmapPage::onlyTheEmapRightStoresAMapsView()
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

void tst_EmapPage::deletingAChannelsLastMapClearsItsMark()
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

void tst_EmapPage::modifyingFromTheEditorRenewsTheThumbnail()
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

void tst_EmapPage::aChangeNotStoredKeepsTheMapsPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("renameFails");
    QTest::newRow("renamed, the store refuses") << "wing" << true << false;
    QTest::newRow("its name kept, the store refuses") << "floor" << true << false;
    QTest::newRow("its name kept, stored") << "floor" << false << false;
    QTest::newRow("its name kept, stored, the copy kept from its place")
        << "floor" << false << true;
}

namespace {
int refusedRename(int, const char *, int, const char *, unsigned)
{
    errno = EIO;
    return -1;
}
} // namespace

// The map's picture is given up only once the change is stored: a store that fails leaves the
// map its picture and no copy behind; a stored one puts the new picture under the map's name.
void tst_EmapPage::aChangeNotStoredKeepsTheMapsPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QFETCH(bool, renameFails);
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
    page.grid()->selectEmap(int(map->ID));
    if (refused)
        QVERIFY(EmapTestEnv::exec("CREATE TRIGGER NoChange BEFORE UPDATE ON TEmap "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_AddEmap *>(dialog->contentWidget());
        if (!form)
            return -1;
        form->nameEdit()->setText(name);
        form->pathEdit()->setText(replacement);
        form->okButton()->click();
        return dialog->result();
    });
    if (renameFails)
        KVFileDoor::setRenamer(&refusedRename);
    page.toolButton("m_pEditMap")->click();
    KVFileDoor::setRenamer(nullptr);

    // A copy that cannot take the former's place leaves the map its picture, and says so.
    const QStringList said = refused       ? QStringList({getText(453)})
                             : renameFails ? QStringList({getText(835)})
                                           : QStringList();
    QCOMPARE(m_toasts, said);
    QCOMPARE(map->Path, former);
    QCOMPARE(map->Name, refused ? QStringLiteral("floor") : name);
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE ID = ? AND Path = ?", {map->ID, former}),
             qint64(1));
    QCOMPARE(QDir(EmapFiles::folder()).entryList(QDir::Files), QStringList({"floor.png"}));
    const QColor kept = refused || renameFails ? QColor(Qt::darkCyan) : QColor(Qt::red);
    EmapFiles::MapPicture opened;
    QVERIFY(EmapFiles::loadPicture(map->Path, QSize(), nullptr, &opened));
    QVERIFY(!opened.picture.isNull());
    QCOMPARE(opened.picture.pixelColor(opened.picture.rect().center()), kept);
    QTRY_COMPARE(shownColour(), kept);
}

void tst_EmapPage::aMapKeepsTheNameItShares_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");
    QTest::newRow("its own name") << "Lobby" << true;
    QTest::newRow("its own name spelt apart") << "Lob by" << true;
    QTest::newRow("a third map's name") << "Hall" << false;
    QTest::newRow("a third map's name spelt apart") << "Ha ll" << false;
}

// Maps stored by earlier versions may share a name: one keeping its own has its picture
// changed through the dialog; only a changed name must be free.
void tst_EmapPage::aMapKeepsTheNameItShares()
{
    QFETCH(QString, name);
    QFETCH(bool, stored);
    const QString source = picture(QStringLiteral("lobby.png"), QSize(80, 60), Qt::darkCyan);
    const QString former = EmapFiles::folder() + QStringLiteral("Lobby.png");
    QCOMPARE(EmapFiles::copyPicture(source, former), EmapFiles::CopyResult::Copied);
    const qint64 lobbyId = ModelTestEnv::insertRow(
        "INSERT INTO TEmap (Name, Path) VALUES ('Lobby', ?)", {former});
    for (const char *other : {"Lobby", "Hall"})
        ModelTestEnv::insertRow("INSERT INTO TEmap (Name, Path) VALUES (?, ?)",
                                {QString::fromLatin1(other), source});
    KVEMapsModel *model = Model_ServiceLocator::getEMapsModel();
    model->loadEmaps();
    QCOMPARE(model->emaps().size(), 3);
    const QString replacement = picture(QStringLiteral("wing.png"), QSize(80, 60), Qt::red);

    widget_Emap page(nullptr);
    page.resize(900, 700);
    page.grid()->selectEmap(int(lobbyId));
    QString hint;
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_AddEmap *>(dialog->contentWidget());
        if (!form)
            return -1;
        form->nameEdit()->setText(name);
        form->pathEdit()->setText(replacement);
        form->okButton()->click();
        hint = form->lastHint();
        return dialog->result();
    });
    page.toolButton("m_pEditMap")->click();

    QCOMPARE(hint, stored ? QString() : getText(831));
    QCOMPARE(m_toasts, QStringList());
    QSqlQuery row = ModelTestEnv::query("SELECT Path FROM TEmap WHERE ID = ?", {lobbyId});
    QVERIFY(row.next());
    const QString path = row.value(0).toString();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE ID = ? AND Name = ?",
                    {lobbyId, stored ? name : QStringLiteral("Lobby")}),
             qint64(1));
    if (stored) {
        QVERIFY(QFileInfo::exists(path));
        EmapFiles::MapPicture opened;
        QVERIFY(EmapFiles::loadPicture(path, QSize(), nullptr, &opened));
        QCOMPARE(opened.picture.pixelColor(opened.picture.rect().center()), QColor(Qt::red));
    }
    // Refused before anything was copied; stored, the former picture gone: one picture.
    QCOMPARE(QDir(EmapFiles::folder()).entryList(QDir::Files).size(), 1);
}

void tst_EmapPage::theModeIsSignedInWords()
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

void tst_EmapPage::hotSpotsNameTheirDeviceAndChannel()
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
    QCOMPARE(spot->displayText(), QStringLiteral("Front entrance of the yard"));
    QVERIFY(spot->iconArea()->toolTip().contains(QStringLiteral("nvr - Door 1")));
    // The live video a spot opens is titled with the device and the channel.
    const QString title = KVPreviewVideoForEmap::titleFor(channel(1));
    QVERIFY2(title.startsWith(getText(464)) && title.contains(QStringLiteral("nvr"))
                 && title.contains(QStringLiteral("Door 1")),
             qPrintable(title));
}

void tst_EmapPage::namesShowWholeUnderAnIconThatStays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short") << QStringLiteral("A") << true;
    QTest::newRow("long") << QStringLiteral("Main entrance of the north yard") << true;
    QTest::newRow("CJK") << QStringLiteral("北门入口停车场东侧走廊摄像机") << true;
    QTest::newRow("mixed") << QStringLiteral("Gate 3 东门入口 - Caméra Nord-Ost") << true;
    QTest::newRow("wider than the map") << QString(300, QLatin1Char('W')) << false;
}

void tst_EmapPage::namesShowWholeUnderAnIconThatStays()
{
    QFETCH(QString, name);
    QFETCH(bool, whole);
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    m_canvas->showEmap(labelOf(map), 400, 300);
    m_canvas->setEditMode(true);
    // The renamed spot and, at the same point, one whose name fits the icon's width, where
    // neither the pan buttons nor the overview are in the names' way.
    const QPoint p(240, 60);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), p));
    QVERIFY(drop(m_canvas.get(), channel(1)->ID, m_tree.get(), p));
    const auto spots = [this]() {
        QMap<qint64, Widget_emap_Object *> byChannel;
        for (Widget_emap_Object *o : m_canvas->objectWidgets())
            byChannel.insert(o->emapObject()->ChannelID, o);
        return byChannel;
    };
    Widget_emap_Object *spot = spots().value(channel(0)->ID);
    QVERIFY(spot);
    spot->emapObject()->Name = name;
    spot->setObjectText(name);
    spot->refreshToolTip();
    const auto iconAt = [this](Widget_emap_Object *o) {
        return o->iconArea()->mapTo(m_canvas.get(), QPoint(0, 0));
    };
    const QPoint icon = p - QPoint(20, 20);
    QCOMPARE(iconAt(spot), icon);
    QCOMPARE(spot->anchor(), p);
    // Dragged, the icon follows the pointer as it always did, and back to where it was.
    editorMouse(spot, QEvent::MouseButtonPress, spot->iconArea()->geometry().center());
    QVERIFY(spot->isSelected());
    for (const QPoint &to : {QPoint(170, 160), p}) {
        editorMouse(m_canvas.get(), QEvent::MouseMove, to);
        QCOMPARE(iconAt(spot), to - QPoint(20, 20));
    }
    editorMouse(m_canvas.get(), QEvent::MouseButtonRelease, p);

    // The name is whole and drawn whole, centred under the icon, inside the object.
    if (whole) {
        QCOMPARE(spot->displayText(), name);
    } else {
        QVERIFY(spot->displayText().endsWith(QChar(0x2026)));
        QVERIFY(spot->width() <= m_canvas->width());
        QVERIFY(spot->toolTip().contains(name));
    }
    QFont font = spot->font();
    font.setPixelSize(10);
    const int advance = QFontMetrics(font).horizontalAdvance(spot->displayText());
    QVERIFY2(spot->labelWidth() >= advance && spot->width() >= spot->labelWidth(),
             qPrintable(QStringLiteral("%1 %2 %3")
                            .arg(advance)
                            .arg(spot->labelWidth())
                            .arg(spot->width())));
    QImage drawn(spot->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    spot->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    int left = drawn.width(), right = -1;
    // The second line: the spot's own name under its device's.
    const int line = spot->namesRect().top() + 12;
    for (int y = line; y < line + 12; ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(drawn.pixel(x, y)) > 0) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    // A name wider than the map fills the widest free place by the icon rather than centred
    // and cut.
    const int iconCentre = iconAt(spot).x() - spot->x() + 30;
    const int centre = whole ? iconCentre : spot->namesRect().center().x();
    QVERIFY2(right - left + 1 >= advance * 8 / 10 && qAbs((left + right) / 2 - centre) <= 3,
             qPrintable(QStringLiteral("ink %1..%2, text %3, icon centre %4")
                            .arg(left)
                            .arg(right)
                            .arg(advance)
                            .arg(iconCentre)));

    // Stored and opened again: the coordinates and the icon stay where they were.
    const double x = spot->emapObject()->CoordinateX, y = spot->emapObject()->CoordinateY;
    m_canvas->closeEmap();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TEmapObject WHERE Name = ?"), {name}),
             qint64(1));
    m_canvas->showEmap(labelOf(map), 400, 300);
    spot = spots().value(channel(0)->ID);
    Widget_emap_Object *fits = spots().value(channel(1)->ID);
    QVERIFY(spot && fits);
    QCOMPARE(spot->emapObject()->CoordinateX, x);
    QCOMPARE(spot->emapObject()->CoordinateY, y);
    QCOMPARE(spot->emapObject()->Name, name);
    // The two names at one point are kept apart, neither over the other.
    QVERIFY(!fits->namesRect().isEmpty());
    QVERIFY(!fits->namesRect().translated(fits->pos())
                 .intersects(spot->namesRect().translated(spot->pos())));
    QCOMPARE(iconAt(spot), iconAt(fits));
    QVERIFY2((iconAt(spot) - icon).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(iconAt(spot).x()).arg(iconAt(spot).y())));
    if (whole)
        QCOMPARE(spot->displayText(), name);
}

namespace {
// Where the names' ink falls on the canvas: the object drawn without its icon and marks.
QRect namesInk(Widget_emap_Object *spot)
{
    QImage drawn(spot->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    spot->render(&drawn, QPoint(), QRegion(), {});
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(drawn.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.translated(spot->pos());
}

// The pixels of ink the map's edges cut away, all four edges summed.
int cutPx(const QRect &ink, const QRect &map)
{
    return qMax(0, map.left() - ink.left()) + qMax(0, ink.right() - map.right())
           + qMax(0, map.top() - ink.top()) + qMax(0, ink.bottom() - map.bottom());
}
} // namespace

void tst_EmapPage::namesStayInsideTheMapAtItsEdges_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("name");
    const QList<std::pair<const char *, QPoint>> edges = {
        {"left", QPoint(0, 300)}, {"right", QPoint(799, 300)}, {"bottom", QPoint(400, 599)},
        {"bottom right", QPoint(799, 599)}};
    const QList<std::pair<const char *, QString>> names = {
        {"short", QStringLiteral("A")},
        {"long", QStringLiteral("Main entrance of the north yard")},
        {"CJK", QStringLiteral("北门入口停车场东侧走廊摄像机")}};
    for (const auto &[edge, at] : edges) {
        for (const auto &[kind, name] : names)
            QTest::addRow("%s, %s", edge, kind) << at << name;
    }
}

// A name that fits the map shows whole inside it wherever its icon stands: the names move in
// from the edge, never the icon, and they are centred again once the icon is away from it.
void tst_EmapPage::namesStayInsideTheMapAtItsEdges()
{
    QFETCH(QPoint, at);
    QFETCH(QString, name);
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(1600, 1200));
    m_canvas->resize(800, 600);
    m_canvas->showEmap(labelOf(map), 800, 600);
    m_canvas->setEditMode(true);
    QVERIFY(drop(m_canvas.get(), channel(0)->ID, m_tree.get(), at));
    Widget_emap_Object *spot = m_canvas->objectWidgets().value(0);
    QVERIFY(spot);
    spot->emapObject()->Name = name;
    spot->setObjectText(name);
    const QRect canvas = m_canvas->rect();
    const auto iconAt = [this](Widget_emap_Object *o) {
        return o->iconArea()->mapTo(m_canvas.get(), QPoint(0, 0));
    };
    QFont font = spot->font();
    font.setPixelSize(10);
    const int advance = QFontMetrics(font).horizontalAdvance(name);
    // Inside, whole, off the icon's picture and the panels, and centred under it unless held
    // in by an edge or kept off a panel that lies there.
    // The icon keeps its point (and follows the pointer while dragged) unless, placed, the
    // point lies under one of the map's own panels: then it stands beside them, inside the map.
    const auto standsFor = [&](const QPoint &at) {
        const QPoint p = spot->anchor();
        if (p == at)
            return;
        bool underPanel = false;
        for (const QRect &panel : m_canvas->nameRoom().buttons) {
            underPanel = underPanel || panel.intersects(QRect(at - QPoint(5, 15), QSize(30, 30)));
            QVERIFY(!panel.intersects(QRect(p - QPoint(5, 15), QSize(30, 30))));
        }
        QVERIFY2(underPanel, qPrintable(QStringLiteral("icon at %1,%2 for %3,%4")
                                            .arg(p.x()).arg(p.y()).arg(at.x()).arg(at.y())));
        QVERIFY(m_canvas->rect().contains(QRect(p - QPoint(5, 15), QSize(30, 30))));
    };
    const auto inside = [&](const QPoint &at) {
        const QRect ink = namesInk(spot);
        standsFor(at);
        const QPoint p = spot->anchor();
        QCOMPARE(iconAt(spot), p - QPoint(20, 20));
        QCOMPARE(spot->displayText(), name);
        const QRect names = spot->namesRect().translated(spot->pos());
        const bool centred = qAbs(ink.center().x() - (p.x() + 10)) <= 3;
        const bool heldIn = ink.left() <= 3 || ink.right() >= canvas.right() - 3;
        const QRect under(p.x() + 9 - (names.width() - 1) / 2, p.y() + 40 - names.height(),
                          names.width(), names.height());
        bool inTheWay = false;
        for (const QRect &panel : m_canvas->nameRoom().buttons) {
            QVERIFY2(!names.intersects(panel),
                     qPrintable(QStringLiteral("names %1,%2 %3x%4, panel %5,%6 %7x%8")
                                    .arg(names.x()).arg(names.y()).arg(names.width())
                                    .arg(names.height()).arg(panel.x()).arg(panel.y())
                                    .arg(panel.width()).arg(panel.height())));
            inTheWay = inTheWay || under.intersects(panel);
        }
        inTheWay = inTheWay || !canvas.contains(under);
        QVERIFY(canvas.contains(names));
        QVERIFY2(cutPx(ink, canvas) == 0 && ink.width() >= advance * 8 / 10
                     && (centred || heldIn || inTheWay)
                     && !ink.intersects(QRect(p - QPoint(5, 15), QSize(30, 30))),
                 qPrintable(QStringLiteral("at %1,%2: ink %3..%4 x %5..%6, text %7, cut %8 px")
                                .arg(p.x()).arg(p.y())
                                .arg(ink.left()).arg(ink.right())
                                .arg(ink.top()).arg(ink.bottom())
                                .arg(advance).arg(cutPx(ink, canvas))));
    };
    inside(at);
    if (QTest::currentTestFailed())
        return;

    // Dragged away from the edge and the panels the names are centred under the icon again;
    // dragged back they move in again, and along every edge they stay inside.
    editorMouse(spot, QEvent::MouseButtonPress, spot->iconArea()->geometry().center());
    QVERIFY(spot->isSelected());
    const QPoint middle(400, 200);
    editorMouse(m_canvas.get(), QEvent::MouseMove, middle);
    const QRect centred = namesInk(spot);
    QCOMPARE(iconAt(spot), middle - QPoint(20, 20));
    QVERIFY2(qAbs(centred.center().x() - (middle.x() + 10)) <= 3
                 && centred.top() > middle.y() + 10,
             qPrintable(QStringLiteral("ink %1..%2").arg(centred.left()).arg(centred.right())));
    QList<QPoint> sweep;
    for (int x = 0; x < 800; x += 17)
        sweep << QPoint(x, 0) << QPoint(x, 599);
    for (int y = 0; y < 600; y += 17)
        sweep << QPoint(0, y) << QPoint(799, y);
    sweep << at;
    for (const QPoint &p : std::as_const(sweep)) {
        editorMouse(m_canvas.get(), QEvent::MouseMove, p);
        inside(p);
        if (QTest::currentTestFailed())
            return;
    }
    editorMouse(m_canvas.get(), QEvent::MouseButtonRelease, at);

    // A larger canvas shows more of the map around the icon, the former size brings its edge
    // back, a closer zoom moves it: every object whose point is on the map keeps its names on
    // it.
    const auto allInside = [&](const char *when) {
        const QRect now = m_canvas->rect();
        for (Widget_emap_Object *o : m_canvas->objectWidgets()) {
            if (!now.contains(o->anchor()))
                continue;
            const QRect ink = namesInk(o);
            QVERIFY2(cutPx(ink, now) == 0 && o->displayText() == name,
                     qPrintable(QStringLiteral("%1: at %2,%3 cut %4 px")
                                    .arg(QLatin1String(when))
                                    .arg(o->anchor().x()).arg(o->anchor().y())
                                    .arg(cutPx(ink, now))));
        }
    };
    m_canvas->show();
    m_canvas->resize(1000, 700);
    QCOMPARE(m_canvas->pictureRect(), QRectF(0, 0, 1000, 700));
    standsFor(at);
    allInside("larger");
    m_canvas->resize(800, 600);
    QCOMPARE(m_canvas->pictureRect(), QRectF(0, 0, 800, 600));
    standsFor(at);
    allInside("as before");
    m_canvas->largerres();
    allInside("zoomed");
}

void tst_EmapPage::addMapRefusesWhatIsNoPicture_data()
{
    QTest::addColumn<QString>("cause");
    for (const char *cause : {"sparse 1 GB picture", "random bytes", "a recording", "FIFO"})
        QTest::newRow(cause) << QString::fromLatin1(cause);
}

// A picture for a map is looked at and decoded before a byte is copied into the settings
// folder: a sparse giant, random bytes or a video named as a picture, or a FIFO, give no map,
// no copy, and a notice with the reason.
void tst_EmapPage::addMapRefusesWhatIsNoPicture()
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

void tst_EmapPage::pageClosedWhileItsMapIsRead_data()
{
    QTest::addColumn<double>("zoom");
    // The two ways a map opens: at the canvas's own rate, and at the view stored with it.
    QTest::newRow("opened at the canvas's rate") << 0.0;
    QTest::newRow("opened at its stored view") << 0.5;
}

// The map's picture is read under a wait that serves the window's events: the tab closed
// meanwhile deletes the page, and the open goes no further with it.
void tst_EmapPage::pageClosedWhileItsMapIsRead()
{
    QFETCH(double, zoom);
    KVEmap *map = storedMap(QStringLiteral("plan"), QSize(800, 600));
    QVERIFY(map);
    map->ZoomRate = zoom;
    auto *page = new widget_Emap(nullptr);
    const QPointer<widget_Emap> watched(page);
    page->resize(900, 700);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    KVEmapShowWidget *shown = nullptr;
    for (KVEmapShowWidget *w : page->grid()->thumbnails()) {
        if (w->emap() && w->emap()->ID == map->ID)
            shown = w;
    }
    QVERIFY(shown);
    QCOMPARE(shown->emap()->ZoomRate, zoom);
    CloseInWait close(page);
    page->openMap(int(map->ID));
    QVERIFY(close.closed);
    QVERIFY(!watched);
}

// Add opens each map it stores: the page closed while the first one opens, every map the
// operator chose is stored all the same.
void tst_EmapPage::pageClosedWhileAnAddedMapOpens()
{
    const QStringList chosen = {picture(QStringLiteral("first.png"), QSize(640, 480)),
                                picture(QStringLiteral("second.png"), QSize(640, 480))};
    auto *page = new widget_Emap(nullptr);
    const QPointer<widget_Emap> watched(page);
    page->resize(900, 700);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = dialog->findChild<Widget_AddEmap *>();
        form->nameEdit()->setText(QStringLiteral("added"));
        form->chooseFiles(chosen);
        form->okButton()->click();
        return dialog->result();
    });
    const qsizetype before = Model_ServiceLocator::getEMapsModel()->emaps().size();
    CloseInWait close(page);
    page->toolButton("m_pAddMap")->click();
    QVERIFY(close.closed);
    QVERIFY(!watched);
    QCOMPARE(Model_ServiceLocator::getEMapsModel()->emaps().size(), before + 2);
}

// Add copies the picture under a wait that serves the window's events: the form closed meanwhile
// is deleted inside it, no map is handed on for it and its copy is not left in the maps' folder.
void tst_EmapPage::formClosedWhileItsPictureIsCopied()
{
    const QString source = picture(QStringLiteral("closed.png"), QSize(80, 60));
    const QStringList before = QDir(EmapFiles::folder()).entryList(QDir::Files | QDir::Hidden);
    auto *form = new Widget_AddEmap;
    const QPointer<Widget_AddEmap> watched(form);
    QSignalSpy done(form, &Widget_AddEmap::doneRequest);
    form->nameEdit()->setText(QStringLiteral("Closed"));
    form->pathEdit()->setText(source);
    form->show();
    CloseInWait close(form);
    form->okButton()->click();
    QVERIFY(close.closed);
    QVERIFY(!watched);
    QCOMPARE(done.count(), 0);
    QCOMPARE(QDir(EmapFiles::folder()).entryList(QDir::Files | QDir::Hidden), before);
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("emappage"));
    QApplication app(argc, argv);
    tst_EmapPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emappage.moc"
