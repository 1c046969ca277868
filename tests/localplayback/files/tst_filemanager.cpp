// The file manager: the thumbnail grid and its page bar, the picture and video searches over
// real day folders, save-as through the copy dialog, delete with its question, and the page.
#include "CaptureSearchWidget.h"
#include "Dialog_Base.h"
#include "FileCopyWorker.h"
#include "HashLanguage.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "DayListStore.h"
#include "SelfChild.h"
#include "LocalFileSpan.h"
#include "KVPictureView.h"
#include "KVUser.h"
#include "KvComboBox.h"
#include "KvDateTimeEdit.h"
#include "KvFileNameProvider.h"
#include "KVSkin.h"
#include "MediaFileNames.h"
#include "ModelTestEnv.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageButtonBox.h"
#include "ProgressDialog.h"
#include "VideoSearchWidget.h"
#include "Widget_ConfirmBox.h"
#include "Widget_FileManagement.h"
#include "Widget_Popup.h"
#include "WidgetGeometry.h"
#include "WorkerThreadSet.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <atomic>
#include <memory>
#include <thread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QImage picture(const QColor &colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Answers the next modal frame (the opener is blocked in its exec meanwhile).
void onNextModal(const std::function<void(Dialog_Base *)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (frame && frame->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(frame);
        }
    });
    timer->start();
}

QStringList toastsOnScreen()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *popup = qobject_cast<Widget_Popup *>(w);
        if (popup && popup->isVisible() && popup->textLabel())
            texts << popup->textLabel()->text();
    }
    return texts;
}

void closeToasts()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Widget_Popup *>(w))
            w->close();
    }
}

// A media file's name as the client writes it: "<device>_<channel>_<type>_<group device>_
// <group channel>_<stamp>" in the stamp's day folder.
QString mediaName(const QString &base, const QDateTime &at, int type, qint64 groupDevice,
                  qint64 channel, const QString &ext)
{
    return QStringLiteral("%1/%2/Yard_CH1_%3_%4_%5_%6.%7")
        .arg(base, at.toString(QStringLiteral("yyyyMMdd")))
        .arg(type)
        .arg(groupDevice)
        .arg(channel)
        .arg(at.toString(QStringLiteral("yyyyMMddhhmmss")), ext);
}

void clickCell(KVPictureView &view, int cell, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(&view, Qt::LeftButton, modifiers, view.cellRect(cell).center());
}

} // namespace

class TestFileManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void viewGridAndPages();
    void viewSelectionAndThumbnails();
    void pageBarBlocks();
    void pageBarSpinBoxShowsWhole_data();
    void pageBarSpinBoxShowsWhole();
    void copyDialogProgressAndCancel();
    void aDialogGoesPastACopyThatNeverReturns();
    void copyStopsWithinABlock_data();
    void copyStopsWithinABlock();
    void searchByTreeAndUnknownSources();
    void saveAsRules();
    void deleteQuestionAndCompanions();
    void pageWiring();

private:
    QString writePicture(const QDateTime &at, qint64 groupDevice, qint64 channel,
                         const QString &ext = QStringLiteral("jpg"));
    QString writeVideo(const QDateTime &at, qint64 groupDevice, qint64 channel);

    QTemporaryDir m_media;
    std::unique_ptr<Model_ServiceLocator> m_registry;
    KVGroup *m_group = nullptr;
    KVGroupDevice *m_groupDevice = nullptr;
    QString m_pictures;
    QString m_videos;
    QStringList m_chooserTitles;
    QStringList m_chooserAnswers; // "" = accepted empty, "<cancel>" = cancelled
};

