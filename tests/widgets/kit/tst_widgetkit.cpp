/*
 * Drives the widget kit with clicks, key presses, slider moves and answered file choosers, then
 * checks the resulting signals, texts, palettes and drawn pixels. initTestCase runs first and sets
 * process-wide state: home and program directories, language table and edition. The later tests
 * share that state, so a test that swaps the program directory, the edition or the application
 * style sheet puts it back at its end. The file chooser tests queue their answer before calling
 * openChooser, because that call does not return until the chooser has been closed.
 */
#include "About.h"
#include "AppNames.h"
#include "Dialog_Base.h"
#include "Dialog_TitleBar.h"
#include "KVConfig.h"
#include "KvComboBox.h"
#include "KvFileComboBox.h"
#include "KvItemDelegate.h"
#include "KVSkin.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_SearchBox.h"
#include "widget_void.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QStyleOptionButton>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestWidgetKit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, before the test functions. Helpers such as answerChooser are
    // kept out of the slots section, since Qt Test would run a private slot without arguments as a
    // test.
    void initTestCase();

    void searchOnlyFromButton();

    // A slot ending in _data fills a table for the test of the same name, which then runs once per
    // row and reads its values with QFETCH.
    void fileComboChoices_data();
    void fileComboChoices();
    void fileComboCancelChangesNothing_data();
    void fileComboCancelChangesNothing();
    void fileComboStartDirectoryOnce();
    void fileComboOpensOnLeftPressOnly();

    void comboShowsTenItems();

    void volumeSlider_data();
    void volumeSlider();
    void volumeMute();

    void aboutProgramName_data();
    void aboutProgramName();
    void aboutLines();
    void aboutEditions();

    void resourcesPresent();
    void skinColoursText();
    void disabledMenuEntriesAndBoxesLookDisabled();

private:
    // Makes the next chooser the combo box opens accept `path`, or cancel it when empty.
    void answerChooser(KvFileComboBox &combo, const QString &path, bool byTitleBar = false);

    // Both directories are deleted with the test object, so they outlive the single tests. m_files
    // holds a folder "pictures" and a file "a/b.jpg" for the choosers to pick.
    QTemporaryDir m_home;
    QTemporaryDir m_files;
};

void TestWidgetKit::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(m_files.isValid());
    // The override functions hand out a reference, so the assignment changes what the whole
    // process sees. Both are set before the language and the edition, and programDirOverride()
    // must return to this value after a test has changed it.
    homeDirOverride() = m_home.path();
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    // aboutLines relies on this edition: it expects a version line ending in 1.0.0 and a hidden
    // contact label.
    KVConfig::instance()->setEdition(QStringLiteral("tarvelon"), QStringLiteral("1.0.0"), false);
    QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("pictures")));
    QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("a")));
    // Opening for writing creates an empty file, which is enough because the tests use its path
    // and not its content.
    QFile f(m_files.filePath(QStringLiteral("a/b.jpg")));
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TestWidgetKit::searchOnlyFromButton()
{
    Widget_SearchBox box;
    // The spy stores one argument list per emission, so at(0).at(0) is the first argument of the
    // first search.
    QSignalSpy search(&box, &Widget_SearchBox::searchRequest);
    QCOMPARE(box.lineEdit()->text(), getText(1174));
    QVERIFY(box.lineEdit()->placeholderText().isEmpty());

    // The initial prompt is real text and is searched for as it stands.
    box.searchButton()->click();
    QCOMPARE(search.count(), 1);
    QCOMPARE(search.at(0).at(0).toString(), getText(1174));

    // Return must not search, so the count stays at 1 until the button is clicked. The spaces
    // around the word then arrive untouched, which shows that the text is not trimmed.
    box.lineEdit()->setText(QStringLiteral("  gate "));
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QCOMPARE(search.count(), 1);
    box.searchButton()->click();
    QCOMPARE(search.count(), 2);
    QCOMPARE(search.at(1).at(0).toString(), QStringLiteral("  gate "));

    // An empty field sends no request: the count stays at 2 after the click.
    box.lineEdit()->clear();
    box.searchButton()->click();
    QCOMPARE(search.count(), 2);
}

