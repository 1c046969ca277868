// The live pane's rules that need no widget: the stream a start asks for, the colour channel
// word, nested zoom, overlay scaling and the zero channel's windows and replies.
#include "PaneRules.h"

#include <QtTest>

using namespace PaneRules;

class tst_PaneRules : public QObject
{
    Q_OBJECT

private slots:
    void streamRequest_data();
    void streamRequest();
    void colourChannelWord();
    void zoomDrags();
    void overlayScaling();
    void zeroChannelWindows_data();
    void zeroChannelWindows();
    void zeroChannelReplies();
};

void tst_PaneRules::streamRequest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("no");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("hybrid");
    QTest::addColumn<bool>("hasBits");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mode");
    // DVRs without IP channels: the pane's stream as it is, mode 3.
    QTest::newRow("dvr main") << 0 << 2 << false << 0 << 0 << true << 0 << 2 << 0 << 3;
    QTest::newRow("dvr mobile, bits ignored") << 2 << 1 << false << 0 << 0 << true << 0 << 1
                                               << 2 << 3;
    // NVRs and hybrids: a missing stream is replaced, mode 7 for main, 8 otherwise.
    QTest::newRow("nvr sub") << 1 << 3 << false << 3 << 0 << true << 3 << 3 << 1 << 8;
    QTest::newRow("nvr sub missing") << 1 << 3 << false << 3 << 0 << true << 1 << 3 << 0 << 7;
    QTest::newRow("nvr main missing") << 0 << 3 << false << 3 << 0 << true << 2 << 3 << 1 << 8;
    QTest::newRow("nvr mobile missing") << 2 << 3 << false << 3 << 0 << true << 3 << 3 << 1
                                        << 8;
    QTest::newRow("nvr without records") << 1 << 3 << false << 3 << 0 << false << 0 << 3 << 1
                                         << 8;
    QTest::newRow("beyond the count") << 1 << 40 << false << 3 << 0 << true << 1 << 40 << 1
                                      << 8;
    QTest::newRow("dvr with ip channels") << 0 << 0 << false << 0 << 1 << true << 3 << 0 << 0
                                          << 7;
    // The zero channel goes out as channel 0 with code 4.
    QTest::newRow("zero nvr") << 1 << 200 << true << 3 << 1 << false << 0 << 0 << 4 << 8;
    QTest::newRow("zero dvr") << 0 << 200 << true << 0 << 0 << false << 0 << 0 << 4 << 3;
    QTest::newRow("200 without flag") << 1 << 200 << false << 0 << 0 << false << 0 << 200 << 1
                                      << 3;
}

void tst_PaneRules::streamRequest()
{
    QFETCH(int, type);
    QFETCH(int, no);
    QFETCH(bool, zero);
    QFETCH(int, kind);
    QFETCH(int, hybrid);
    QFETCH(bool, hasBits);
    QFETCH(int, bits);
    StreamFacts f;
    f.streamType = type;
    f.channelNo = no;
    f.zeroChannel = zero;
    f.deviceKind = kind;
    f.hybridBits = hybrid;
    f.channelCount = 32;
    f.hasStreamBits = hasBits;
    f.streamBits = quint32(bits);
    const StreamRequest r = PaneRules::streamRequest(f);
    QTEST(r.channel, "channel");
    QTEST(r.code, "code");
    QTEST(r.mode, "mode");
}

void tst_PaneRules::colourChannelWord()
{
    QCOMPARE(PaneRules::colourChannelWord(0), 1u);
    QCOMPARE(PaneRules::colourChannelWord(5), 32u);
    QCOMPARE(PaneRules::colourChannelWord(31), 0x80000000u);
    // From 32 on a shift would lose the channel: the set's encoding is used.
    QCOMPARE(PaneRules::colourChannelWord(32), 0xFFFF0020u);
    QCOMPARE(PaneRules::colourChannelWord(40), 0xFFFF0028u);
}

void tst_PaneRules::zoomDrags()
{
    QVERIFY(!dragMoved(50, 50, 53, 47));
    QVERIFY(dragMoved(50, 50, 54, 50));
    QVERIFY(dragMoved(50, 50, 50, 46));

    Area drag{110, 60, 10, 10};
    const Area n = normalised(drag);
    QCOMPARE(n, (Area{10, 10, 110, 60}));

    // The first zoom takes the drag as it is, however small.
    Area view;
    Area next;
    QVERIFY(nextViewArea(view, Area{5, 5, 8, 8}, 400, 300, &next));
    QCOMPARE(next, (Area{5, 5, 8, 8}));

    // Nested: the drag maps into the current view, truncated.
    view = Area{10, 10, 110, 60};
    QVERIFY(nextViewArea(view, Area{200, 150, 399, 299}, 400, 300, &next));
    // fx = 100/400, fy = 50/300: left 10 + 50, top 10 + 25, 50 x 25.
    QCOMPARE(next, (Area{60, 35, 110, 60}));
    // Narrower or lower than 10 px: refused, nothing changes.
    QVERIFY(!nextViewArea(view, Area{0, 0, 30, 200}, 400, 300, &next));
    QVERIFY(!nextViewArea(view, Area{0, 0, 200, 50}, 400, 300, &next));
    QCOMPARE(next, (Area{60, 35, 110, 60}));
}

