// The map dialog's copies in the "E-Map" folder, the thumbnail grid's add, delete, modify and
// selection, and its flow layout, against a fresh database and a scratch settings folder.
#include "ValueInput.h"
#include "../EmapTestEnv.h"

#include "Dialog_Base.h"
#include "EmapDialogRunner.h"
#include "EmapFiles.h"
#include "FieldHint.h"
#include "GuardedFileReader.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVEmapForwordAndBackup.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapShowWidget.h"
#include "KVEmapTable.h"
#include "KVFlowlayout.h"
#include "KVEmapPreview.h"
#include "KVPicLable.h"
#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "ModelTestEnv.h"
#include "NameRules.h"
#include "Model_ServiceLocator.h"
#include "Widget_AddEmap.h"
#include "WidgetGeometry.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using EmapTestEnv::exec;
using EmapTestEnv::login;
using EmapTestEnv::scalar;
using ModelTestEnv::query;

namespace {

// Every file below dir, relative to it, sorted.
QStringList filesBelow(const QString &dir)
{
    // The iterator promises no order, so the list is sorted before tests compare it with a literal
    // one. A folder that does not exist gives an empty list.
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray contents(const QString &path)
{
    // A file that cannot be opened reads as empty, the same as a file of no bytes. A comparison
    // therefore says something only when one side is known to hold a picture.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The map record a form handed back with its last doneRequest.
KVEmap *resultOf(const QSignalSpy &done)
{
    // The record is the signal's second argument, carried as a QObject pointer and cast back
    // unchecked. Callers in the modify tests put it in a unique_ptr, so each record must be
    // fetched once only.
    return done.isEmpty() ? nullptr
                          : static_cast<KVEmap *>(done.last().at(1).value<QObject *>());
}

// Delivers the event straight to w, in w's own coordinates, without the window system choosing a
// child. A press sent to the grid over a thumbnail is thus handled by the grid, which has to work
// out itself what lies there.
void press(QWidget *w, QPoint pos, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Each test function starts from an empty map folder, a fresh database and a new model, set up in
// init. The source pictures and the toast connection last for the whole run.
class tst_EmapGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addCopiesOnePicture();
    void addNumbersSeveralPicturesInDialogOrder();
    void picturesAreBounded_data();
    void picturesAreBounded();
    void hugePictureIsScaledDownWithAMessage();
    void inputErrorsCopyNothing_data();
    void longNameKeepsItsWholeName();
    void inputErrorsCopyNothing();
    void typedPathAddsTheMap();
    void nameNeverLeavesTheFolder();
    void addingTwiceKeepsTheFirstFiles();
    void modifyForms();
    void renamedOrNumberedNamesStayApart_data();
    void renamedOrNumberedNamesStayApart();
    void numberedNamesKeepTheLimit_data();
    void numberedNamesKeepTheLimit();
    void gridAddsThroughTheDialog();
    void gridDeletes();
    void refusedAndHalfFailedDeletes();
    void withoutTheRightNothingChanges();
    void doubleClickOpensOnce();
    void pressSelects();
    void highlightAndJumps();
    void missingPictureReportedOnEveryReload();
    void flowLayoutMeasuresWhatItPlaces();

private:
    QString picture(const QString &name, QColor colour = Qt::red);
    KVEmap *storedMap(const QString &name, const QString &path);
    QStringList toastIds() const;

    // Shared by the test functions, so a picture made again under the same name replaces the
    // earlier one.
    QTemporaryDir m_sources;
    // Filled by the connection made in initTestCase and emptied before each test function. Data
    // rows count as functions here, so no row sees another's toasts.
    QStringList m_toasts;
    // Outlives the forms and grids of a test, which are locals and gone before cleanup resets it.
    // Map pointers taken from it are not used past that.
    std::unique_ptr<KVEMapsModel> m_model;
};

// The label type is registered so that signal spies can record it as an argument. The toast
// connection is made once: made in init, it would add another for each test and each toast would
// be listed several times.
void tst_EmapGrid::initTestCase()
{
    QVERIFY(m_sources.isValid());
    qRegisterMetaType<KVPicLable *>();
    connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, this,
            [this](const QString &text) { m_toasts << text; });
}

// The model comes last, over the new database and the emptied folder. The super user is logged in
// because adding, changing and deleting maps are refused without the right; tests that need less
// log in again themselves.
void tst_EmapGrid::init()
{
    QVERIFY(ModelTestEnv::freshDatabase());
    QDir(EmapFiles::folder()).removeRecursively();
    login(KVUser::SuperUser);
    m_toasts.clear();
    m_model = std::make_unique<KVEMapsModel>();
}

// Runs after a failed check as well. The runner often holds references to locals of the finished
// test, so it must be dropped before another test could open a dialog.
void tst_EmapGrid::cleanup()
{
    EmapDialogRunner::setRunner(nullptr);
    m_model.reset();
}

// The suffix of the name decides the format written, so "c.jpg" is a real JPEG. The colour is what
// makes two pictures of the same size and format differ in their bytes.
QString tst_EmapGrid::picture(const QString &name, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_sources.filePath(name);
    image.save(path);
    return path;
}

// Goes through the model, not the dialog: no picture is copied and the path is stored as given,
// even one where no file exists. Null when the model refuses the map, which callers check where
// the test depends on it.
KVEmap *tst_EmapGrid::storedMap(const QString &name, const QString &path)
{
    auto *emap = new KVEmap(name, path);
    return m_model->addEmap(emap) ? emap : nullptr;
}

// The text ids of the toasts shown, in order.
QStringList tst_EmapGrid::toastIds() const
{
    // A toast with other wording, such as one that names a file or sizes, matches none of these
    // ids and is left out. Tests that care about such texts read m_toasts directly.
    QStringList ids;
    for (const QString &t : m_toasts) {
        for (int id : {452, 467, 469, 470, 473, 474, 530, 827, 834, 835, 1482}) {
            if (t == getText(id))
                ids << QString::number(id);
        }
    }
    return ids;
}

// A single picture keeps the typed name without a number, and the copy has the same bytes as its
// source. The form only hands back records; storing them is left to its caller.
void tst_EmapGrid::addCopiesOnePicture()
{
    const QString plan = picture(QStringLiteral("plan.png"));
    Widget_AddEmap form;
    form.setMapsModel(m_model.get());
    QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
    form.nameEdit()->setText(QStringLiteral("Floor 1"));
    form.chooseFiles({plan});
    QCOMPARE(form.pathEdit()->text(), plan);
    form.okButton()->click();

    // Other files may lie in the settings folder, so just the paths with the map folder's name are
    // compared.
    QCOMPARE(filesBelow(EmapFiles::settingsDir()).filter("E-Map"),
             QStringList({"E-Map/Floor 1.png"}));
    const QString copy = EmapFiles::folder() + QStringLiteral("Floor 1.png");
    // 0x7777 keeps the read, write and execute bits of owner, user, group and others. 0x6600 is
    // read and write (4 + 2) for owner and user, and nothing for group and others.
    QCOMPARE(int(QFile::permissions(copy)) & 0x7777, 0x6600);
    QCOMPARE(contents(copy), contents(plan));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(0).toInt(), 1);
    QCOMPARE(form.newEmaps().size(), 1);
    QCOMPARE(form.newEmaps().first()->Name, QStringLiteral("Floor 1"));
    QCOMPARE(form.newEmaps().first()->Path, copy);
    // Nothing is stored by the dialog itself.
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap"), qint64(0));
}

// The files are chosen as c, a, b and numbered in that order, not by name: c becomes A(0), a A(1)
// and b A(2). Each copy keeps the suffix of its own source.
void tst_EmapGrid::addNumbersSeveralPicturesInDialogOrder()
{
    const QString c = picture(QStringLiteral("c.jpg"), Qt::blue);
    const QString a = picture(QStringLiteral("a.jpg"), Qt::green);
    const QString b = picture(QStringLiteral("b.jpeg"), Qt::yellow);
    Widget_AddEmap form;
    form.setMapsModel(m_model.get());
    form.nameEdit()->setText(QStringLiteral("A"));
    form.chooseFiles({c, a, b});
    form.okButton()->click();
    QStringList names;
    for (const KVEmap *m : form.newEmaps())
        names << m->Name + "=" + QFileInfo(m->Path).fileName();
    QCOMPARE(names, QStringList({"A(0)=A(0).jpg", "A(1)=A(1).jpg", "A(2)=A(2).jpeg"}));
    QCOMPARE(contents(EmapFiles::folder() + "A(0).jpg"), contents(c));
    QCOMPARE(contents(EmapFiles::folder() + "A(2).jpeg"), contents(b));
}

// Two bounds hold together: 8192 on a side, and the bytes at four a pixel, where 8192 x 4096 x 4 =
// 134,217,728 still fits. 8000 x 6000 is scaled by the root of 33,554,432 / 48,000,000, about
// 0.836, to 6688 x 5016. 12000 x 50 is scaled by 8192 / 12000 to 8192 x 34. Sides are rounded
// down, so rounding never passes a bound.
void tst_EmapGrid::picturesAreBounded_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("bounded");
    QTest::newRow("fits") << QSize(5000, 4000) << QSize(5000, 4000);
    QTest::newRow("the limit itself") << QSize(8192, 4096) << QSize(8192, 4096);
    QTest::newRow("over the bytes") << QSize(8000, 6000) << QSize(6688, 5016);
    QTest::newRow("16000 square") << QSize(16000, 16000) << QSize(5792, 5792);
    QTest::newRow("wide strip") << QSize(12000, 50) << QSize(8192, 34);
    QTest::newRow("tall") << QSize(3000, 20000) << QSize(1228, 8192);
    QTest::newRow("unknown") << QSize() << QSize();
}

