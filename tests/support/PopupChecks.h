#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Checks that a pop-up the operator opened came up as he must see it over a window that may be
// full screen: shown, the active window, and a transient child of that window, which a window
// manager keeps above it (a window of its own would stay behind a full-screen one).
inline void verifyPopupOnTop(QWidget *popup, QWidget *below)
{
    QVERIFY(popup);
    QVERIFY(below);
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(!popup->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    QTRY_COMPARE(QApplication::activeWindow(), popup->window());
    QVERIFY(popup->window()->windowHandle());
    QCOMPARE(popup->window()->windowHandle()->transientParent(), below->window()->windowHandle());
}

// A pop-up that came up by itself (an alarm, a device's news): on top of the window as above,
// but shown without activation, so the window manager leaves the keyboard where the operator
// types. (The offscreen platform of the tests activates every window it shows: the focus
// itself is seen under a window manager.)
inline void verifyPopupOnTopLeavingFocus(QWidget *popup, QWidget *below)
{
    QVERIFY(popup);
    QVERIFY(below);
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->window()->windowHandle());
    QCOMPARE(popup->window()->windowHandle()->transientParent(), below->window()->windowHandle());
    QVERIFY(popup->window()->testAttribute(Qt::WA_ShowWithoutActivating));
}
