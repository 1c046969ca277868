#pragma once

// Local playback over the local record tree with one channel whose day holds a recording cut
// off by a crash: a few seconds of video without the index, then a hole up to 1 GB, so that its
// end is found only by reading it through. Its row has the start the recorder wrote and, as
// asked, the end the recovery at a start completes it with, or none.

#include "KVGroupChannel.h"
#include "KVLocalPlaybackStore.h"
#include "KVLocalRecordFileInfo.h"
#include "KVTreeModel.h"
#include "KVTreeModelPlaybackStore.h"
#include "MediaFileNames.h"
#include "RecordFileWriter.h"
#include "Widget_Video.h"
#include "Widget_local_Playback_Video.h"
#include "widget_local_playback.h"
#include "KvCalendar.h"
#include "../recording/RecordingTestSupport.h"

#include <memory>

struct LocalDayListFixture
{
    static constexpr qint64 kChannel = 70;
    static constexpr int kSeconds = 4;

    QDate day = QDate::currentDate().addDays(-1);
    QDateTime first = QDateTime(day, QTime(9, 0), Qt::LocalTime).toUTC();
    std::shared_ptr<FakeDrives> drives = std::make_shared<FakeDrives>();
    KVTreeModel *tree = nullptr;
    KVLocalRecordFileInfo row;
    KVGroupChannel channel{QStringLiteral("C70"), kChannel, nullptr};
    QString path;

    qint64 firstUs() const { return MediaFileNames::instantToDeviceTime(first); }

    // False when the file could not be written.
    bool prepare(bool rowHasEnd)
    {
        resetLocalRecording();
        const QString root = drives->addDrive(QStringLiteral("d"), 100000);
        KVTreeModel::setDriveProvider(drives);
        tree = KVTreeModel::instance();
        KVLocalPlaybackStore::install(KVTreeModelPlaybackStore::instance());
        path = root + QStringLiteral("/C70_0_20261201090000.rf");
        if (!writeRecordWithoutIndex(path, firstUs(), kSeconds, qint64(1) << 30))
            return false;
        row.ChannelId = kChannel;
        row.filePath = path;
        row.StartTime = first;
        if (rowHasEnd) {
            row.EndTime = first.addSecs(kSeconds);
            row.timesKnown = true;
        }
        tree->indexRecordFile(int(kChannel), &row);
        return true;
    }

    // The channel dropped on the page's first window on its day: listed, then played.
    void drop(widget_local_playback &page)
    {
        page.calendar()->setSelectedDate(day);
        page.searchResponse(&channel, page.windowAt(0)->surface());
    }

    ~LocalDayListFixture()
    {
        if (tree) {
            tree->clearChecks();
            tree->clearFileLists();
        }
        KVLocalPlaybackStore::install(nullptr);
        resetLocalRecording();
    }
};
