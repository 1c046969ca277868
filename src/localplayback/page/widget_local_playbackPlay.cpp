// Transport of the local playback page: the windows alone, or one synchronous group.
#include "widget_local_playback.h"

#include "LocalPlaybackLog.h"
#include "KVAdapterRecords.h"
#include "KVConfig.h"
#include "KVMediaFiles.h"
#include "KvCalendar.h"
#include "LocalPlayModes.h"
#include "QKVAdapter.h"
#include "Widget_local_Playback_Video.h"
#include "widget_Localplayback_timectrl.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QToolButton>

namespace {
// Both settings are needed: sound opening by itself, and more than one channel sounding at a time.
bool multiSoundOnStart()
{
    const KVConfig *c = KVConfig::instance();
    return c->m_autoOpenSound.boolValue() && c->m_enableMultiSound.boolValue();
}
} // namespace

// Joins a time of day to the calendar's first selected day. With no valid day the result is
// invalid, which callers must check.
QDateTime widget_local_playback::selectedDayAt(const QTime &time) const
{
    const QDate day = m_calendar->firstSelectedDate();
    if (!day.isValid())
        return QDateTime();
    // Adapter times are UTC throughout.
    return QDateTime(day, time, Qt::UTC);
}

// Outside synchronous play the mode is ignored and the whole bar is enabled. In synchronous play,
// Normal disables only Play, Paused only Pause, and Stopped leaves only Play enabled; a slow or
// fast mode enables everything.
void widget_local_playback::setControlBarState(int mode, bool synchronous)
{
    QToolButton *play = controlButton("m_pBtnPlay");
    QToolButton *pause = controlButton("m_pBtnPause");
    const QList<QToolButton *> rest = {controlButton("m_pBtnStop"), controlButton("m_pBtnBack"),
                                       controlButton("m_pBtnForward"), m_btnSound};
    if (!synchronous) {
        play->setEnabled(true);
        pause->setEnabled(true);
        for (QToolButton *b : rest)
            b->setEnabled(true);
        return;
    }
    bool known = true;
    bool playOn = true;
    bool pauseOn = true;
    bool restOn = true;
    if (mode == LocalPlayModes::Normal) {
        playOn = false;
    } else if (mode == LocalPlayModes::Stopped) {
        pauseOn = false;
        restOn = false;
    } else if (mode == LocalPlayModes::Paused) {
        pauseOn = false;
    } else if (!LocalPlayModes::isSlowOrFast(mode)) {
        // A mode that is none of these leaves the buttons as they were.
        known = false;
    }
    if (known) {
        play->setEnabled(playOn);
        pause->setEnabled(pauseOn);
        for (QToolButton *b : rest)
            b->setEnabled(restOn);
    }
    // The label is drawn from the members, not from this method's arguments, so callers set
    // m_playMode and m_synchronousActive first.
    updateSpeedStatus(m_playMode, m_synchronousActive);
}

void widget_local_playback::updateSpeedStatus(int mode, bool bSysPlay)
{
    // For a group the label follows m_playMode and the mode argument is not used. Otherwise the
    // argument shows only while the selected window has a play id.
    if (bSysPlay)
        m_speedLabel->setText(LocalPlayModes::label(m_playMode));
    else if (m_curVideo && m_curVideo->playId() != 0)
        m_speedLabel->setText(LocalPlayModes::label(mode));
    else
        m_speedLabel->clear();
}

void widget_local_playback::sysCheckChanged(int state)
{
    const bool on = state == Qt::Checked;
    m_synchronousActive = on;
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->updateControls(on);
    // m_synchronousActive is already set above, as the speed label depends on it. In the other
    // branch the mode has no effect, since the bar is simply enabled.
    if (on)
        setControlBarState(m_playMode, true);
    else
        setControlBarState(LocalPlayModes::Stopped, false);
}

// Changes the speed or pause state of the running group; callers check m_group first. The mode is
// stored before the bar is refreshed, because the speed label reads it.
void widget_local_playback::setGroupMode(int mode)
{
    m_playMode = mode;
    // The window number travels in a pointer-sized argument, so -1, meaning no group window, is
    // raised to 0.
    QKVAdapterSetPlayMode(m_groupId, kvAdapterObjectId(m_group), mode, LocalPlayModes::Source,
                          reinterpret_cast<void *>(quintptr(qMax(m_groupWindow, 0))), 0);
    setControlBarState(m_playMode, m_synchronousActive);
}

