/*
 * Keeps one set of flags and failure counts for the whole process and carries an edit upwards in
 * two queued steps. An input's edit is noted at once on its nearest page, then a posted event lets
 * the page mark itself and post another to the frame. Both walks go by object name and a limited
 * number of parents, so a widget must already sit below its page and frame when it reports.
 */
#include "PageProtocol.h"

#include "ParamDlg.h"

#include <QCoreApplication>
#include <QWidget>

namespace RemoteConfig {

namespace {

struct ProcessState
{
    bool pageReady = false;
    bool timeEditFocused = false;
    bool checkBoxHovered = false;
    bool modified[PageCount] = {};
    quint64 failedWrites = 0;
    int lastFailedWrite = 0;
};

ProcessState &state()
{
    // Built on first use, so it is ready whichever caller comes first.
    static ProcessState s;
    return s;
}

bool named(const QWidget *w, const char *name)
{
    return w && w->objectName() == QLatin1String(name);
}

} // namespace

bool pageReady() { return state().pageReady; }
void setPageReady(bool ready) { state().pageReady = ready; }

bool pageModified(int index)
{
    return index >= 0 && index < PageCount && state().modified[index];
}

void setPageModified(int index, bool modified)
{
    if (index >= 0 && index < PageCount)
        state().modified[index] = modified;
}

bool anyPageModified()
{
    // No entry has index -1, so none is skipped.
    return otherPageModified(-1);
}

bool otherPageModified(int index)
{
    for (int k = 0; k < PageCount; ++k) {
        if (k != index && state().modified[k])
            return true;
    }
    return false;
}

bool timeEditFocused() { return state().timeEditFocused; }
void setTimeEditFocused(bool on) { state().timeEditFocused = on; }
bool checkBoxHovered() { return state().checkBoxHovered; }
void setCheckBoxHovered(bool on) { state().checkBoxHovered = on; }

int countedWrite(int result)
{
    // A later success leaves both values alone, so compare failedWrites before and after a Save to
    // learn whether that Save failed.
    if (result != 0) {
        ++state().failedWrites;
        state().lastFailedWrite = result;
    }
    return result;
}
quint64 failedWrites() { return state().failedWrites; }
int lastFailedWrite() { return state().lastFailedWrite; }

void resetProcessState()
{
    // This also zeroes the failure count, so a count remembered from before cannot be compared.
    state() = ProcessState();
}

QWidget *kitReceiver(const QWidget *widget)
{
    QWidget *w = widget ? widget->parentWidget() : nullptr;
    if (!w)
        return nullptr;
    if (named(w, pageObjectName()))
        return w;
    // Pass 0 tests the direct parent again and pass 9 the tenth ancestor; anything higher is not
    // found.
    for (int pass = 0; pass < 10; ++pass) {
        if (named(w, frameObjectName()))
            return nullptr;
        if (named(w, pageObjectName()))
            return w;
        w = w->parentWidget();
        if (!w)
            return nullptr;
    }
    return nullptr;
}

void postPageModified(const QWidget *widget)
{
    QWidget *page = kitReceiver(widget);
    if (!page)
        return;
    // The field is noted at once, for the record the page shows now: the event reaches the
    // page later, when it may show another channel. The input belongs to its nearest page: a
    // container's child page keeps its own records, though its edits reach the container.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *paramPage = qobject_cast<ParamDlg *>(w)) {
            paramPage->noteInputEdited(widget);
            break;
        }
        if (w == page)
            break;
    }
    // The event queue owns the event and deletes it after delivery.
    QCoreApplication::postEvent(page, new QEvent(QEvent::Type(PageModifiedEventType)));
}

QWidget *frameOf(const QWidget *page)
{
    QWidget *w = page ? page->parentWidget() : nullptr;
    for (int level = 0; level < 5 && w; ++level) {
        // The name is tested before isWindow, so a frame that is itself the top-level window is
        // found.
        if (named(w, frameObjectName()))
            return w;
        if (w->isWindow())
            return nullptr;
        w = w->parentWidget();
    }
    return nullptr;
}

bool notifyFrame(const QWidget *page)
{
    QWidget *frame = frameOf(page);
    if (!frame)
        return false;
    QCoreApplication::postEvent(frame, new QEvent(QEvent::Type(FrameNotifyEventType)));
    return true;
}

} // namespace RemoteConfig
