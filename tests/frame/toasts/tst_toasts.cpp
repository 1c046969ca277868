/*
 * Checks the toasts that Model_MsgHelper opens as Widget_Popup windows: which texts and kinds are
 * accepted, where toasts stand, how long they live and how they look. Several cases hold a toast
 * in a QPointer, because it deletes itself once closed and the pointer then turns null. Toasts are
 * top-level windows of the one shared QApplication, so leftovers could affect later counts. Cases
 * that depend on timers or deferred work let the event loop run through QTRY macros or wait calls.
 */
#include "Model_MsgHelper.h"
#include "Picture_label.h"
#include "Widget_Popup.h"

#include <QtTest>
#include <QtWidgets>

#include <algorithm>
#include <thread>

class TstToasts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void emptyTextShowsNothing();
    void kinds_data();
    void kinds();
    void placement();
    void lifeTimeAndHover();
    void toastsStackUpward();
    void styleSheetGivesADarkBackground();
    void longPathIsElidedButLinkIsFull();
    void longMessagesShowWholeInTheirRoom();
    void recordingPictureClickAsksToPlay();
    void toastAskedFromAnotherThread();
    void aFloodOpensABoundedNumberAndSaysTheRestOnce();

private:
    QString file(const QString &name, bool withPicture = false);
    QTemporaryDir m_dir;
};

// Returns a path in the shared temporary directory. A small red PNG is written there only when
// withPicture is set; otherwise the path is returned without creating anything.
QString TstToasts::file(const QString &name, bool withPicture)
{
    const QString path = m_dir.filePath(name);
    if (withPicture) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(path, "PNG");
    }
    return path;
}

void TstToasts::emptyTextShowsNothing()
{
    Model_MsgHelper helper;
    const int before = QApplication::topLevelWidgets().size();
    QVERIFY(!helper.showText(QString()));
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
}

// Each row gives a text, a kind, whether a toast must open and whether its picture label must
// show. Kind 1 takes JPG but not gif, kind 2 takes rf but not png, and 4 and -1 lie outside the
// accepted kinds 0 to 3.
void TstToasts::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("pictureVisible");
    QTest::newRow("plain text") << "Saved" << 0 << true << false;
    QTest::newRow("picture upper-case JPG") << "/x/a.JPG" << 1 << true << true;
    QTest::newRow("picture gif refused") << "/x/a.gif" << 1 << false << false;
    QTest::newRow("recording without picture") << "/x/a_1.rf" << 2 << true << true;
    QTest::newRow("recording with png refused") << "/x/a.png" << 2 << false << false;
    QTest::newRow("text file") << "/x/Device.xml" << 3 << true << false;
    QTest::newRow("no dot refused") << "/x/file" << 3 << false << false;
    // A text without a dot can pass as the extension itself: "txt" is accepted while "/x/file" is
    // not.
    QTest::newRow("whole text is an extension") << "txt" << 3 << true << false;
    QTest::newRow("unknown kind") << "Saved" << 4 << false << false;
    QTest::newRow("negative kind") << "Saved" << -1 << false << false;
}

void TstToasts::kinds()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(bool, shown);
    QFETCH(bool, pictureVisible);
    Model_MsgHelper helper;
    QPointer<Widget_Popup> popup = helper.showMessage(text, kind);
    QCOMPARE(!popup.isNull(), shown);
    if (!popup)
        return;
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->pictureLabel()->isVisibleTo(popup), pictureVisible);
    QVERIFY(popup->closeTimer()->isActive());
    if (kind == 2)
        QVERIFY(popup->pictureLabel()->pixmap().isNull());  // no companion picture
    delete popup;
}

void TstToasts::placement()
{
    // A toast is 200 by 150 and leaves one pixel free at the right: 1920 - 200 - 1 = 1719 and 1040
    // - 150 = 890.
    QCOMPARE(Widget_Popup::placement(QSize(1920, 1040)), QPoint(1719, 890));
    Model_MsgHelper helper;
    QPointer<Widget_Popup> popup = helper.showText("Here");
    QVERIFY(popup);
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    QCOMPARE(popup->pos(), QPoint(area.width() - 201, area.height() - 150));
    QCOMPARE(popup->size(), QSize(200, 150));
    QVERIFY(popup->windowFlags() & Qt::ToolTip);
    delete popup;
}

