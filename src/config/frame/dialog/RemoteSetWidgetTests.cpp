/*
 * Carries a remote test from the button press to its text in the status line. A press goes to
 * startRemoteTest, which asks the page's RemoteTestHost to start; the outcome is picked up later,
 * when a frame notify event reaches customEvent. Each test's RemoteTestState holds the result
 * between these steps. If its page is on screen, showRemoteTestResult turns it into text at once;
 * otherwise it is marked unseen, and showUnseenResults reports it later.
 */
#include "RemoteSetWidget.h"

#include "VexaLog.h"

#include "FrameTexts.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "ParamDlg.h"
#include "QKVAdapter.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QEvent>
#include <QUrl>

// The frame's side of the pages' remote tests: their buttons, their start, and their results
// in the status line, whichever page is shown when a result comes.

void RemoteSetWidget::connectTests(ParamDlg *page, int index)
{
    auto *host = dynamic_cast<RemoteTestHost *>(page);
    if (!host)
        return;
    for (RemoteTestKind kind : host->remoteTests()) {
        if (QAbstractButton *button = host->testButton(kind)) {
            // The lambda keeps the index, not the page, so the page is looked up again at each
            // click. Connect a page only once: a second call would make one press start the test
            // twice.
            connect(button, &QAbstractButton::clicked, this,
                    [this, index, kind] { startRemoteTest(index, kind); });
        }
    }
}

RemoteTestHost *RemoteSetWidget::testHost(RemoteTestKind kind, int *index) const
{
    for (int k = 0; k < PageCount; ++k) {
        // Pages not created yet are null; the cast then gives null and they are skipped. The
        // lowest index that offers the kind wins, and *index is written only on a match.
        auto *host = dynamic_cast<RemoteTestHost *>(m_pPages[k]);
        if (host && host->remoteTests().contains(kind)) {
            *index = k;
            return host;
        }
    }
    return nullptr;
}

QWidget *RemoteSetWidget::testPageOf(RemoteTestHost *host, RemoteTestKind kind,
                                     int index) const
{
    // A host may name a narrower widget for the test; null means the whole page is the one to
    // enable again.
    QWidget *w = host->remoteTestPage(kind);
    return w ? w : m_pPages[index];
}

void RemoteSetWidget::startRemoteTest(int index, RemoteTestKind kind)
{
    auto *host = dynamic_cast<RemoteTestHost *>(page(index));
    if (!host)
        return;
    RemoteTestState *state = host->remoteTestState(kind);
    QWidget *target = testPageOf(host, kind, index);
    if (kind == RemoteTestKind::InstantReboot) {
        const int result = host->startRemoteTest(kind);
        setStatus(getText(303));
        // Codes 1, 0 and 2 each replace text 303 and enable the target. Code 0 marks a result as
        // pending, 1 clears that mark and 2 leaves it as it was; with another code text 303 stays.
        if (result == 1) {
            setStatus(getText(305));
            target->setEnabled(true);
            if (state)
                state->resultPending = false;
        } else if (result == 0) {
            setStatus(getText(306));
            target->setEnabled(true);
            if (state)
                state->resultPending = true;
        } else if (result == 2) {
            setStatus(getText(307));
            target->setEnabled(true);
        }
        return;
    }
    if (kind == RemoteTestKind::DevLogSearch) {
        setStatus(QStringLiteral("Query Log Info..."));
        host->startRemoteTest(kind);
        return;
    }
    const FrameTexts::TestStart texts = FrameTexts::testStart(kind);
    // Written before the call, so that a start that fails at once can replace it below.
    setStatus(getText(texts.before));
    const int result = host->startRemoteTest(kind);
    if (result == 1 || result == 801) {
        // A return of 801 picks texts.refused, for example. An id of 0 means there is no text for
        // the case, and the one set before the start stays.
        const int id = result == 1 ? texts.failed : texts.refused;
        if (id)
            setStatus(getText(id));
        target->setEnabled(true);
        if (state)
            state->resultPending = false;
    }
}