void TestFileManager::initTestCase()
{
    HashLanguage::load({{403, QStringLiteral("%1 pages")},
                        {107, QStringLiteral("#107 %1")},
                        {429, QStringLiteral("#429 %1/%2 ")},
                        {3950, QStringLiteral("#3950 %1 %2")},
                        {4773, QStringLiteral("#4773 %1")}});
    QVERIFY(m_media.isValid());
    m_pictures = m_media.filePath(QStringLiteral("pictures"));
    m_videos = m_media.filePath(QStringLiteral("videos"));
    KVConfig::instance()->m_picturePath.setString(m_pictures);
    KVConfig::instance()->m_videoPath.setString(m_videos);
    QVERIFY(ModelTestEnv::freshDatabase());
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = quint8(KVUser::SuperUser);
    Model_ServiceLocator::setCurrentUser(user);
    m_registry = std::make_unique<Model_ServiceLocator>();
    m_registry->initBaseModels();
    m_registry->initModels();
    auto *device = new KVDevice;
    device->Name = QStringLiteral("Yard");
    device->Address = QStringLiteral("10.9.9.9");
    device->Port = 7070;
    device->ChannelNum = 4;
    QCOMPARE(Model_ServiceLocator::getDevicesModel()->addDevice(device, false), 0);
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    m_group = groups->addGroup(QStringLiteral("Site"));
    QVERIFY(m_group);
    const QModelIndex groupIndex = groups->indexOfGroup(m_group);
    groups->addDeviceToGroup(device, groupIndex, m_group);
    QCOMPARE(m_group->groupDevices().size(), 1);
    m_groupDevice = m_group->groupDevices().first();
    QCOMPARE(m_groupDevice->groupChannels().size(), 4);

    KvFileNameProvider::setRequestChooser(
        [this](const KvFileNameProvider::Request &request, QString *chosen) {
            m_chooserTitles << request.title;
            const QString answer = m_chooserAnswers.isEmpty() ? QStringLiteral("<cancel>")
                                                              : m_chooserAnswers.takeFirst();
            if (answer == QLatin1String("<cancel>"))
                return false;
            *chosen = answer;
            return true;
        });
}

void TestFileManager::init()
{
    QDir(m_pictures).removeRecursively();
    QDir(m_videos).removeRecursively();
    QDir().mkpath(m_pictures);
    QDir().mkpath(m_videos);
    m_chooserTitles.clear();
    m_chooserAnswers.clear();
    KVLocalPlaybackStore::install(nullptr);
}

void TestFileManager::cleanup()
{
    closeToasts();
}

void TestFileManager::cleanupTestCase()
{
    KvFileNameProvider::setRequestChooser(nullptr);
    m_registry.reset();
    Model_ServiceLocator::setCurrentUser(nullptr);
}

QString TestFileManager::writePicture(const QDateTime &at, qint64 groupDevice, qint64 channel,
                                      const QString &ext)
{
    const QString path = mediaName(m_pictures, at, 2, groupDevice, channel, ext);
    QDir().mkpath(QFileInfo(path).absolutePath());
    picture(Qt::darkCyan).save(path);
    return path;
}