// Takes one of three ways: an existing group goes back to normal speed, an unticked Synchronous
// box plays the windows alone, and a ticked one creates a new group.
void widget_local_playback::play()
{
    if (m_group) {
        if (m_playMode == LocalPlayModes::Normal)
            return;
        m_playMode = LocalPlayModes::Normal;
        setControlBarState(LocalPlayModes::Normal, m_synchronousActive);
        setGroupMode(LocalPlayModes::Normal);
        return;
    }
    if (!m_syncBox->isChecked()) {
        // Opening a window's files takes the adapter many milliseconds: the first window to
        // start does so at once, so its picture shows, and the others follow one per pass of
        // the event loop, input served between them. Paused windows resume at once.
        m_waitingPlays.clear();
        bool started = false;
        for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
            if (started && w->channel() && w->playId() == 0) {
                m_waitingPlays.append(w);
                continue;
            }
            // Noted before play, which can change the play id. Only a window that was idle and now
            // has an id counts as started: with window 0 paused and 1 and 2 idle, 0 resumes, 1
            // starts and 2 waits.
            const bool idle = w->playId() == 0;
            if (!w->play(0))
                return;
            started = started || (idle && w->playId() != 0);
        }
        m_synchronousActive = false;
        // While windows still wait, the sound is left to startNextWaitingWindow, which opens it
        // after the last one.
        if (m_waitingPlays.isEmpty() && multiSoundOnStart())
            openAllChannelsSound();
        if (!m_waitingPlays.isEmpty())
            QTimer::singleShot(0, this, &widget_local_playback::startNextWaitingWindow);
        return;
    }
    startGroup();
}

void widget_local_playback::startNextWaitingWindow()
{
    while (!m_waitingPlays.isEmpty()) {
        Widget_local_Playback_Video *w = m_waitingPlays.takeFirst();
        // Things may have changed since the window was queued: it may be destroyed (the QPointer
        // is then null), have lost its channel or be playing already. Such entries are skipped
        // without using up a pass.
        if (!w || !w->channel() || w->playId() != 0)
            continue;
        if (!w->play(0))
            return;
        break;
    }
    if (!m_waitingPlays.isEmpty()) {
        // Queued anew each time instead of looping, so that pending input is handled before the
        // next window opens.
        QTimer::singleShot(0, this, &widget_local_playback::startNextWaitingWindow);
        return;
    }
    if (multiSoundOnStart())
        openAllChannelsSound();
}

void widget_local_playback::startWaitingWindows()
{
    if (m_waitingPlays.isEmpty())
        return;
    // The list is copied and emptied before any window starts, so a startNextWaitingWindow call
    // already queued finds nothing left to start.
    const QList<QPointer<Widget_local_Playback_Video>> waiting = m_waitingPlays;
    m_waitingPlays.clear();
    for (Widget_local_Playback_Video *w : waiting) {
        if (w && w->channel() && w->playId() == 0 && !w->play(0))
            return;
    }
    if (multiSoundOnStart())
        openAllChannelsSound();
}

// Puts the windows under one adapter group and starts them together. Nothing happens unless some
// position has recordings.
void widget_local_playback::startGroup()
{
    bool any = false;
    for (int i = 0; i < m_windows.size(); ++i) {
        if (m_timeCtrl->recordFileCount(i) > 0) {
            any = true;
            if (m_windows.at(i)->channel())
                m_groupWindow = i;
        }
    }
    if (!any)
        return;
    m_synchronousActive = true;
    SysPlayContext pair;
    pair.receiver = this;
    pair.user = this;
    m_groupId = nullptr;
    m_group = QKVAdapterCreateSysRecordPlay(0, &m_groupId, &pair, 1);
    if (!m_group)
        return;
    const quint32 groupPlayId = kvAdapterObjectId(m_group);
    // Each window is given the group's id instead of the 0 used for playing alone, and all are
    // opened before the group starts, so that they share its clock from the beginning.
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (!w->play(groupPlayId))
            return;
    }
    QKVAdapterStartSysRecordPlay(m_groupId, m_group, 1);
    m_pointerTimer.start();
    m_timeCtrl->setPlayPointer(0, true, true);
    m_playMode = LocalPlayModes::Normal;
    if (multiSoundOnStart())
        openAllChannelsSound();
    setControlBarState(LocalPlayModes::Normal, m_synchronousActive);
}

// Ends the group; stop() calls it only while m_group is set. The adapter's group is stopped and
// destroyed first, while both handles are still held, and they are cleared only after the windows
// have stopped.
void widget_local_playback::stopGroup()
{
    QKVAdapterStopSysRecordPlay(m_groupId, m_group, 1);
    QKVAdapterDestroySysRecordPlay(&m_groupId, m_group, 1);
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->stop();
    m_pointerTimer.stop();
    m_timeCtrl->setPlayPointer(0, false, true);
    m_group = nullptr;
    m_groupId = nullptr;
    m_groupWindow = -1;
    m_playMode = LocalPlayModes::Stopped;
    m_synchronousActive = false;
    setControlBarState(LocalPlayModes::Stopped, false);
    m_firstWindow = 0;
    // Emptied explicitly, because playStatusChangeRes leaves the time standing as long as m_group
    // is set, which it was while the windows stopped.
    showPlayTime(QTime());
}