void RemoteSetWidget::showRemoteTestResult(int index, RemoteTestKind kind)
{
    auto *host = dynamic_cast<RemoteTestHost *>(page(index));
    RemoteTestState *state = host ? host->remoteTestState(kind) : nullptr;
    if (!state)
        return;
    // With no stored result the method ends here, before the target is enabled.
    if (!state->hasResult()) {
        setStatus(getText(660));
        return;
    }
    QWidget *target = testPageOf(host, kind, index);
    switch (kind) {
    case RemoteTestKind::Email:
    case RemoteTestKind::CloudEmail:
        // Bit 0 of record byte 232 chooses the source: 0x03 has it set, so the code is looked up
        // in the table; 0x02 does not, so the stored text is shown as it is.
        setStatus((m_record.byte(232) & 0x01) ? getText(FrameTexts::emailResultText(state->code))
                                               : state->text);
        break;
    case RemoteTestKind::DdnsTest:
        setStatus(getText(FrameTexts::ddnsResultText(state->code)));
        break;
    case RemoteTestKind::DdnsGetId:
        setStatus(getText(state->code == -1 ? 1773 : 1774));
        break;
    case RemoteTestKind::Ftp:
        if (m_deviceType != 0)
            setStatus(state->text);
        else if (const int id = FrameTexts::ftpDvrResultText(state->code))
            setStatus(getText(id));
        break;
    case RemoteTestKind::CloudActivate:
    case RemoteTestKind::CloudUpgrade: {
        if (state->testId == 337) {
            setStatus(QString());
            return;
        }
        // Narrowed to a signed byte before the lookup: 255 becomes -1, and only a low byte of 0
        // reaches the address step.
        const qint8 code = qint8(state->code);
        int textId = FrameTexts::cloudActivateResultText(code);
        if (code == 0) {
            // The address comes from the device: only a web address is handed to the desktop,
            // and only then does the status say the activation page is open.
            const QUrl url(state->text);
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
                QDesktopServices::openUrl(url);
            } else {
                qCDebug(lcConfig) << "cloud activation: not a web address, not opened";
                textId = FrameTexts::cloudActivateResultText(qint8(-128));
            }
        }
        setStatus(getText(textId));
        break;
    }
    // No text is written for these two here; only the target is enabled.
    case RemoteTestKind::InstantReboot:
    case RemoteTestKind::DevLogSearch:
        break;
    }
    target->setEnabled(true);
}

void RemoteSetWidget::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(RemoteConfig::FrameNotifyEventType)) {
        Widget_DialogBase::customEvent(event);
        return;
    }
    enableSaving(true);
    const int shown = shownIndex();
    static const RemoteTestKind order[] = {
        RemoteTestKind::Email,        RemoteTestKind::DdnsTest, RemoteTestKind::DdnsGetId,
        RemoteTestKind::CloudActivate, RemoteTestKind::CloudEmail, RemoteTestKind::Ftp,
        RemoteTestKind::InstantReboot};
    // One event can deliver several results. If Email and Ftp have both arrived for the shown
    // page, Ftp is written last.
    for (RemoteTestKind kind : order) {
        int index = -1;
        RemoteTestHost *host = testHost(kind, &index);
        RemoteTestState *state = host ? host->remoteTestState(kind) : nullptr;
        // Only the result itself ends the wait: the page's other notices (an edit made just
        // before the test began) leave it waiting.
        if (!state || !state->resultPending || !state->arrived)
            continue;
        if (index == shown) {
            state->resultPending = false;
            showRemoteTestResult(index, kind);
        } else {
            // Another page shows: the result waits for its own page, which is usable again
            // at once (it reads and saves as before) and shows the result when next shown.
            state->resultPending = false;
            state->unseen = true;
            testPageOf(host, kind, index)->setEnabled(true);
        }
    }
}

void RemoteSetWidget::showUnseenResults(int index)
{
    auto *host = dynamic_cast<RemoteTestHost *>(page(index));
    if (!host)
        return;
    for (RemoteTestKind kind : host->remoteTests()) {
        RemoteTestState *state = host->remoteTestState(kind);
        if (state && state->unseen) {
            // Cleared before showing, so a result is told once and not again at the next visit.
            state->unseen = false;
            showRemoteTestResult(index, kind);
        }
    }
}
