/*
 * Decides which configuration pages the menu holds for a device, and keeps the fixed facts about
 * them: texts, tool tips, bottom buttons, channel ability bits and preview handling. The menu is
 * built section by section from the device's facts and the environment, and the placements are
 * returned in the order they were added. The other functions work from their arguments alone and
 * share no changing state. Text lookups answer an unknown index with 0 or an empty string.
 */
#include "PageCatalogue.h"

namespace PageCatalogue {

namespace {

struct Text
{
    int index;
    int textId;
};

// Searched by page index, so the order of the pairs does not affect the result. Pages 34, 42 and
// 44 have no entry and get their words from literalText instead.
const Text kTexts[] = {
    {48, 2114}, {1, 616},   {35, 1797}, {0, 615},   {2, 618},   {3, 619},   {4, 620},
    {5, 621},   {8, 624},   {9, 316},   {49, 2115}, {50, 2116}, {6, 622},   {10, 625},
    {11, 626},  {12, 627},  {38, 1936}, {13, 646},  {14, 647},  {40, 1941}, {54, 2142},
    {45, 2092}, {15, 628},  {41, 1932}, {36, 1966}, {16, 629},  {43, 1989}, {17, 630},
    {39, 1970}, {37, 1983}, {18, 631},  {19, 633},  {51, 632},  {46, 2099}, {22, 634},
    {23, 635},  {24, 636},  {47, 2109}, {25, 637},  {53, 2125}, {52, 2126}, {26, 638},
    {27, 639},  {28, 640},  {29, 641},  {33, 642},  {30, 643},  {31, 644},  {32, 645}};

} // namespace

// A page can be missing in two ways: it is not placed at all, or it is placed with the hidden flag
// and stays in the list. Conditions around a place call decide the first, its last argument the
// second.
QVector<Placement> menu(const DeviceFacts &f, const Environment &env)
{
    const int type = f.frameType();
    const bool nvr = type == 3;
    const bool camera = type == 4;
    // A hybrid is a type 0 device of kind 1 exactly; other kinds are tested separately below.
    const bool hybrid = type == 0 && f.hybridKind == 1;
    const bool ipVariant = nvr || camera || hybrid;
    // Applies to cameras only; it hides pages 3, 4 and 17 but leaves them in the list.
    const bool noStorage = camera && env.storagePageValue == 0;
    const bool otherCamera = camera && !f.makerCamera();
    const bool analytics = (f.byte230 & 0x40) != 0;

    QVector<Placement> out;
    auto place = [&out](int index, int section, bool hidden) {
        out.append(Placement{index, section, hidden});
    };

    // Section 0: display.
    place(48, 0, f.hybridKind != 1);
    // A camera gets this page placed but hidden, while a recorder of another type with hybrid kind
    // 0 does not get it at all.
    if (nvr || camera || f.hybridKind != 0)
        place(1, 0, camera);
    if (ipVariant)
        place(35, 0, false);
    place(0, 0, false);
    place(2, 0, false);
    // Shown for the maker's own cameras only, the reverse of pages 40, 41 and 54, which other
    // cameras show.
    place(44, 0, !(camera && f.makerCamera()));
    // Section 1: record.
    place(3, 1, noStorage);
    place(4, 1, noStorage);
    place(5, 1, false);
    // Recorders of types 0 and 1, hybrid ones included, list it under network.
    const bool subStreamInNetwork = type == 0 || type == 1;
    if (!subStreamInNetwork)
        place(8, 1, false);
    // Type 0 can only be a hybrid inside this condition, and its page is hidden. A camera shows
    // the page, and a type 3 device shows it unless the stellwick flag is set.
    if (ipVariant)
        place(9, 1, type == 0 || type == 1 || (nvr && env.stellwick));
    // Section 2: capture.
    place(49, 2, f.hybridKind != 1);
    place(50, 2, f.hybridKind != 1);
    // Section 3: network.
    place(6, 3, false);
    if (subStreamInNetwork)
        place(8, 3, false);
    place(10, 3, false);
    if (!nvr && !camera)
        place(11, 3, f.byte223 == 1);
    place(12, 3, false);
    if (camera)
        place(38, 3, false);
    // A camera gets this page and the next whatever its ability bits say; other devices need the
    // bit.
    if ((f.byte228 & 0x02) || camera)
        place(13, 3, false);
    if ((f.byte229 & 0x40) || camera)
        place(14, 3, false);
    place(40, 3, !otherCamera);
    place(54, 3, !otherCamera);
    // Needs both a camera of another maker and the Chinese language; in all other cases it is
    // placed hidden.
    place(42, 3, !(otherCamera && env.chineseLanguage));
    place(45, 3, type != 1);
    // Section 4: alarm.
    place(15, 4, false);
    place(41, 4, !otherCamera);
    place(36, 4, !(camera && f.makerCamera()));
    // Any alarm input is enough. A camera without one still gets the page when its storage page
    // value is 1.
    if (f.alarmInCount != 0 || (camera && env.storagePageValue == 1))
        place(16, 4, false);
    place(43, 4, true);
    // Section 5: device.
    place(17, 5, noStorage);
    if (camera || (type == 0 && f.byte286 != 0))
        place(39, 5, false);
    if (camera)
        place(37, 5, false);
    if (!nvr && !camera)
        place(18, 5, false);
    if (f.byte229 & 0x80)
        place(19, 5, env.stellwick && type == 0);
    if (env.nolt)
        place(51, 5, false);
    place(46, 5, type != 1);
    // Section 6: system.
    place(22, 6, false);
    place(23, 6, false);
    place(24, 6, false);
    place(47, 6, type != 1);
    if (f.byte229 & 0x20)
        place(25, 6, false);
    // Hidden for kind 0 only, unlike pages 48 to 50, which show for kind 1 alone: a kind of 2
    // would show this page and hide those.
    place(53, 6, f.hybridKind == 0);
    place(52, 6, f.hybridKind == 0);
    // Section 7: advanced.
    place(26, 7, false);
    place(27, 7, false);
    place(28, 7, camera);
    // Left out only when the bit is set on a device that is not a camera; a camera gets the page
    // either way.
    if (!((f.byte230 & 0x01) && !camera))
        place(29, 7, false);
    if (env.stellwick && type == 0)
        place(34, 7, !env.autoUpgrade);
    // Section 8: analytics, only for devices with analytics.
    if (analytics) {
        // This page is placed for model byte 2 only, ahead of the other analytics pages.
        if (f.modelByte == 2)
            place(33, 8, false);
        place(30, 8, false);
        place(31, 8, camera);
        place(32, 8, false);
    }
    return out;
}

// The last section has the id 0, the same answer as for a section out of range.
int sectionTextId(int section)
{
    static const int ids[SectionCount] = {223, 224, 1237, 225, 226, 227, 228, 229, 230, 0};
    return section >= 0 && section < SectionCount ? ids[section] : 0;
}

QString sectionIconName(int section)
{
    static const char *names[SectionCount] = {
        "remote_Display", "remote_Record", "remote_Network", "remote_Network",
        "remote_Alarm",   "remote_Device", "remote_System",  "remote_Advanced",
        "remote_In_Analysis", ""};
    return section >= 0 && section < SectionCount ? QString::fromLatin1(names[section])
                                                  : QString();
}

// Sections 8 and 9 start out of sight; menu places pages in section 8 only for devices with
// analytics.
bool sectionVisibleAtStart(int section)
{
    return section >= 0 && section < 8;
}

int buttonTextId(int index)
{
    for (const Text &t : kTexts) {
        if (t.index == index)
            return t.textId;
    }
    return 0;
}

QString literalText(int index)
{
    switch (index) {
    case 44:
        return QStringLiteral("ROI");
    case 42:
        return QStringLiteral("GB28181");
    case 34:
        return QStringLiteral("Auto-Upgrade");
    default:
        return QString();
    }
}

QString stellwickText(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("Settings");
    case 6:
        return QStringLiteral("Main");
    case 3:
        return QStringLiteral("Basic");
    case 1:
        return QStringLiteral("Configure");
    default:
        return QString();
    }
}