void tst_EmapGrid::picturesAreBounded()
{
    QFETCH(QSize, size);
    QFETCH(QSize, bounded);
    const QSize got = EmapFiles::boundedPictureSize(size);
    QCOMPARE(got, bounded);
    // The unknown size is invalid and must come back unchanged; its sides of -1 say nothing about
    // bytes.
    if (got.isValid())
        QVERIFY(qint64(got.width()) * got.height() * 4 <= EmapFiles::MaxPictureBytes);
}

// The 12000 side is brought to 8192 and 50 x 8192 / 12000 = 34.1 becomes 34. Only the copy is
// scaled and it stays a PNG; the operator's own file must keep its bytes.
void tst_EmapGrid::hugePictureIsScaledDownWithAMessage()
{
    // Wider than a map may be, cheap to make: the import keeps it bounded and says so.
    QImage image(12000, 50, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString plan = m_sources.filePath(QStringLiteral("strip.png"));
    QVERIFY(image.save(plan));
    const QByteArray before = contents(plan);
    Widget_AddEmap form;
    form.setMapsModel(m_model.get());
    form.nameEdit()->setText(QStringLiteral("Strip"));
    form.chooseFiles({plan});
    form.okButton()->click();

    QCOMPARE(form.newEmaps().size(), 1);
    const QString copy = form.newEmaps().first()->Path;
    QCOMPARE(QImageReader(copy).size(), QSize(8192, 34));
    QCOMPARE(QImageReader(copy).format(), QByteArray("png"));
    QCOMPARE(contents(plan), before);
    QCOMPARE(m_toasts.size(), 1);
    QVERIFY2(m_toasts.first().contains("12000 x 50") && m_toasts.first().contains("8192 x 34"),
             qPrintable(m_toasts.first()));
    EmapFiles::MapPicture shown;
    // The bounded copy must also pass the loader that shows maps, at its full size.
    QVERIFY(EmapFiles::loadPicture(copy, QSize(), nullptr, &shown));
    QCOMPARE(shown.picture.size(), QSize(8192, 34));
}

void tst_EmapGrid::inputErrorsCopyNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<int>("hintId"); // 0: no hint

    QTest::newRow("empty name") << "" << true << 832;
    QTest::newRow("taken name") << "Taken" << true << 831;
    QTest::newRow("no picture") << "Fresh" << false << 833;
    // Without a picture the form gets as far as hint 833, the same as for a fresh name. That shows
    // "taken" was not held to be the stored "Taken": names are compared with their case.
    QTest::newRow("name differs in case only") << "taken" << false << 833;
    // The name's own rules and limit, said as such (a name too long for a file name was
    // refused as a picture that could not be copied).
    QTest::newRow("taken, a space after") << "Taken " << true << 831;
    QTest::newRow("300 ASCII characters") << QString(300, QLatin1Char('a')) << true << 5533;
    QTest::newRow("70 emoji") << QString::fromUtf8("\xf0\x9f\x98\x80").repeated(70) << true
                              << 5533;
    QTest::newRow("NUL") << QStringLiteral("Pl") + QChar(0) + QStringLiteral("an") << true
                         << 5530;
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "a" of "an" would become part of the last byte.
    QTest::newRow("zero width") << QString::fromUtf8("Pl\xe2\x80\x8b" "an") << true << 5531;
}