void TestWidgetKit::answerChooser(KvFileComboBox &combo, const QString &path, bool byTitleBar)
{
    // Call this before openChooser. The connection ends after one emission, so one call answers
    // one chooser and a second openChooser needs a second call.
    connect(&combo, &KvFileComboBox::chooserOpened, this,
            [path, byTitleBar](QFileDialog *chooser) {
                // chooserOpened arrives before the chooser can take an answer, so the zero timer
                // delays it until the chooser's event loop runs. With the chooser as context
                // object, the timer is dropped if the chooser is destroyed first.
                QTimer::singleShot(0, chooser, [chooser, path, byTitleBar] {
                    if (byTitleBar) {
                        // The title bar belongs to the Dialog_Base that is the chooser's parent,
                        // so the close click goes there. This case is tested first, and the path
                        // is then ignored.
                        auto *frame = qobject_cast<Dialog_Base *>(chooser->parentWidget());
                        frame->titleBar()->closeButton()->click();
                    } else if (path.isEmpty()) {
                        static_cast<QDialog *>(chooser)->reject();
                    } else {
                        chooser->selectFile(path);
                        // QFileDialog declares accept() as protected, so the call goes through
                        // QDialog, where it is public. Being virtual, it still runs QFileDialog's
                        // own version.
                        static_cast<QDialog *>(chooser)->accept();
                    }
                });
            }, Qt::SingleShotConnection);
}

// The mode is the number of a QFileDialog::FileMode: 2 is Directory and 0 is AnyFile. The last
// column is the folder the combo box should start from next time: a chosen folder itself, or the
// folder holding a chosen file, so "a/b.jpg" gives "a".
void TestWidgetKit::fileComboChoices_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("nextStart");
    QTest::newRow("folder") << 2 << "pictures" << "pictures";
    QTest::newRow("file") << 0 << "a/b.jpg" << "a";
}

void TestWidgetKit::fileComboChoices()
{
    QFETCH(int, mode);
    QFETCH(QString, choice);
    QFETCH(QString, nextStart);
    const QString path = m_files.filePath(choice);
    KvFileComboBox combo;
    combo.addItem(QStringLiteral("earlier"));
    combo.setFileMode(mode);
    // Option 1 is the value of QFileDialog::ShowDirsOnly, which the chooser is checked for below.
    if (mode == 2)
        combo.setOption(1);
    combo.setNameFilter(mode == 2 ? QString() : QStringLiteral("Pictures (*.jpg *.png)"));
    combo.setDialogTitle(QStringLiteral("Choose"));
    combo.setStartDirectory(m_files.path());
    // The spy starts after the setup, because adding the first item to an empty combo box already
    // changes the current text.
    QSignalSpy changed(&combo, &KvFileComboBox::currentTextChanged);

    QFileDialog::FileMode seenMode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    QString seenDir;
    // Slots run in the order they were connected, so this one looks at the chooser before
    // answerChooser queues its answer. The values are copied out because they are compared after
    // openChooser has returned. A failing check in here leaves just the lambda, but the test is
    // still marked as failed.
    connect(&combo, &KvFileComboBox::chooserOpened, this, [&](QFileDialog *chooser) {
        seenMode = chooser->fileMode();
        dirsOnly = chooser->testOption(QFileDialog::ShowDirsOnly);
        seenDir = chooser->directory().absolutePath();
        QVERIFY(qobject_cast<KvItemDelegate *>(chooser->itemDelegate()));
        QCOMPARE(qobject_cast<Dialog_Base *>(chooser->parentWidget())->titleBar()->title(),
                 QStringLiteral("Choose"));
    }, Qt::SingleShotConnection);
    answerChooser(combo, path);
    combo.openChooser();

    QCOMPARE(int(seenMode), mode);
    QCOMPARE(dirsOnly, mode == 2);
    QCOMPARE(seenDir, QDir(m_files.path()).absolutePath());
    // Putting the path on top and selecting it must count as one change of text, not two. The list
    // then reads: chosen path at 0, "earlier" at 1.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), path);
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(combo.currentText(), path);
    QCOMPARE(combo.itemText(1), QStringLiteral("earlier"));
    // The choice has moved the start directory on from m_files: to "pictures" in the folder row
    // and to "a" in the file row.
    QCOMPARE(combo.startDirectory(), m_files.filePath(nextStart));

    // The next choice goes on top; nothing removes duplicates.
    answerChooser(combo, path);
    combo.openChooser();
    // Choosing the same path again gives path, path, "earlier", so three entries.
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(1), path);
}

