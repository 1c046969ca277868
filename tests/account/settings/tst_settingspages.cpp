/*
 * Checks the general, file and sound pages of the settings at two levels. A page built alone shows
 * what it takes from KVConfig and how its widgets react; Widget_Config with SaveSet() shows what
 * reaches the stored settings. Pages read KVConfig when they are constructed, so a test sets its
 * values first and builds a new page to see a change. A recording player and an automatic answer
 * to the folder chooser take the place of the sound device and the user.
 */
#include "SettingsFixture.h"

#include "KVAlarmSoundPlayer.h"
#include "KVLocalRecordTreeHooks.h"
#include "KvComboBox.h"
#include "KvFileComboBox.h"
#include "Widget_Config.h"
#include "Widget_Config_File.h"
#include "Widget_Config_General.h"
#include "widget_config_alarmsound.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace SettingsFixture;

namespace {
// Records every call; "available" decides whether the platform can play at all.
class RecordingPlayer : public KVAlarmSoundPlayer
{
public:
    // The log is borrowed, not owned: it has to outlive the player, which still writes to it while
    // its page is being destroyed.
    RecordingPlayer(QStringList *log, bool available) : m_log(log), m_available(available) {}
    bool available() const override { return m_available; }
    void play(int kind, const QString &path) override
    {
        // Only the file name is logged, so the expected lists do not depend on folders:
        // /s/motion.wav as kind 0 gives "play 0 motion.wav".
        m_log->append(QString("play %1 %2").arg(kind).arg(QFileInfo(path).fileName()));
    }
    void stop(int kind) override { m_log->append(QString("stop %1").arg(kind)); }
    void stopAll() override { m_log->append("stop all"); }

private:
    QStringList *m_log;
    bool m_available;
};

// Answers the next chooser of the combo with the path.
void answerChooser(KvFileComboBox *box, const QString &path)
{
    // The connection serves one chooser and then drops itself, so each opening needs its own call,
    // made before openChooser(). The zero timer puts the answer off until the event loop runs
    // again, after the signal handler has returned; with the chooser as its context, it is dropped
    // if the chooser goes away first.
    QObject::connect(
        box, &KvFileComboBox::chooserOpened, box,
        [path](QFileDialog *chooser) {
            QTimer::singleShot(0, chooser, [chooser, path] {
                chooser->selectFile(path);
                // QFileDialog declares accept() protected, so it is called through QDialog, where
                // it is public; being virtual, it still runs the QFileDialog version.
                static_cast<QDialog *>(chooser)->accept();
            });
        },
        Qt::SingleShotConnection);
}
} // namespace

class TestSettingsPages : public QObject
{
    Q_OBJECT

private slots:
    void init() { clearIni(); }

    void languagesComeFromTheMask()
    {
        AccountWorld w;
        KVConfig *c = KVConfig::instance();
        // Each bit of the mask offers one language, and the page reports a language by its bit
        // value: 0b101 offers 1 and 4, hence two entries. The stored 2 is not among them, so the
        // first entry, 1, is selected.
        c->m_languageMask.setUInt(0b101);
        c->m_languageCurrent.setUInt(2); // not offered
        Widget_Config_General page;
        QCOMPARE(page.languageBox()->count(), 2);
        QCOMPARE(page.languageBox()->itemText(0), QString("T1577"));
        QCOMPARE(page.languageBox()->itemText(1), QString("T1598"));
        QCOMPARE(page.languageBox()->currentIndex(), 0);
        QCOMPARE(page.getLanguage(), 1u);
        c->m_languageCurrent.setUInt(4);
        Widget_Config_General again;
        QCOMPARE(again.getLanguage(), 4u);
        // Two different inputs may share a text, and an input without one gives 0.
        QCOMPARE(Widget_Config_General::languageTextId(7), 1586);
        QCOMPARE(Widget_Config_General::languageTextId(10), 1586);
        QCOMPARE(Widget_Config_General::languageTextId(16), 0);
        c->m_languageMask.setUInt(0);
        // With nothing offered the answer is 0, even though 4 is still stored as the current
        // language.
        Widget_Config_General none;
        QCOMPARE(none.getLanguage(), 0u);
    }

