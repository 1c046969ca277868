// The map's pop-up live video while the registry removes what it shows: the frame stops its
// stream while the objects still exist and closes its dialog the way the operator would, so
// the map editor or the alarm console holding it lets go of it.
#include "RegistryFleet.h"

#include "Dialog_Base.h"
#include "KVPreviewVideoForEmap.h"
#include "PreviewVideo.h"

#include <QPointer>
#include <QSignalSpy>

class tst_EmapPopupRemoval : public QObject
{
    Q_OBJECT

private slots:
    void closesWithItsChannel_data();
    void closesWithItsChannel();
};

void tst_EmapPopupRemoval::closesWithItsChannel_data()
{
    RegistryFleet::removalRows();
}

void tst_EmapPopupRemoval::closesWithItsChannel()
{
    QFETCH(int, removal);
    RegistryFleet f;
    f.addDevices({{KVSimDevice::Dvr4, QStringLiteral("Map DVR"), 7811}});
    QVERIFY(f.loggedIn());
    // As both holders make it: the frame inside a dialog deleted on close.
    auto *frame = new KVPreviewVideoForEmap(f.channel(1));
    QPointer<Dialog_Base> dialog = new Dialog_Base(frame, QStringLiteral("T464"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy closeRequests(dialog.data(), &Dialog_Base::sendCloseReq);
    dialog->show();
    QVERIFY(frame->pane()->previewHandle());
    f.fleet->clearJournal();

    QVERIFY(f.remove(removal));

    // The stream was stopped while it still ran, then the holder was asked to close.
    QCOMPARE(f.calls(QStringLiteral("StopPreview")), 1);
    QCOMPARE(f.fleet->calls(QStringLiteral("StopPreview")).first().result, 0);
    QVERIFY(frame->isClosed());
    QCOMPARE(closeRequests.count(), 1);
    QVERIFY(!dialog->isVisible());

    // Used and closed again before it is gone: nothing of the channel is read.
    QTest::mouseClick(frame, Qt::LeftButton);
    frame->closeVideo();
    dialog->closeDialog();
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(f.calls(QStringLiteral("StopPreview")), 1);
}

REGISTRY_TEST_MAIN(tst_EmapPopupRemoval)
#include "tst_emappopupremoval.moc"