QString TestFileManager::writeVideo(const QDateTime &at, qint64 groupDevice, qint64 channel)
{
    const QString path = mediaName(m_videos, at, 1, groupDevice, channel, QStringLiteral("rf"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("not a real record");
    return path;
}

void TestFileManager::viewGridAndPages()
{
    KVPictureView view;
    QSignalSpy pages(&view, &KVPictureView::pageCountChanged);
    QSignalSpy current(&view, &KVPictureView::curPageChanged);
    view.resize(400, 320);
    // A hidden widget gets its resize event only when shown.
    view.show();
    QCOMPARE(view.rows(), 2);
    QCOMPARE(view.columns(), 2);
    QStringList files;
    for (int i = 0; i < 9; ++i)
        files << QStringLiteral("/none/%1.png").arg(i);
    view.addFiles(files);
    QCOMPARE(view.pageCount(), 3);
    QCOMPARE(view.curPage(), 0);
    view.setCurPage(100);
    QCOMPARE(view.curPage(), 2);
    current.clear();
    view.setCurPage(-5);
    QCOMPARE(view.curPage(), -1);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first().first().toInt(), -1);
    view.setCurPage(0);

    // clear: the page goes first, then the count.
    QList<QString> order;
    connect(&view, &KVPictureView::curPageChanged, this,
            [&order](int p) { order << QStringLiteral("page %1").arg(p); });
    connect(&view, &KVPictureView::pageCountChanged, this,
            [&order](int n) { order << QStringLiteral("count %1").arg(n); });
    view.clear();
    QCOMPARE(order, (QList<QString>{"page -1", "count 0"}));

    view.resize(400, 300);
    QCOMPARE(view.rows(), 1);
    // Too small for one cell: nothing counts.
    KVPictureView tiny;
    tiny.resize(200, 300);
    tiny.show();
    tiny.addFiles(files);
    QCOMPARE(tiny.pageCount(), 0);
    QCOMPARE(tiny.curPage(), -1);

    // A path listed twice loses only its first entry.
    view.addFiles({"/a.png", "/b.png", "/a.png"});
    view.removePictures({"/a.png", "/missing.png"});
    QCOMPARE(view.files(), (QStringList{"/b.png", "/a.png"}));
}

void TestFileManager::viewSelectionAndThumbnails()
{
    const QDateTime now(QDate(2024, 5, 1), QTime(10, 0, 0));
    const QString shot = writePicture(now, 7, 70);
    const QString withPicture = writeVideo(now.addSecs(1), 7, 70);
    picture(Qt::red).save(MediaFileNames::pictureNameForFile(withPicture), "PNG");
    const QString bare = writeVideo(now.addSecs(2), 7, 70);

    KVPictureView view;
    view.resize(620, 320);
    view.addFiles({shot, withPicture, bare, shot});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.cachedThumbnails(), 4);

    QImage thumb = KVPictureView::thumbnailFor(withPicture);
    QCOMPARE(thumb.size(), QSize(186, 137));
    QCOMPARE(QColor(thumb.pixel(90, 60)), QColor(Qt::red));
    QImage fallback = KVPictureView::thumbnailFor(bare);
    QImage icon(iconPath(QStringLiteral("record-default-snap")));
    QVERIFY(!icon.isNull());
    QCOMPARE(fallback, icon.scaled(186, 137, Qt::IgnoreAspectRatio, Qt::FastTransformation));

    QSignalSpy clicked(&view, &KVPictureView::mouseClicked);
    clickCell(view, 1);
    clickCell(view, 2, Qt::ControlModifier);
    QCOMPARE(view.selectedFiles(), (QStringList{withPicture, bare}));
    clickCell(view, 1, Qt::ControlModifier);
    QCOMPARE(view.selectedFiles(), QStringList{bare});
    clickCell(view, 2);
    QCOMPARE(view.selectedFiles(), QStringList{bare});
    QCOMPARE(clicked.size(), 4);
    QCOMPARE(clicked.first().first().toString(), withPicture);

    // A rubber band over the first two cells replaces the selection.
    const QPoint from = view.cellRect(0).topLeft() + QPoint(5, 5);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(view.cellRect(1).center()),
                     QPointF(view.mapToGlobal(view.cellRect(1).center())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, view.cellRect(1).center());
    QCOMPARE(view.selectedFiles(), (QStringList{shot, withPicture}));

    QSignalSpy doubled(&view, &KVPictureView::mouseDoubleClicked);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, view.cellRect(2).center());
    QCOMPARE(doubled.size(), 1);
    QCOMPARE(doubled.first().first().toString(), bare);
}

void TestFileManager::pageBarBlocks()
{
    PageButtonBox bar;
    bar.show();
    QVERIFY(!bar.pageButton(0)->isVisible());
    QVERIFY(!bar.totalLabel()->isVisible());
    QSignalSpy chosen(&bar, &PageButtonBox::pageIndexChanged);
    bar.setPageCount(25);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 0);
    QVERIFY(bar.pageButton(0)->isChecked());
    QVERIFY(bar.pageButton(9)->isVisible());
    QVERIFY(bar.nextButton()->isVisible() && bar.lastButton()->isVisible());
    QVERIFY(!bar.firstButton()->isVisible() && !bar.previousButton()->isVisible());
    QCOMPARE(bar.totalLabel()->text(), QStringLiteral("25 pages"));

    bar.previousButton()->click();
    QCOMPARE(bar.pageButton(0)->text(), QStringLiteral("1"));
    bar.nextButton()->click();
    QCOMPARE(bar.pageButton(0)->text(), QStringLiteral("11"));
    QVERIFY(bar.firstButton()->isVisible());
    bar.nextButton()->click();
    QCOMPARE(bar.pageButton(0)->text(), QStringLiteral("21"));
    QVERIFY(bar.pageButton(4)->isVisible());
    QVERIFY(!bar.pageButton(5)->isVisible());
    QVERIFY(!bar.nextButton()->isVisible() && !bar.lastButton()->isVisible());
    // Paging through blocks sends nothing.
    QCOMPARE(chosen.size(), 1);

    bar.setCurrentPage(14);
    QCOMPARE(bar.pageButton(0)->text(), QStringLiteral("11"));
    QVERIFY(bar.pageButton(4)->isChecked());
    QCOMPARE(chosen.last().first().toInt(), 14);
    const int sent = int(chosen.size());
    bar.pageButton(4)->click();
    QCOMPARE(chosen.size(), sent);
    bar.pageButton(6)->click();
    QCOMPARE(chosen.last().first().toInt(), 16);
    QCOMPARE(bar.spinBox()->value(), 17);

    bar.setPageCount(0);
    QCOMPARE(bar.currentPage(), 0);
    for (int i = 0; i < PageButtonBox::BlockSize; ++i)
        QVERIFY(!bar.pageButton(i)->isVisible());
    QVERIFY(!bar.totalLabel()->isVisible() && !bar.spinBox()->isVisible());
}

