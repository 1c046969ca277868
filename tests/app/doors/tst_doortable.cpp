#include "GuiBlockWatch.h"
#include "HashLanguage.h"
#include "OutsideFileCauses.h"

#include "AlarmSoundFile.h"
#include "AppNames.h"
#include "EmapFiles.h"
#include "EmapPictureCopy.h"
#include "FileReadProgress.h"
#include "FirmwareUpdatePage.h"
#include "GuardedFileReader.h"
#include "IEEEPage.h"
#include "KVDeviceListFile.h"
#include "KVDeviceListReader.h"
#include "KVLogBackup.h"
#include "KVLogBackupReader.h"
#include "KVMediaInput.h"
#include "KVReadDoor.h"
#include "RecordFileCheck.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Named: the test files of a folder are compiled together.
namespace DoorTable {

enum Reader { OpenVideo, EmapPicture, Firmware, DeviceList, LogBackup, AlarmSound, Certificate };
enum Cause { Fifo, LinkToDevZero, Folder, DanglingLink, OverLimit, SparseOverLimit, WrongContent };

const char *readerName(Reader r)
{
    switch (r) {
    case OpenVideo: return "open video";
    case EmapPicture: return "map picture";
    case Firmware: return "firmware";
    case DeviceList: return "device list";
    case LogBackup: return "log backup";
    case AlarmSound: return "alarm sound";
    case Certificate: return "certificate";
    }
    return "";
}

const char *causeName(Cause c)
{
    switch (c) {
    case Fifo: return "FIFO";
    case LinkToDevZero: return "link to /dev/zero";
    case Folder: return "folder";
    case DanglingLink: return "dangling link";
    case OverLimit: return "over the limit";
    case SparseOverLimit: return "sparse over the limit";
    case WrongContent: return "wrong content under a right name";
    }
    return "";
}

struct Kind
{
    const char *suffix;
    qint64 limit;
    // Read on a thread of its own (a whole read, or a decode); the others only look at the
    // file from the window's thread, which no FIFO or size can make long.
    bool threaded;
};

Kind kindOf(Reader r)
{
    switch (r) {
    case OpenVideo: return {".rf", KVMediaInput::MaxRecordBytes, true};
    case EmapPicture: return {".png", EmapFiles::MaxImportFileBytes, true};
    case Firmware: return {".sw", FirmwareUpdatePage::MaxFirmwareBytes, false};
    case DeviceList: return {".xml", KVDeviceListFile::kMaxFileBytes, true};
    case LogBackup: return {".xml", KVLogBackup::kMaxFileBytes, true};
    case AlarmSound: return {".wav", AlarmSoundFile::MaxBytes, false};
    case Certificate: return {".pem", 2 * qint64(IEEEPage::MaxFileBytes), false};
    }
    return {"", 0, false};
}

QByteArray pngBytes()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// `bytes`, then a hole up to `size` (no hole when size is 0).
bool writeFile(const QString &path, const QByteArray &bytes, qint64 size = 0)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
           && (size == 0 || file.resize(size));
}

// The file of the cause for the reader, named as the reader expects; empty when the cause
// means nothing for that reader (no format is known to check).
QString make(Reader reader, Cause cause, const QString &folder)
{
    const Kind kind = kindOf(reader);
    const QString path = QDir(folder).filePath(QStringLiteral("outside") + kind.suffix);
    const QByteArray native = QFile::encodeName(path);
    switch (cause) {
    case Fifo: return ::mkfifo(native.constData(), 0600) == 0 ? path : QString();
    case LinkToDevZero: return ::symlink("/dev/zero", native.constData()) == 0 ? path : QString();
    case Folder: return QDir().mkpath(path) ? path : QString();
    case DanglingLink:
        return ::symlink(QFile::encodeName(folder + QStringLiteral("/gone")).constData(),
                         native.constData()) == 0
                   ? path
                   : QString();
    case OverLimit:
        // Real bytes where the limit is small enough to write them; a hole past it otherwise.
        if (kind.limit < 64LL * 1024 * 1024)
            return writeFile(path, QByteArray(int(kind.limit + 1), 'x')) ? path : QString();
        return writeFile(path, QByteArray("x"), kind.limit + 1) ? path : QString();
    case SparseOverLimit:
        return writeFile(path, QByteArray("x"), qMax(kind.limit + 1, (1LL << 30) + 1)) ? path
                                                                                        : QString();
    case WrongContent:
        switch (reader) {
        case OpenVideo: // a picture of 100 MB named as a recording
            return writeFile(path, pngBytes(), 100LL * 1024 * 1024) ? path : QString();
        case EmapPicture: { // random bytes named as a picture
            QByteArray random(17 * 1024 * 1024, Qt::Uninitialized);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(random.data()),
                                          random.size() / 4);
            return writeFile(path, random) ? path : QString();
        }
        case DeviceList:
        case LogBackup:
        case AlarmSound: return writeFile(path, pngBytes()) ? path : QString();
        case Firmware:    // the device checks its firmware: the client knows no format
        case Certificate: // the device checks the certificate's text
            return QString();
        }
    }
    return QString();
}

