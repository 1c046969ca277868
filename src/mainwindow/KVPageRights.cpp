/*
 * Decides whether the current user may open a kind of page and words the refusal if not. One table
 * lists, for each view type, the function rights and channel rights that open it, and holding any
 * one of them is enough. The check and the refusal text both read this table, so a changed entry
 * alters both together.
 */
#include "KVPageRights.h"

#include "KVChannelRight.h"
#include "KVCurUserRight.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPageRegistry.h"
#include "KVUserBaseRight.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

namespace {

struct FunctionNeed
{
    // A pointer to member lets a table row name the flag, which is then read from the current
    // user's rights at each check.
    bool KVUserBaseRight::*flag;
    int textId;
};

struct ChannelNeed
{
    bool KVChannelRight::*flag;
    // What a channel without a row of rights answers (local playback: yes).
    bool withoutRow;
    int textId;
};

// The rights table, by page kind; the text ids are the rights' names in the account editor.
struct PageNeed
{
    int viewType;
    QList<FunctionNeed> anyOf;
    QList<ChannelNeed> onAnyChannel;
};

// Kinds without a row, such as ControlPanel, Account and File, are open to everyone. A new kind
// that needs a right must get a row here.
const QList<PageNeed> &needs()
{
    static const QList<PageNeed> table = {
        {KVPageKind::MainView, {}, {{&KVChannelRight::LiveView, false, 793}}},
        {KVPageKind::Playback, {}, {{&KVChannelRight::Playback, false, 786}}},
        {KVPageKind::Import,
         {{&KVUserBaseRight::DeviceOP, 798}, {&KVUserBaseRight::GroupOP, 795}},
         {}},
        {KVPageKind::Log, {{&KVUserBaseRight::LogOP, 791}}, {}},
        {KVPageKind::Device,
         {{&KVUserBaseRight::DeviceOP, 798}, {&KVUserBaseRight::GroupOP, 795}},
         {}},
        {KVPageKind::Emap, {{&KVUserBaseRight::EmapOP, 796}}, {}},
        {KVPageKind::LocalPlayback, {}, {{&KVChannelRight::LocalPlayBack, true, 792}}},
        {KVPageKind::LocalRecordSchedule, {{&KVUserBaseRight::LocalRecordSchuOP, 783}}, {}},
        {KVPageKind::AlarmConfig, {{&KVUserBaseRight::AlarmConfig, 802}}, {}},
    };
    return table;
}

const PageNeed *needOf(int viewType)
{
    for (const PageNeed &need : needs()) {
        if (need.viewType == viewType)
            return &need;
    }
    return nullptr;
}

// Collects the channels of all groups in the tree. Repeated ids are not removed, which does no
// harm because permits() only asks whether any channel passes. Without a groups model the list is
// empty.
QList<qint64> treeChannelIds()
{
    QList<qint64> ids;
    const KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    if (!groups)
        return ids;
    for (const KVGroup *group : groups->groups()) {
        for (const KVGroupDevice *node : group->groupDevices()) {
            for (const KVGroupChannel *channel : node->groupChannels())
                ids.append(channel->ID);
        }
    }
    return ids;
}

// "It needs the right "%1"." or, with two alternatives, "... "%1" or "%2"."
constexpr int kNeedsOneText = 4732;
constexpr int kNeedsEitherText = 4733;
constexpr int kNotPermittedText = 1482;

} // namespace

// The order of the tests matters: unread rights refuse before an empty tree can permit, and
// function rights are tried before channel rights.
bool KVPageRights::permits(int viewType)
{
    const PageNeed *need = needOf(viewType);
    const KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
    if (!need || !rights)
        return true;
    // Rights that could not be read are not held: not even a tree without channels opens it.
    if (!rights->rightsRead())
        return false;
    for (const FunctionNeed &f : need->anyOf) {
        if (rights->hasFunctionRight(f.flag))
            return true;
    }
    // No function right matched and no channel right could help, so the answer is no, unless the
    // row asks for nothing at all.
    if (need->onAnyChannel.isEmpty())
        return need->anyOf.isEmpty();
    const QList<qint64> channels = treeChannelIds();
    // With no channels in the tree there is nothing to hold a right on, so the page opens.
    if (channels.isEmpty())
        return true;
    for (const ChannelNeed &c : need->onAnyChannel) {
        if (rights->hasChannelRightOnAny(channels, c.flag, c.withoutRow))
            return true;
    }
    return false;
}

// Function rights come first, then channel rights, each in table order; refusal() fills its
// placeholders in that order.
QList<int> KVPageRights::rightTextIds(int viewType)
{
    QList<int> ids;
    if (const PageNeed *need = needOf(viewType)) {
        for (const FunctionNeed &f : need->anyOf)
            ids << f.textId;
        for (const ChannelNeed &c : need->onAnyChannel)
            ids << c.textId;
    }
    return ids;
}

// Names the rights that would open the page. Import has two, 798 and 795, and gets the "either"
// sentence; Log has one, 791. With none, or more than two, only the general sentence is returned.
QString KVPageRights::refusal(int viewType)
{
    const QList<int> rights = rightTextIds(viewType);
    QString text = getText(kNotPermittedText);
    if (rights.size() == 1) {
        text += QLatin1Char(' ')
            + getText(kNeedsOneText).replace(QLatin1String("%1"), getText(rights.at(0)));
    } else if (rights.size() == 2) {
        text += QLatin1Char(' ')
            + getText(kNeedsEitherText)
                  .replace(QLatin1String("%1"), getText(rights.at(0)))
                  .replace(QLatin1String("%2"), getText(rights.at(1)));
    }
    return text;
}