void TestFileManager::pageBarSpinBoxShowsWhole_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("1") << 1;
    QTest::newRow("9") << 9;
    QTest::newRow("120") << 120;
    QTest::newRow("12345") << 12345;
}

// Under the client's style sheet the page box shows both step arrows and room for a page
// number of three digits at least (its highest page past that), and the total stands apart
// from it.
void TestFileManager::pageBarSpinBoxShowsWhole()
{
    QFETCH(int, pages);
    QVERIFY(KVSkin::apply(qApp));
    PageButtonBox bar;
    bar.setPageCount(pages);
    bar.setCurrentPage(pages - 1);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QStringList found = WidgetGeometry::squeezedSpinBoxes(&bar);
    found << WidgetGeometry::cutTexts(&bar) << WidgetGeometry::labelsOverNeighbours(&bar);
    const QLineEdit *edit = bar.spinBox()->findChild<QLineEdit *>();
    QVERIFY(edit);
    if (edit->fontMetrics().horizontalAdvance(QStringLiteral("999")) > edit->width() - 4)
        found << QStringLiteral("no room for \"999\" in %1 px").arg(edit->width() - 4);
    const int gap = bar.totalLabel()->x() - bar.spinBox()->geometry().right() - 1;
    if (gap < 5)
        found << QStringLiteral("the total stands %1 px after the box").arg(gap);
    qApp->setStyleSheet(QString());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestFileManager::copyDialogProgressAndCancel()
{
    QStringList sources;
    for (int i = 0; i < 5; ++i) {
        const QString path = m_media.filePath(QStringLiteral("src/f%1.jpg").arg(i));
        QDir().mkpath(QFileInfo(path).absolutePath());
        picture(Qt::blue).save(path);
        sources << path;
    }
    const QString target = m_media.filePath(QStringLiteral("copies"));
    QDir(target).removeRecursively();
    QDir().mkpath(target);

    // Three files: one label and bar step per file, closed after the third.
    {
        auto *dialog = new ProgressDialog(sources.mid(0, 3), target);
        QStringList labels;
        QList<int> bars;
        auto note = [&] {
            labels << dialog->messageLabel()->text();
            bars << dialog->progressBar()->value();
        };
        connect(dialog, &ProgressDialog::addCopyFile, this, note, Qt::DirectConnection);
        Dialog_Base frame(dialog, QStringLiteral("copy"));
        frame.setRefuseClose(true);
        dialog->startCopy();
        frame.exec();
        QCOMPARE(labels, (QStringList{"#429 1/3 f0.jpg", "#429 2/3 f1.jpg", "#429 3/3 f2.jpg"}));
        QCOMPARE(bars, (QList<int>{0, 1, 2}));
        QCOMPARE(QDir(target).entryList(QDir::Files).size(), 3);
    }

    // Cancel as the second of five is asked for: it is stopped, nothing more is copied.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    {
        auto *dialog = new ProgressDialog(sources, target);
        Dialog_Base frame(dialog, QStringLiteral("copy"));
        frame.setRefuseClose(true);
        int requests = 0;
        connect(dialog, &ProgressDialog::addCopyFile, this, [&] {
            if (++requests == 2)
                dialog->cancelButton()->click();
        }, Qt::DirectConnection);
        dialog->startCopy();
        // Escape and close are refused while it copies.
        frame.close();
        frame.exec();
        QCOMPARE(requests, 2);
        // The second copy may have ended before the stop reached its thread (a file of one
        // block): then it is whole. Nothing after it is copied, and nothing is left half.
        const QStringList copied = QDir(target).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(copied == QStringList{"f0.jpg"} || copied == (QStringList{"f0.jpg", "f1.jpg"}),
                 qPrintable(copied.join(QLatin1Char(' '))));
        if (copied.size() == 2)
            QCOMPARE(QFileInfo(QDir(target).filePath(QStringLiteral("f1.jpg"))).size(),
                     QFileInfo(sources.at(1)).size());
        QVERIFY(dialog->failedFiles().isEmpty());
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("#430"));
    }

    // A failing copy in a batch is told once, when the dialog closes.
    closeToasts();
    const QStringList failed =
        ProgressDialog::copyWithProgress({sources.at(0), sources.at(3)}, target, false);
    QCOMPARE(failed, QStringList{sources.at(0)});
    QCOMPARE(toastsOnScreen(), QStringList{"#3950 1 f0.jpg"});

    // The confirmed target is replaced whole; without confirmation nothing is overwritten.
    const QString existing = QDir(target).filePath(QStringLiteral("f0.jpg"));
    QFile::resize(existing, 3);
    QVERIFY(!FileCopyWorker::copyFile(sources.at(1), existing, false));
    QCOMPARE(QFileInfo(existing).size(), 3);
    QVERIFY(FileCopyWorker::copyFile(sources.at(1), existing, true));
    QCOMPARE(QFileInfo(existing).size(), QFileInfo(sources.at(1)).size());
}

