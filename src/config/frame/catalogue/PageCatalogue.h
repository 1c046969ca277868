#pragma once

#include "RemoteDeviceInfo.h"

#include <QString>
#include <QVector>

// The page catalogue as pure rules: which page buttons a device gets, in which section and
// order, their texts, the channel abilities a page needs, and what the bottom bar shows for a
// page. The frame applies them; tests reach them without widgets.
namespace PageCatalogue {

enum { SectionCount = 10, AnalyticsSection = 8, UsersIndex = 23 };

// Session and edition facts the placement reads besides the information block.
struct Environment
{
    bool stellwick = false;
    bool nolt = false;
    int storagePageValue = 1; // the camera's storage-page value (only read for IP cameras)
    bool chineseLanguage = false;
    bool autoUpgrade = false;
};

struct Placement
{
    int index = -1;
    int section = -1;
    bool hidden = false; // placed, then hidden: the panel still keeps its height
};

// The buttons placed into the panels for this device, in menu order (sub stream after the
// network page for DVRs and mobile recorders). Indexes the table never places are absent.
QVector<Placement> menu(const DeviceFacts &facts, const Environment &env);

// The header text id of a section (0 for section 9).
int sectionTextId(int section);
QString sectionIconName(int section);
// Visible at start before the menu adjusts sections 2 and 8.
bool sectionVisibleAtStart(int section);

// A page button's text id, or 0 when the text is a literal (literalText).
int buttonTextId(int index);
QString literalText(int index);
// Stellwick edition: replaced texts and tool tips ("" = keep / none).
QString stellwickText(int index);
QString stellwickToolTip(int index, int frameType);

// The channel ability a page needs on an NVR: the bit, and a second bit or -1. False when
// the page has no such rule.
bool channelAbilityRule(int index, int *bit, int *second);
// True for every device other than an NVR; on an NVR some connected channel (state 2) among
// the first `count` records must carry `bit` (and `second` unless it is -1).
bool channelsAllow(int frameType, const QVector<KVChannelStatus> *table, int count, int bit,
                   int second);

struct BottomBar
{
    bool refresh = true;
    bool save = true;
    bool saveAll = true;
    bool defaultButton = false;
};
BottomBar bottomBar(int index, bool stellwick);

// Preview pages in the order activation starts or stops them (the live page is added by the
// frame for NVRs, cameras and hybrid recorders).
QVector<int> activationPreviewOrder();
// The order the dialog's close stops them.
QVector<int> closePreviewOrder(bool withLivePage);
// Refresh stops the previews first when it runs on one of these pages.
bool refreshStopsPreview(int index, int frameType);

// The indexes 0, 5 and 8 have a recorder and an IP-channel class; kinds that fit neither
// (a DVR of another hybrid kind, unknown types) get the recorder class.
bool usesIpChannelVariant(const DeviceFacts &facts);

} // namespace PageCatalogue
