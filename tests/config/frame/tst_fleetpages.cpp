#include "ConfigPageFixture.h"
#include "FrameTexts.h"
#include "PageCatalogue.h"

#include <QMap>
#include <QPushButton>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

// Catalogue indexes that no device lists, and the rule that keeps them so.
struct NeverListed
{
    int index;
    const char *why;
};
const NeverListed kNeverListed[] = {
    {7, "the stream container is never placed: the stream pages it hosts have buttons of "
        "their own"},
    {20, "no page: the index has no slot"},
    {21, "no page: the index has no slot"},
    {43, "the alarm kit's button is placed and always hidden"},
};

// Pages that one edition alone places; every other page shows in the default edition.
struct EditionPage
{
    int index;
    const char *edition;
};
const EditionPage kEditionPages[] = {
    {34, "Stellwick"}, // auto-upgrade: DVRs that take part in upgrades, in that edition only
    {51, "Nolt"},      // the zero channel
};
const char *const kDefaultEdition = "tarvelon";

QString neverListedReason(int index)
{
    for (const NeverListed &n : kNeverListed) {
        if (n.index == index)
            return QString::fromLatin1(n.why);
    }
    return QString();
}

QString editionOf(int index)
{
    for (const EditionPage &e : kEditionPages) {
        if (e.index == index)
            return QString::fromLatin1(e.edition);
    }
    return QString::fromLatin1(kDefaultEdition);
}

QString pageName(int index)
{
    const QString literal = PageCatalogue::literalText(index);
    return QStringLiteral("page %1 (%2)").arg(index)
        .arg(literal.isEmpty() ? QStringLiteral("text %1").arg(PageCatalogue::buttonTextId(index))
                               : literal);
}

} // namespace

// The default fleet as a person finds it: the remote configuration dialog of its devices
// lists every page of the catalogue for some device, but the ones the catalogue never shows.
class tst_FleetPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyPageListedForSomeDevice();
    void saveStatusNamesEveryPage();

private:
    // Opens the dialog of every device in the edition and presses every listed button: the
    // devices that list each page, marked where the page did not open.
    QMap<int, QStringList> listedPages(const QString &edition);
    static bool opensSomewhere(const QStringList &devices);

    ConfigPageFixture::Fixture m_fixture;
    QStringList m_devices;
};

void tst_FleetPages::initTestCase()
{
    const QList<KVSimDevice> profiles = ConfigPageFixture::defaultFleetProfiles();
    QVERIFY(m_fixture.start(profiles));
    for (const KVSimDevice &d : std::as_const(profiles)) {
        m_devices << d.name;
        // The session reads the languages from the device's web page after its login.
        if (d.webLanguages.contains(QLatin1String("CHS"), Qt::CaseInsensitive))
            QTRY_VERIFY2(m_fixture.devices.value(d.name)->hasChineseLanguage(),
                         qPrintable(d.name));
    }
}

void tst_FleetPages::cleanupTestCase()
{
    setEdition(QString::fromLatin1(kDefaultEdition));
    m_fixture.stop();
}

QMap<int, QStringList> tst_FleetPages::listedPages(const QString &edition)
{
    setEdition(edition);
    QMap<int, QStringList> listed;
    for (const QString &device : std::as_const(m_devices)) {
        m_fixture.reset();
        RemoteSetWidget *frame = m_fixture.open(device);
        for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
            if (!frame->isButtonListed(index))
                continue;
            // An NVR refuses a page none of its cameras can serve (a toast says so): such a
            // device lists the page but does not open it.
            frame->pageButton(index)->click();
            const bool opened = frame->page(index) && frame->shownIndex() == index;
            listed[index] << (opened ? device : device + QStringLiteral(" (refused)"));
        }
        m_fixture.dialog.reset();
    }
    return listed;
}

bool tst_FleetPages::opensSomewhere(const QStringList &devices)
{
    for (const QString &d : devices) {
        if (!d.endsWith(QLatin1String(" (refused)")))
            return true;
    }
    return false;
}

void tst_FleetPages::everyPageListedForSomeDevice()
{
    QMap<QString, QMap<int, QStringList>> byEdition;
    const QString standard = QString::fromLatin1(kDefaultEdition);
    byEdition.insert(standard, listedPages(standard));
    for (const EditionPage &e : kEditionPages) {
        const QString edition = QString::fromLatin1(e.edition);
        if (!byEdition.contains(edition))
            byEdition.insert(edition, listedPages(edition));
    }
    QStringList problems;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        const QString why = neverListedReason(index);
        if (!why.isEmpty()) {
            for (auto it = byEdition.cbegin(); it != byEdition.cend(); ++it) {
                if (it.value().contains(index))
                    problems << QStringLiteral("%1 is listed in %2 for %3, although %4")
                                    .arg(pageName(index), it.key(),
                                         it.value().value(index).join(QStringLiteral(", ")),
                                         why);
            }
            continue;
        }
        const QString edition = editionOf(index);
        if (!opensSomewhere(byEdition.value(edition).value(index)))
            problems << QStringLiteral("%1 opens for no device of the default fleet (%2; "
                                       "listed for: %3)")
                            .arg(pageName(index), edition,
                                 byEdition.value(edition).value(index).join(
                                     QStringLiteral(", ")));
        if (edition != standard && byEdition.value(standard).contains(index))
            problems << QStringLiteral("%1 is listed outside the %2 edition")
                            .arg(pageName(index), edition);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Every page of every default-fleet device, saved as it was read: the status line names the
// page, also a page of two parts or one without an info label (each text reads "t<id>").
void tst_FleetPages::saveStatusNamesEveryPage()
{
    loadNumberedTexts();
    setEdition(QString::fromLatin1(kDefaultEdition));
    QStringList problems;
    int saved = 0;
    int checked = 0;
    for (const QString &device : std::as_const(m_devices)) {
        m_fixture.reset();
        RemoteSetWidget *frame = m_fixture.open(device);
        for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
            if (!ConfigPageFixture::openSavablePage(frame, index))
                continue;
            frame->paramSetSlot();
            ++saved;
            const QString status = frame->statusText();
            // Only a Save the device took says "sent": a refusal speaks for itself.
            if (!status.startsWith(QStringLiteral("t613 "))
                || !status.contains(QLatin1String("t651")))
                continue;
            ++checked;
            const QString title = ConfigPageFixture::pageTitle(frame, index);
            if (title.isEmpty() || status != FrameTexts::saveSent(title))
                problems << QStringLiteral("%1, %2: \"%3\"")
                                .arg(device, pageName(index), status);
        }
        m_fixture.dialog.reset();
    }
    qInfo("%d pages saved, %d of them named as sent", saved, checked);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // A walk that saw no Save go through checked nothing.
    QVERIFY(checked > 0);
}

QTEST_MAIN(tst_FleetPages)
#include "tst_fleetpages.moc"