// Which threads touched the file under test.
QMutex g_mutex;
QString g_watched;
int g_onGui = 0;
int g_offGui = 0;

void noteLook(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    if (path != g_watched)
        return;
    if (QThread::currentThread() == qApp->thread())
        ++g_onGui;
    else
        ++g_offGui;
}

// Runs the reader as its window does; the reason it gives, empty when it took the file.
QString reasonOf(Reader reader, const QString &path, const QString &folder)
{
    switch (reader) {
    case OpenVideo: {
        RecordFileCheck check(path);
        if (!FileReadProgress::run(check, QStringLiteral("checking"), nullptr))
            return QStringLiteral("the wait ended without its read");
        return RecordFileCheck::refusalText(check.refusal());
    }
    case EmapPicture: {
        Q_UNUSED(folder)
        const QString target = EmapFiles::freePath(QStringLiteral("door.png"));
        EmapPictureCopy copy(path, target);
        if (!FileReadProgress::run(copy, QStringLiteral("copying"), nullptr))
            return QStringLiteral("the wait ended without its read");
        switch (copy.result()) {
        case EmapFiles::CopyResult::Copied:
        case EmapFiles::CopyResult::ScaledDown: return QString();
        case EmapFiles::CopyResult::NotAFile:
            return GuardedFileReader::refusalText(GuardedFileReader::Refusal::NotAFile, 0);
        case EmapFiles::CopyResult::FileTooLarge:
            return GuardedFileReader::refusalText(GuardedFileReader::Refusal::TooLarge,
                                                  EmapFiles::MaxImportFileBytes);
        case EmapFiles::CopyResult::NotAPicture: return getText(5273);
        // The dialog says text 835, "The picture could not be copied."
        case EmapFiles::CopyResult::CannotOpen: return QStringLiteral("text 835");
        default: return QStringLiteral("result %1").arg(int(copy.result()));
        }
    }
    case Firmware:
        return GuardedFileReader::refusalText(
            GuardedFileReader::look(path, FirmwareUpdatePage::MaxFirmwareBytes),
            FirmwareUpdatePage::MaxFirmwareBytes);
    case DeviceList: {
        KVDeviceListReader read(path);
        if (!FileReadProgress::run(read, QStringLiteral("reading"), nullptr))
            return QStringLiteral("the wait ended without its read");
        return read.ok() ? QString() : read.why();
    }
    case LogBackup: {
        KVLogBackupReader read(path);
        if (!FileReadProgress::run(read, QStringLiteral("reading"), nullptr))
            return QStringLiteral("the wait ended without its read");
        return read.result() == KVLogBackup::ReadResult::Rows ? QString() : read.why();
    }
    case AlarmSound: return AlarmSoundFile::refusal(path);
    case Certificate: {
        QByteArray bytes;
        const qint64 limit = kindOf(Certificate).limit;
        return GuardedFileReader::refusalText(GuardedFileReader::read(path, limit, &bytes),
                                              limit);
    }
    }
    return QString();
}

} // namespace DoorTable

// Every reader of a file the operator names, against every file from outside that must not be
// read: each is refused with a reason, a reader that reads does so off the window's thread (the
// file is first touched on its own thread), and the window's loop keeps turning.
class TstDoorTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refused_data();
    void refused();
    void regularFilesPass_data();
    void regularFilesPass();

private:
    QTemporaryDir m_home;
};