// A name of the limit's length in characters of four bytes each: taken whole, stored as
// shown, its picture under a file name the drive holds.
void tst_EmapGrid::longNameKeepsItsWholeName()
{
    // 64 characters of four bytes make 256 bytes, and ".png" makes 260, more than the 255 that
    // common file systems allow for one name. The file name has to be shortened while the map's
    // own name is not.
    const QString name = QString::fromUtf8("\xf0\x9f\x98\x80").repeated(64);
    const QString plan = picture(QStringLiteral("plan.png"));
    Widget_AddEmap form;
    form.setMapsModel(m_model.get());
    // The space in front is not counted against the limit and is gone from the stored name; with
    // it the text would be 65 characters.
    form.nameEdit()->setText(QLatin1Char(' ') + name);
    form.chooseFiles({plan});
    form.okButton()->click();
    QCOMPARE(form.lastHint(), QString());
    QCOMPARE(form.newEmaps().size(), 1);
    QCOMPARE(form.newEmaps().first()->Name, name);
    const QString file = QFileInfo(form.newEmaps().first()->Path).fileName();
    QVERIFY(file.toUtf8().size() <= 255);
    QVERIFY(QFileInfo::exists(form.newEmaps().first()->Path));
}

// Each row presses OK once and expects one hint, no signal, no record and no file. The form sits
// in a real dialog, shown and exposed, because the place of the hint is checked against laid out
// controls.
void tst_EmapGrid::inputErrorsCopyNothing()
{
    QFETCH(QString, name);
    QFETCH(bool, choose);
    QFETCH(int, hintId);
    QVERIFY(storedMap(QStringLiteral("Taken"), QStringLiteral("/nowhere.png")));
    const QString plan = picture(QStringLiteral("plan.png"));
    auto *content = new Widget_AddEmap;
    Widget_AddEmap &form = *content;
    Dialog_Base dialog(content, QStringLiteral("E-Map"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    form.setMapsModel(m_model.get());
    QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
    form.nameEdit()->setText(name);
    if (choose)
        form.chooseFiles({plan});
    form.okButton()->click();
    // The texts from 5528 on carry the limit of 64 and are built by nameReason; the lower ids are
    // plain texts. A row with 0 would expect no hint.
    QCOMPARE(form.lastHint(), hintId >= 5528 ? ValueInput::nameReason(hintId, 64)
                              : hintId      ? getText(hintId)
                                            : QString());
    // The hint, in the dialog at its own size, hides no label and no control.
    if (hintId) {
        const FieldHint *hint = FieldHint::shownIn(&dialog);
        QVERIFY(hint);
        const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }
    // The folder may be missing altogether, as init removes it and a refused form need not create
    // it.
    QVERIFY(!QDir(EmapFiles::folder()).exists() || filesBelow(EmapFiles::folder()).isEmpty());
    QCOMPARE(done.size(), 0);
    QVERIFY(form.newEmaps().isEmpty());
}

// A path typed into the field is enough: OK reads the field itself, so chooseFiles need not have
// been called.
void tst_EmapGrid::typedPathAddsTheMap()
{
    const QString plan = picture(QStringLiteral("plan.png"));
    Widget_AddEmap form;
    form.setMapsModel(m_model.get());
    QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
    form.nameEdit()->setText(QStringLiteral("Typed"));
    form.pathEdit()->setText(plan);
    form.okButton()->click();
    QCOMPARE(done.size(), 1);
    QCOMPARE(form.newEmaps().size(), 1);
    QCOMPARE(contents(form.newEmaps().first()->Path), contents(plan));
}

// The map keeps the name just as typed, slashes and dots included; only its file name is made fit
// for one folder. The whole settings folder is compared before and after, so a copy of "../x"
// landing one level up would be noticed.
void tst_EmapGrid::nameNeverLeavesTheFolder()
{
    const QString plan = picture(QStringLiteral("plan.png"));
    const QStringList before = filesBelow(EmapFiles::settingsDir());
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral(".."),
                                QStringLiteral("a/../../b\\c")}) {
        Widget_AddEmap form;
        form.setMapsModel(m_model.get());
        form.nameEdit()->setText(name);
        form.chooseFiles({plan});
        form.okButton()->click();
        QCOMPARE(form.newEmaps().size(), 1);
        QCOMPARE(form.newEmaps().first()->Name, name);
        QVERIFY(EmapFiles::insideFolder(form.newEmaps().first()->Path));
    }
    QStringList added = filesBelow(EmapFiles::settingsDir());
    for (const QString &f : before)
        added.removeOne(f);
    // One file for each of the three names, though none of the maps was stored: no copy may
    // replace that of an earlier name.
    QCOMPARE(added.size(), 3);
    for (const QString &f : added)
        QVERIFY2(f.startsWith("E-Map/") && f.count('/') == 1, qPrintable(f));
    // A suffix keeps letters and digits only.
    QCOMPARE(EmapFiles::fileNameFor(QStringLiteral("m"), QStringLiteral("p/../ng")),
             QStringLiteral("m.png"));
}

