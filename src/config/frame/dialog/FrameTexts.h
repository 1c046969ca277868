#pragma once

#include "PageInterfaces.h"

#include <QString>

// The frame's status-line texts, composed from language texts by id, and the tables that turn
// remote-test answers and result codes into texts.
namespace FrameTexts {

// Save refused because the shown page's settings were not read from the device.
enum { UnreadPageText = 4340 };
// After a failed Save: "%1 no longer offers \"%2\": choose it again." (a list the page filled
// anew without the operator's entry).
enum { ListLostEntryText = 5030 };

// "<612> <title> <649|650>": Refresh.
QString refresh(const QString &title, bool ok);
// Query at activation: "<648> <button text> <649|650>".
QString query(const QString &buttonText, bool ok);
// Save: "<613> <title> <651>,<652>" once sent, "<613> <649>" when done, "<613> <650>" failed.
QString saveSent(const QString &title);
QString saveDone();
QString saveFailed();
// "<613> <650> <reason>": a Save the device did not take, with why (the adapter's result of
// the write, or the reason the session ended, when one is given).
QString saveFailed(int writeResult, const QString &sessionReason = QString());
// Why a write did not reach the device, by the adapter's result.
QString writeFailureReason(int writeResult);
// Save all: "<614>,<652>" while sending, then "<614> <649|650>".
QString saveAllSent();
QString saveAllDone(bool ok);

// Starting a test: the text shown before the call, and those for the answers 1 and 801
// (0 = no text for that answer).
struct TestStart
{
    int before = 0;
    int failed = 0;
    int refused = 0;
};
TestStart testStart(RemoteTestKind kind);

int emailResultText(int code);
int ddnsResultText(int code);
// FTP test on a DVR: codes 0..6; 0 for any other code (the status text is left).
int ftpDvrResultText(int code);
int cloudActivateResultText(qint8 code);

} // namespace FrameTexts
