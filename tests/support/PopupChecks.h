#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Checks that a pop-up came up as an operator must see it over a window that may be full
// screen: shown, the active window, and a transient child of that window, which a window
// manager keeps above it (a window of its own would stay behind a full-screen one).
inline void verifyPopupOnTop(QWidget *popup, QWidget *below)
{
    QVERIFY(popup);
    QVERIFY(below);
    QTRY_VERIFY(popup->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), popup->window());
    QVERIFY(popup->window()->windowHandle());
    QCOMPARE(popup->window()->windowHandle()->transientParent(), below->window()->windowHandle());
}