void TstDoorTable::initTestCase()
{
    using namespace DoorTable;
    QVERIFY(m_home.isValid());
    homeDirOverride() = m_home.path();
    HashLanguage::load({{4688, QStringLiteral("cannot open")},
                        {4689, QStringLiteral("larger than %1")},
                        {4950, QStringLiteral("not a regular file")},
                        {5271, QStringLiteral("not a recording")},
                        {5273, QStringLiteral("not a picture")},
                        {5277, QStringLiteral("not a sound")}});
    KVReadDoor::setOpenWatch(&noteLook);
}

void TstDoorTable::cleanupTestCase()
{
    using namespace DoorTable;
    KVReadDoor::setOpenWatch(nullptr);
}

void TstDoorTable::refused_data()
{
    using namespace DoorTable;
    QTest::addColumn<int>("reader");
    QTest::addColumn<int>("cause");
    for (int r = OpenVideo; r <= Certificate; ++r) {
        for (int c = Fifo; c <= WrongContent; ++c) {
            QTest::addRow("%s, %s", readerName(Reader(r)), causeName(Cause(c))) << r << c;
        }
    }
}

void TstDoorTable::refused()
{
    using namespace DoorTable;
    QFETCH(int, reader);
    QFETCH(int, cause);
    QTemporaryDir dir;
    const QString path = make(Reader(reader), Cause(cause), dir.path());
    if (path.isEmpty() && cause == WrongContent)
        QSKIP("the device checks this file's content; the client knows no format for it");
    QVERIFY(!path.isEmpty());
    {
        QMutexLocker lock(&g_mutex);
        g_watched = path;
        g_onGui = g_offGui = 0;
    }
    QString reason;
    bool stuck = false;
    GuiBlockWatch watch;
    {
        OutsideFileCauses::FifoRelease release(path, 20000);
        watch.start();
        reason = reasonOf(Reader(reader), path, dir.path());
        stuck = cause == Fifo && release.stuck();
    }
    const double longestMs = watch.stop();
    qInfo("refused in one go of at most %.1f ms of the window's thread: %s", longestMs,
          qPrintable(reason));
    QVERIFY2(!stuck, "the reader waited for a writer of the FIFO");
    QVERIFY2(!reason.isEmpty(), "taken, or refused without a reason");
    {
        QMutexLocker lock(&g_mutex);
        if (kindOf(Reader(reader)).threaded) {
            QVERIFY2(g_offGui > 0, "the file was never looked at off the window's thread");
            QCOMPARE(g_onGui, 0);
        }
        g_watched.clear();
    }
    // Nothing was copied for a refused picture.
    QCOMPARE(QDir(EmapFiles::folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Loose: the freezes this guards against lasted seconds to minutes; the bound that holds
    // by construction is the thread asserted above.
    QVERIFY2(longestMs < 2000, qPrintable(QString::number(longestMs)));
}

void TstDoorTable::regularFilesPass_data()
{
    using namespace DoorTable;
    QTest::addColumn<int>("reader");
    for (int r : {EmapPicture, DeviceList, AlarmSound, Certificate, Firmware})
        QTest::addRow("%s", readerName(Reader(r))) << r;
}

// The doors let the files they are for through: the refusals above are not a door shut on all.
void TstDoorTable::regularFilesPass()
{
    using namespace DoorTable;
    QFETCH(int, reader);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fine") + kindOf(Reader(reader)).suffix);
    QByteArray bytes;
    switch (Reader(reader)) {
    case EmapPicture: bytes = pngBytes(); break;
    case DeviceList:
        bytes = "<DeviceList><Device IP=\"10.0.0.1\" MediaPort=\"8000\"/></DeviceList>";
        break;
    case AlarmSound: {
        QFile wav(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Alarm.WAV"));
        QVERIFY(wav.open(QIODevice::ReadOnly));
        bytes = wav.readAll();
        break;
    }
    default: bytes = "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"; break;
    }
    QVERIFY(writeFile(path, bytes));
    QCOMPARE(reasonOf(Reader(reader), path, dir.path()), QString());
    if (reader == EmapPicture) {
        QFile copy(EmapFiles::folder() + QStringLiteral("door.png"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
        copy.close();
        QVERIFY(copy.remove());
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstDoorTable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_doortable.moc"
