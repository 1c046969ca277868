// The pictures of the client's video bars (the cell bar, the playback windows, the record
// player, the map's video) as an operator tells them apart: within one bar no two buttons look
// alike (Record and PTZ were nearly the same circle, Single frame was Fast's double arrow), and
// a command keeps one picture wherever it is offered (the players' Stop showed an exit arrow
// where the live page shows a stop square).
#include "DevicesTestEnv.h"

#include "AccountRegistration.h"
#include "DevicePages.h"
#include "Dialog_Base.h"
#include "KVPageRegistry.h"
#include "KVPreviewVideoForEmap.h"
#include "KVVideoControlBar.h"
#include "KVSkin.h"
#include "KVVideoScreen.h"
#include "LanguageTable.h"
#include "PageRegistrations.h"
#include "VideoControlBarManager.h"
#include "Widget_MainView.h"
#include "Widget_Playback.h"
#include "Widget_Playback_Video.h"
#include "widget_local_playback.h"
#include "Widget_local_Playback_Video.h"
#include "Widget_Menu_OpenVideo.h"
#include "Window_Main.h"

#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

namespace {

// The icon as a 24-pixel picture on the mid grey of the bars.
QImage look(const QIcon &icon)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

// How much of what two pictures draw they draw in the same place: the pixels inked by both
// over those inked by either (1 for the same picture).
double overlap(const QImage &a, const QImage &b)
{
    const auto inked = [](const QImage &image, int x, int y) {
        return qAbs(qGray(image.pixel(x, y)) - 128) > 48;
    };
    int both = 0;
    int either = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            both += inked(a, x, y) && inked(b, x, y) ? 1 : 0;
            either += inked(a, x, y) || inked(b, x, y) ? 1 : 0;
        }
    }
    return either ? double(both) / either : 1.0;
}

// Above this two pictures pass for one at a glance: a ring with a larger or a smaller dot
// overlap by more than four fifths; a pause and a stop sign by under three quarters.
constexpr double kAlike = 0.8;

QString nameOf(const QToolButton *b)
{
    return b->toolTip().isEmpty() ? b->objectName() : b->toolTip();
}

// The buttons with pictures of one video window: its transport and tools, wherever its bar
// has put them (the row or the pop-up behind the menu button).
QList<QToolButton *> buttonsOf(QWidget *window)
{
    QList<QToolButton *> bar;
    for (QToolButton *b : window->findChildren<QToolButton *>()) {
        if (!b->icon().isNull())
            bar << b;
    }
    return bar;
}

QStringList alikeWithin(const QString &where, const QList<QToolButton *> &bar)
{
    QStringList found;
    for (int i = 0; i < bar.size(); ++i) {
        for (int j = i + 1; j < bar.size(); ++j) {
            const double d = overlap(look(bar.at(i)->icon()), look(bar.at(j)->icon()));
            if (d > kAlike)
                found << QStringLiteral("%1: \"%2\" and \"%3\" look alike (%4)")
                             .arg(where, nameOf(bar.at(i)), nameOf(bar.at(j)))
                             .arg(d, 0, 'f', 3);
        }
    }
    return found;
}

} // namespace

class TstBarLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        QVERIFY(KVSkin::apply(qApp));
    }

    void cleanupTestCase() { qApp->setStyleSheet(QString()); }

    void buttonsOfABarLookDifferent()
    {
        DevicesTestEnv env;
        DevicePages::install([](Dialog_Base &) { return 0; });
        registerAccountPages();
        registerPages();
        QStringList alike;
        {
            Window_Main window;
            window.setAskBeforeClose(false);
            auto *live = qobject_cast<Widget_MainView *>(window.openPage(KVPageKind::MainView));
            QVERIFY(live);
            // The live grid's cell bar floats over the cells.
            VideoControlBarManager *cellBar = live->grid()->controlBarManager();
            QList<QToolButton *> cellButtons;
            for (int b = 0; b < VideoControlBarManager::ButtonCount; ++b) {
                if (QToolButton *button = cellBar->button(VideoControlBarManager::Button(b)))
                    cellButtons << button;
            }
            alike << alikeWithin(QStringLiteral("cell bar"), cellButtons);
            auto *local =
                qobject_cast<widget_local_playback *>(window.openPage(KVPageKind::LocalPlayback));
            QVERIFY(local);
            alike << alikeWithin(QStringLiteral("local playback window"),
                                 buttonsOf(local->windowAt(0)));
            auto *remote = qobject_cast<Widget_Playback *>(window.openPage(KVPageKind::Playback));
            QVERIFY(remote);
            alike << alikeWithin(QStringLiteral("playback window"), buttonsOf(remote->window(0)));
            window.close();
        }
        Widget_Menu_OpenVideo player(nullptr, nullptr);
        alike << alikeWithin(QStringLiteral("record player"), buttonsOf(&player));
        // The map video's own bar, not the PTZ panel it keeps for its PTZ button.
        KVPreviewVideoForEmap mapVideo(nullptr);
        QList<QToolButton *> mapButtons;
        if (auto *bar = mapVideo.findChild<KVVideoControlBar *>()) {
            for (QToolButton *b :
                 bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
                mapButtons << b;
        }
        QVERIFY(mapButtons.size() >= 3);
        alike << alikeWithin(QStringLiteral("map video"), mapButtons);
        alike.removeDuplicates();
        QVERIFY2(alike.isEmpty(), qPrintable(alike.join(QLatin1Char('\n'))));
    }

    // Stop is the live page's stop square in every player, and Single frame is not Fast.
    void oneCommandOnePicture()
    {
        const QImage stop = look(iconNamed(QStringLiteral("playback-exit")));
        QVERIFY2(overlap(stop, look(iconNamed(QStringLiteral("mainview-stop")))) > 0.95,
                 "the players' Stop is drawn as the live page's stop square");
        QVERIFY(overlap(look(iconNamed(QStringLiteral("playback-ff"))),
                        look(iconNamed(QStringLiteral("playback-forward"))))
                < kAlike);
    }
};

QTEST_MAIN(TstBarLook)
#include "tst_barlook.moc"
