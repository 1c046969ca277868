// Every path on which the client decodes a picture from a file, driven through its window after
// a map has been shown on the E-map page (which once lifted the toolkit's decode limit for the
// whole process): the picture viewer, a map added on the E-map page (its copy, store,
// thumbnail and editor), the file manager's thumbnails and a toast's snapshot. None may decode
// on the window's thread (each reading says so when it does), each refusal is said with its
// reason, and nothing the whole process shares is changed.
#include "EmapEditorFixture.h"
#include "PictureFiles.h"

#include "GuardedFileReader.h"
#include "KVPictureView.h"
#include "KVWindowThread.h"
#include "Model_MsgHelper.h"
#include "Picture_label.h"
#include "Widget_Menu_OpenPicture.h"
#include "Widget_Popup.h"

#include <QImageReader>
#include <QPointer>

namespace {

// Path and Kind travel through the data table as int, the column type the rows declare. Toast has
// no case of its own in pathName and Hole none in kindName: they are the defaults, so a new value
// added here would take their words until it is given a case.
enum Path { OpenPicture, EmapAdd, FileManager, Toast };
enum Kind { Large, NotAPicture, Hole, Dangling };

constexpr qint64 kHoleBytes = 100LL * 1024 * 1024;

const char *pathName(int path)
{
    switch (path) {
    case OpenPicture: return "Open Picture";
    case EmapAdd: return "E-map";
    case FileManager: return "file manager";
    default: return "toast";
    }
}

const char *kindName(int kind)
{
    switch (kind) {
    case Large: return "16000 x 16000 PNG";
    case NotAPicture: return "not a picture";
    case Dangling: return "link to nothing";
    default: return "PNG with a 100 MB hole";
    }
}

} // namespace

class tst_PicturePaths : public EmapEditorFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picturePaths_data();
    void picturePaths();

private:
    QString fileOf(int kind) const;

    // The toolkit's limit as it stood before the first row ran. It belongs to the process, not to
    // a reader, so each row compares against this same reading.
    int m_processLimit = 0;
    // What the holed file weighs without its hole: its apparent size less kHoleBytes. A copy made
    // by the E-map page must have just this size.
    qint64 m_holePictureBytes = 0;
};

// Hides the fixture's slot of the same name, so the fixture's setup has to be called from here,
// before the files are written.
void tst_PicturePaths::initTestCase()
{
    EmapEditorFixture::initTestCase();
    m_processLimit = QImageReader::allocationLimit();
    QVERIFY(PictureFiles::writeLargePng(fileOf(Large), 16000, 16000));
    // Decoded at four bytes a pixel the picture would take 16000 x 16000 x 4 = 1,024,000,000
    // bytes, yet its file stays under 4 MB, so the weight of the file gives no warning of the
    // cost.
    QVERIFY(QFileInfo(fileOf(Large)).size() < 4 * 1024 * 1024);
    QFile junk(fileOf(NotAPicture));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    QByteArray random(64 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run. 65536 / 4 = 16384 numbers fill the
    // uninitialized buffer to its end.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    junk.write(random);
    junk.close();
    QVERIFY(PictureFiles::writePngWithHole(fileOf(Hole), QSize(64, 48), kHoleBytes));
    m_holePictureBytes = QFileInfo(fileOf(Hole)).size() - kHoleBytes;
    // The link is made to a name that is never written here, so the entry exists in the folder
    // while opening it fails.
    QVERIFY(QFile::link(m_sources.filePath(QStringLiteral("gone.png")), fileOf(Dangling)));
}

QString tst_PicturePaths::fileOf(int kind) const
{
    switch (kind) {
    case Large: return m_sources.filePath(QStringLiteral("large.png"));
    case NotAPicture: return m_sources.filePath(QStringLiteral("notes.png"));
    case Dangling: return m_sources.filePath(QStringLiteral("dangling.png"));
    default: return m_sources.filePath(QStringLiteral("hole.png"));
    }
}

// Twelve rows: two paths by four kinds, then two by two. Empty words mean that no text is checked
// and the row is judged by whether a picture was shown. That is so for the hole on the E-map page,
// where the part before the hole must be taken.
void tst_PicturePaths::picturePaths_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("kind");
    // What each path must show or say.
    QTest::addColumn<QString>("words");
    for (const Path path : {OpenPicture, EmapAdd}) {
        QTest::addRow("%s, %s", pathName(path), kindName(Large))
            << int(path) << int(Large) << QStringLiteral("too large to show");
        QTest::addRow("%s, %s", pathName(path), kindName(NotAPicture))
            << int(path) << int(NotAPicture) << QStringLiteral("not a picture");
        // The viewer's own file limit is below the hole's apparent size: said, not read.
        QTest::addRow("%s, %s", pathName(path), kindName(Hole))
            << int(path) << int(Hole)
            << (path == OpenPicture
                    ? GuardedFileReader::refusalText(GuardedFileReader::Refusal::TooLarge,
                                                     Widget_Menu_OpenPicture::MaxFileBytes)
                    : QString());
        // Every door says why it has nothing to show.
        QTest::addRow("%s, %s", pathName(path), kindName(Dangling))
            << int(path) << int(Dangling)
            << GuardedFileReader::refusalText(GuardedFileReader::Refusal::CannotOpen, 0);
    }
    // The test collects no text from these two paths, so their words stay empty and only the kinds
    // that can be judged by the picture alone are used.
    for (const Path path : {FileManager, Toast})
        for (const Kind kind : {Large, Hole})
            QTest::addRow("%s, %s", pathName(path), kindName(kind)) << int(path) << int(kind)
                                                                    << QString();
}

