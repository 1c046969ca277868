// Map pictures at the decode budget and beyond it. A plan at the budget added and opened again
// leaves the window's thread only painting: each step that decodes or converts a picture says
// where it ran (KVWindowThread), so no clock is needed, and what the window holds is already in
// the form it paints. Each picture gets its own reason from the budget (weighed as the toolkit
// weighs what it decodes: a 1-bit or palette PNG is not held at 1 or 8 bits), at the reader and
// at the map's door. A plan stored before the budget opens, decoded scaled to fit it.
#include "EmapEditorFixture.h"
#include "PictureFiles.h"

#include "GuardedFileReader.h"
#include "KVWindowThread.h"
#include "PictureReader.h"

#include <QImageReader>

namespace {

// The largest square plan the budget takes at 4 bytes a pixel: 128 MiB.
constexpr int kAtBudgetSide = 5792;

PictureReader::Result readOffTheWindowThread(const QString &path,
                                             const PictureReader::Request &request)
{
    PictureReader::Result result;
    QThread *reading = QThread::create([&] { result = PictureReader::read(path, request); });
    reading->start();
    reading->wait();
    delete reading;
    return result;
}

// A white JPEG of `size`, grey: a quarter of the memory of a colour one while it is made.
bool writeLargeJpeg(const QString &path, QSize size)
{
    QImage plan(size, QImage::Format_Grayscale8);
    plan.fill(Qt::white);
    return plan.save(path, "JPG", 80);
}

QString refusalName(PictureReader::Refusal refusal)
{
    switch (refusal) {
    case PictureReader::Refusal::None: return QStringLiteral("none");
    case PictureReader::Refusal::TooLarge: return QStringLiteral("too large");
    case PictureReader::Refusal::NotAPicture: return QStringLiteral("not a picture");
    default: return QStringLiteral("other");
    }
}

} // namespace

class tst_EmapAtBudget : public EmapEditorFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowThreadOnlyPaints_data();
    void windowThreadOnlyPaints();
    void eachPictureItsReason_data();
    void eachPictureItsReason();
    void storedPlanOverBudgetOpens_data();
    void storedPlanOverBudgetOpens();

private:
    // Adds the picture as a map through the page's Add button; the new map's label, or null.
    KVPicLable *addThroughPage(widget_Emap &page, const QString &file);

    QString m_atBudget;
};

void tst_EmapAtBudget::initTestCase()
{
    EmapEditorFixture::initTestCase();
    // Grey: the decode is not the form the window paints, so something must convert it.
    m_atBudget = m_sources.filePath(QStringLiteral("atbudget.png"));
    QVERIFY(PictureFiles::writeLargePng(m_atBudget, kAtBudgetSide, kAtBudgetSide));
}

KVPicLable *tst_EmapAtBudget::addThroughPage(widget_Emap &page, const QString &file)
{
    EmapDialogRunner::setRunner([&](Dialog_Base *dialog) {
        auto *form = dialog->findChild<Widget_AddEmap *>();
        form->nameEdit()->setText(QStringLiteral("added"));
        form->chooseFiles({file});
        form->okButton()->click();
        return dialog->result();
    });
    const int before = page.grid()->thumbnails().size();
    QTest::mouseClick(page.toolButton("m_pAddMap"), Qt::LeftButton);
    EmapDialogRunner::setRunner(nullptr);
    if (page.grid()->thumbnails().size() != before + 1)
        return nullptr;
    return page.grid()->thumbnails().last()->picLable();
}

void tst_EmapAtBudget::windowThreadOnlyPaints_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("E-map, 5792 x 5792 PNG at the budget, added") << false;
    QTest::newRow("E-map, 5792 x 5792 PNG at the budget, opened again") << true;
}

void tst_EmapAtBudget::windowThreadOnlyPaints()
{
    QFETCH(bool, reopen);
    KVEmap *other = storedMap(QStringLiteral("other"), QSize(320, 240));
    QVERIFY(other);
    widget_Emap page(nullptr);
    page.resize(1024, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    KVWindowThread::takeBreaches();
    KVPicLable *added = addThroughPage(page, m_atBudget);
    QVERIFY2(added, qPrintable(m_toasts.join(QLatin1Char('\n'))));
    const int addedId = int(added->emap()->ID);
    QTRY_VERIFY(!added->isLoading());
    QCOMPARE(page.currentMapId(), addedId);
    if (reopen) {
        page.openMap(int(other->ID));
        QCOMPARE(page.currentMapId(), int(other->ID));
        KVWindowThread::takeBreaches();
        page.openMap(addedId);
        QCOMPARE(page.currentMapId(), addedId);
    }
    page.repaint();
    const QStringList breaches = KVWindowThread::takeBreaches();
    QVERIFY2(breaches.isEmpty(), qPrintable(breaches.join(QStringLiteral(", "))));
    // What the window holds is painted as it is: the plan at its own size and the overview's
    // miniature, both in the form painting takes.
    const KVEditEmapWidget *editor = page.mapEditor();
    QCOMPARE(editor->picture().size(), QSize(kAtBudgetSide, kAtBudgetSide));
    QVERIFY2(PictureReader::isReadyToPaint(editor->picture()),
             qPrintable(QString::number(int(editor->picture().format()))));
    const QImage &miniature = editor->overview()->miniature();
    QCOMPARE(miniature.size(), QSize(widget_emap_thumbnails_preview::AreaWidth,
                                     widget_emap_thumbnails_preview::AreaHeight));
    QVERIFY(PictureReader::isReadyToPaint(miniature));
}

void tst_EmapAtBudget::eachPictureItsReason_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<QString>("refusal");
    // The toolkit holds every decoded pixel at 4 bytes at least, and 8 for 16 bits a sample
    // with alpha: the budget weighs the same.
    QTest::newRow("1-bit grey 30000 x 30000") << 30000 << 30000 << 1 << 0 << "too large";
    QTest::newRow("palette 11000 x 11000") << 11000 << 11000 << 8 << 3 << "too large";
    QTest::newRow("palette 5792 x 5792, at the budget") << 5792 << 5792 << 8 << 3 << "none";
    QTest::newRow("1-bit grey 5793 x 5793, just over") << 5793 << 5793 << 1 << 0 << "too large";
    QTest::newRow("16-bit grey 4000 x 4000") << 4000 << 4000 << 16 << 0 << "none";
    QTest::newRow("16-bit RGBA 4096 x 4096, at the budget") << 4096 << 4096 << 16 << 6
                                                            << "none";
    QTest::newRow("16-bit RGBA 4100 x 4100, over") << 4100 << 4100 << 16 << 6 << "too large";
    QTest::newRow("RGB 5792 x 5792, at the budget") << 5792 << 5792 << 8 << 2 << "none";
    QTest::newRow("RGB 5793 x 5793, over") << 5793 << 5793 << 8 << 2 << "too large";
}