void TestFileManager::copyStopsWithinABlock_data()
{
    QTest::addColumn<bool>("byCancel");
    QTest::addColumn<bool>("replacing"); // over a target the operator agreed to replace
    QTest::newRow("cancel") << true << false;
    QTest::newRow("cancel, replacing") << true << true;
    QTest::newRow("dialog destroyed") << false << false;
    QTest::newRow("dialog destroyed, replacing") << false << true;
}

// The source is a pipe this test feeds, so the copy is in flight, and its length is known, by
// state: three blocks are fed before the stop, then the feeding goes on only once the dialog has
// asked for the stop, up to far more than one block. A copy that looks at the stop only between
// files takes it all and puts the target in place; one that looks between blocks takes at most
// the block in flight and the pipe's buffer, and leaves nothing.
void TestFileManager::copyStopsWithinABlock()
{
    QFETCH(bool, byCancel);
    QFETCH(bool, replacing);
    constexpr qint64 kBlock = 1 << 20;
    constexpr qint64 kFedAfterStop = 64 * kBlock;
    std::signal(SIGPIPE, SIG_IGN);
    const QString folder = m_media.filePath(QStringLiteral("stopped"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString source = m_media.filePath(QStringLiteral("feed.mp4"));
    QFile::remove(source);
    QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    const QString target = QDir(folder).filePath(QStringLiteral("copy.mp4"));
    const QByteArray kept("the operator's earlier copy");
    if (replacing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(kept) == kept.size());
    }

    auto *dialog = new ProgressDialog({source}, target);
    dialog->setReplaceConfirmed(replacing);
    const std::shared_ptr<const std::atomic_bool> stop = dialog->stopRequest();
    std::atomic_bool fed{false};
    std::atomic<qint64> afterStop{0};
    std::thread feeder([&] {
        const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
        const QByteArray block(int(kBlock), 'v');
        auto feed = [&](qint64 bytes, std::atomic<qint64> *count) {
            for (qint64 done = 0; done < bytes;) {
                const ssize_t n = ::write(fd, block.constData(),
                                          size_t(qMin<qint64>(kBlock, bytes - done)));
                if (n <= 0)
                    return; // the reader is gone
                done += n;
                if (count)
                    *count += n;
            }
        };
        feed(3 * kBlock, nullptr);
        fed = true;
        while (!stop->load())
            std::this_thread::yield();
        feed(kFedAfterStop, &afterStop);
        ::close(fd);
    });
    dialog->startCopy();
    QTRY_VERIFY_WITH_TIMEOUT(fed.load(), 60000);
    QSignalSpy done(dialog, &Widget_DialogBase::doneRequest);
    if (byCancel) {
        dialog->cancelButton()->click();
        QVERIFY(done.wait(60000));
        QVERIFY2(dialog->failedFiles().isEmpty(), "a stopped copy is no failure to tell");
        delete dialog;
    } else {
        delete dialog; // as the exit destroys it while it copies
    }
    feeder.join();
    qInfo() << "bytes fed after the stop:" << afterStop.load();
    // The block in flight and what the pipe holds besides, never a second block.
    QVERIFY2(afterStop.load() < 2 * kBlock,
             qPrintable(QStringLiteral("%1 blocks taken after the stop")
                            .arg(afterStop.load() / kBlock)));
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden
                                              | QDir::NoDotAndDotDot);
    if (replacing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), kept);
        left.removeOne(QStringLiteral("copy.mp4"));
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
    QCOMPARE(left, QStringList());
    QFile::remove(source);
}

