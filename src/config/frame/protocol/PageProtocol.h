#pragma once

#include <QEvent>
#include <QtGlobal>

class QWidget;

// What every configuration page shares with the frame and the input kit: the process-wide
// "page ready" and "page modified" state, and the two plain events by which an edit travels
// from a kit widget to its page (PageModifiedEvent) and from the page to the frame
// (FrameNotifyEvent). Everything here belongs to the GUI thread.
namespace RemoteConfig {

enum {
    FrameNotifyEventType = 6533,
    PageModifiedEventType = 6534,
    PageCount = 55 // catalogue indexes 0..54
};

inline const char *pageObjectName() { return "pageWidget"; }
inline const char *frameObjectName() { return "remotesetWidget"; }

// Set once a page shows the device's values: only then do kit widgets report edits, so the
// program filling the controls is not mistaken for the operator.
bool pageReady();
void setPageReady(bool ready);

// One entry per catalogue index; an index outside 0..54 reads false and is never written.
bool pageModified(int index);
void setPageModified(int index, bool modified);
bool anyPageModified();
// Some entry other than `index` is set.
bool otherPageModified(int index);

// Shared by every TimeEdit / every CheckBox: an edit counts only while one has the focus /
// the pointer.
bool timeEditFocused();
void setTimeEditFocused(bool on);
bool checkBoxHovered();
void setCheckBoxHovered(bool on);

// Each write of a device record the device did not take (it refused it, or it is gone),
// counted so that the frame tells a Save that failed there from one a page stopped by its own
// rule (which may show the device's values again on purpose). Every write of a record passes
// its adapter result through countedWrite, which returns it.
int countedWrite(int result);
quint64 failedWrites();
// The adapter's result of the last write the device did not take (0: none yet).
int lastFailedWrite();

// The frame's construction: every flag above false, every entry cleared.
void resetProcessState();

// The page a kit widget reports to: its nearest "pageWidget" among its first ten ancestors,
// unless a "remotesetWidget" comes first; null when there is none.
QWidget *kitReceiver(const QWidget *widget);
// Posts one PageModifiedEvent to the kit widget's page, if it has one.
void postPageModified(const QWidget *widget);

// The frame a page (or a page inside a container page) reports to: the first ancestor named
// "remotesetWidget" within five levels, stopping at the top-level window; null when none.
// The walk is generic because the page stack re-parents its pages and containers add levels.
QWidget *frameOf(const QWidget *page);
// Posts one FrameNotifyEvent to the page's frame; false when no frame was found.
bool notifyFrame(const QWidget *page);

} // namespace RemoteConfig
