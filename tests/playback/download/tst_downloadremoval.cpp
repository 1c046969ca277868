// The record download dialog while the registry removes its channel: the download running is
// stopped on the session it was started on, the operator is told, and the dialog closes.
#include "../RecordDay.h"
#include "RegistryFleet.h"

#include "Dialog_Base.h"
#include "KVSessionServices.h"
#include "KvCalendar.h"
#include "LanguageTable.h"
#include "PlaybackNotices.h"
#include "Widget_Playback.h"
#include "Widget_Playback_FileDownload.h"
#include "Widget_Playback_Video.h"

#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

class tst_DownloadRemoval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closesWithItsChannel_data();
    void closesWithItsChannel();
};

void tst_DownloadRemoval::initTestCase()
{
    Widget_Playback_Video::setDownloadFactory(
        [](KVGroupChannel *ch, Widget_Playback_Video *w) -> QWidget * {
            return new Widget_Playback_FileDownload(ch, w);
        });
}

void tst_DownloadRemoval::cleanupTestCase()
{
    Widget_Playback_Video::setDownloadFactory(nullptr);
    KVSessionServices::reset();
}

void tst_DownloadRemoval::closesWithItsChannel_data()
{
    RegistryFleet::removalRows();
}

void tst_DownloadRemoval::closesWithItsChannel()
{
    QFETCH(int, removal);
    const QString dvr = QStringLiteral("Removal DVR");
    RegistryFleet f;
    f.addDevices({{KVSimDevice::Dvr4, dvr, 7821}});
    KVSimRecordSegment segment;
    segment.channel = 1;
    segment.startUs = usAt(recordDay(), QTime(1, 0));
    segment.endUs = usAt(recordDay(), QTime(1, 0, 8));
    segment.type = 1;
    segment.bytes = 4096;
    f.fleet->addRecordSegment(dvr, segment);
    f.fleet->setDownloadSpeed(0.01);
    QVERIFY(f.loggedIn());
    QStringList toasts;
    connect(PlaybackNotices::instance(), &PlaybackNotices::shown, &f.env.context,
            [&toasts](const QString &text, int) { toasts.append(text); });

    // A day search of the channel, and a download of its first recording.
    Widget_Playback page;
    page.setObjectName(QStringLiteral("playback"));
    page.resize(1200, 800);
    page.show();
    KVSessionServices::setPageSource([&page]() { return QList<QObject *>{&page}; });
    KVGroupChannel *channel = f.channel(1);
    const QString name = channel->Name;
    page.calendar()->setSelectedDate(recordDay());
    f.groups.setData(f.groups.indexForNode(channel), 2, KVGroupsModel::SelectionCheckRole);
    page.searchButton()->click();
    Widget_Playback_Video *window = page.window(0);
    QVERIFY(window->recordsFound());
    window->fileDownload();
    auto *dialog = window->findChild<Widget_Playback_FileDownload *>();
    QVERIFY(dialog);
    QPointer<QWidget> frame = dialog->window();
    dialog->findChild<QTableWidget *>(QStringLiteral("filetable"))
        ->item(0, 0)
        ->setCheckState(Qt::Checked);
    dialog->findChild<QPushButton *>(QStringLiteral("downloadButton"))->click();
    QTRY_VERIFY(dialog->hasDownload());
    f.fleet->clearJournal();

    QVERIFY(f.remove(removal));

    // Stopped while it still ran, the operator told, the dialog closed.
    QCOMPARE(f.calls(QStringLiteral("StopDownloadRecord")), 1);
    QCOMPARE(f.fleet->calls(QStringLiteral("StopDownloadRecord")).first().result, 0);
    QCOMPARE(f.fleet->runningDownloads(), 0);
    QVERIFY(toasts.contains(getText(4300).arg(name)));
    QVERIFY(!dialog->isDownloading());
    QVERIFY(!frame->isVisible());

    // Stop and Cancel pressed before it is gone find nothing of the channel to read.
    dialog->stopdownload();
    dialog->cancel();
    QTRY_VERIFY(frame.isNull());
    QCOMPARE(f.calls(QStringLiteral("StopDownloadRecord")), 1);
    KVSessionServices::setPageSource(nullptr);
}

REGISTRY_TEST_MAIN(tst_DownloadRemoval)
#include "tst_downloadremoval.moc"