QString stellwickToolTip(int index, int frameType)
{
    // Every type but 0 gets the second word, cameras included.
    const QString w = frameType == 0 ? QStringLiteral("DVR") : QStringLiteral("NVR");
    switch (index) {
    case 0:
        return QStringLiteral("This menu allows you to adjust your on screen display\n and time "
                              "stamp information for each camera individually.");
    case 6:
        return QStringLiteral("This section is for advanced users to configure their network "
                              "settings.\nWe have set the default setting to be the best for "
                              "most users.");
    case 1:
        return QStringLiteral("You can use this menu to add or remove cameras and adjust "
                              "cameras IP settings.");
    case 4:
        return QStringLiteral("Use this tool to set the time you want your ") + w
            + QStringLiteral(" to record.  The default setting is 24 hours per day 7 days per "
                             "week.");
    case 2:
        return QStringLiteral("This menu allows you to control the privacy feature of your ") + w
            + QStringLiteral(". \nYou can use this to block off up to 4 different zones per "
                             "channel.\n")
            + QStringLiteral("Once  these zones are blocked off anything in these zones will "
                             "not be visible to live view or recording.");
    case 10:
        return QStringLiteral("You can receive Email alerts in addition to mobile push alerts.\n"
                              "If you would like to receive email alert fill in the information "
                              "below\n and your ")
            + w
            + QStringLiteral(" will email you when an alarm or motion activation occurs.");
    default:
        return QString();
    }
}