void widget_local_playback::pause()
{
    // Windows still waiting must start before the pause reaches them; otherwise they would begin
    // to play after it.
    startWaitingWindows();
    if (m_group) {
        setGroupMode(LocalPlayModes::Paused);
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->pause();
}

void widget_local_playback::fast()
{
    startWaitingWindows();
    if (m_group) {
        // The group has one speed, stepped from m_playMode; without a group each window steps its
        // own.
        setGroupMode(LocalPlayModes::faster(m_playMode));
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->fast();
}

void widget_local_playback::slow()
{
    startWaitingWindows();
    if (m_group) {
        setGroupMode(LocalPlayModes::slower(m_playMode));
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->slow();
}

void widget_local_playback::stop()
{
    // Dropped, not started as the other commands do, so that no waiting window starts playing
    // after the stop.
    m_waitingPlays.clear();
    if (m_group) {
        stopGroup();
        return;
    }
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->stop();
    m_calendar->setEnabled(true);
    m_firstWindow = 0;
}

// stopMedia comes here as well, so it ends the whole page's playback, group or single windows, and
// not just one window.
void widget_local_playback::filePlayEndRes()
{
    stop();
}

// Reads the group's clock once and passes that one time to all windows, so they cannot drift apart
// on display.
void widget_local_playback::changeSysPointerTimer()
{
    if (!m_group)
        return;
    const qint64 t = QKVAdapterGetCurPlayedTime(
        m_groupId, kvAdapterObjectId(m_group), LocalPlayModes::Source,
        reinterpret_cast<void *>(quintptr(qMax(m_groupWindow, 0))));
    // Zero is taken as no time to show, and the display stays as it is.
    if (t == 0)
        return;
    const QDateTime dt = KVMediaFiles::microsecondsToDateTime(quint64(t));
    qCDebug(lcLocalPlayback) << "dateTime" << dt.toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
    for (Widget_local_Playback_Video *w : std::as_const(m_windows))
        w->emitPlayTime(dt);
}

// Seeks to a time on the selected day; without a valid day nothing moves. A group seeks as a whole
// and ignores position, while single play moves only the window at that position.
void widget_local_playback::changePlayPos(QTime time, int position)
{
    startWaitingWindows();
    const QDateTime at = selectedDayAt(time);
    if (!at.isValid())
        return;
    if (m_group) {
        const qint64 us = qint64(KVMediaFiles::dateTimeToMicroseconds(at));
        // The clock is not polled during the seek. The group is stopped but not destroyed, so its
        // handles stay valid for the restart after every open window has its new position.
        m_pointerTimer.stop();
        QKVAdapterStopSysRecordPlay(m_groupId, m_group, 1);
        for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
            if (w->channel() && w->playId() != 0 && w->playHandle())
                QKVAdapterSetPlayTimePosEx(w->playHandle(), w->playId(), us);
        }
        QKVAdapterStartSysRecordPlay(m_groupId, m_group, 1);
        m_pointerTimer.start();
        return;
    }
    // value() gives null for a position out of range, which the check below turns away.
    Widget_local_Playback_Video *w = m_windows.value(position);
    if (!w || w->playId() == 0 || !w->channel())
        return;
    // The window's timer rests while the position changes and starts again once the bar shows the
    // new time.
    w->titleTimer()->stop();
    w->setPlayPos(at);
    m_timeCtrl->setPlayTime(position, time);
    w->titleTimer()->start();
}

// Locks the Synchronous box and the calendar as soon as something plays, and unlocks them only
// when no window has a play id.
void widget_local_playback::playStatusChangeRes(bool bPlay)
{
    if (bPlay) {
        m_syncBox->setEnabled(false);
        m_calendar->setEnabled(false);
        refreshSoundButton();
        return;
    }
    // The time shown belongs to the group or to the selected window, so another window's stop must
    // not clear it.
    if (!m_group && (!m_curVideo || m_curVideo->playId() == 0))
        showPlayTime(QTime());
    for (Widget_local_Playback_Video *w : std::as_const(m_windows)) {
        if (!w->channel())
            w->setPlayable(false);
        // Something still plays, so the lock stays: if windows 0 and 3 play and 0 stops, the loop
        // returns at 3.
        if (w->playId() != 0)
            return;
    }
    m_syncBox->setEnabled(true);
    m_calendar->setEnabled(true);
    refreshSoundButton();
}

void widget_local_playback::updateTimeposForPlayRes(QTime time)
{
    // The reporting window's own bar always moves. The page's time follows any window in a group,
    // but only the selected one otherwise.
    m_timeCtrl->setPlayTime(positionOf(sender()), time);
    if (m_group || (sender() && sender() == m_curVideo))
        showPlayTime(time);
}

void widget_local_playback::showPlayTime(const QTime &time)
{
    // An invalid QTime is how callers clear the display: the label becomes empty.
    m_playTimeLabel->setText(time.isValid() ? time.toString(QStringLiteral("hh:mm:ss"))
                                            : QString());
    m_timeCtrl->showPlayTime(time);
}