// A chooser can be dismissed by rejecting it or by the close button of the frame around it, and
// both must end the same way.
void TestWidgetKit::fileComboCancelChangesNothing_data()
{
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("cancel") << false;
    QTest::newRow("title bar close") << true;
}

void TestWidgetKit::fileComboCancelChangesNothing()
{
    QFETCH(bool, byTitleBar);
    KvFileComboBox combo;
    combo.addItem(QStringLiteral("kept"));
    combo.setFileMode(2);
    combo.setStartDirectory(m_files.path());
    QSignalSpy changed(&combo, &KvFileComboBox::currentTextChanged);
    // The empty path asks answerChooser to reject; in the title bar row the flag takes precedence.
    answerChooser(combo, QString(), byTitleBar);
    combo.openChooser();
    // No signal, no new entry and the old start directory: a dismissed chooser leaves no trace on
    // the combo box.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(combo.count(), 1);
    QCOMPARE(combo.currentText(), QStringLiteral("kept"));
    QCOMPARE(combo.startDirectory(), m_files.path());
}

void TestWidgetKit::fileComboStartDirectoryOnce()
{
    KvFileComboBox combo;
    // A combo box that was given no start directory reports the current directory, ".".
    QCOMPARE(combo.startDirectory(), QStringLiteral("."));
    combo.setFileMode(2);
    answerChooser(combo, m_files.filePath(QStringLiteral("a")));
    combo.openChooser();
    // The choice above has already set the start directory to "a", so this later call must have no
    // effect.
    combo.setStartDirectory(m_files.filePath(QStringLiteral("pictures")));
    QCOMPARE(combo.startDirectory(), m_files.filePath(QStringLiteral("a")));

    // With no chooser involved, the first of two calls wins as well.
    KvFileComboBox fresh;
    fresh.setStartDirectory(QStringLiteral("/first"));
    fresh.setStartDirectory(QStringLiteral("/second"));
    QCOMPARE(fresh.startDirectory(), QStringLiteral("/first"));
}

void TestWidgetKit::fileComboOpensOnLeftPressOnly()
{
    KvFileComboBox combo;
    combo.addItem(QStringLiteral("one"));
    combo.addItem(QStringLiteral("two"));
    combo.resize(200, 24);
    combo.show();
    // The popup and press handling is tested on a window that is really on screen, so wait until
    // it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    int opened = 0;
    // Unlike in answerChooser the connection stays, so each opening is counted. The queued reject
    // closes the chooser; without it the left press below would not return.
    connect(&combo, &KvFileComboBox::chooserOpened, this, [&](QFileDialog *chooser) {
        ++opened;
        QTimer::singleShot(0, chooser, [chooser] { static_cast<QDialog *>(chooser)->reject(); });
    });
    QTest::mousePress(&combo, Qt::RightButton);
    QCOMPARE(opened, 0);
    // The chooser opens and closes inside this call, so the counter can be read right after it.
    QTest::mousePress(&combo, Qt::LeftButton);
    QCOMPARE(opened, 1);
    // Its own list never drops down on a press.
    QVERIFY(!combo.view()->isVisible());
}

void TestWidgetKit::comboShowsTenItems()
{
    // The application style sheet decides how a combo box pops up.
    QVERIFY(KVSkin::apply(qApp));
    KvComboBox combo;
    // With 25 items against 10 visible ones the list has to scroll, which the check for the scroll
    // bar depends on.
    for (int i = 0; i < 25; ++i)
        combo.addItem(QStringLiteral("Item %1").arg(i));
    QCOMPARE(combo.maxVisibleItems(), 10);
    QVERIFY(qobject_cast<QListView *>(combo.view()));
    QVERIFY(qobject_cast<KvItemDelegate *>(combo.itemDelegate()));
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    // The popup may need some turns of the event loop to appear, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY(combo.view()->isVisible());
    QVERIFY(combo.view()->verticalScrollBar()->isVisible());
    const int rowHeight = combo.view()->sizeHintForRow(0);
    // Integer division counts whole rows: with rows of 20 pixels, a height of 200 gives 10 and 199
    // gives 9. Nine is accepted for a viewport slightly shorter than ten rows.
    const int shown = combo.view()->viewport()->height() / rowHeight;
    QVERIFY2(shown >= 9 && shown <= 10, qPrintable(QString::number(shown)));
    combo.hidePopup();
    // The style sheet belongs to the application and would otherwise change how the widgets of the
    // following tests look.
    qApp->setStyleSheet(QString());
}