// Gives the ability bits a channel needs for a page, as bit numbers and not masks. False means
// that the page has no such rule, and the outputs are then left untouched. Either pointer may be
// null, and a second bit of -1 means that one bit is enough.
bool channelAbilityRule(int index, int *bit, int *second)
{
    int b = -1;
    int s = -1;
    switch (index) {
    case 0: b = 3; break;
    case 2: b = 6; break;
    case 5: b = 0; break;
    case 8: b = 1; break;
    case 9: b = 2; break;
    case 15: b = 7; s = 8; break;
    case 35: b = 11; break;
    default: return false;
    }
    if (bit)
        *bit = b;
    if (second)
        *second = s;
    return true;
}

// One suitable channel is enough: its state must be 2 and its ability must hold the asked bits.
// For page 15, with bits 7 and 8, an ability of 0x180 passes and 0x80 alone does not. Frame types
// other than 3 pass without looking at the table, while a missing or empty table fails for type 3.
bool channelsAllow(int frameType, const QVector<KVChannelStatus> *table, int count, int bit,
                   int second)
{
    if (frameType != 3)
        return true;
    if (!table)
        return false;
    // The count may be larger than the table, so the smaller of the two bounds the loop.
    const int n = qMin(count, int(table->size()));
    for (int k = 0; k < n; ++k) {
        const KVChannelStatus &s = table->at(k);
        if (s.state != 2 || !(s.ability & (1u << bit)))
            continue;
        if (second == -1 || (s.ability & (1u << second)))
            return true;
    }
    return false;
}

// Starts from the default bar and takes buttons away for a few pages. The default button goes the
// other way: it is switched on for the listed pages, and only under the stellwick flag.
BottomBar bottomBar(int index, bool stellwick)
{
    BottomBar bar;
    if (index == 1 || index == 24) {
        bar.save = false;
    } else if (index == 26 || index == 39) {
        bar.refresh = bar.save = bar.saveAll = false;
    }
    static const int withDefault[] = {0,  2,  3,  4,  5,  6,  8,  9,  10, 12,
                                      15, 16, 17, 18, 22, 23, 28, 29, 34, 35};
    if (stellwick) {
        for (int k : withDefault)
            bar.defaultButton = bar.defaultButton || k == index;
    }
    return bar;
}

QVector<int> activationPreviewOrder()
{
    return {2, 35, 44, 15, 30, 32};
}

QVector<int> closePreviewOrder(bool withLivePage)
{
    QVector<int> order = {2, 15, 30, 32};
    // The live page goes in before pages 35 and 44, which gives 2, 15, 30, 32, 0, 35, 44.
    if (withLivePage)
        order.append(0);
    order << 35 << 44;
    return order;
}

// Pages 0 and 35 stop their preview on a refresh only for frame type 3; the first group does so
// for every type.
bool refreshStopsPreview(int index, int frameType)
{
    switch (index) {
    case 15:
    case 2:
    case 30:
    case 32:
    case 44:
        return true;
    case 0:
    case 35:
        return frameType == 3;
    default:
        return false;
    }
}

bool usesIpChannelVariant(const DeviceFacts &facts)
{
    return facts.ipChannelVariant();
}

} // namespace PageCatalogue