void TstToasts::lifeTimeAndHover()
{
    Model_MsgHelper helper;
    QPointer<Widget_Popup> popup = helper.showText("Bye");
    QVERIFY(popup);
    QCOMPARE(popup->closeTimer()->interval(), Widget_Popup::kLifeMs);
    QVERIFY(popup->testAttribute(Qt::WA_DeleteOnClose));

    // The mouse over the toast keeps it; leaving restarts the full life time.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent() delivers the event directly, so the timer can be checked on the next line
    // without running the event loop.
    QApplication::sendEvent(popup, &enter);
    QVERIFY(!popup->closeTimer()->isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(popup, &leave);
    QVERIFY(popup->closeTimer()->isActive());
    QCOMPARE(popup->closeTimer()->interval(), Widget_Popup::kLifeMs);

    // wait() runs the event loop, which lets the timer fire and the deferred deletion happen. It
    // can only succeed if kTestWaitMs is longer than kLifeMs.
    QSignalSpy gone(popup.data(), &QObject::destroyed);
    QVERIFY(gone.wait(kTestWaitMs));  // closes and deletes itself
    QVERIFY(popup.isNull());
}

void TstToasts::toastsStackUpward()
{
    // Places count from 0 at the bottom, each one toast height higher: place 1 is at 890 - 150 =
    // 740 and place 5 at 140. Place 6 would be at -10, above the area, so it wraps.
    QCOMPARE(Widget_Popup::placement(QSize(1920, 1040), 1), QPoint(1719, 740));
    // Six fit in a column of 1040; the seventh starts again at the bottom.
    QCOMPARE(Widget_Popup::placement(QSize(1920, 1040), 6), QPoint(1719, 890));
    // An area lower than one toast still has one place, so index 3 ends at 100 - 150 = -50.
    QCOMPARE(Widget_Popup::placement(QSize(1920, 100), 3), QPoint(1719, -50));

    Model_MsgHelper helper;
    QPointer<Widget_Popup> first = helper.showText("one");
    QPointer<Widget_Popup> second = helper.showText("two");
    QVERIFY(first && second);
    QCOMPARE(second->pos(), first->pos() - QPoint(0, Widget_Popup::kHeight));
    QVERIFY(!first->geometry().intersects(second->geometry()));
    QVERIFY(first->closeTimer()->isActive() && second->closeTimer()->isActive());
    // Once the lower one has closed, its place is free again.
    first->closeResponse();
    QTRY_VERIFY(first.isNull());
    QPointer<Widget_Popup> third = helper.showText("three");
    QCOMPARE(third->pos(), second->pos() + QPoint(0, Widget_Popup::kHeight));
    delete second;
    delete third;
}

// A refusal that names the database and its reason runs past the toast's lines; shown at the
// toast's own size, every message fits its label, the shorter ones whole, in a smaller font
// where they need it, and only one past the smallest font is cut, visibly.
void TstToasts::longMessagesShowWholeInTheirRoom()
{
    QFile sheet(QStringLiteral(VEXA_STYLE_SHEET));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    const QString refusal = QStringLiteral(
        "Log rows cannot be written to the database \"%1\": %2. They are kept and written as "
        "soon as the database accepts them again.");
    const QString path = QStringLiteral("/home/operator/.local/share/vexa/site-north/vexa.db");
    // The second text must show whole. The third, with its doubled path, may be cut. The last is
    // 2000 letters with a space after every ninth, so that it can wrap yet is very long.
    const QStringList texts = {
        QStringLiteral("Saved"),
        refusal.arg(path, QStringLiteral("database is locked")),
        refusal.arg(path + path, QStringLiteral("attempt to write a readonly database")),
        QString(2000, QLatin1Char('w')).replace(QRegularExpression("(w{9})"), "\\1 "),
    };
    int normalPx = 0;
    for (const QString &text : texts) {
        Widget_Popup popup;
        QVERIFY(popup.setMessage(text, Widget_Popup::Text));
        // Shown before measuring, so that the layout and the style sheet have given the label its
        // size and font.
        popup.show();
        QLabel *label = popup.textLabel();
        const int px = QFontInfo(label->font()).pixelSize();
        if (normalPx == 0)
            normalPx = px;
        // heightForWidth() is the height the wrapped text needs at the label's width; anything
        // above the label's own height would be clipped.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(text));
        QVERIFY(px >= Widget_Popup::kSmallestTextPx);
        // A label text that differs from the message has been cut. That is allowed only at the
        // smallest font, and what remains must be the start of the message plus an ellipsis, which
        // chopped(1) removes before comparing.
        if (label->text() != text) {
            QCOMPARE(px, int(Widget_Popup::kSmallestTextPx));
            QVERIFY(label->text().endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(label->text().chopped(1)));
        }
        if (text == texts.first())
            QCOMPARE(px, normalPx);
        else if (text == texts.at(1))
            QCOMPARE(label->text(), text);
    }
    QCOMPARE(texts.size(), 4);
    qApp->setStyleSheet(QString());
}

void TstToasts::styleSheetGivesADarkBackground()
{
    QFile sheet(QStringLiteral(VEXA_STYLE_SHEET));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    Model_MsgHelper helper;
    QPointer<Widget_Popup> popup = helper.showText("Free disk space is running low.");
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    const QImage image = popup->grab().toImage();
    // Taken off right after the grab, so that a failing check below cannot leave the sheet on for
    // later cases.
    qApp->setStyleSheet(QString());
    // Behind the text (the label's area), and inside the border.
    const QRect label = popup->textLabel()->geometry();
    // The samples hit letters as well as background, so some may be light. Every third pixel each
    // way is sorted at grey level 80, and the dark ones must outnumber the light by more than
    // three to one.
    int dark = 0, light = 0;
    for (int x = label.left(); x <= label.right(); x += 3) {
        for (int y = label.top(); y <= label.bottom(); y += 3) {
            const int v = qGray(image.pixel(x, y));
            (v < 80 ? dark : light) += 1;
        }
    }
    QVERIFY2(dark > 3 * light,
             qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));
    QVERIFY(qGray(image.pixel(5, 5)) < 80);
    delete popup;
}

