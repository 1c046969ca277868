/*
 * Saves a list of windows to an INI file and loads it back, and checks what a damaged, missing,
 * blocking or oversized file yields. initTestCase() has to run first, because it points the
 * settings root at a temporary directory that the whole run shares. Each case then puts its own
 * content at sessionFileName(), through saveUiStatus() or as raw text through writeRaw(), and
 * checks what loadUiStatus() returns. Some cases also read the file with QSettings to see the keys
 * themselves.
 */
#include "AppNames.h"
#include "FifoGuard.h"
#include "KVSessionFile.h"
#include "UserSettings.h"

#include <QSettings>
#include <QtTest>

namespace {

// Three views, one for each shape the file must hold: no lists, a grid with two streams, and a
// map. The cases address them by position, so changing their order breaks the key checks as well
// as the round trip.
WindowStatus mainWindow()
{
    WindowStatus w;
    w.geometry = QRect(10, 20, 1280, 720);
    w.isCurWindow = true;
    w.isMainWindow = true;
    w.maxTabIndex = 2;
    ViewStatus panel;  // control panel: neither grids nor maps
    panel.order = 0;
    ViewStatus live;
    live.viewType = 1;
    live.isCurView = true;
    live.order = 1;
    MainViewStatus grid;
    grid.screenIndex = 17;
    grid.screenBeginIndex = 16;
    grid.autoSwitchInterval = 30;
    grid.autoSwitchIsOn = 1;
    // The first id needs 64 bits: cut to 32 it would come back as 705032705. The 7 of the second
    // stream is read back by noKeysOfEarlierSessionsRemain().
    grid.streams << StreamStatus{5000000001LL, 3, 1, 1} << StreamStatus{7, 0, 0, 0};
    live.mainViews << grid;
    ViewStatus map;
    map.viewType = 8;
    map.order = 2;
    map.emaps << EmapStatus{-1};
    w.views << panel << live << map;
    return w;
}

// Replaces the session file with the given bytes, creating its directory first because QFile does
// not. The file is flushed and closed when f goes out of scope, before the caller loads it. A
// failing QVERIFY here leaves only this function; the calling case goes on.
void writeRaw(const QByteArray &ini)
{
    QFile f(sessionFileName());
    QDir().mkpath(QFileInfo(f).absolutePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ini);
}

} // namespace

class TstSessionFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip();
    void emptySessionKeepsOnlyTheSize();
    void noKeysOfEarlierSessionsRemain();
    void missingKeysReadAsNull();
    void corruptFileIsReadAsFarAsValid();
    void garbageFileReadsEmpty();
    void fifoReadsEmptyAtOnce();
    void oversizedFileIsKeptAsideUnread();

private:
    QTemporaryDir m_dir;
};

void TstSessionFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    companyName() = "testco";
    statusConfigName() = "vexa/statusConfig";
    setUserSettingsRoot(m_dir.path());
    // A failure in initTestCase() makes Qt Test skip the cases, so none of them writes to a
    // session file outside the temporary directory.
    QVERIFY(sessionFileName().startsWith(m_dir.path()));
}