void tst_PaneRules::overlayScaling()
{
    AnalysisLine line;
    const qint16 v[10] = {0, 0, 704, 576, 352, 288, 424, 200, -1, -1};
    std::copy(v, v + 10, line.v);
    AnalysisLine twoWay = line;
    twoWay.v[8] = 280;
    twoWay.v[9] = 376;
    QVector<AnalysisLine> lines{line, twoWay};
    AnalysisPerimeter region;
    for (int k = 0; k < 16; ++k)
        region.v[k] = qint16(k % 2 ? 576 : 704);
    QVector<AnalysisPerimeter> regions{region};
    QVector<AnalysisArea> rects{AnalysisArea{{100, 100, 703, 575}}};
    scaleOverlay(lines, regions, rects, 352, 288, 0, 0);
    QCOMPARE(lines[0].v[2], qint16(352));
    QCOMPARE(lines[0].v[3], qint16(288));
    QCOMPARE(lines[0].v[4], qint16(176));
    // A missing fifth point keeps its -1.
    QCOMPARE(lines[0].v[8], qint16(-1));
    QCOMPARE(lines[0].v[9], qint16(-1));
    QCOMPARE(lines[1].v[8], qint16(140));
    QCOMPARE(lines[1].v[9], qint16(188));
    QCOMPARE(regions[0].v[14], qint16(352));
    QCOMPARE(regions[0].v[15], qint16(288));
    // Truncated, not rounded.
    QCOMPARE(rects[0].v[2], qint16(351));
    QCOMPARE(rects[0].v[3], qint16(287));

    // Margins shrink the area on both sides; nothing is shifted by them.
    QVector<AnalysisLine> framed{line};
    QVector<AnalysisPerimeter> none;
    QVector<AnalysisArea> noRects;
    scaleOverlay(framed, none, noRects, 400, 288, 24, 0);
    QCOMPARE(framed[0].v[0], qint16(0));
    QCOMPARE(framed[0].v[2], qint16(352));
}

void tst_PaneRules::zeroChannelWindows_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("window");
    QTest::newRow("6 large") << 6 << 300 << 300 << 50 << 50 << 0;
    QTest::newRow("6 right top") << 6 << 300 << 300 << 250 << 50 << 1;
    QTest::newRow("6 right middle") << 6 << 300 << 300 << 250 << 150 << 2;
    QTest::newRow("6 bottom left") << 6 << 300 << 300 << 50 << 250 << 3;
    QTest::newRow("6 bottom right") << 6 << 300 << 300 << 250 << 250 << 5;
    QTest::newRow("8 right third") << 8 << 400 << 400 << 350 << 250 << 3;
    QTest::newRow("8 bottom first") << 8 << 400 << 400 << 50 << 350 << 4;
    QTest::newRow("8 bottom last") << 8 << 400 << 400 << 350 << 350 << 7;
    QTest::newRow("4") << 4 << 200 << 200 << 150 << 150 << 3;
    QTest::newRow("9") << 9 << 300 << 300 << 150 << 250 << 7;
    QTest::newRow("16") << 16 << 400 << 400 << 399 << 399 << 15;
    QTest::newRow("edge pixels stay in the grid") << 9 << 301 << 301 << 300 << 300 << 8;
    QTest::newRow("5 windows") << 5 << 300 << 300 << 50 << 50 << -1;
    QTest::newRow("pane under k px") << 16 << 3 << 300 << 1 << 1 << -1;
}

void tst_PaneRules::zeroChannelWindows()
{
    QFETCH(int, n);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, x);
    QFETCH(int, y);
    QTEST(zeroChannelWindowAt(n, w, h, x, y), "window");
}

void tst_PaneRules::zeroChannelReplies()
{
    auto reply = [](int n, int s, int channels) {
        QByteArray b(8 + channels, '\0');
        b[4] = char(n);
        b[5] = char(s);
        for (int i = 0; i < channels; ++i)
            b[8 + i] = char(i);
        return b;
    };
    // Multi-window view, a press on window 2: show channel 2 alone.
    ZeroChannelStep step = zeroChannelStep(reply(6, 0, 6), false, 300, 300, 250, 150);
    QVERIFY(step.send);
    QCOMPARE(int(step.alone), 1);
    QCOMPARE(int(step.channel), 2);
    QVERIFY(!step.maximise);
    step = zeroChannelStep(reply(6, 0, 6), true, 300, 300, 250, 150);
    QVERIFY(step.send && step.maximise);
    step = zeroChannelStep(reply(6, 2, 6), false, 300, 300, 250, 150);
    QVERIFY(step.send && step.maximise);

    // An empty window, a reply too short for its windows, an unknown window count.
    QByteArray empty = reply(6, 0, 6);
    empty[10] = char(32);
    QVERIFY(!zeroChannelStep(empty, false, 300, 300, 250, 150).send);
    QVERIFY(!zeroChannelStep(reply(6, 0, 6).left(10), false, 300, 300, 250, 150).send);
    QVERIFY(!zeroChannelStep(reply(5, 0, 5), false, 300, 300, 250, 150).send);
    QVERIFY(!zeroChannelStep(QByteArray(5, '\0'), false, 300, 300, 0, 0).send);

    // One window shown alone: back to every window only when the cell was maximised.
    step = zeroChannelStep(reply(6, 1, 6), false, 300, 300, 0, 0);
    QVERIFY(!step.send && step.maximise);
    step = zeroChannelStep(reply(6, 1, 6), true, 300, 300, 0, 0);
    QVERIFY(step.send && step.maximise);
    QCOMPARE(int(step.alone), 0);
    QCOMPARE(int(step.channel), 200);
    // A single-window device only maximises, and only when s is 1.
    QVERIFY(zeroChannelStep(reply(1, 1, 1), true, 300, 300, 0, 0).maximise);
    step = zeroChannelStep(reply(1, 0, 1), true, 300, 300, 0, 0);
    QVERIFY(!step.maximise && !step.send);
}

QTEST_APPLESS_MAIN(tst_PaneRules)
#include "tst_panerules.moc"
