// The client's texts at the widths it gives them, in the English file and the look it ships
// with: every button of a page shows its whole caption in every edition at the smallest window
// the shell opens, and the labels laid over a picture are as wide as the names they carry. One
// row a place; a cut caption names its button, its width and the width its words need.
#include "DevicesTestEnv.h"
#include "TextFit.h"

#include "AccountRegistration.h"
#include "DevicePages.h"
#include "KVPageRegistry.h"
#include "KVSkin.h"
#include "LanguageTable.h"
#include "NewNVRLiveVideoWidget.h"
#include "PageRegistrations.h"
#include "Widget_Wizard_ImportGroup.h"
#include "Window_Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const char kCutTextsLanguageFile[] = VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml";

// The shown buttons of the widget whose caption needs more room than they have.
QStringList cutButtons(const QWidget *root)
{
    QStringList cut;
    for (const QPushButton *b : root->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(root->window()) || b->text().isEmpty())
            continue;
        const int needs = b->sizeHint().width();
        if (b->width() < needs)
            cut << QStringLiteral("\"%1\" %2 px of %3").arg(b->text()).arg(b->width()).arg(needs);
    }
    return cut;
}

// Every shown text under root that needs more room than it has: the captions of buttons and
// boxes, single-line labels and group titles. A text the client shortened itself (it ends in
// an ellipsis) is cut on purpose when its tool tip holds the whole.
QStringList cutTexts(const QWidget *root, int *checked = nullptr)
{
    QStringList cut;
    const QWidget *window = root->window();
    const auto shortenedOnPurpose = [](const QWidget *w, const QString &text) {
        return text.endsWith(QChar(0x2026)) && !w->toolTip().isEmpty();
    };
    const auto where = [root](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    };
    for (const QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty() || b->size().isEmpty()
            || shortenedOnPurpose(b, b->text()))
            continue;
        const auto *tool = qobject_cast<const QToolButton *>(b);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        const int needs = b->fontMetrics().horizontalAdvance(b->text());
        if (checked)
            ++*checked;
        if (b->contentsRect().width() < needs)
            cut << QStringLiteral("%1 \"%2\" %3 px of %4")
                       .arg(where(b), b->text())
                       .arg(b->contentsRect().width())
                       .arg(needs);
    }
    for (const QLabel *l : root->findChildren<QLabel *>()) {
        const QString text = l->text();
        if (!l->isVisibleTo(window) || text.isEmpty() || l->size().isEmpty() || l->wordWrap()
            || Qt::mightBeRichText(text) || shortenedOnPurpose(l, text))
            continue;
        const int m = l->margin();
        const int room = l->contentsRect().adjusted(m, m, -m, -m).width();
        const int needs = l->fontMetrics().horizontalAdvance(text.split(QLatin1Char('\n'))
                                                                  .first());
        if (checked)
            ++*checked;
        if (room < needs)
            cut << QStringLiteral("%1 \"%2\" %3 px of %4").arg(where(l), text).arg(room).arg(needs);
    }
    for (const QGroupBox *g : root->findChildren<QGroupBox *>()) {
        if (!g->isVisibleTo(window) || g->title().isEmpty())
            continue;
        const int needs = g->fontMetrics().horizontalAdvance(g->title());
        if (checked)
            ++*checked;
        if (g->width() < needs)
            cut << QStringLiteral("%1 \"%2\" %3 px of %4")
                       .arg(where(g), g->title())
                       .arg(g->width())
                       .arg(needs);
    }
    return cut;
}

// What a place shows, and what of it is cut (empty when nothing is).
using Place = std::function<QStringList(QWidget *host)>;

} // namespace

Q_DECLARE_METATYPE(Place)

class TstCutTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadLanguage(QString::fromLatin1(kCutTextsLanguageFile));
        QCOMPARE(getText(1200), QStringLiteral("Add Virtual Device"));
        QVERIFY(KVSkin::apply(qApp));
    }

    void textsShowWholeAtTheirWidths_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<Place>("place");

        // The import page's buttons, at the width a 1024-pixel main window leaves its tab, in
        // each edition's set of buttons.
        const Place importPage = [](QWidget *host) {
            auto *page = new Widget_Wizard_ImportGroup(host);
            host->resize(1000, 640);
            page->resize(host->size());
            host->show();
            QCoreApplication::processEvents();
            return cutButtons(page);
        };
        for (const char *edition : {"tarvelon", "Castrow", "Brenlow", "Zdravin", "Drisk"})
            QTest::newRow(qPrintable(QStringLiteral("import page, %1").arg(edition)))
                << QString::fromLatin1(edition) << importPage;

        // Every tab of the main window at the smallest size the shell opens, in every edition:
        // its labels, buttons, boxes and titles.
        const Place mainPages = [](QWidget *) {
            DevicePages::install();
            registerAccountPages();
            registerPages();
            QStringList cut;
            int checked = 0;
            Window_Main window;
            window.setAskBeforeClose(false);
            window.resize(window.minimumSizeHint().expandedTo(QSize(1024, 640)));
            window.show();
            for (int kind = 0; kind <= KVPageKind::AlarmConfig; ++kind) {
                QWidget *page = window.openPage(kind);
                QCoreApplication::processEvents();
                if (!page)
                    continue;
                for (const QString &c : cutTexts(page, &checked))
                    cut << QStringLiteral("tab %1: %2").arg(kind).arg(c);
            }
            window.close();
            // The walk reached the tabs' texts (about 220 of them at the time of writing).
            if (checked < 150)
                cut << QStringLiteral("only %1 texts checked").arg(checked);
            return cut;
        };
        for (const char *edition : {"tarvelon", "Castrow", "Brenlow", "Zdravin", "Drisk"})
            QTest::newRow(qPrintable(QStringLiteral("main window tabs, %1").arg(edition)))
                << QString::fromLatin1(edition) << mainPages;

        // The channel name over the recorder's live-display preview: the longest name a channel
        // takes, and one of the client's own words.
        for (const QString &name : {QStringLiteral("Loading bay north - gate camera 12"),
                                    QString()}) {
            const Place preview = [name](QWidget *host) {
                auto *video = new NewNVRLiveVideoWidget(host);
                host->show();
                video->setName(name);
                QCoreApplication::processEvents();
                QLabel *label = video->nameLabel();
                const QString cut = TextFit::spill(label, label->text());
                return cut.isEmpty() ? QStringList() : QStringList{cut};
            };
            QTest::newRow(qPrintable(QStringLiteral("live-display preview name \"%1\"").arg(name)))
                << QStringLiteral("tarvelon") << preview;
        }
    }

    void theCheckFindsCutTexts()
    {
        QWidget host;
        auto *cutLabel = new QLabel(getText(1200), &host);
        cutLabel->setGeometry(0, 0, 30, 20);
        auto *cutButton = new QPushButton(getText(1200), &host);
        cutButton->setGeometry(0, 30, 40, 24);
        auto *cutBox = new QGroupBox(getText(1200), &host);
        cutBox->setGeometry(0, 60, 20, 40);
        // Shortened by the client with the whole in its tip, and a label with room: not cut.
        auto *shortened = new QLabel(QStringLiteral("Add\u2026"), &host);
        shortened->setToolTip(getText(1200));
        shortened->setGeometry(0, 110, 60, 20);
        auto *whole = new QLabel(QStringLiteral("Add"), &host);
        whole->setGeometry(0, 140, 200, 20);
        host.resize(300, 200);
        host.show();
        int checked = 0;
        const QStringList cut = cutTexts(&host, &checked);
        QCOMPARE(checked, 4);
        QCOMPARE(cut.size(), 3);
    }

    void textsShowWholeAtTheirWidths()
    {
        QFETCH(QString, edition);
        QFETCH(Place, place);
        DevicesTestEnv env;
        DevicesTestEnv::setEdition(edition);
        QWidget host;
        const QStringList cut = place(&host);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
    }
};

DEVICES_TEST_MAIN(TstCutTexts)
#include "tst_cuttexts.moc"