// Each branch drives one path and leaves two results, the text said and whether a picture was
// shown. The checks after the branches are shared and read nothing else of the path.
void tst_PicturePaths::picturePaths()
{
    QFETCH(int, path);
    QFETCH(int, kind);
    QFETCH(QString, words);
    const QString file = fileOf(kind);

    // A map shown first, as an operator would have.
    KVEmap *shownMap = storedMap(QStringLiteral("shown"), QSize(320, 240));
    QVERIFY(shownMap);
    widget_Emap page(nullptr);
    page.resize(900, 700);
    page.show();
    page.openMap(int(shownMap->ID));
    QCOMPARE(page.currentMapId(), int(shownMap->ID));
    // The map's picture arrives later than openMap returns, so the editor is waited for. Going on
    // sooner would mix this reading with the one under test.
    QTRY_VERIFY(page.mapEditor()->openMap() != nullptr);
    // What was recorded while the first map opened is dropped, as are its toasts. The check at the
    // end then speaks of the path under test alone.
    KVWindowThread::takeBreaches();
    m_toasts.clear();

    QString said;
    bool shown = false;
    if (path == OpenPicture) {
        Widget_Menu_OpenPicture viewer(nullptr, nullptr);
        viewer.show();
        viewer.setPictureFile(file);
        said = viewer.pictureLabel()->text();
        shown = !viewer.pictureLabel()->pixmap().isNull();
    } else if (path == EmapAdd) {
        // Stands in for the operator and has to be set before the click, which runs the dialog. It
        // captures the row's file by reference, and that outlives the click.
        EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
            auto *form = dialog->findChild<Widget_AddEmap *>();
            form->nameEdit()->setText(QStringLiteral("added"));
            form->chooseFiles({file});
            form->okButton()->click();
            return dialog->result();
        });
        const int before = page.grid()->thumbnails().size();
        QTest::mouseClick(page.toolButton("m_pAddMap"), Qt::LeftButton);
        said = m_toasts.join(QLatin1Char('\n'));
        const QStringList copies =
            QDir(EmapFiles::folder()).entryList({QStringLiteral("added*")}, QDir::Files);
        // One thumbnail more means the picture was taken, and exactly one copy must exist.
        // Otherwise it was refused, and no copy may be left behind in the folder.
        if (page.grid()->thumbnails().size() == before + 1) {
            KVPicLable *label = page.grid()->thumbnails().last()->picLable();
            QTRY_VERIFY(!label->isLoading());
            shown = !label->pixmap().isNull() && page.mapEditor()->openMap() == label;
            // The copy is the picture, not its file's apparent size.
            QCOMPARE(copies.size(), 1);
            QCOMPARE(QFileInfo(EmapFiles::folder() + copies.first()).size(), m_holePictureBytes);
        } else {
            QCOMPARE(copies, QStringList());
        }
    } else if (path == FileManager) {
        KVPictureView view;
        view.resize(620, 320);
        view.addFiles({file});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A refused picture counts as cached too: the large one also has to bring the count to 1,
        // and is then told apart by its null thumbnail.
        QTRY_COMPARE(view.cachedThumbnails(), 1);
        shown = !view.thumbnails().value(0).isNull();
    } else {
        Model_MsgHelper helper;
        // A QPointer turns null should the popup be destroyed, so the check below can tell that
        // from a popup still there.
        const QPointer<Widget_Popup> popup = helper.showMessage(file, Widget_Popup::Picture);
        QVERIFY(popup);
        QTRY_VERIFY(!popup->isReadingPicture());
        shown = !popup->pictureLabel()->pixmap().isNull();
    }

    const QStringList breaches = KVWindowThread::takeBreaches();
    QVERIFY2(breaches.isEmpty(), qPrintable(QStringLiteral("decoded on the window's thread: ")
                                            + breaches.join(QStringLiteral(", "))));
    QCOMPARE(QImageReader::allocationLimit(), m_processLimit);
    if (words.isEmpty()) {
        QVERIFY2(kind != Hole || shown, "the picture before the hole was not shown");
        QVERIFY2(kind != Large || !shown, "a picture over the limit was shown");
    } else {
        QVERIFY2(!shown, "a refused picture was shown");
        QVERIFY2(said.contains(words), qPrintable(QStringLiteral("said: \"%1\"").arg(said)));
        // The refusal must name the file as the platform writes paths, hence the native separators
        // on the expected side.
        QVERIFY2(said.contains(QDir::toNativeSeparators(file)),
                 qPrintable(QStringLiteral("the file is not named: \"%1\"").arg(said)));
    }
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("picturepaths"));
    QApplication app(argc, argv);
    tst_PicturePaths test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturepaths.moc"