void TestFileManager::searchByTreeAndUnknownSources()
{
    const QDate today = QDate::currentDate();
    KVGroupChannel *channel = m_groupDevice->groupChannels().at(2);
    const qint64 gd = m_groupDevice->ID;
    const QString late = writePicture(QDateTime(today, QTime(15, 0, 0)), gd, channel->ID);
    const QString early = writePicture(QDateTime(today, QTime(9, 0, 0)), gd, channel->ID);
    const QString otherChannel =
        writePicture(QDateTime(today, QTime(9, 30, 0)), gd, m_groupDevice->groupChannels()
                                                                .first()->ID);
    writePicture(QDateTime(today.addDays(-1), QTime(9, 0, 0)), gd, channel->ID);
    const QString orphan = writePicture(QDateTime(today, QTime(8, 0, 0)), 999, 9999);
    // A video beside the pictures is not a picture.
    writeVideo(QDateTime(today, QTime(9, 15, 0)), gd, channel->ID);

    CaptureSearchWidget search;
    search.resize(900, 700);
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();

    // Nothing clicked: the search keeps what the view shows and says what to select.
    closeToasts();
    search.view()->addFiles({QStringLiteral("/kept.png")});
    search.searchButton()->click();
    QCOMPARE(search.view()->files(), QStringList{"/kept.png"});
    QCOMPARE(toastsOnScreen().size(), 1);
    QCOMPARE(toastsOnScreen().first(), QStringLiteral("#4773 #91"));
    closeToasts();

    const QModelIndex deviceIndex = groups->indexOfGroupDevice(m_groupDevice);
    search.doTreeItemClicked(groups->index(2, 0, deviceIndex));
    QCOMPARE(search.channelLabel()->text(), channel->Name);
    QCOMPARE(search.deviceLabel()->text(), m_groupDevice->Name);
    QCOMPARE(search.groupLabel()->text(), QStringLiteral("Site"));
    search.searchButton()->click();
    QCOMPARE(search.view()->files(), (QStringList{early, late}));

    search.doTreeItemClicked(groups->indexOfGroup(m_group));
    QCOMPARE(search.deviceLabel()->text(), QStringLiteral("#109"));
    search.searchButton()->click();
    // Day by day, each day folder in name order.
    QCOMPARE(search.view()->files(), (QStringList{otherChannel, early, late}));

    // Start after end finds nothing.
    search.startEdit()->setDateTime(QDateTime(today, QTime(23, 0, 0)));
    search.endEdit()->setDateTime(QDateTime(today, QTime(1, 0, 0)));
    search.searchButton()->click();
    QVERIFY(search.view()->files().isEmpty());
    search.startEdit()->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    search.endEdit()->setDateTime(QDateTime(today, QTime(23, 59, 59)));

    // Files of sources the tree does not know.
    QSignalSpy status(&search, &FileSearchWidget::checkStatusRequest);
    search.optionCombo()->setCurrentIndex(FileSearchWidget::UnknownSources);
    QCOMPARE(status.size(), 1);
    QCOMPARE(search.groupLabel()->text(), QStringLiteral("#93"));
    QVERIFY(search.view()->files().isEmpty());
    search.searchButton()->click();
    QCOMPARE(search.view()->files(), QStringList{orphan});
    // Back to the tree: the last click applies again.
    search.optionCombo()->setCurrentIndex(FileSearchWidget::ByTreeSelection);
    QCOMPARE(search.groupLabel()->text(), QStringLiteral("Site"));
}

