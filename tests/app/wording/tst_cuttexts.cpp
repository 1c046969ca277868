// The client's texts at the widths it gives them, in the English file and the look it ships
// with: every button of a page shows its whole caption in every edition at the smallest window
// the shell opens, and the labels laid over a picture are as wide as the names they carry. One
// row a place; a cut caption names its button, its width and the width its words need.
#include "CutTexts.h"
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

using CutTexts::cutButtons;
using CutTexts::cutTexts;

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
        for (const auto &edition : CutTexts::editions())
            QTest::newRow(qPrintable(QStringLiteral("import page, %1").arg(edition.first)))
                << edition.first << importPage;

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
        for (const auto &edition : CutTexts::editions())
            QTest::newRow(qPrintable(QStringLiteral("main window tabs, %1").arg(edition.first)))
                << edition.first << mainPages;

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