// The slider runs from 0 to 99 but the volume goes up to 100, so the top position 99 is reported
// as 100. The middle and bottom rows show that lower positions are passed on unchanged.
void TestWidgetKit::volumeSlider_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("volume");
    QTest::newRow("top") << 99 << 100;
    QTest::newRow("middle") << 49 << 49;
    QTest::newRow("bottom") << 0 << 0;
}

void TestWidgetKit::volumeSlider()
{
    QFETCH(int, position);
    QFETCH(int, volume);
    widget_void popup;
    QCOMPARE(popup.slider()->maximum(), 99);
    QCOMPARE(popup.slider()->value(), 50);
    QSignalSpy values(&popup, &widget_void::currentValueChanged);
    // Holding the slider down while its position changes imitates a drag, in which Qt emits
    // sliderMoved.
    popup.slider()->setSliderDown(true);
    // Setting the position a slider already has does nothing, so a row with the initial value 50
    // would first step to 51. In the present rows the first call reaches the target and the second
    // one changes nothing.
    popup.slider()->setSliderPosition(position == 50 ? 51 : position);
    popup.slider()->setSliderPosition(position);
    popup.slider()->setSliderDown(false);
    QVERIFY(!values.isEmpty());
    QCOMPARE(values.last().at(0).toInt(), volume);
    QCOMPARE(popup.volume(), volume);

    // Page steps move the slider but not the volume.
    values.clear();
    // The slider is no longer held down, so Qt changes its value without sliderMoved. At the
    // bottom position it cannot go lower, and the volume must stay put there too.
    popup.slider()->triggerAction(QAbstractSlider::SliderPageStepSub);
    QVERIFY(values.isEmpty());
    QCOMPARE(popup.volume(), volume);
}

void TestWidgetKit::volumeMute()
{
    widget_void popup;
    QVERIFY(popup.windowFlags().testFlag(Qt::Popup));
    QSignalSpy sound(&popup, &widget_void::audioSetSignal);
    // QIcon has no comparison, so the icon is rendered to an image whose pixels can be compared
    // after the clicks.
    const QImage onIcon = popup.audioButton()->icon().pixmap(16, 16).toImage();
    // The first click mutes: the signal carries 0, the slider is locked and the icon changes. The
    // second carries 1 and must bring back the slider and exactly the first picture.
    popup.audioButton()->click();
    QCOMPARE(sound.count(), 1);
    QCOMPARE(sound.at(0).at(0).toInt(), 0);
    QVERIFY(!popup.slider()->isEnabled());
    QVERIFY(!popup.isSoundOn());
    QVERIFY(popup.audioButton()->icon().pixmap(16, 16).toImage() != onIcon);
    popup.audioButton()->click();
    QCOMPARE(sound.at(1).at(0).toInt(), 1);
    QVERIFY(popup.slider()->isEnabled());
    QCOMPARE(popup.audioButton()->icon().pixmap(16, 16).toImage(), onIcon);
}

// The folder part is cut off, and so is a lower-case ".exe". The match is case-sensitive, which is
// why "Viewer.EXE" keeps its ending.
void TestWidgetKit::aboutProgramName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("windows exe") << "C:/Program Files/Viewer.exe" << "Viewer";
    QTest::newRow("capital extension") << "C:/Program Files/Viewer.EXE" << "Viewer.EXE";
    QTest::newRow("no extension") << "/opt/vexa/vexa" << "vexa";
}

void TestWidgetKit::aboutProgramName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(About::programNameFromPath(path), name);
}