void TstSessionFile::roundTrip()
{
    WindowStatus detached;
    detached.geometry = QRect(-200, 0, 640, 480);
    detached.isFullScreen = true;
    detached.maxTabIndex = -1;
    saveUiStatus({mainWindow(), detached});
    // The operator's windows and views are theirs alone, like the settings beside them.
    QCOMPARE(QFile::permissions(sessionFileName())
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    const QList<WindowStatus> back = loadUiStatus();
    QCOMPARE(back.size(), 2);
    const WindowStatus &w = back.first();
    QCOMPARE(w.geometry, QRect(10, 20, 1280, 720));
    QVERIFY(w.isMainWindow && w.isCurWindow && !w.isFullScreen);
    QCOMPARE(w.maxTabIndex, 2);
    QCOMPARE(w.views.size(), 3);
    QCOMPARE(w.views[0].mainViews.size(), 0);
    QCOMPARE(w.views[0].emaps.size(), 0);
    const ViewStatus &live = w.views[1];
    QVERIFY(live.isCurView);
    QCOMPARE(live.mainViews.size(), 1);
    QCOMPARE(live.mainViews[0].screenIndex, 17);
    QCOMPARE(live.mainViews[0].autoSwitchInterval, 30);
    QCOMPARE(live.mainViews[0].streams.size(), 2);
    QCOMPARE(live.mainViews[0].streams[0].groupChannelID, 5000000001LL);  // above 2^32
    QCOMPARE(live.mainViews[0].streams[0].videoIndex, 3);
    QCOMPARE(w.views[2].emaps.size(), 1);
    QCOMPARE(w.views[2].emaps[0].emapIDIndex, -1);
    QCOMPARE(back[1].geometry, QRect(-200, 0, 640, 480));
    QVERIFY(back[1].isFullScreen && !back[1].isMainWindow);
    QCOMPARE(back[1].maxTabIndex, -1);
}

void TstSessionFile::emptySessionKeepsOnlyTheSize()
{
    saveUiStatus({});
    // Reads the file directly, since loadUiStatus() would not reveal stray keys. The full key list
    // is compared, so a single extra key fails the case.
    QSettings raw(sessionFileName(), QSettings::IniFormat);
    QCOMPARE(raw.allKeys(), QStringList{"window_status/size"});
    QCOMPARE(raw.value("window_status/size").toInt(), 0);
    QVERIFY(loadUiStatus().isEmpty());
}

void TstSessionFile::noKeysOfEarlierSessionsRemain()
{
    // After the second save, size=1 alone would hide old entries 2 and 3 from loadUiStatus(), so
    // the keys are searched too.
    saveUiStatus({mainWindow(), mainWindow(), mainWindow()});
    saveUiStatus({mainWindow()});
    QCOMPARE(loadUiStatus().size(), 1);
    QSettings raw(sessionFileName(), QSettings::IniFormat);
    for (const QString &key : raw.allKeys())
        QVERIFY2(!key.startsWith("window_status/2/") && !key.startsWith("window_status/3/"),
                 qPrintable(key));
    // Every level carries its size, also when its list is empty.
    QCOMPARE(raw.value("window_status/1/view_status/1/mainview_status/size").toInt(), 0);
    QCOMPARE(raw.value("window_status/1/view_status/2/Emap_status/size").toInt(), 0);
    // File indexes start at 1 and list indexes at 0: this is views[1].mainViews[0].streams[1] of
    // mainWindow().
    QCOMPARE(raw.value("window_status/1/view_status/2/mainview_status/1/stream_status/2/"
                       "groupChannelID").toLongLong(), 7);
}

void TstSessionFile::missingKeysReadAsNull()
{
    // A backslash in an INI key separates groups, so 1\maxTabIndex under [window_status] is read
    // as window_status/1/maxTabIndex.
    writeRaw("[window_status]\nsize=1\n1\\maxTabIndex=0\n"
             "1\\view_status\\size=1\n1\\view_status\\1\\viewType=1\n"
             "1\\view_status\\1\\mainview_status\\size=1\n"
             "1\\view_status\\1\\mainview_status\\1\\stream_status\\size=1\n"
             "1\\view_status\\1\\mainview_status\\1\\stream_status\\1\\videoIndex=4\n");
    const QList<WindowStatus> back = loadUiStatus();
    QCOMPARE(back.size(), 1);
    QVERIFY(!back[0].isFullScreen);
    QVERIFY(back[0].geometry.isEmpty());
    QCOMPARE(back[0].views.size(), 1);
    const StreamStatus st = back[0].views[0].mainViews.value(0).streams.value(0);
    QCOMPARE(st.videoIndex, 4);
    QCOMPARE(st.groupChannelID, 0);
}

void TstSessionFile::corruptFileIsReadAsFarAsValid()
{
    // The sizes claim far more than is there, or are negative. Only entries that are present
    // count, a size of -5 gives an empty list, and values that cannot be parsed fall back to
    // false, an empty rectangle or 0.
    writeRaw("[window_status]\nsize=2147483647\n"
             "1\\isFullScreen=banana\n1\\windowGeometry=notarect\n1\\maxTabIndex=x\n"
             "1\\view_status\\size=99999999\n"
             "1\\view_status\\1\\viewType=1\n"
             "1\\view_status\\1\\mainview_status\\size=-5\n"
             "1\\view_status\\2\\viewType=4242\n"
             "1\\view_status\\3\\viewType=4\n"
             "1\\view_status\\3\\Emap_status\\size=1000000000\n"
             "1\\view_status\\3\\Emap_status\\1\\emapIDIndex=zz\n");
    const QList<WindowStatus> back = loadUiStatus();
    QCOMPARE(back.size(), 1);  // the claimed two billion windows stop at the last present
    const WindowStatus &w = back.first();
    QVERIFY(!w.isFullScreen);
    QVERIFY(w.geometry.isEmpty());
    QCOMPARE(w.maxTabIndex, 0);
    QCOMPARE(w.views.size(), 2);  // the page of unknown kind is skipped
    QCOMPARE(w.views[0].viewType, 1);
    QVERIFY(w.views[0].mainViews.isEmpty());
    // View 2 is dropped and the list closes up, so entry 3 of the file lands at index 1.
    QCOMPARE(w.views[1].viewType, 4);
    QCOMPARE(w.views[1].emaps.size(), 1);
    QCOMPARE(w.views[1].emaps[0].emapIDIndex, 0);
}

void TstSessionFile::garbageFileReadsEmpty()
{
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The 18 bytes include the literal's closing zero.
    writeRaw(QByteArray("\x00\xff\xfe[[[=\n\x01\x02size=3\n", 18));
    QVERIFY(loadUiStatus().isEmpty());
    QFile::remove(sessionFileName());
    QVERIFY(loadUiStatus().isEmpty());
}

void TstSessionFile::fifoReadsEmptyAtOnce()
{
    // The file's name is worked out as the settings library names it, without opening it.
    {
        QSettings probe(QSettings::IniFormat, QSettings::UserScope, companyName(),
                        statusConfigName());
        QCOMPARE(sessionFileName(), probe.fileName());
    }
    QFile::remove(sessionFileName());
    QVERIFY(FifoGuard::make(sessionFileName()));
    // Starts as false so that a load that never finishes cannot pass. The time limit is there
    // because opening a FIFO for reading normally blocks until a writer appears.
    bool empty = false;
    QVERIFY(FifoGuard::finishesWithin(5000, sessionFileName(),
                                      [&empty] { empty = loadUiStatus().isEmpty(); }));
    QVERIFY(empty);
    // The next save replaces it with a real file.
    saveUiStatus({});
    QVERIFY(QFileInfo(sessionFileName()).isFile());
}

void TstSessionFile::oversizedFileIsKeptAsideUnread()
{
    saveUiStatus({mainWindow()});
    QFile f(sessionFileName());
    QVERIFY(f.open(QIODevice::Append));
    // A valid session followed by a comment that takes it past the limit.
    QVERIFY(f.write("; " + QByteArray(int(kMaxSessionFileBytes), 'x') + "\n") > 0);
    // Closing flushes the buffered bytes, so the size taken next is the full one. It has to be
    // taken before loading, which moves the file away.
    f.close();
    const qint64 size = QFileInfo(sessionFileName()).size();
    QString kept;
    QVERIFY(loadUiStatus(&kept).isEmpty());
    QVERIFY(!kept.isEmpty());
    QCOMPARE(QFileInfo(kept).size(), size);
    QVERIFY(!QFileInfo::exists(sessionFileName()));
    // Within the limit it is read as always.
    saveUiStatus({mainWindow()});
    kept.clear();
    QCOMPARE(loadUiStatus(&kept).size(), 1);
    QVERIFY(kept.isEmpty());
}

QTEST_GUILESS_MAIN(TstSessionFile)
#include "tst_sessionfile.moc"