    void aStoredLanguageOutsideTheMaskSavesTheFirstOffered()
    {
        AccountWorld w;
        KVConfig *c = KVConfig::instance();
        // 0b1100 offers 4 and 8. The stored 1 is neither, so the page selects 4, and saving writes
        // that 4 over the stored value.
        c->m_languageMask.setUInt(0b1100);
        c->m_languageCurrent.setUInt(1);
        c->m_logKeepingTime.setInt(5);
        Widget_Config dialog;
        dialog.setCloseSoundHandler([] {});
        // The stored 5 matches no entry of the box, so nothing is selected, and saving then writes
        // the index -1.
        QCOMPARE(dialog.generalPage()->logKeepingTimeBox()->currentIndex(), -1);
        dialog.SaveSet();
        QCOMPARE(value("function-customize/LanguageCurrent").toUInt(), 4u);
        QCOMPARE(value("gen/logkeepingtime").toInt(), -1);
    }

    void generalDefaultsWriteNothing()
    {
        AccountWorld w;
        KVConfig *c = KVConfig::instance();
        // The language and the three switches are set to the opposite of what setDefault() gives,
        // so each reset is visible: language 2 becomes 1, both sound switches go off and the live
        // view status goes on.
        c->m_languageMask.setUInt(0b11);
        c->m_languageCurrent.setUInt(2);
        c->m_enableMultiSound.setBool(true);
        c->m_autoOpenSound.setBool(true);
        c->m_liveViewStatus.setBool(false);
        Widget_Config_General page;
        QVERIFY(page.isAutoOpenSoundChecked());
        // The box is hidden but still carries its value: it is loaded above and reset below like
        // the visible ones.
        QVERIFY(page.autoOpenSoundBox()->isHidden());
        const QByteArray before = iniBytes();
        page.setDefault();
        // Defaults change the widgets only; the ini file stays the same byte for byte until
        // something saves.
        QCOMPARE(iniBytes(), before);
        QCOMPARE(page.getLanguage(), 1u);
        QCOMPARE(page.getLogKeepingTime(), 0);
        QVERIFY(!page.isMultiSoundChecked());
        QVERIFY(!page.isAutoOpenSoundChecked());
        QVERIFY(page.isLiveViewStatusChecked());
    }