void TestWidgetKit::aboutLines()
{
    About about;
    QCOMPARE(about.objectName(), QStringLiteral("AboutInfo"));
    QCOMPARE(about.size(), QSize(400, 150));
    QCOMPARE(about.nameLabel()->text(),
             getText(0) + QStringLiteral(" : ")
                 + About::programNameFromPath(QCoreApplication::applicationFilePath()));
    QVERIFY(about.versionLabel()->text().endsWith(QLatin1String("1.0.0")));
    // The window is not shown in this test, so isVisible() would be false for every label.
    // isHidden() tells whether the label itself was hidden.
    QVERIFY(about.contactLabel()->isHidden());
    QCOMPARE(about.iconLabel()->size(), QSize(48, 48));
    QVERIFY(!about.iconLabel()->pixmap().isNull());

    // Without window.png the icon area stays empty but keeps its size.
    QTemporaryDir emptyProgramDir;
    // The override has to change before the second About is built, and is put back below for the
    // tests that follow.
    programDirOverride() = emptyProgramDir.path();
    About bare;
    QVERIFY(bare.iconLabel()->pixmap().isNull());
    QCOMPARE(bare.iconLabel()->size(), QSize(48, 48));
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
}

void TestWidgetKit::aboutEditions()
{
    KVConfig *config = KVConfig::instance();
    config->setEdition(QStringLiteral("Fellspar"), QStringLiteral("2.3.4"), false);
    {
        // Each About is built after setEdition and within its own block, so it shows the edition
        // that was just set.
        About about;
        QVERIFY(!about.contactLabel()->isHidden());
        QCOMPARE(about.contactLabel()->text(), getText(1753));
        QCOMPARE(about.versionLabel()->text(), getText(1) + QStringLiteral("2.3.4"));
    }
    // That edition's own name line comes from the installation's "default.ini".
    QTemporaryDir programDir;
    QFile ini(programDir.filePath(QStringLiteral("default.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[installation]\nabout_name_line=Cordelin Security Viewer\n");
    // Closing writes the buffered text to disk, so the file is complete before the About below
    // needs it.
    ini.close();
    programDirOverride() = programDir.path();
    config->setEdition(QStringLiteral("CORDELIN"), QStringLiteral("1.0.0"), false);
    {
        About about;
        // The line from the ini file replaces the whole name text, including the " : " and the
        // program name checked in aboutLines.
        QCOMPARE(about.nameLabel()->text(), QStringLiteral("Cordelin Security Viewer"));
        QVERIFY(about.contactLabel()->isHidden());
    }
    // Both settings go back before programDir is deleted at the end of the function, so the
    // override does not keep pointing at a removed folder.
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    config->setEdition(QStringLiteral("tarvelon"), QStringLiteral("1.0.0"), false);
}

void TestWidgetKit::resourcesPresent()
{
    // Every program that links the widgets carries the style sheet and the icons the kit uses.
    QVERIFY(KVSkin::styleSheet().contains(QLatin1String("dialog_titlebar")));
    for (const char *name : {"dialog-closebutton", "serch", "playback-sound_on",
                             "playback-sound_off", "playback-capture", "Start", "device",
                             "channel-preview", "mainview-layout16", "CheckBox_1"}) {
        const QString path = iconPath(QString::fromLatin1(name));
        QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
        QString hiDpi = path;
        hiDpi.insert(hiDpi.size() - 4, QStringLiteral("@2x"));
        QCOMPARE(QPixmap(hiDpi).size(), QPixmap(path).size() * 2);
    }
    QVERIFY(!QPixmap(QStringLiteral(":/icons/res/gray/mainview_ptz_13.png")).isNull());
    QVERIFY(!QPixmap(QStringLiteral(":/icons/res/gray/mainview_ptz_16.png")).isNull());
    QVERIFY(!QPixmap(QStringLiteral(":/icons/res/gray/channel.png")).isNull());
}

void TestWidgetKit::skinColoursText()
{
    QVERIFY(KVSkin::apply(qApp));
    // These are the colours the style sheet is expected to give to normal and disabled text.
    const QColor text(0x1e, 0x1f, 0x24);
    const QColor disabledText(0x8c, 0x8e, 0x96);
    QWidget form;
    auto *label = new QLabel(QStringLiteral("Name"), &form);
    auto *button = new QPushButton(QStringLiteral("Save"), &form);
    auto *edit = new QLineEdit(&form);
    auto *bar = new QFrame(&form);
    bar->setObjectName(QStringLiteral("widget_titlebar")); // a rule sets its labels' colour
    auto *title = new QLabel(QStringLiteral("Title"), bar);
    auto *own = new QLabel(QStringLiteral("own"), &form);
    // A colour set on the widget's own palette must win over the general text colour of the skin,
    // so this label has to stay red.
    QPalette red = own->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    own->setPalette(red);
    form.show();
    // Widgets get their style sheet colours when they are polished, at the latest on being shown,
    // so the palettes are read after the form is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), text);
    QCOMPARE(button->palette().color(QPalette::Active, QPalette::ButtonText), text);
    QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Text), text);
    QCOMPARE(own->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(title->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    // The colour is read from the Disabled group, which the skin must fill separately from the
    // Active one checked above.
    button->setEnabled(false);
    QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText), disabledText);
    qApp->setStyleSheet(QString());
}

