#include "LocalRecordingSetup.h"

#include "KVLocalRecordFileInfosMng.h"
#include "KVLocalRecordOperator.h"
#include "KVLocalRecordRunningInfoModel.h"
#include "KVLocalRecordTreeHooks.h"
#include "KVPageRegistry.h"
#include "KVTreeModel.h"
#include "KVTreeServices.h"
#include "LocalTimeRuler_label.h"
#include "RecordFileRecovery.h"
#include "Widhet_Local_record_ScheAndMng.h"
#include "Window_Main.h"
#include "WorkerThreadSet.h"

#include <QThread>

void LocalRecordingSetup::start(Window_Main *window)
{
    // The rows are made to match the record files: files a killed session left open get their
    // times, files without a frame go, files whose rows the database refused up to the exit
    // are indexed again. With a window, on the recorder's thread before its first pass (a
    // save folder of 100,000 files takes a good part of a second); the tree lists them again
    // when it is done.
    KVLocalRecordFileInfosMng *index = KVLocalRecordFileInfosMng::current();
    KVLocalRecordOperator *recorder = KVLocalRecordOperator::instance();
    // A recorder already on a thread of its own is not started again: its recovery runs here.
    if (window && recorder->thread() == QThread::currentThread())
        recorder->recoverAtStart(index, RecordFileRecovery::startFolders());
    else
        RecordFileRecovery::atStart(index);
    KVTreeModel *tree = KVTreeModel::instance();
    tree->rebuild();
    KVLocalRecordTreeHooks::install([]() {
        KVTreeModel *t = KVTreeModel::existing();
        return t && t->localPlaybackOpen();
    }, []() {
        if (KVTreeModel *t = KVTreeModel::existing())
            t->recordVideoFilePathChange();
    });
    // The local playback ruler fits itself to the day lists the tree holds.
    LocalTimeRuler_label::setSpanSource([](QTime *start, QTime *end) {
        if (KVTreeModel *t = KVTreeModel::existing()) {
            t->refreshPlaySpan();
            *start = t->spanStart();
            *end = t->spanEnd();
        }
    });
    KVLocalRecordRunningInfoModel *table = KVLocalRecordRunningInfoModel::instance();
    QObject::connect(recorder, &KVLocalRecordOperator::localRecordStatusChanegeReq, table,
                     &KVLocalRecordRunningInfoModel::localRecordStatusChanegeRes);
    KVTreeServices::setRecorder(recorder);
    if (!window)
        return;
    // Closing: the timer stops on the recorder's thread; the main window closes the files
    // itself through the tree services (before the devices log out), then quitSig runs the
    // recorder's quit with the other workers.
    QObject::connect(window, &Window_Main::recordStop, recorder, &KVLocalRecordOperator::quitWork);
    // From the recorder's thread: the toast is shown on the window's.
    QObject::connect(recorder, &KVLocalRecordOperator::addLocalRecordSavepath, window,
                     &Window_Main::addLocalRecordSavepathRes, Qt::QueuedConnection);
    QObject::connect(recorder, &KVLocalRecordOperator::startRecoveryDone, tree,
                     [](int timesRead, int frameless, int indexed) {
                         if (timesRead + frameless + indexed == 0)
                             return;
                         if (KVTreeModel *t = KVTreeModel::existing())
                             t->recordVideoFilePathChange();
                     }, Qt::QueuedConnection);
    // The start's recovery blocks the recorder's thread: the exit asks it to stop first, and it
    // ends between two files.
    window->workers()->addWorker(recorder, "doWork", "quitWork", [recorder]() {
        recorder->requestStop();
    });
}

void LocalRecordingSetup::registerPage()
{
    KVPageKind kind;
    kind.viewType = KVPageKind::LocalRecordSchedule;
    kind.objectName = QStringLiteral("localrecordschedule");
    kind.textId = 1315;
    kind.iconName = QStringLiteral("local_record_schedule");
    kind.create = [](QWidget *owner) -> QWidget * {
        auto *page = new Widhet_Local_record_ScheAndMng(owner);
        page->setObjectName(QStringLiteral("localrecordschedule"));
        return page;
    };
    KVPageRegistry::add(kind);
}