void TestFileManager::saveAsRules()
{
    QCOMPARE(FileSearchWidget::matchSuffix("/x/a.jpg", "/y/copy.png"), QStringLiteral("/y/copy.jpg"));
    QCOMPARE(FileSearchWidget::matchSuffix("/x/a.jpg", "/y/copy"), QStringLiteral("/y/copy.jpg"));
    QCOMPARE(FileSearchWidget::matchSuffix("/x/a.jpg", "/y/c.jpg"), QStringLiteral("/y/c.jpg"));

    const QDate today = QDate::currentDate();
    const QString a = writePicture(QDateTime(today, QTime(9, 0, 0)), m_groupDevice->ID,
                                   m_groupDevice->groupChannels().first()->ID);
    const QString b = writePicture(QDateTime(today, QTime(9, 0, 1)), m_groupDevice->ID,
                                   m_groupDevice->groupChannels().first()->ID);
    const QString out = m_media.filePath(QStringLiteral("saved"));
    QDir(out).removeRecursively();
    QDir().mkpath(out);

    CaptureSearchWidget search;
    search.resize(900, 700);
    search.show();
    search.view()->addFiles({a, b});
    // Nothing selected: no chooser.
    search.saveSelectedAs();
    QVERIFY(m_chooserTitles.isEmpty());

    clickCell(*search.view(), 0);
    m_chooserAnswers << QDir(out).filePath(QStringLiteral("copy.png"));
    search.saveSelectedAs();
    QCOMPARE(m_chooserTitles, QStringList{"#100"});
    QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("copy.jpg"))));
    QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("copy.png"))));
    // To itself: nothing; an accepted empty name: toast 101.
    m_chooserAnswers << a << QString();
    search.saveSelectedAs();
    search.saveSelectedAs();
    QCOMPARE(toastsOnScreen(), QStringList{"#101"});
    closeToasts();

    // Both into a folder, through the folder chooser.
    clickCell(*search.view(), 1, Qt::ControlModifier);
    m_chooserAnswers << out;
    search.saveSelectedAs();
    QCOMPARE(m_chooserTitles.last(), QStringLiteral("#102"));
    QVERIFY(QFile::exists(QDir(out).filePath(QFileInfo(a).fileName())));
    QVERIFY(QFile::exists(QDir(out).filePath(QFileInfo(b).fileName())));
    // Again: both exist now; the failures are told once.
    m_chooserAnswers << out;
    search.saveSelectedAs();
    QCOMPARE(toastsOnScreen(), QStringList{"#3950 2 " + QFileInfo(a).fileName()});
}

void TestFileManager::deleteQuestionAndCompanions()
{
    QCOMPARE(FileSearchWidget::deleteQuestion(1, 1), QStringLiteral("#106#107 1"));
    QCOMPARE(FileSearchWidget::deleteQuestion(3, 3), QStringLiteral("#104#107 3"));
    QCOMPARE(FileSearchWidget::deleteQuestion(3, 2), QStringLiteral("#105#107 3"));
    QCOMPARE(FileSearchWidget::deleteQuestion(3, 1), QStringLiteral("#105#107 3"));
    QCOMPARE(FileSearchWidget::deleteQuestion(3, 0), QStringLiteral("#107 3"));

    const QDate today = QDate::currentDate();
    const qint64 gd = m_groupDevice->ID;
    const qint64 ch = m_groupDevice->groupChannels().first()->ID;
    const QString v1 = writeVideo(QDateTime(today, QTime(9, 0, 0)), gd, ch);
    const QString v2 = writeVideo(QDateTime(today, QTime(9, 0, 1)), gd, ch);
    const QString v3 = writeVideo(QDateTime(today, QTime(9, 0, 2)), gd, ch);
    const QString png1 = MediaFileNames::pictureNameForFile(v1);
    picture(Qt::red).save(png1, "PNG");
    const QString stem2 = v2.left(v2.lastIndexOf(QLatin1Char('.')) + 1);
    picture(Qt::red).save(stem2 + "png", "PNG");
    picture(Qt::red).save(stem2 + "jpg", "JPG");
    // Two of the three are in playback lists, one of them in two windows.
    LocalFileSpan first{v1, {}, {}, nullptr};
    LocalFileSpan second{v2, {}, {}, nullptr};
    QList<LocalFileSpan *> window0{&first, &second};
    QList<LocalFileSpan *> window1{&first};
    DayListStore store;
    store.lists = {{0, &window0}, {1, &window1}};
    KVLocalPlaybackStore::install(&store);

    VideoSearchWidget search;
    search.resize(900, 700);
    search.show();
    search.view()->addFiles({v1, v2, v3});
    for (int i = 0; i < 3; ++i)
        clickCell(*search.view(), i, i ? Qt::ControlModifier : Qt::NoModifier);
    QString asked;
    onNextModal([&asked](Dialog_Base *frame) {
        auto *box = qobject_cast<Widget_ConfirmBox *>(frame->contentWidget());
        asked = box ? box->messageLabel()->text() : QString();
        frame->closeDialog(-1);
    });
    search.deleteSelected();
    QCOMPARE(asked, QStringLiteral("#105#107 3"));
    QVERIFY(QFile::exists(v1));

    onNextModal([](Dialog_Base *frame) { frame->closeDialog(0); });
    search.deleteSelected();
    for (const QString &gone : {v1, v2, v3, png1, stem2 + "png"})
        QVERIFY2(!QFile::exists(gone), qPrintable(gone));
    // The jpg stays: the png was the record's picture.
    QVERIFY(QFile::exists(stem2 + "jpg"));
    QVERIFY(search.view()->files().isEmpty());
}

