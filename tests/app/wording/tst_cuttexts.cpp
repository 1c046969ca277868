// The client's texts at the widths it gives them, in the English file and the look it ships
// with: every button of a page shows its whole caption in every edition at the smallest window
// the shell opens, and the labels laid over a picture are as wide as the names they carry. One
// row a place; a cut caption names its button, its width and the width its words need.
#include "DevicesTestEnv.h"
#include "TextFit.h"

#include "KVSkin.h"
#include "LanguageTable.h"
#include "NewNVRLiveVideoWidget.h"
#include "Widget_Wizard_ImportGroup.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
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