void tst_EmapGrid::addingTwiceKeepsTheFirstFiles()
{
    const QStringList first = {picture("1.jpg", Qt::red), picture("2.jpg", Qt::green),
                               picture("3.jpg", Qt::blue)};
    const QStringList second = {picture("4.jpg", Qt::cyan), picture("5.jpg", Qt::magenta),
                                picture("6.jpg", Qt::gray)};
    // Returns how many maps the form made, 0 when it refused. takeNewEmaps takes the records out
    // of the form, so that they live on in the model once the form is gone.
    const auto add = [this](const QStringList &files) {
        Widget_AddEmap form;
        form.setMapsModel(m_model.get());
        form.nameEdit()->setText(QStringLiteral("A"));
        form.chooseFiles(files);
        form.okButton()->click();
        const QList<KVEmap *> made = form.takeNewEmaps();
        for (KVEmap *m : made)
            m_model->addEmap(m);
        return made.size();
    };
    // Stores A(0), A(1) and A(2), the names the second call would number its pictures with as
    // well.
    QCOMPARE(add(first), 3);
    // Again under the same name: its numbered names are the first maps', and nothing is copied.
    QCOMPARE(add(second), 0);
    QCOMPARE(filesBelow(EmapFiles::folder()).size(), 3);
    // Once the first maps are renamed (their pictures keep their files), the name is free and
    // the new pictures go beside the first ones.
    for (int i = 0; i < 3; ++i) {
        // Works on a copy and gives it to modifyEmap, which finds the stored map by the copied ID.
        // The path is left alone, so the renamed B(0) still points at A(0).jpg.
        KVEmap renamed(*m_model->emaps().at(i));
        renamed.Name = QStringLiteral("B(%1)").arg(i);
        QVERIFY(m_model->modifyEmap(&renamed));
    }
    // The names A(0) to A(2) are free again but their files are not, so name and file name part
    // ways here. The new maps follow the three old ones in the model, hence index 3 + i.
    QCOMPARE(add(second), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(contents(EmapFiles::folder() + QStringLiteral("A(%1).jpg").arg(i)),
                 contents(first.at(i)));
        QCOMPARE(contents(m_model->emaps().at(3 + i)->Path), contents(second.at(i)));
    }
    QCOMPARE(filesBelow(EmapFiles::folder()).size(), 6);
}

// The blocks run in order on one map and each builds on what the last one stored. The first result
// is thrown away, so the second block finds the map still named "Hall"; the third leaves "Annex",
// which the last must find untouched.
void tst_EmapGrid::modifyForms()
{
    const QString plan = picture(QStringLiteral("plan.png"));
    const QString other = picture(QStringLiteral("other.png"), Qt::blue);
    QDir().mkpath(EmapFiles::folder());
    const QString former = EmapFiles::folder() + QStringLiteral("Hall.png");
    QVERIFY(QFile::copy(plan, former));
    KVEmap *hall = storedMap(QStringLiteral("Hall"), former);
    QVERIFY(hall);
    KVPicLable label(hall);

    // Name only: the path lies under the settings folder, so no file moves.
    {
        Widget_AddEmap form(&label);
        QCOMPARE(form.nameEdit()->text(), QStringLiteral("Hall"));
        QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
        form.nameEdit()->setText(QStringLiteral("Great hall"));
        form.okButton()->click();
        QCOMPARE(done.size(), 1);
        // The form hands back a separate record with the map's ID, owned by the test from here on.
        // The map in the model does not change until modifyEmap is given this record.
        std::unique_ptr<KVEmap> result(resultOf(done));
        QVERIFY(result);
        QCOMPARE(result->Name, QStringLiteral("Great hall"));
        QCOMPARE(result->Path, former);
        QCOMPARE(result->ID, hall->ID);
        QCOMPARE(filesBelow(EmapFiles::folder()), QStringList({"Hall.png"}));
    }
    // An empty path: text 827, the form stays; a second try with a picture works.
    {
        Widget_AddEmap form(&label);
        QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
        form.pathEdit()->clear();
        form.okButton()->click();
        QCOMPARE(toastIds(), QStringList({"827"}));
        QCOMPARE(done.size(), 0);
        form.pathEdit()->setText(other);
        form.okButton()->click();
        // One signal in all: the try with the empty path sent none, and the form could still be
        // used afterwards.
        QCOMPARE(done.size(), 1);
        std::unique_ptr<KVEmap> result(resultOf(done));
        // The same name and suffix: the new picture takes the former file's place, once the
        // change is stored; until then it waits under a free name.
        QCOMPARE(result->Path, former);
        QCOMPARE(filesBelow(EmapFiles::folder()), QStringList({"Hall (1).png", "Hall.png"}));
        QCOMPARE(contents(former), contents(plan));
        // Taken out of the form, stored, then finished, in that order. Until finish runs, the
        // former picture is still in place, so a change that could not be stored would leave the
        // map with the file it had.
        EmapPictureChange change = form.takePictureChange();
        QVERIFY(m_model->modifyEmap(result.get())); // as the page stores it
        QVERIFY(change.finish());
        QCOMPARE(contents(former), contents(other));
        QCOMPARE(filesBelow(EmapFiles::folder()), QStringList({"Hall.png"}));
    }
    // A new picture under a new name: copied first, the former one gone once stored.
    {
        Widget_AddEmap form(&label);
        QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
        form.nameEdit()->setText(QStringLiteral("Annex"));
        form.pathEdit()->setText(plan);
        form.okButton()->click();
        QCOMPARE(done.size(), 1);
        std::unique_ptr<KVEmap> result(resultOf(done));
        QCOMPARE(result->Path, EmapFiles::folder() + QStringLiteral("Annex.png"));
        QCOMPARE(filesBelow(EmapFiles::folder()), QStringList({"Annex.png", "Hall.png"}));
        EmapPictureChange change = form.takePictureChange();
        QVERIFY(m_model->modifyEmap(result.get())); // as the page stores it
        // The file name differs this time, so nothing has to be moved into place: finish removes
        // Hall.png, which no map uses any longer.
        QVERIFY(change.finish());
        QCOMPARE(filesBelow(EmapFiles::folder()), QStringList({"Annex.png"}));
    }
    // A picture that cannot be read changes nothing.
    {
        Widget_AddEmap form(&label);
        QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
        form.pathEdit()->setText(m_sources.filePath("missing.png"));
        form.okButton()->click();
        QCOMPARE(done.size(), 0);
        // Said with the reason, as every door says it.
        QVERIFY2(m_toasts.last().contains(GuardedFileReader::refusalText(
                     GuardedFileReader::Refusal::CannotOpen, 0))
                     && m_toasts.last().contains(QStringLiteral("missing.png")),
                 qPrintable(m_toasts.last()));
        QCOMPARE(filesBelow(EmapFiles::folder()), QStringList({"Annex.png"}));
        // The pointer got at the start shows the new path, because the model updates its own
        // record in place and does not replace it.
        QCOMPARE(hall->Path, EmapFiles::folder() + QStringLiteral("Annex.png"));
    }
}

