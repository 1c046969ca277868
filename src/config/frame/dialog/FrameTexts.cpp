/*
 * Builds each status line from words fetched with getText at the moment of the call, while the
 * code tables return bare text ids and leave the lookup to the caller. The lines share ids: 649
 * marks success and 650 failure, 613 opens the lines of a Save and 614 those of a Save all.
 * Nothing is kept between calls, so they can come in any order.
 */
#include "FrameTexts.h"

#include "LanguageTable.h"
#include "QKVAdapter.h"

#include <QStringList>

#include <iterator>

namespace FrameTexts {

namespace {

QString joined(std::initializer_list<QString> parts)
{
    // An empty part keeps its separator, so an empty title leaves two spaces in the line.
    QStringList list(parts);
    return list.join(QLatin1Char(' '));
}

// The first row with the code wins; `other` is the answer for a code without a row.
int fromTable(const int (*table)[2], int rows, int code, int other)
{
    for (int k = 0; k < rows; ++k) {
        if (table[k][0] == code)
            return table[k][1];
    }
    return other;
}

} // namespace

QString refresh(const QString &title, bool ok)
{
    return joined({getText(612), title, getText(ok ? 649 : 650)});
}

QString query(const QString &buttonText, bool ok)
{
    return joined({getText(648), buttonText, getText(ok ? 649 : 650)});
}

QString saveSent(const QString &title)
{
    return joined({getText(613), title, getText(651)}) + QLatin1Char(',') + getText(652);
}

QString saveDone()
{
    return joined({getText(613), getText(649)});
}

QString saveFailed()
{
    return joined({getText(613), getText(650)});
}

QString writeFailureReason(int writeResult)
{
    // "The device is not logged in.", "The device did not answer in time.", "The device does
    // not offer this setting.", "The device did not take the settings."
    switch (writeResult) {
    case KV_ERR_OFFLINE:
    case KV_ERR_HANDLE:
        return getText(945);
    case KV_ERR_TIMEOUT:
        return getText(5428);
    case KV_ERR_NOT_SUPPORTED:
        return getText(5429);
    // Result 0 would land here too, which is why saveFailed tests for 0 before it asks for a
    // reason.
    default:
        return getText(5430);
    }
}

QString saveFailed(int writeResult, const QString &sessionReason)
{
    // The session's reason outranks the write result. With KV_ERR_TIMEOUT and no session reason
    // the line is texts 613, 650 and 5428; with 0 and no session reason it is the plain 613 and
    // 650.
    const QString reason = !sessionReason.isEmpty() ? sessionReason
        : writeResult != 0                          ? writeFailureReason(writeResult)
                                                    : QString();
    return reason.isEmpty() ? saveFailed() : saveFailed() + QLatin1Char(' ') + reason;
}

QString saveAllSent()
{
    return getText(614) + QLatin1Char(',') + getText(652);
}

QString saveAllDone(bool ok)
{
    return joined({getText(614), getText(ok ? 649 : 650)});
}

TestStart testStart(RemoteTestKind kind)
{
    switch (kind) {
    case RemoteTestKind::Email:
    case RemoteTestKind::CloudEmail:
        return {657, 658, 659};
    case RemoteTestKind::DdnsTest:
        return {661, 658, 659};
    case RemoteTestKind::DdnsGetId:
        // The last 0 means that answer 801 has no text for this kind.
        return {1772, 1773, 0};
    case RemoteTestKind::Ftp:
        return {663, 658, 659};
    case RemoteTestKind::CloudActivate:
        return {662, 664, 659};
    case RemoteTestKind::CloudUpgrade:
        // A refused check says so rather than leaving "checking..." on screen.
        return {2133, 658, 659};
    // These kinds get three zeros, so no text before the call or after it.
    case RemoteTestKind::InstantReboot:
    case RemoteTestKind::DevLogSearch:
        return {};
    }
    return {};
}

int emailResultText(int code)
{
    // Codes in the gaps (2, 5 to 7, 9) and those above 21 get 1686.
    static const int table[][2] = {{0, 1669},  {1, 1670},  {3, 1671},  {4, 1672},  {8, 1673},
                                   {10, 1674}, {11, 1675}, {12, 1676}, {13, 1677}, {14, 1678},
                                   {15, 1679}, {16, 1680}, {17, 1681}, {18, 1682}, {19, 1683},
                                   {20, 1684}, {21, 1685}};
    return fromTable(table, int(std::size(table)), code, 1686);
}

int ddnsResultText(int code)
{
    // The numbering differs from the e-mail table: 3 is 1671 there but has no row here and gives
    // 1686.
    static const int table[][2] = {{0, 1687},  {1, 1670},  {4, 1672},  {5, 1689},  {6, 1690},
                                   {11, 1691}, {13, 1692}, {15, 1693}, {16, 1694}, {17, 1695},
                                   {18, 1696}, {19, 1697}, {22, 1698}, {23, 1699}, {24, 1700},
                                   {25, 1701}, {26, 1702}, {27, 1703}};
    return fromTable(table, int(std::size(table)), code, 1686);
}

int ftpDvrResultText(int code)
{
    // The ids are consecutive: 0 gives 1754 and 6 gives 1760, while -1 or 7 gives 0.
    return code >= 0 && code <= 6 ? 1754 + code : 0;
}

int cloudActivateResultText(qint8 code)
{
    // The negative rows rely on the signed parameter: a byte 0x98 must arrive as -104 to find 671,
    // as 152 it would fall through to 672.
    static const int table[][2] = {{0, 1704},    {1, 1705},    {-1, 665},   {-2, 666},
                                   {-3, 667},    {-101, 668},  {-102, 669}, {-103, 670},
                                   {-104, 671}};
    return fromTable(table, int(std::size(table)), code, 672);
}

} // namespace FrameTexts