void TestFileManager::pageWiring()
{
    Widget_FileManagement page;
    page.resize(1200, 800);
    page.show();
    QCOMPARE(page.tabs()->tabText(0), QStringLiteral("#1008"));
    QCOMPARE(page.tabs()->tabText(1), QStringLiteral("#1009"));
    QVERIFY(page.treeView()->isEnabled());

    // The video tab searches unknown sources: showing it disables the tree.
    qobject_cast<FileSearchWidget *>(page.tabs()->widget(1))
        ->optionCombo()->setCurrentIndex(FileSearchWidget::UnknownSources);
    QVERIFY(page.treeView()->isEnabled());
    page.tabs()->setCurrentIndex(1);
    QVERIFY(!page.treeView()->isEnabled());
    page.tabs()->setCurrentIndex(0);
    QVERIFY(page.treeView()->isEnabled());

    // A tree click reaches both searches.
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    emit page.treeView()->clicked(groups->indexOfGroupDevice(m_groupDevice));
    QCOMPARE(page.pictureSearch()->deviceLabel()->text(), m_groupDevice->Name);
    page.videoSearch()->optionCombo()->setCurrentIndex(FileSearchWidget::ByTreeSelection);
    QCOMPARE(page.videoSearch()->deviceLabel()->text(), m_groupDevice->Name);

    // Nothing selected: Delete and Save As open nothing.
    page.deleteButton()->click();
    page.saveAsButton()->click();
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_chooserTitles.isEmpty());

    page.showButton()->click();
    QVERIFY(page.treeFrame()->isHidden());
    page.showButton()->click();
    QVERIFY(!page.treeFrame()->isHidden());
}

namespace {
const char kStuckCopyChild[] = "VEXA_STUCK_COPY_CHILD";
constexpr int kStuckCopyEnd = 42;

// The child: a copy whose source stopped answering a read (a pipe that has a writer and no
// bytes, as a network drive that hangs), its dialog going as the window's end takes it.
int runStuckCopyChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("stuck.rf"));
    if (::mkfifo(QFile::encodeName(source).constData(), 0600) != 0)
        return 10;
    // Held open to write, never written past its first bytes: the read waits for ever.
    const int writer = ::open(QFile::encodeName(source).constData(), O_RDWR | O_CLOEXEC);
    if (writer < 0 || ::write(writer, "0123456789", 10) != 10)
        return 11;
    auto *dialog = new ProgressDialog({source}, dir.filePath(QStringLiteral("copy.rf")));
    dialog->startCopy();
    // Its first bytes taken, the copy is in a read that does not return.
    if (!QTest::qWaitFor([writer] {
            int waiting = -1;
            return ::ioctl(writer, FIONREAD, &waiting) == 0 && waiting == 0;
        }, kTestWaitMs))
        return 12;
    std::printf("in the read\n");
    std::fflush(stdout);
    delete dialog;
    std::printf("dialog gone\n");
    std::fflush(stdout);
    // The process ends past the wait: nothing of the test is left behind in the temporary
    // folder (the pipe and the copy's unfinished target, open, go with their names).
    dir.remove();
    // The end's wait for the thread the dialog left.
    WorkerThreadSet::joinLeftovers(100, 1000, kStuckCopyEnd);
    return 13;
}
} // namespace

// A dialog that goes (the window's end takes it) while its copy is in a read that never returns:
// the window's thread does not wait for that read; the thread is left to the end's wait, which
// ends the process past its bound. Before, the window's thread waited for the read for ever.
void TestFileManager::aDialogGoesPastACopyThatNeverReturns()
{
    const SelfChild child = SelfChild::run(kStuckCopyChild, __FILE__);
    QVERIFY(child.started);
    const QByteArray err = child.err.right(2000);
    QVERIFY2(child.out.contains("in the read"), (child.out + err).constData());
    QVERIFY2(child.out.contains("dialog gone"), (child.out + err).constData());
    QVERIFY2(child.ended, err.constData());
    QCOMPARE(child.exitCode, kStuckCopyEnd);
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("vexafiles"));
    if (!qEnvironmentVariableIsEmpty(kStuckCopyChild))
        return runStuckCopyChild(argc, argv);
    QApplication app(argc, argv);
    TestFileManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filemanager.moc"