// A map's name is one no other map holds, through every door a name enters by: renamed in the
// modify form (with or without a new picture) and numbered for each of several pictures, as
// the add form's own name is. Refused at the name with its reason, before any file is copied
// or given up; its own name, or another spelling of it, stays the map's.
void tst_EmapGrid::renamedOrNumberedNamesStayApart_data()
{
    // Spaces within a name do not set it apart, so "Tak en" meets "Taken", but case does, so
    // "taken" is free. "A" for two pictures means A(0) and A(1); the second is held by another
    // map, so both are refused. "B" gives B(0) and B(1), which are free.
    QTest::addColumn<QString>("door");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("newPicture");
    QTest::addColumn<bool>("refused");
    QTest::newRow("renamed to another's") << "modify" << "Taken" << false << true;
    QTest::newRow("renamed to another's, spaced") << "modify" << "Tak en" << false << true;
    QTest::newRow("renamed to another's, new picture") << "modify" << "Taken" << true << true;
    QTest::newRow("renamed to a numbered one's") << "modify" << "A(1)" << false << true;
    QTest::newRow("its own name") << "modify" << "Hall" << false << false;
    QTest::newRow("its own, new picture") << "modify" << " Hall" << true << false;
    QTest::newRow("another case of another's") << "modify" << "taken" << false << false;
    QTest::newRow("numbered onto another's") << "add" << "A" << true << true;
    QTest::newRow("numbered apart") << "add" << "B" << true << false;
}

// One set of steps serves both doors: with a label the form modifies that map, without one it
// adds. The three stored maps are the same for each row, so the outcome depends on the typed name
// and the door alone.
void tst_EmapGrid::renamedOrNumberedNamesStayApart()
{
    QFETCH(QString, door);
    QFETCH(QString, name);
    QFETCH(bool, newPicture);
    QFETCH(bool, refused);
    const QString plan = picture(QStringLiteral("plan.png"));
    const QString other = picture(QStringLiteral("other.png"), Qt::blue);
    QDir().mkpath(EmapFiles::folder());
    const QString former = EmapFiles::folder() + QStringLiteral("Hall.png");
    QVERIFY(QFile::copy(plan, former));
    KVEmap *hall = storedMap(QStringLiteral("Hall"), former);
    QVERIFY(hall);
    QVERIFY(storedMap(QStringLiteral("Taken"), QStringLiteral("/nowhere.png")));
    QVERIFY(storedMap(QStringLiteral("A(1)"), QStringLiteral("/nowhere-either.png")));
    KVPicLable label(hall);
    std::unique_ptr<Widget_AddEmap> form(door == QLatin1String("modify")
                                             ? new Widget_AddEmap(&label)
                                             : new Widget_AddEmap);
    // The modify form needs the model as well, to know the names the other maps hold.
    form->setMapsModel(m_model.get());
    QSignalSpy done(form.get(), &Widget_AddEmap::doneRequest);
    form->nameEdit()->setText(name);
    if (door == QLatin1String("add"))
        form->chooseFiles({plan, other});
    else if (newPicture)
        form->pathEdit()->setText(other);
    form->okButton()->click();
    // An accepted name needs no look at the files. A modify record has to be freed here, while the
    // add form keeps those it made.
    if (!refused) {
        QCOMPARE(form->lastHint(), QString());
        QVERIFY(!done.isEmpty());
        if (door == QLatin1String("modify")) {
            std::unique_ptr<KVEmap> result(resultOf(done));
            QCOMPARE(result->Name, name.trimmed());
        }
        return;
    }
    QCOMPARE(form->lastHint(), getText(831));
    QCOMPARE(done.size(), 0);
    QVERIFY(form->newEmaps().isEmpty());
    // Nothing copied, nothing given up: the map keeps its picture and its name.
    QCOMPARE(filesBelow(EmapFiles::folder()), QStringList({"Hall.png"}));
    QCOMPARE(contents(former), contents(plan));
    QCOMPARE(hall->Name, QStringLiteral("Hall"));
}

// The names numbered for several pictures are held to the limit of a map's name: the typed
// name has the room the numbers leave, said with that room, and nothing is copied past it.
void tst_EmapGrid::numberedNamesKeepTheLimit_data()
{
    // The limit is 64 characters. Two pictures add "(0)" and "(1)", three characters, which leaves
    // 61. Eleven run up to "(10)", four characters, which leaves 60 for all of them, the one-digit
    // ones too. So 64 alone would be a good name, but not for two pictures.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("room"); // 0: taken
    QTest::newRow("two, filling the room") << 61 << 2 << 0;
    QTest::newRow("two, one past the room") << 62 << 2 << 61;
    QTest::newRow("two, the limit itself") << 64 << 2 << 61;
    QTest::newRow("eleven, filling the room") << 60 << 11 << 0;
    QTest::newRow("eleven, one past the room") << 61 << 11 << 60;
}

void tst_EmapGrid::numberedNamesKeepTheLimit()
{
    QFETCH(int, length);
    QFETCH(int, pictures);
    QFETCH(int, room);
    QStringList files;
    for (int i = 0; i < pictures; ++i)
        files << picture(QStringLiteral("p%1.png").arg(i));
    Widget_AddEmap form;
    form.setMapsModel(m_model.get());
    // Emoji: characters as the operator sees them, each two units of the text.
    form.nameEdit()->setText(QString::fromUtf8("\xf0\x9f\x98\x80").repeated(length));
    form.chooseFiles(files);
    form.okButton()->click();
    // Not only the form but the name rules themselves are asked about each numbered name; 0 is
    // their answer for an allowed one.
    if (room == 0) {
        QCOMPARE(form.lastHint(), QString());
        QCOMPARE(form.newEmaps().size(), pictures);
        for (const KVEmap *m : form.newEmaps())
            QCOMPARE(NameRules::refusal(m->Name, NameRules::EmapNameLimit), 0);
        return;
    }
    QCOMPARE(form.lastHint(), ValueInput::nameReason(NameRules::TooLongText, room));
    QVERIFY(form.newEmaps().isEmpty());
    QVERIFY(!QDir(EmapFiles::folder()).exists() || filesBelow(EmapFiles::folder()).isEmpty());
}