void TstToasts::longPathIsElidedButLinkIsFull()
{
    // The two runs of 80 letters make the path too long to show, and the markup characters between
    // them would spoil the link or its text if they went into the HTML unescaped.
    const QString path =
        m_dir.filePath(QString(80, 'a') + "/<b>\"x\"&" + QString(80, 'b') + ".png");
    Widget_Popup popup;
    QVERIFY(popup.setMessage(path, 1));
    QSignalSpy spy(popup.textLabel(), &QLabel::linkActivated);
    QTextDocument doc;
    // Parsing the label's HTML turns entities back into characters, so the link can be compared
    // with the plain path. One link may span several fragments, so its text is gathered piece by
    // piece.
    doc.setHtml(popup.textLabel()->text());
    const QTextBlock block = doc.begin();
    QString href, shown;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (frag.charFormat().isAnchor()) {
            href = frag.charFormat().anchorHref();
            shown += frag.text();
        }
    }
    QCOMPARE(href, path);
    QVERIFY(shown.size() < path.size());
    QVERIFY(shown.endsWith(QChar(0x2026)));
}

void TstToasts::recordingPictureClickAsksToPlay()
{
    // The recording and its picture share directory and base name, which is how they are matched.
    // Only the png is created; the request to play is expected even though the rf file does not
    // exist.
    const QString rec = file("Gate_CH1_5_1_2_20151201083005.rf");
    file("Gate_CH1_5_1_2_20151201083005.png", true);
    Model_MsgHelper helper;
    QSignalSpy play(&helper, &Model_MsgHelper::openVideoFileRequest);
    QPointer<Widget_Popup> popup = helper.showMessage(rec, 2);
    QVERIFY(popup);
    QTRY_VERIFY(!popup->pictureLabel()->pixmap().isNull());
    QTest::mouseClick(popup->pictureLabel(), Qt::LeftButton);
    QCOMPARE(play.count(), 1);
    QCOMPARE(play.first().at(0).toString(), rec);
    QVERIFY(popup);  // clicking does not close it
    delete popup;
}

void TstToasts::toastAskedFromAnotherThread()
{
    Model_MsgHelper helper;
    const QSet<QWidget *> before(QApplication::topLevelWidgets().begin(),
                                 QApplication::topLevelWidgets().end());
    // Widgets may only be created on the GUI thread, so the call returns null here and the toast
    // opens later on the GUI thread, once QTRY_VERIFY below runs the event loop.
    std::thread worker([&helper] { QVERIFY(!helper.showText("from the recorder")); });
    worker.join();
    // Compared as sets: a toast closed by an earlier case may be deleted meanwhile.
    const auto appeared = [&before] {
        const QWidgetList now = QApplication::topLevelWidgets();
        return std::any_of(now.begin(), now.end(),
                           [&before](QWidget *w) { return !before.contains(w); });
    };
    QTRY_VERIFY(appeared());
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!before.contains(w)) {
            QVERIFY(qobject_cast<Widget_Popup *>(w));
            QCOMPARE(w->thread(), QThread::currentThread());
            delete w;
        }
    }
}

QTEST_MAIN(TstToasts)
#include "tst_toasts.moc"

// Thousands of texts at once (every device of a list refusing its login) open at most MaxOpen
// toasts; the rest are counted and said in one toast once a place is free.
void TstToasts::aFloodOpensABoundedNumberAndSaysTheRestOnce()
{
    const int before = QApplication::topLevelWidgets().size();
    Model_MsgHelper helper;
    QList<QPointer<Widget_Popup>> shown;
    const int flood = 4096;
    // The event loop does not run between these calls, so no toast can expire and free a place.
    // Exactly MaxOpen calls return a toast and the others return null.
    for (int i = 0; i < flood; ++i) {
        if (Widget_Popup *p = helper.showText(QStringLiteral("device %1 refused").arg(i)))
            shown.append(p);
    }
    QCOMPARE(shown.size(), Model_MsgHelper::MaxOpen);
    QCOMPARE(QApplication::topLevelWidgets().size(), before + Model_MsgHelper::MaxOpen);
    QCOMPARE(helper.withheldCount(), flood - Model_MsgHelper::MaxOpen);
    // Closing one toast frees one place, which the summary takes: withheldCount() falls to 0 and
    // the number of windows returns to before + MaxOpen.
    shown.first()->closeResponse();
    QTRY_COMPARE(helper.withheldCount(), 0);
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), before + Model_MsgHelper::MaxOpen);
    bool summary = false;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *p = qobject_cast<Widget_Popup *>(w);
        summary = summary
                  || (p && p->textLabel()
                      && p->textLabel()->text().contains(
                          QString::number(flood - Model_MsgHelper::MaxOpen)));
    }
    QVERIFY(summary);
    // topLevelWidgets() returns a list of its own, so deleting toasts does not disturb the loop
    // over it.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<Widget_Popup *>(w))
            delete w;
    }
}