void tst_EmapAtBudget::eachPictureItsReason()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(int, colourType);
    QFETCH(QString, refusal);
    const QString path = m_sources.filePath(QStringLiteral("weighed.png"));
    QVERIFY(PictureFiles::writePlainPng(path, width, height, bits, colourType));
    PictureReader::Request request;
    request.formats = {"png"};
    const PictureReader::Result read = readOffTheWindowThread(path, request);
    QCOMPARE(refusalName(read.refusal), refusal);
    if (read.ok())
        QCOMPARE(read.picture.size(), QSize(width, height));
    // At the map's door the same reason is said, with the file's name.
    if (refusal == QLatin1String("too large")) {
        widget_Emap page(nullptr);
        page.resize(900, 700);
        page.show();
        m_toasts.clear();
        QVERIFY(!addThroughPage(page, path));
        const QString said = m_toasts.join(QLatin1Char('\n'));
        QVERIFY2(said.contains(read.why()) && said.contains(QDir::toNativeSeparators(path)),
                 qPrintable(said));
    }
    QFile::remove(path);
}

void tst_EmapAtBudget::storedPlanOverBudgetOpens_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("shown");
    // A JPEG by its decoder's own half-size decode; an RGB PNG line by line to the bounds. A
    // grey PNG is decoded whole before any scaling, which the toolkit's limit refuses: said.
    QTest::newRow("JPEG 8000 x 6000") << QStringLiteral("jpg") << QSize(4000, 3000);
    QTest::newRow("RGB PNG 8000 x 6000") << QStringLiteral("png")
                                         << EmapFiles::boundedPictureSize(QSize(8000, 6000));
    QTest::newRow("grey PNG 8000 x 6000, refused") << QStringLiteral("grey.png") << QSize(0, 0);
}

void tst_EmapAtBudget::storedPlanOverBudgetOpens()
{
    QFETCH(QString, format);
    QFETCH(QSize, shown);
    // Stored as an earlier version stored it: the plan's own file, at its own size.
    const QString path = m_sources.filePath(QStringLiteral("plan8000.") + format);
    if (format == QLatin1String("grey.png"))
        QVERIFY(PictureFiles::writeLargePng(path, 8000, 6000));
    else if (format == QLatin1String("png"))
        QVERIFY(PictureFiles::writePlainPng(path, 8000, 6000, 8, 2));
    else
        QVERIFY(writeLargeJpeg(path, QSize(8000, 6000)));
    auto *emap = new KVEmap(QStringLiteral("stored plan"), path);
    QVERIFY(Model_ServiceLocator::getEMapsModel()->addEmap(emap));
    QStringList logged;
    static QStringList *logTo = nullptr;
    logTo = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { *logTo << text; });
    KVWindowThread::takeBreaches();
    m_toasts.clear();
    m_canvas->show();
    m_canvas->showEmap(labelOf(emap), 400, 300);
    qInstallMessageHandler(previous);
    const QString log = logged.join(QLatin1Char('\n'));
    QVERIFY2(m_canvas->picture().size() == shown, qPrintable(log));
    QVERIFY(KVWindowThread::takeBreaches().isEmpty());
    const QString said = shown.isEmpty() ? QStringLiteral("too large to show")
                                         : QStringLiteral("decoded scaled");
    QVERIFY2(log.contains(said) && log.contains(path), qPrintable(log));
    // Its thumbnail in the grid is made the same way.
    KVPicLable *thumbnail = labelOf(emap);
    thumbnail->setPicture(200, 200);
    QTRY_VERIFY_WITH_TIMEOUT(!thumbnail->isLoading(), 60000);
    QCOMPARE(thumbnail->pixmap().isNull(), shown.isEmpty());
    // A picture that cannot be shown is said on screen too, with its reason.
    if (shown.isEmpty())
        QVERIFY2(m_toasts.join(QLatin1Char('\n')).contains(said), qPrintable(m_toasts.join(
                                                                    QLatin1Char('\n'))));
    QFile::remove(path);
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("emapatbudget"));
    QApplication app(argc, argv);
    tst_EmapAtBudget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_emapatbudget.moc"