// Follows one click on the add button through the dialog to the stored map, its thumbnail and the
// request to open it, then repeats it with a cancelled dialog.
void tst_EmapGrid::gridAddsThroughTheDialog()
{
    const QString plan = picture(QStringLiteral("plan.png"));
    KVEmapPreview grid(nullptr, m_model.get());
    // The button is there just because the model is empty; a grid made over stored maps has none.
    QVERIFY(grid.addButton());
    QCOMPARE(grid.addButton()->pos(), QPoint(9, 9));
    QCOMPARE(grid.addButton()->text(), getText(468));
    QSignalSpy opened(&grid, &KVEmapPreview::editEmapRequest);
    QString title;
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        title = dialog->windowTitle();
        auto *form = dialog->findChild<Widget_AddEmap *>();
        form->nameEdit()->setText(QStringLiteral("Plan"));
        form->chooseFiles({plan});
        form->okButton()->click();
        return dialog->result();
    });
    grid.show();
    grid.addButton()->click();
    QCOMPARE(title, getText(468));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE Name = 'Plan'"), qint64(1));
    QCOMPARE(grid.thumbnails().size(), 1);
    QVERIFY(!grid.addButton()->isVisible());
    // The new map is opened without a double click. The request carries its thumbnail's label and
    // false, as a double click does, yet IsOpen stays unset here.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(1).toBool(), false);
    KVEmapShowWidget *thumb = grid.thumbnails().first();
    QCOMPARE(opened.first().at(0).value<KVPicLable *>(), thumb->picLable());
    QCOMPARE(grid.selected(), thumb);
    // Selected without the selected border, not marked open, no tool tip.
    QCOMPARE(thumb->styleSheet(), KVEmapShowWidget::borderStyle(false));
    QVERIFY(!thumb->emap()->IsOpen);
    QVERIFY(thumb->toolTip().isEmpty());
    QVERIFY(grid.history()->canGoBack());
    QCOMPARE(grid.history()->current(), -1);

    // A cancelled dialog adds nothing.
    EmapDialogRunner::setRunner([](Dialog_Base *) { return -1; });
    // By name through the meta-object, as the button is hidden now that a map is there. The
    // runner's -1 is the result of a dialog that was cancelled.
    QMetaObject::invokeMethod(&grid, "addEmapResponse");
    QCOMPARE(grid.thumbnails().size(), 1);
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap"), qint64(1));
}

void tst_EmapGrid::gridDeletes()
{
    QDir().mkpath(EmapFiles::folder());
    const QString path = EmapFiles::folder() + QStringLiteral("Yard.png");
    QVERIFY(QFile::copy(picture(QStringLiteral("yard.png")), path));
    KVEmap *yard = storedMap(QStringLiteral("Yard"), path);
    // Channel 5 is on this map alone, channel 6 also on map 999. After the delete the tree is told
    // of 5 only, since 6 still has a map.
    m_model->addChannelEmap(5, int(yard->ID));
    m_model->addChannelEmap(6, int(yard->ID));
    m_model->addChannelEmap(6, 999);
    KVEmapPreview grid(nullptr, m_model.get());
    QVERIFY(!grid.addButton());
    QCOMPARE(grid.thumbnails().size(), 1);
    QCOMPARE(grid.thumbnails().first()->toolTip(), getText(472) + path);
    QSignalSpy tree(&grid, &KVEmapPreview::deleteEmapUpdateTree);
    // With nothing selected the call returns without a toast, which the list of toasts further
    // down confirms: it holds the one text of the real delete.
    grid.deleteSelectedEmap(); // nothing selected
    QCOMPARE(grid.thumbnails().size(), 1);

    grid.resize(600, 400);
    grid.show();
    // The press is aimed at the thumbnail's place in the grid, which is settled only once the
    // window has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    press(&grid, grid.thumbnails().first()->geometry().center());
    QCOMPARE(grid.selected(), grid.thumbnails().first());
    grid.deleteSelectedEmap();
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap"), qint64(0));
    QVERIFY(!QFile::exists(path));
    QVERIFY(grid.thumbnails().isEmpty());
    QVERIFY(m_model->emaps().isEmpty());
    QCOMPARE(tree.size(), 1);
    QCOMPARE(tree.first().at(0).value<QList<int>>(), QList<int>({5}));
    QCOMPARE(toastIds(), QStringList({"469"}));
    // With the last map gone the grid is empty again, and the button comes back where a new grid
    // puts it.
    QVERIFY(grid.addButton() && grid.addButton()->isVisible());
    QCOMPARE(grid.addButton()->pos(), QPoint(9, 9));
}