// The macro supplies main(), which creates the QApplication behind qApp and runs the slots. The
// class declaration is enough for it, so a test body may still follow.
QTEST_MAIN(TestWidgetKit)
// A menu entry or a check box that cannot be used is drawn otherwise than one that can, in
// the pixels themselves: the brightest text of a dark menu, the box of a check box.
void TestWidgetKit::disabledMenuEntriesAndBoxesLookDisabled()
{
    QVERIFY(KVSkin::apply(qApp));
    QMenu menu;
    // Both entries carry the same text, so a difference in brightness can come just from the
    // enabled state.
    QAction *on = menu.addAction(QStringLiteral("Remote Configuration"));
    QAction *off = menu.addAction(QStringLiteral("Remote Configuration"));
    off->setEnabled(false);
    menu.adjustSize();
    const QImage shot = menu.grab().toImage();
    const auto brightest = [&](QAction *action) {
        // Clipping to the picture keeps the pixel reads below inside the image.
        const QRect r = menu.actionGeometry(action) & shot.rect();
        int best = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                best = qMax(best, qGray(shot.pixel(x, y)));
        }
        return best;
    };
    // The gap must exceed 60 of 255 grey levels: with a disabled entry peaking at 150, the enabled
    // one has to be above 210.
    QVERIFY2(brightest(off) + 60 < brightest(on),
             qPrintable(QStringLiteral("%1 vs %2").arg(brightest(off)).arg(brightest(on))));

    for (const Qt::CheckState state : {Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}) {
        QImage boxes[2];
        for (int i = 0; i < 2; ++i) {
            QCheckBox box(QStringLiteral("Live view"));
            box.setTristate(true);
            box.setCheckState(state);
            // The first picture is the enabled box, the second the disabled one in the same check
            // state.
            box.setEnabled(i == 0);
            box.adjustSize();
            QStyleOptionButton option;
            option.initFrom(&box);
            // Grabbing just the indicator keeps the label out of the comparison, since its greyed
            // text would differ even if the box did not.
            const QRect indicator =
                box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
            boxes[i] = box.grab(indicator).toImage();
        }
        // The loops below use the size of the first picture to read both, so the sizes have to
        // match.
        QCOMPARE(boxes[0].size(), boxes[1].size());
        int differing = 0;
        for (int y = 0; y < boxes[0].height(); ++y) {
            for (int x = 0; x < boxes[0].width(); ++x) {
                const QColor a = boxes[0].pixelColor(x, y);
                const QColor b = boxes[1].pixelColor(x, y);
                // The three channel differences are added up: 20 + 20 + 0 is 40 and does not
                // count, 20 + 20 + 1 does. Slight shading differences are thus ignored, and more
                // than 20 pixels must pass this limit.
                if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green())
                        + qAbs(a.blue() - b.blue()) > 40)
                    ++differing;
            }
        }
        QVERIFY2(differing > 20, qPrintable(QStringLiteral("state %1: %2 pixels differ")
                                                .arg(int(state)).arg(differing)));
    }
    qApp->setStyleSheet(QString());
}

#include "tst_widgetkit.moc"
