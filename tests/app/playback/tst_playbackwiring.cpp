// The running client's registrations reach remote playback: the "playback" tab kind builds the
// page the shell and the device side talk to, and the default-password change and the record
// download dialog are installed.
#include "KVPageRegistry.h"
#include "KVPlaybackPage.h"
#include "KVShellPage.h"
#include "PageRegistrations.h"
#include "PlaybackPasswordChange.h"
#include "Widget_Playback.h"
#include "Widget_Playback_FileDownload.h"
#include "Widget_Playback_Video.h"

#include <QtTest>

#include <memory>

class tst_PlaybackWiring : public QObject
{
    Q_OBJECT

private slots:
    void playbackTabIsRegistered()
    {
        KVPageRegistry::reset();
        PlaybackPasswordChange::setHandler(nullptr);
        Widget_Playback_Video::setDownloadFactory(nullptr);
        registerPages();
        const KVPageKind *kind = KVPageRegistry::find(QStringLiteral("playback"));
        QVERIFY(kind);
        QCOMPARE(kind->viewType, int(KVPageKind::Playback));
        QCOMPARE(kind->textId, 1306);
        QCOMPARE(KVPageRegistry::findByViewType(KVPageKind::Playback), kind);
        QVERIFY(PlaybackPasswordChange::installed());

        QWidget owner;
        std::unique_ptr<QWidget> page(kind->create(&owner));
        QCOMPARE(page->objectName(), QStringLiteral("playback"));
        QVERIFY(qobject_cast<Widget_Playback *>(page.get()));
        QVERIFY(dynamic_cast<KVPlaybackPage *>(page.get()));
        auto *shell = dynamic_cast<KVShellPage *>(page.get());
        QVERIFY(shell);
        QCOMPARE(shell->ownerWindow(), &owner);
        QVERIFY(!shell->isMediaRunning());
        QVERIFY(kind->isBusy);
        QVERIFY(!kind->isBusy(page.get()));

        // A window's download button opens the download dialog for its channel.
        QVERIFY(Widget_Playback_Video::hasDownloadFactory());
        Widget_Playback_Video *window = qobject_cast<Widget_Playback *>(page.get())->window(0);
        QVERIFY(window);
        const auto factory = Widget_Playback_Video::installedDownloadFactory();
        std::unique_ptr<QWidget> dialog(factory(nullptr, window));
        QVERIFY(qobject_cast<Widget_Playback_FileDownload *>(dialog.get()));
        KVPageRegistry::reset();
    }
};

QTEST_MAIN(tst_PlaybackWiring)
#include "tst_playbackwiring.moc"