void tst_EmapGrid::refusedAndHalfFailedDeletes()
{
    // A picture outside the folder is never removed: the map goes, the file stays.
    const QString outside = picture(QStringLiteral("outside.png"));
    // Stored first, so it is thumbnail 0, and the map whose picture lies in the folder is
    // thumbnail 1. The presses below rely on that order.
    KVEmap *kept = storedMap(QStringLiteral("Outside"), outside);
    QVERIFY(kept);
    QDir().mkpath(EmapFiles::folder());
    const QString inside = EmapFiles::folder() + QStringLiteral("In.png");
    QVERIFY(QFile::copy(outside, inside));
    QVERIFY(storedMap(QStringLiteral("In"), inside));
    KVEmapPreview grid(nullptr, m_model.get());
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Makes the database itself refuse the delete. The picture must then still be there, so the
    // file may go only after the row has: the other way round, a refusal would leave a map without
    // its picture.
    QVERIFY(exec("CREATE TRIGGER Keep BEFORE DELETE ON TEmap "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    press(&grid, grid.thumbnails().at(1)->geometry().center());
    grid.deleteSelectedEmap();
    QCOMPARE(toastIds(), QStringList({"470"}));
    QCOMPARE(grid.thumbnails().size(), 2);
    QCOMPARE(m_model->emaps().size(), 2);
    QVERIFY(QFile::exists(inside));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap"), qint64(2));

    // Without this the second delete would be refused as well and the picture outside the folder
    // would never come into question.
    QVERIFY(exec("DROP TRIGGER Keep"));
    m_toasts.clear();
    press(&grid, grid.thumbnails().at(0)->geometry().center());
    grid.deleteSelectedEmap();
    // Two toasts for one delete: 467 for the picture that was left alone, then 469, which a delete
    // without trouble shows by itself.
    QCOMPARE(toastIds(), QStringList({"467", "469"}));
    QVERIFY(QFile::exists(outside));
    QCOMPARE(grid.thumbnails().size(), 1);
    QVERIFY(!grid.addButton());
}

// The thumbnail is selected while the right is still held. The refusals that follow are thus due
// to the right and not to an empty selection.
void tst_EmapGrid::withoutTheRightNothingChanges()
{
    QDir().mkpath(EmapFiles::folder());
    const QString path = EmapFiles::folder() + QStringLiteral("Lab.png");
    QVERIFY(QFile::copy(picture(QStringLiteral("lab.png")), path));
    KVEmap *lab = storedMap(QStringLiteral("Lab"), path);
    KVEmapPreview grid(nullptr, m_model.get());
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    press(&grid, grid.thumbnails().first()->geometry().center());
    login(KVUser::Operator);
    bool asked = false;
    EmapDialogRunner::setRunner([&](Dialog_Base *) {
        asked = true;
        return -1;
    });
    grid.deleteSelectedEmap();
    QMetaObject::invokeMethod(&grid, "addEmapResponse");
    KVEmap changed(*lab);
    changed.Name = QStringLiteral("Other");
    grid.refreshModifiedEmap(&changed);
    // One refusal each for delete, add and modify. The add is refused before its dialog would
    // open, which is why the runner was never asked.
    QCOMPARE(toastIds(), QStringList({"1482", "1482", "1482"}));
    QVERIFY(!asked);
    QCOMPARE(lab->Name, QStringLiteral("Lab"));
    QCOMPARE(grid.thumbnails().size(), 1);
    QVERIFY(QFile::exists(path));
    QCOMPARE(scalar("SELECT COUNT(*) FROM TEmap WHERE Name = 'Lab'"), qint64(1));

    // The same changed record goes through once the right is back, so nothing but the right had
    // held it up. Map and thumbnail take the new name without a reload.
    login(KVUser::SuperUser);
    grid.refreshModifiedEmap(&changed);
    QCOMPARE(lab->Name, QStringLiteral("Other"));
    QCOMPARE(grid.thumbnails().first()->nameLabel()->text(), QStringLiteral("Other"));
}

// The grid is never shown: the events go straight to the label. The right button opens nothing;
// the first left double click sets IsOpen, and that turns the second into toast 530 instead of
// another request.
void tst_EmapGrid::doubleClickOpensOnce()
{
    KVEmap *map = storedMap(QStringLiteral("Dock"), picture(QStringLiteral("dock.png")));
    KVEmapPreview grid(nullptr, m_model.get());
    QSignalSpy opened(&grid, &KVEmapPreview::editEmapRequest);
    KVPicLable *label = grid.thumbnails().first()->picLable();
    const QPoint inside = label->rect().center();
    QMouseEvent right(QEvent::MouseButtonDblClick, QPointF(inside), QPointF(inside),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &right);
    QCOMPARE(opened.size(), 0);
    press(label, inside, QEvent::MouseButtonDblClick);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(1).toBool(), false);
    QVERIFY(map->IsOpen);
    press(label, inside, QEvent::MouseButtonDblClick);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(toastIds(), QStringList({"530"}));
}

void tst_EmapGrid::pressSelects()
{
    const QString pic = picture(QStringLiteral("p.png"));
    for (const char *name : {"One", "Two", "Three"})
        QVERIFY(storedMap(QString::fromLatin1(name), pic));
    KVEmapPreview grid(nullptr, m_model.get());
    grid.resize(700, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QList<KVEmapShowWidget *> thumbs = grid.thumbnails();
    // One letter for each thumbnail in order, S with the selected border and - without, so a
    // single comparison also shows that the others lost theirs.
    const auto borders = [&] {
        QString s;
        for (KVEmapShowWidget *t : thumbs)
            s += t->styleSheet() == KVEmapShowWidget::borderStyle(true) ? 'S' : '-';
        return s;
    };
    // The frame's border (no child there) and the name label both select the thumbnail.
    press(&grid, thumbs.at(1)->geometry().topLeft() + QPoint(1, 1));
    QCOMPARE(grid.selected(), thumbs.at(1));
    QCOMPARE(borders(), QStringLiteral("-S-"));
    // The label's centre is in the thumbnail's coordinates and is mapped to the grid's, because
    // the grid gets the press.
    press(&grid, thumbs.at(2)->mapTo(&grid, thumbs.at(2)->nameLabel()->geometry().center()));
    QCOMPARE(grid.selected(), thumbs.at(2));
    QCOMPARE(borders(), QStringLiteral("--S"));
    // The gap between two thumbnails clears the selection and every border.
    const int gapX = (thumbs.at(0)->geometry().right() + thumbs.at(1)->geometry().left()) / 2;
    // right() is the last column inside, so touching neighbours differ by 1. More than 1 means at
    // least one free column, and the middle of the two falls in it: 109 and 120 would give 114.
    QVERIFY(thumbs.at(1)->geometry().left() - thumbs.at(0)->geometry().right() > 1);
    press(&grid, QPoint(gapX, thumbs.at(0)->geometry().center().y()));
    QVERIFY(!grid.selected());
    QCOMPARE(borders(), QStringLiteral("---"));
}

void tst_EmapGrid::highlightAndJumps()
{
    const QString pic = picture(QStringLiteral("p.png"));
    KVEmap *a = storedMap(QStringLiteral("A"), pic);
    KVEmap *b = storedMap(QStringLiteral("B"), pic);
    QVERIFY(storedMap(QStringLiteral("C"), pic));
    // Group, device and channel go in from the top down, so that each row refers to one already
    // present. "NO" is quoted because it is a keyword in SQLite.
    QVERIFY(exec("INSERT INTO TGroup (ID, Name, OrderNum) VALUES (1, 'G', 0)"));
    QVERIFY(exec("INSERT INTO TGroupDevice (ID, Name, GroupID, OrderNum) VALUES (1, 'D', 1, 0)"));
    QVERIFY(exec("INSERT INTO TGroupChannel (ID, Name, GroupDeviceID, \"NO\", OrderNum) "
                 "VALUES (5, 'CH', 1, 0, 0)"));
    // A and B each get a spot for channel 5 while C gets none, which is the SS- expected below.
    for (KVEmap *m : {a, b}) {
        KVEmapObject spot;
        spot.EmapID = m->ID;
        spot.ChannelID = 5;
        KVEmapObjectTable table;
        QVERIFY(table.insert(&spot));
    }
    KVEmapPreview grid(nullptr, m_model.get());
    const auto borders = [&] {
        QString s;
        for (KVEmapShowWidget *t : grid.thumbnails())
            s += t->styleSheet() == KVEmapShowWidget::borderStyle(true) ? 'S' : '-';
        return s;
    };
    grid.highlightEmapsOfChannel(5);
    QCOMPARE(borders(), QStringLiteral("SS-"));
    QVERIFY(!grid.selected());
    // A channel on no map clears the borders left by the one before; the highlight does not add
    // up. It does not touch the selection either.
    grid.highlightEmapsOfChannel(6);
    QCOMPARE(borders(), QStringLiteral("---"));

    QSignalSpy opened(&grid, &KVEmapPreview::editEmapRequest);
    grid.jumpTOTargetMapRes(int(b->ID));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(1).toBool(), false);
    QVERIFY(b->IsOpen);
    // An id that no map has is passed over without a request; the count stays at 1.
    grid.jumpTOTargetMapRes(int(b->ID) + 100); // a map that is gone
    QCOMPARE(opened.size(), 1);
    // Going back from -1 leads to the entry before it, map A. The request then carries true, where
    // a jump or a double click carries false.
    grid.history()->visit(int(a->ID));
    grid.history()->visit(-1);
    grid.backUpPreviousMap();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last().at(0).value<KVPicLable *>()->emap(), a);
    QCOMPARE(opened.last().at(1).toBool(), true);
}

