// The fleet's scripted behaviour: alarms, losses and notices its devices raise on their own.

#include "KVSimFleet.h"
#include "KVSimBytes.h"

#include "KVSceneGenerator.h"
#include "KVSdkEvent.h"

#include <climits>

using namespace KVSimBytes;

void KVSimFleet::setScripts(const QList<KVSimScript::Event>& events)
{
    QMutexLocker lock(&m_mutex);
    m_scripts = events;
    ++m_scriptGeneration;
    if (m_running)
        startScripts();
}

QList<KVSimScript::Event> KVSimFleet::scripts() const
{
    QMutexLocker lock(&m_mutex);
    return m_scripts;
}

void KVSimFleet::setManualScriptClock(bool manual)
{
    QMutexLocker lock(&m_mutex);
    m_manualScripts = manual;
    m_dueSteps.clear();
}

void KVSimFleet::advanceScriptClock(qint64 ms)
{
    qint64 target = 0;
    {
        QMutexLocker lock(&m_mutex);
        target = m_scriptNowMs + qMax(qint64(0), ms);
    }
    // A step may schedule others (its end, its next occurrence): those due by the target run
    // in this call too, each at its own time.
    for (;;) {
        std::function<void()> task;
        {
            QMutexLocker lock(&m_mutex);
            int next = -1;
            for (int k = 0; k < m_dueSteps.size(); ++k) {
                if (m_dueSteps.at(k).dueMs <= target
                    && (next < 0 || m_dueSteps.at(k).dueMs < m_dueSteps.at(next).dueMs))
                    next = k;
            }
            if (next < 0) {
                m_scriptNowMs = target;
                return;
            }
            const DueStep step = m_dueSteps.takeAt(next);
            m_scriptNowMs = qMax(m_scriptNowMs, step.dueMs);
            if (!m_running)
                continue;
            task = step.task;
        }
        task();
    }
}

qint64 KVSimFleet::scriptClockMs() const
{
    QMutexLocker lock(&m_mutex);
    return scriptElapsedMs();
}

qint64 KVSimFleet::scriptElapsedMs() const
{
    return m_manualScripts ? m_scriptNowMs - m_scriptOriginMs : m_scriptClock.elapsed();
}

void KVSimFleet::scheduleScript(qint64 ms, const std::function<void()>& task)
{
    if (m_manualScripts)
        m_dueSteps.append({m_scriptNowMs + qMax(qint64(0), ms), task});
    else
        schedule(int(qBound(qint64(0), ms, qint64(INT_MAX))), task);
}

void KVSimFleet::startScripts()
{
    m_scriptClock.start();
    m_scriptOriginMs = m_scriptNowMs;
    const int generation = m_scriptGeneration;
    for (int k = 0; k < m_scripts.size(); ++k) {
        if (m_scripts.at(k).kind == KVSimScript::SceneMotion)
            scheduleScript(0, [this, generation, k]() { sceneCheck(generation, k, {}); });
        else
            scheduleScriptStep(generation, k, 0);
    }
}

void KVSimFleet::scheduleScriptStep(int generation, int index, qint64 occurrence)
{
    const KVSimScript::Event& e = m_scripts.at(index);
    // Due times count from the start, so a periodic event does not drift by its delays.
    const qint64 due = e.atMs + occurrence * e.everyMs;
    scheduleScript(due - scriptElapsedMs(), [this, generation, index, occurrence]() {
        scriptStep(generation, index, occurrence);
    });
}

void KVSimFleet::scriptStep(int generation, int index, qint64 occurrence)
{
    KVSimScript::Event e;
    {
        QMutexLocker lock(&m_mutex);
        if (generation != m_scriptGeneration || index >= m_scripts.size())
            return;
        e = m_scripts.at(index);
        if (e.everyMs > 0)
            scheduleScriptStep(generation, index, occurrence + 1);
        // The end is not tied to the script generation: what began is always ended (a stop
        // of the fleet drops both).
        if (e.kind != KVSimScript::Firmware)
            scheduleScript(e.forMs, [this, e]() { scriptBegin(e, false); });
    }
    scriptBegin(e, true);
}

void KVSimFleet::scriptBegin(const KVSimScript::Event& e, bool begin)
{
    switch (e.kind) {
    case KVSimScript::Motion:
        raiseAlarm(e.device, 191, e.channel, begin);
        break;
    case KVSimScript::Sensor:
        raiseAlarm(e.device, 192, e.channel, begin);
        break;
    case KVSimScript::VideoLoss:
        raiseAlarm(e.device, 189, e.channel, begin);
        break;
    case KVSimScript::Loss:
        if (begin)
            deviceDown(e.device, 103);
        else
            deviceUp(e.device);
        break;
    case KVSimScript::Firmware: {
        // The device reports new firmware in its alarm-status record, in the form it uses.
        QByteArray payload;
        int code = 610;
        {
            QMutexLocker lock(&m_mutex);
            KVSimDevice* d = findDevice(e.device);
            if (!d)
                return;
            d->alarmStatus.upgradeStatus = 1;
            payload = bytesOf(d->alarmStatus);
            code = d->info.flags240 & 0x02 ? 614 : 610;
        }
        postNotification(e.device, code, payload);
        break;
    }
    case KVSimScript::SceneMotion:
        break;
    }
}

void KVSimFleet::sceneCheck(int generation, int index, SceneState state)
{
    QString device;
    int channel = 0;
    bool wasOn = state.on;
    {
        QMutexLocker lock(&m_mutex);
        if (generation != m_scriptGeneration || index >= m_scripts.size()) {
            // Replaced scripts end the alarm they began, as a timed event's end does, unless
            // the new ones watch the same picture (which then carries the alarm on).
            bool carried = false;
            for (const KVSimScript::Event& e : std::as_const(m_scripts)) {
                carried = carried
                          || (e.kind == KVSimScript::SceneMotion && e.device == state.device
                              && e.channel == state.channel);
            }
            lock.unlock();
            if (wasOn && !carried)
                raiseAlarm(state.device, 191, state.channel, false);
            return;
        }
        const KVSimScript::Event& e = m_scripts.at(index);
        const KVSimDevice* d = findDevice(e.device);
        if (!d)
            return;
        device = e.device;
        channel = e.channel;
        if (state.device.isEmpty()) {
            // A first check takes over an alarm the channel already has on.
            state.device = device;
            state.channel = channel;
            state.on = d->motionOn.contains(channel);
            state.lastSeenMs = scriptElapsedMs();
            wasOn = state.on;
        }
        // On the tests' manual clock the picture moves with that clock, so what a test sees
        // does not depend on when it runs.
        const qint64 nowMs = scriptElapsedMs();
        const qint64 sceneUs = m_manualScripts ? nowMs * 1000 : d->nowUs();
        const double t = KVSceneGenerator::sceneSeconds(sceneUs, channel);
        // Like a camera's detector: motion starts the alarm, and the alarm lasts until the
        // picture has been still in the area for the channel's duration, so a block that
        // keeps coming back raises one alarm, not one per pass. A camera off the network
        // still watches its picture; a client logging in again hears of an alarm still on.
        if (d->touchesMotionArea(channel, KVSceneGenerator::movingBlock(t))) {
            state.on = true;
            state.lastSeenMs = nowMs;
        } else if (state.on && nowMs - state.lastSeenMs >= d->motionHoldMs(channel)) {
            state.on = false;
        }
        scheduleScript(KVSimScript::kSceneCheckMs, [this, generation, index, state]() {
            sceneCheck(generation, index, state);
        });
    }
    if (state.on != wasOn)
        raiseAlarm(device, 191, channel, state.on);
}