    void thresholdTips_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("tip");
        QTest::newRow("not a number") << "abc" << "T897";
        // 499 and 500 are the two sides of the lower limit: 500 itself is accepted.
        QTest::newRow("499") << "499" << "T894";
        QTest::newRow("500") << "500" << "";
        // More than the drive of the video folder holds (and than any drive holds).
        QTest::newRow("99,999,999 MB") << "99999999" << "T5425";
        // This is the largest signed 32-bit number. In bytes it is about 2.25e15, so the
        // comparison with the drive has to be made in a wider type.
        QTest::newRow("2^31 MB") << "2147483647" << "T5425";
    }

    void thresholdTips()
    {
        QFETCH(QString, typed);
        QFETCH(QString, tip);
        AccountWorld w;
        Widget_Config_File page;
        page.diskFreeEdit()->setText(typed);
        // setText() does not emit textEdited, so the handler for typed text is called directly.
        page.dotextEditedResponse(typed);
        QCOMPARE(page.lastTip(), tip);
        QCOMPARE(page.diskFreeEdit()->text(), typed);
    }

    void aThresholdPastTheDriveIsNotSaved()
    {
        AccountWorld w;
        Widget_Config dialog;
        dialog.setCloseSoundHandler([] {});
        const int before = KVConfig::instance()->m_diskFree.intValue();
        dialog.filePage()->diskFreeEdit()->setText(QStringLiteral("99999999"));
        dialog.SaveSet();
        QCOMPARE(KVConfig::instance()->m_diskFree.intValue(), before);
        QCOMPARE(dialog.filePage()->lastTip(), QString("T5425"));
        // The same dialog takes a valid value afterwards, so one refusal does not block later
        // saves.
        dialog.filePage()->diskFreeEdit()->setText(QStringLiteral("1000"));
        dialog.SaveSet();
        QCOMPARE(value("file/DiskFree").toInt(), 1000);
    }

    void clearingTheAlarmRaisesALowThreshold()
    {
        AccountWorld w;
        Widget_Config_File page;
        QVERIFY(page.isDiskFreeChecked());
        QCOMPARE(page.diskFreeEdit()->text(), QString("600"));
        page.diskFreeEdit()->setText("300");
        // Clearing the box disables the edit, so a value under 500 could no longer be corrected by
        // typing. It is raised to the limit instead: 300 becomes 500, while the 800 below stays as
        // it is.
        page.diskFreeBox()->setChecked(false);
        QCOMPARE(page.diskFreeEdit()->text(), QString("500"));
        QVERIFY(!page.diskFreeEdit()->isEnabled());
        page.diskFreeBox()->setChecked(true);
        page.diskFreeEdit()->setText("800");
        page.diskFreeBox()->setChecked(false);
        QCOMPARE(page.diskFreeEdit()->text(), QString("800"));
    }

    void choosingAFolderTicksTheAlarm()
    {
        AccountWorld w;
        KVConfig::instance()->m_isSetDiskFree.setBool(false);
        Widget_Config_File page;
        QVERIFY(!page.isDiskFreeChecked());
        QVERIFY(!page.diskFreeEdit()->isEnabled());
        QTemporaryDir dir;
        answerChooser(page.pictureBox(), dir.path());
        // The checks follow without any wait, because openChooser() returns only after the chooser
        // has been answered.
        page.pictureBox()->openChooser();
        QCOMPARE(page.getPictureSavePath(), dir.path());
        QVERIFY(page.isDiskFreeChecked());
        QVERIFY(page.diskFreeEdit()->isEnabled());
        QCOMPARE(page.pictureBox()->toolTip(), dir.path());
    }

    void aNewVideoFolderIsRefusedWhileLocalPlaybackIsOpen()
    {
        AccountWorld w;
        const QString stored = KVConfig::instance()->m_videoPath.stringValue();
        // The first hook answers that local playback is open, which is what makes the page refuse
        // a new video folder.
        KVLocalRecordTreeHooks::install([] { return true; }, {});
        Widget_Config_File page;
        QTemporaryDir dir;
        answerChooser(page.videoBox(), dir.path());
        page.videoBox()->openChooser();
        // Reset before the checks, since a failing one returns from the test at once and would
        // leave the hook installed for the tests after it.
        KVLocalRecordTreeHooks::reset();
        QVERIFY(w.toasts.contains("T895"));
        QCOMPARE(page.getVideoSavePath(), stored);
        // The refused folder stays in the list as the second entry; only the selection goes back
        // to the stored one.
        QCOMPARE(page.videoBox()->itemText(1), dir.path());

        // Closed: the choice stands.
        Widget_Config_File closed;
        answerChooser(closed.videoBox(), dir.path());
        closed.videoBox()->openChooser();
        QCOMPARE(closed.getVideoSavePath(), dir.path());
        // Still the one toast from the first page: the accepted choice added none.
        QCOMPARE(w.toasts.count("T895"), 1);
    }

    void fileDefaultsKeepTheRecordType()
    {
        AccountWorld w;
        KVConfig *c = KVConfig::instance();
        c->m_recordType.setInt(1);
        c->m_videoPath.setString("/elsewhere/video");
        c->m_diskFree.setInt(900);
        c->m_isSetDiskFree.setBool(false);
        Widget_Config_File page;
        QCOMPARE(page.getRecordType(), 1);
        page.setDefault();
        QCOMPARE(page.getVideoSavePath(), c->m_videoPath.defaultValue().toString());
        // The list starts over with the default folder alone; /elsewhere/video is not kept as a
        // second entry.
        QCOMPARE(page.videoBox()->count(), 1);
        QCOMPARE(page.getPictureSavePath(), c->m_picturePath.defaultValue().toString());
        QCOMPARE(page.getDiskFree(), 600);
        QVERIFY(page.isDiskFreeChecked());
        QCOMPARE(page.getRecordType(), 1);
        QVERIFY(page.getVideoSavePath().endsWith("/video"));
    }

    void editionRulesHideRowsThatStillSave()
    {
        AccountWorld w;
        KVConfig::instance()->m_recordType.setInt(1);
        KVConfig::instance()->setEdition("DRISK", "1.0.0", false);
        Widget_Config dialog;
        dialog.setCloseSoundHandler([] {});
        QVERIFY(!dialog.filePage()->reportLabel()->isHidden());
        // The dialog is never shown, so isVisible() would be false for each row; isHidden() tells
        // the rows that were hidden on purpose.
        QCOMPARE(dialog.filePage()->recordTypeLabel()->isHidden(),
                 !KVConfig::instance()->isGeneric());
        dialog.SaveSet();
        // The record type is written back as 1 whether or not its row was hidden.
        QCOMPARE(value("file/RecordType").toInt(), 1);
        KVConfig::instance()->setEdition("tarvelon", "1.0.0", false);
        Widget_Config_File page;
        QVERIFY(page.reportLabel()->isHidden());
    }

    void anEmptyStoredSoundShowsTheProgramDirectorysFile()
    {
        AccountWorld w;
        KVConfig *c = KVConfig::instance();
        c->m_soundAlarmInput.setString(QString());
        const QString wav = c->m_soundAlarmInput.defaultValue().toString();
        QVERIFY(wav.endsWith("/Alarm.WAV"));
        Widget_Config dialog;
        dialog.setCloseSoundHandler([] {});
        QCOMPARE(dialog.alarmSoundPage()->getAlarmInputSound(), wav);
        // Saving stores the path the page shows, so the fallback becomes an explicit setting.
        dialog.SaveSet();
        QCOMPARE(value("sound/alarminput").toString(), wav);
    }

    void onlyTheFirstTestKeepsItsSound()
    {
        AccountWorld w;
        KVConfig *c = KVConfig::instance();
        c->m_soundMotionDetection.setString("/s/motion.wav");
        c->m_soundVideoException.setString("/s/video.wav");
        c->m_soundAlarmInput.setString("/s/input.wav");
        QStringList log;
        {
            // The inner block ends the page's life before the log is compared, so the "stop all"
            // of its destruction is included.
            widget_config_alarmsound page(nullptr,
                                          std::make_unique<RecordingPlayer>(&log, true));
            page.motionButton()->click();
            page.videoButton()->click();
            page.alarmButton()->click();
            page.setDefault();
            QCOMPARE(page.getMotionSound(), c->m_soundMotionDetection.defaultValue().toString());
        }
        // The second and third click each stop kind 0 before playing their own sound; kind 1 is
        // not stopped when kind 2 starts. setDefault() adds no entry: the single "stop all" comes
        // from the destruction, as the run without a device shows.
        QCOMPARE(log, (QStringList{"play 0 motion.wav", "stop 0", "play 1 video.wav", "stop 0",
                                   "play 2 input.wav", "stop all"}));
        log.clear();
        {
            widget_config_alarmsound page(nullptr,
                                          std::make_unique<RecordingPlayer>(&log, false));
            page.motionButton()->click();
        }
        QCOMPARE(log, QStringList{"stop all"}); // no audio device: nothing plays
    }

    // There is nothing to compare here: the test passes when the clicks and the destruction of the
    // page run through with the real player.
    void withoutAudioTheRealPlayerStaysSilent()
    {
        AccountWorld w;
        widget_config_alarmsound page; // the Qt Multimedia player; none or any device
        page.motionButton()->click();
        page.videoButton()->click();
    }
};

ACCOUNT_TEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