// Two kinds of trouble: a file that is gone and a file that is there but cannot be decoded. The
// first is stored while its file still exists and loses it only after the grid has shown it once.
void tst_EmapGrid::missingPictureReportedOnEveryReload()
{
    const QString pic = picture(QStringLiteral("gone.png"));
    QVERIFY(storedMap(QStringLiteral("Gone"), pic));
    QFile broken(m_sources.filePath("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QVERIFY(storedMap(QStringLiteral("Broken"), broken.fileName()));
    KVEmapPreview grid(nullptr, m_model.get());
    // The grid's pictures are made off the GUI thread and arrive a moment later.
    QTRY_VERIFY(!grid.thumbnails().first()->picLable()->pixmap().isNull());
    // The grid's first load has its own toasts, which are not part of the count of two reloads.
    m_toasts.clear();
    QVERIFY(QFile::remove(pic));
    // The missing file is told at once, the unreadable one when its reading ends.
    KVPicLable *unreadable = grid.thumbnails().last()->picLable();
    grid.eMapPicListShow();
    // Each reload is waited for before the next begins. This keeps the order 474, 473 for each of
    // them; a second reload started too soon would mix its toasts with those of the first.
    QTRY_VERIFY(!unreadable->isLoading());
    grid.eMapPicListShow();
    QTRY_VERIFY(!unreadable->isLoading());
    QCOMPARE(toastIds(), QStringList({"474", "473", "474", "473"}));
    QCOMPARE(grid.thumbnails().size(), 2);
}

void tst_EmapGrid::flowLayoutMeasuresWhatItPlaces()
{
    QWidget host;
    // Margin 5, 10 between columns and 20 between rows. The items are 100 wide and 50 to 54 high,
    // so that no two share a height and the tallest has to be found.
    auto *flow = new KVFlowlayout(&host, 5, 10, 20);
    QList<QWidget *> items;
    for (int i = 0; i < 5; ++i) {
        auto *w = new QWidget(&host);
        w->setFixedSize(100, 50 + i);
        flow->addWidget(w);
        items << w;
    }
    QCOMPARE(flow->count(), 5);
    // An index past the end or below zero gives null and takes nothing out, as the rows measured
    // afterwards still hold five items.
    QVERIFY(!flow->itemAt(5) && !flow->takeAt(-1));
    QVERIFY(flow->hasHeightForWidth());
    // width: rows of how many items.
    const QList<QPair<int, QList<int>>> cases = {
        {50, {1, 1, 1, 1, 1}}, {225, {2, 2, 1}}, {340, {3, 2}}, {1000, {5}}};
    for (const auto &c : cases) {
        // Two items need 5 + 100 + 10 + 100 + 5 = 220 and fit in 225; three need 330 and fit in
        // 340 but not in 225; five need 550. At 50 an item does not fit at all and still gets a
        // row to itself.
        const int measured = flow->heightForWidth(c.first);
        flow->setGeometry(QRect(0, 0, c.first, measured));
        QList<int> rows;
        // No item lies at -1, so the first one always opens a row. After that a changed y means a
        // new row, which works because the items are visited in the order they were added.
        int lastY = -1;
        int bottom = 0;
        for (QWidget *w : items) {
            if (w->y() != lastY) {
                rows << 0;
                lastY = w->y();
            }
            ++rows.last();
            bottom = qMax(bottom, w->geometry().bottom() + 1);
        }
        QCOMPARE(rows, c.second);
        // Measuring and placing must agree: the height is the lowest edge plus the margin. In one
        // row the tallest item ends at 5 + 54 = 59, which makes 64.
        QCOMPARE(measured, bottom + 5);
        QCOMPARE(items.first()->pos(), QPoint(5, 5));
    }
    // The largest item with the margin on both sides: 100 + 10 and 54 + 10.
    QCOMPARE(flow->minimumSize(), QSize(110, 64));

    // Style spacings when none is given.
    KVFlowlayout styled(nullptr);
    // With no parent there is no style to ask, and -1 is the answer. Given a parent, the same
    // default is looked up in that widget's style.
    QVERIFY(styled.horizontalSpacing() == -1);
    QWidget parent;
    KVFlowlayout *own = new KVFlowlayout(&parent);
    QCOMPARE(own->horizontalSpacing(),
             parent.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &parent));
}

// The home is prepared before the application object exists, so whatever reads it from then on
// finds the prepared one.
int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("emapgrid"));
    QApplication app(argc, argv);
    tst_EmapGrid test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emapgrid.moc"
