/*
 * Checks how the page registry orders, finds, replaces and refuses page kinds. Both tests fill the
 * one static registry with kinds from a small helper, then read it back through its lookups.
 * Cleanup empties it between them.
 */
#include "KVPageRegistry.h"

#include <QWidget>
#include <QtTest>

namespace {
KVPageKind kind(int viewType, const QString &name)
{
    KVPageKind k;
    k.viewType = viewType;
    k.objectName = name;
    k.create = [](QWidget *owner) { return new QWidget(owner); };
    return k;
}
}

class tst_PageRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function; kinds left over from the first test would break
    // the second one's size checks.
    void cleanup() { KVPageRegistry::reset(); }

    void kindsAreFoundByNameAndViewTypeInViewTypeOrder()
    {
        // Added as 6, 1, 4, so the expected 1, 4, 6 matches neither insertion order nor name
        // order.
        QVERIFY(KVPageRegistry::add(kind(6, "device")));
        QVERIFY(KVPageRegistry::add(kind(1, "mainview")));
        QVERIFY(KVPageRegistry::add(kind(4, "log")));
        QStringList names;
        for (const KVPageKind &k : KVPageRegistry::kinds())
            names << k.objectName;
        QCOMPARE(names, (QStringList{"mainview", "log", "device"}));
        QCOMPARE(KVPageRegistry::find("log")->viewType, 4);
        QCOMPARE(KVPageRegistry::findByViewType(6)->objectName, QString("device"));
        QVERIFY(!KVPageRegistry::find("playback"));
        QVERIFY(!KVPageRegistry::findByViewType(2));
    }

    void sameNameReplacesAndIncompleteKindsAreRefused()
    {
        QVERIFY(KVPageRegistry::add(kind(4, "log")));
        KVPageKind again = kind(4, "log");
        // The changed text id shows which of the two adds won.
        again.textId = 1309;
        QVERIFY(KVPageRegistry::add(again));
        QCOMPARE(KVPageRegistry::kinds().size(), 1);
        QCOMPARE(KVPageRegistry::find("log")->textId, 1309);

        // View type 5 is free here, so a clash with the log kind cannot explain either refusal.
        QVERIFY(!KVPageRegistry::add(kind(5, QString())));
        KVPageKind noFactory = kind(5, "account");
        noFactory.create = nullptr;
        QVERIFY(!KVPageRegistry::add(noFactory));
        QCOMPARE(KVPageRegistry::kinds().size(), 1);
    }
};

QTEST_MAIN(tst_PageRegistry)
#include "tst_pageregistry.moc"
