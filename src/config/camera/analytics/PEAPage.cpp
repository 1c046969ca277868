/*
 * Keeps one channel's perimeter and line rules in step between its record, the combos and the
 * shapes drawn with the mouse. loadChannel turns the record's bytes into bit masks and tables of
 * shapes in panel pixels, and storeChannel writes them back in grid units. press, move and release
 * edit the same tables, putting a new shape into the lowest rule whose bit in m_drawn is clear.
 * That mask therefore has to follow the tables whenever a shape is finished or removed. drawRules
 * copies masks and tables under their mutexes and paints from the copies.
 */
#include "PEAPage.h"

#include "VexaLog.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "RecScheduleBox.h"
#include "RuleGeometry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QtEndian>

#include <cstring>

namespace {

using RuleGeometry::GridHeight;
using RuleGeometry::GridWidth;
using RuleGeometry::PanelHeight;
using RuleGeometry::PanelWidth;
using RuleGeometry::gridToPanel;
using RuleGeometry::hitsFirstPoint;
using RuleGeometry::paintRules;
using RuleGeometry::panelToGrid;
using RuleGeometry::pointRotate;
using RuleGeometry::recordable;

// Coordinates lie in the record as little-endian 16-bit values at byte offsets; the conversion
// gives the same result on a host of either byte order and needs no alignment of p.
qint16 i16At(const char *p, int offset)
{
    return qFromLittleEndian<qint16>(p + offset);
}

// The value is cut to 16 bits before it is written, so callers have to pass grid values that fit a
// qint16.
void setI16At(char *p, int offset, int value)
{
    qToLittleEndian<qint16>(qint16(value), p + offset);
}

} // namespace

PEAPage::PEAPage(QWidget *parent)
    : AnalyticsRulePage(
          {ParamId, RecordSize, "PEAPage", 1427, {1429, 1430, 1431}, {1432, 1433}}, parent)
{
    m_panelWidth = PanelWidth;
    m_panelHeight = PanelHeight;
    m_pChannelLabel->setObjectName(QStringLiteral("peaChannelLabel"));

    m_pChoice28 = numberCombo(m_pAlarmPanel);
    m_pChoice27 = textCombo(m_pAlarmPanel, {1817, 1426});
    m_pAlarmGrid->addWidget(label(348, m_pAlarmPanel), 7, 0);
    m_pAlarmGrid->addWidget(m_pChoice28, 7, 1);
    m_pAlarmGrid->addWidget(label(1424, m_pAlarmPanel), 8, 0);
    m_pAlarmGrid->addWidget(m_pChoice27, 8, 1);
    m_pRecordStrip = strip(m_pAlarmPanel);
    m_pAlarmGrid->addWidget(m_pRecordStrip, 9, 0, 1, 2);

    m_pTwoWay = textCombo(m_pRulePanel, {1493, 1494});
    m_pRuleGrid->addWidget(label(1434, m_pRulePanel), 3, 0);
    m_pRuleGrid->addWidget(m_pTwoWay, 3, 1);
    m_pRuleGrid->addWidget(m_pClear, 4, 1);

    connect(m_pRuleNumber, &QComboBox::currentIndexChanged, this,
            &PEAPage::OnComboRuleNumberChanged);
    connect(m_pRuleSwitch, &QComboBox::currentIndexChanged, this,
            &PEAPage::OnComboRuleSwitchChanged);
    connect(m_pRuleType, &QComboBox::currentIndexChanged, this,
            &PEAPage::OnComboRuleTypeChanged);
    connect(m_pTwoWay, &QComboBox::currentIndexChanged, this, &PEAPage::OnComboTwoWayChanged);
    connect(m_pClear, &QPushButton::clicked, this, &PEAPage::OnClickBtnClear);
    // The offsets given here have to agree with the bytes used elsewhere: 26 and 28 are read in
    // loadChannel and written in storeChannel. Moving a field means changing all of these places.
    bindChannelField(m_pChoice27, 27, 1, RecordEdits::Kind::List);
    bindChannelField(m_pChoice28, 28, 1, RecordEdits::Kind::List);
    bindChannelField(m_pRecordStrip, 16, 4, RecordEdits::Kind::Area);
    bindChannelField(m_pTwoWay, 26, 1, RecordEdits::Kind::List);
    // Save writes the rules and the unset points after them: from 32 to the record's end.
    bindRuleArea(32, RecordSize - 32);
    // A rule cleared, or turned from line to perimeter, changes the drawn rules.
    connect(m_pClear, &QPushButton::clicked, this, [this] { markRulesEdited(); });
    // activated is emitted for the operator's choice only, not for setCurrentIndex, so showing
    // another rule does not count as an edit. For the clear button the mark comes after
    // OnClickBtnClear, because slots of one signal run in the order of their connection.
    connect(m_pRuleType, &QComboBox::activated, this, [this] { markRulesEdited(); });
}

QList<ComboBox *> PEAPage::resetCombos() const
{
    return {m_pChoice9,  m_pChoice10,  m_pChoice11,  m_pAlarmOutCombo, m_pChoice27,
            m_pChoice28, m_pRuleNumber, m_pRuleSwitch, m_pRuleType,     m_pTwoWay};
}

// The value has to be settled before a channel is loaded, since a point counts as set only when
// both coordinates are greater than m_unsetPoint. With 0 as the unset value, a point with a
// coordinate of 0 is therefore taken as unset too; with -1 it is a valid point.
void PEAPage::initPageControls()
{
    // A camera keeps unset points as zero, a recorder as -1.
    if (m_deviceType == 4)
        m_unsetPoint = 0;
}

int PEAPage::queryParam()
{
    // A fresh query starts a new round of editing, so the next drawing step posts the modified
    // message again.
    if (m_loginHandle)
        m_modifiedPosted = false;
    return AnalyticsRulePage::queryParam();
}

int PEAPage::setParam()
{
    // Taken before the base call, so that the flag is reset according to the state in which the
    // save began, whatever result comes back.
    const bool sent = m_loginHandle && m_queryOk;
    const int result = AnalyticsRulePage::setParam();
    if (sent)
        m_modifiedPosted = false;
    return result;
}

// Fills the page from channel c's record and drops a drawing in progress. An index outside the
// channel range changes nothing. m_drawn is rebuilt from the slots that hold a shape, so the next
// drawing goes to a free rule.
void PEAPage::loadChannel(int c)
{
    if (c < 0 || c >= MaxChannels)
        return;
    const char *r = recordData(c);
    loadAlarm(r);
    FormKit::showValue(m_pChoice28, quint8(r[28]));

    m_bRecordFirstPoint = true;
    m_recording = false;
    m_moved = false;
    m_pointMask = 0;
    m_drawn = 0;
    {
        QMutexLocker lock(&m_maskMutex);
        m_selected = 0;
        m_twoWayMask = quint8(r[26]);
    }
    {
        // The signal is blocked and the slot called by hand below: if the combo already stood at
        // rule 1, setCurrentIndex(0) would emit nothing and the other combos would keep the former
        // channel's values.
        const QSignalBlocker b1(m_pRuleNumber);
        m_pRuleNumber->setCurrentIndex(0);
    }
    // The combos' slots follow, as for the operator's choice of rule 1.
    OnComboRuleNumberChanged(0);

    // Both locks are held until the tables are full again, so the draw callback cannot copy a
    // cleared or half-filled table. The order is line before perimeter, as in press; taking them
    // the other way round elsewhere could deadlock.
    QMutexLocker lines(&m_lineMutex);
    QMutexLocker perimeters(&m_perimeterMutex);
    m_lines.clear();
    m_perimeters.clear();
    auto set = [this](int x, int y) { return x > m_unsetPoint && y > m_unsetPoint; };
    for (int rule = 0; rule < RuleCount; ++rule) {
        // Each rule has a slot of 32 bytes for eight x, y pairs of two bytes per value. Rule index
        // 2 starts at 32 + 64 = 96, and the y of its point 3 is at 96 + 12 + 2 = 110. A slot whose
        // first point is unset holds no rule.
        const int slot = 32 + 32 * rule;
        if (!set(i16At(r, slot), i16At(r, slot + 2)))
            continue;
        if ((m_typeMask >> rule) & 1) {
            AnalysisPerimeter p;
            for (int k = 0; k < 8; ++k) {
                const int x = i16At(r, slot + 4 * k);
                const int y = i16At(r, slot + 4 * k + 2);
                const bool pointSet = set(x, y);
                // An unset value is copied, not scaled: where the panel is smaller than the grid,
                // -1 would be truncated to 0, and paintRules would then draw it as a real point.
                p.v[2 * k] = qint16(pointSet ? gridToPanel(x, m_panelWidth, GridWidth)
                                             : m_unsetPoint);
                p.v[2 * k + 1] = qint16(pointSet ? gridToPanel(y, m_panelHeight, GridHeight)
                                                 : m_unsetPoint);
            }
            m_perimeters.insert(rule, p);
        } else {
            m_lines.insert(rule, AnalysisLine::fromEnds(
                                     gridToPanel(i16At(r, slot), m_panelWidth, GridWidth),
                                     gridToPanel(i16At(r, slot + 2), m_panelHeight, GridHeight),
                                     gridToPanel(i16At(r, slot + 4), m_panelWidth, GridWidth),
                                     gridToPanel(i16At(r, slot + 6), m_panelHeight, GridHeight),
                                     true));
        }
        m_drawn |= quint8(1 << rule);
    }
    m_current = c;
}

// Writes the page into the record storeAlarm hands out, and writes nothing here when that is null.
// The combos are taken into the masks first, then the whole point area is rebuilt from the tables.
void PEAPage::storeChannel(bool clearOthers)
{
    char *r = storeAlarm(clearOthers);
    if (!r)
        return;
    r[28] = char(FormKit::valueOf(m_pChoice28));

    const int rule = m_pRuleNumber->currentIndex();
    if (rule >= 0 && rule < RuleCount) {
        const quint8 bit = quint8(1 << rule);
        // Sets or clears the shown rule's bit and leaves the other rules as they are. For rule
        // index 2 the bit is 0x04: a mask of 0x03 becomes 0x07 when on, and 0x07 goes back to 0x03
        // when off.
        auto follow = [bit](quint8 mask, bool on) {
            return quint8(on ? mask | bit : mask & ~bit);
        };
        m_switchMask = follow(m_switchMask, m_pRuleSwitch->currentIndex() != 0);
        m_typeMask = follow(m_typeMask, m_pRuleType->currentIndex() != 0);
        QMutexLocker lock(&m_maskMutex);
        m_twoWayMask = follow(m_twoWayMask, m_pTwoWay->currentIndex() != 0);
    }
    r[24] = char(m_switchMask);
    r[25] = char(m_typeMask);
    {
        QMutexLocker lock(&m_maskMutex);
        r[26] = char(m_twoWayMask);
    }
    // All 256 bytes are reset first, so a removed rule also disappears from the record. Two bytes
    // of 0xFF read back as -1. The four rules fill at most 128 bytes, and a line only 8 of its
    // slot's 32; the rest stays unset.
    std::memset(r + 32, m_unsetPoint == -1 ? 0xFF : 0x00, 256);
    {
        QMutexLocker lock(&m_lineMutex);
        for (auto it = m_lines.constBegin(); it != m_lines.constEnd(); ++it) {
            const int slot = 32 + 32 * it.key();
            const qint16 *v = it.value().v;
            setI16At(r, slot, panelToGrid(v[0], m_panelWidth, GridWidth));
            setI16At(r, slot + 2, panelToGrid(v[1], m_panelHeight, GridHeight));
            setI16At(r, slot + 4, panelToGrid(v[2], m_panelWidth, GridWidth));
            setI16At(r, slot + 6, panelToGrid(v[3], m_panelHeight, GridHeight));
        }
    }
    QMutexLocker lock(&m_perimeterMutex);
    for (auto it = m_perimeters.constBegin(); it != m_perimeters.constEnd(); ++it) {
        const qint16 *v = it.value().v;
        // An unfinished perimeter is not saved.
        if (v[14] <= m_unsetPoint || v[15] <= m_unsetPoint)
            continue;
        const int slot = 32 + 32 * it.key();
        for (int k = 0; k < 8; ++k) {
            setI16At(r, slot + 4 * k, panelToGrid(v[2 * k], m_panelWidth, GridWidth));
            setI16At(r, slot + 4 * k + 2, panelToGrid(v[2 * k + 1], m_panelHeight, GridHeight));
        }
    }
}

// Returns a copy made under the lock, so the caller can walk through it while the table is being
// changed.
QMap<int, AnalysisLine> PEAPage::lines() const
{
    QMutexLocker lock(&m_lineMutex);
    return m_lines;
}

QMap<int, AnalysisPerimeter> PEAPage::perimeters() const
{
    QMutexLocker lock(&m_perimeterMutex);
    return m_perimeters;
}

quint8 PEAPage::selectedRules() const
{
    QMutexLocker lock(&m_maskMutex);
    return m_selected;
}

void PEAPage::startPreview()
{
    if (startRulePreview())
        qCDebug(lcConfig) << "***PEA StartPreview***";
}

void PEAPage::stopPreview()
{
    if (m_preview.running())
        qCDebug(lcConfig) << "***PEA StopPreview***";
    AnalyticsRulePage::stopPreview();
}

// Each lock is held just for one copy and none during painting, so a slow frame does not hold up
// the mouse handling. QMap shares its data until one side writes, which keeps the copies cheap.
void PEAPage::drawRules(QPainter *painter)
{
    if (!m_preview.running() || !painter)
        return;
    quint8 selected = 0;
    quint8 twoWay = 0;
    {
        QMutexLocker lock(&m_maskMutex);
        selected = m_selected;
        twoWay = m_twoWayMask;
    }
    QMap<int, AnalysisLine> lines;
    {
        QMutexLocker lock(&m_lineMutex);
        lines = m_lines;
    }
    QMap<int, AnalysisPerimeter> perimeters;
    {
        QMutexLocker lock(&m_perimeterMutex);
        perimeters = m_perimeters;
    }
    paintRules(*painter, lines, perimeters, selected, twoWay, m_unsetPoint);
}

void PEAPage::OnComboRuleNumberChanged(int index)
{
    if (index < 0 || index >= RuleCount)
        return;
    quint8 twoWay = 0;
    {
        QMutexLocker lock(&m_maskMutex);
        twoWay = m_twoWayMask;
    }
    // Showing a rule is no change to it. Without the blockers the slots of these three combos
    // would run as if the operator had chosen the values.
    const QSignalBlocker b1(m_pRuleSwitch);
    const QSignalBlocker b2(m_pRuleType);
    const QSignalBlocker b3(m_pTwoWay);
    m_pRuleSwitch->setCurrentIndex((m_switchMask >> index) & 1);
    m_pRuleType->setCurrentIndex((m_typeMask >> index) & 1);
    m_pTwoWay->setCurrentIndex((twoWay >> index) & 1);
    const bool on = m_pRuleSwitch->currentIndex() != 0;
    m_pRuleType->setEnabled(on);
    // Two-way applies to lines only, so it is open when the rule is on and its type index is 0.
    m_pTwoWay->setEnabled(on && m_pRuleType->currentIndex() == 0);
}

void PEAPage::OnComboRuleSwitchChanged(int index)
{
    if (index < 0)
        return;
    m_pRuleType->setEnabled(index != 0);
    m_pTwoWay->setEnabled(index != 0 && m_pRuleType->currentIndex() == 0);
    // Switching a rule off changes its mask bit only; its shape stays in the table and is still
    // saved. m_switchMask and m_typeMask need no mutex, as drawRules does not read them.
    const int rule = m_pRuleNumber->currentIndex();
    if (rule >= 0 && rule < RuleCount) {
        const quint8 bit = quint8(1 << rule);
        m_switchMask = index ? (m_switchMask | bit) : (m_switchMask & ~bit);
    }
}

void PEAPage::OnComboRuleTypeChanged(int index)
{
    if (index < 0)
        return;
    const int rule = m_pRuleNumber->currentIndex();
    // Only a real change of type gets in here, because it discards the shape drawn for the old
    // type. The selected and drawn bits go with it, so the rule is free to be drawn again in its
    // new type.
    if (rule >= 0 && rule < RuleCount && ((m_typeMask >> rule) & 1) != index) {
        const quint8 bit = quint8(1 << rule);
        if (index) {
            m_typeMask |= bit;
            QMutexLocker lock(&m_lineMutex);
            m_lines.remove(rule);
        } else {
            m_typeMask &= ~bit;
            QMutexLocker lock(&m_perimeterMutex);
            m_perimeters.remove(rule);
        }
        {
            QMutexLocker lock(&m_maskMutex);
            m_selected &= ~bit;
        }
        m_drawn &= ~bit;
    }
    if (m_pRuleType->isEnabled())
        m_pTwoWay->setEnabled(index == 0);
}

void PEAPage::OnComboTwoWayChanged(int index)
{
    const int rule = m_pRuleNumber->currentIndex();
    if (index < 0 || rule < 0 || rule >= RuleCount)
        return;
    const quint8 bit = quint8(1 << rule);
    QMutexLocker lock(&m_maskMutex);
    m_twoWayMask = index ? (m_twoWayMask | bit) : (m_twoWayMask & ~bit);
}

void PEAPage::PointRotate(short x, short y, short x0, short y0, double JiaoDu, int *x1, int *y1)
{
    pointRotate(x, y, x0, y0, JiaoDu, x1, y1);
}

void PEAPage::OnClickBtnClear()
{
    // The selected bits are taken and cleared in one step under the mask lock, and that copy
    // decides what is removed from both tables. Unselected shapes stay, and the freed bits in
    // m_drawn let the next drawing use those rules.
    quint8 cleared = 0;
    {
        QMutexLocker lock(&m_maskMutex);
        cleared = m_selected & 0x0F;
        m_selected &= ~cleared;
    }
    m_drawn &= ~cleared;
    {
        QMutexLocker lock(&m_lineMutex);
        for (int r = 0; r < RuleCount; ++r) {
            if ((cleared >> r) & 1)
                m_lines.remove(r);
        }
    }
    QMutexLocker lock(&m_perimeterMutex);
    for (int r = 0; r < RuleCount; ++r) {
        if ((cleared >> r) & 1)
            m_perimeters.remove(r);
    }
}

void PEAPage::postModifiedOnce()
{
    // Every drawing step of the operator's passes here.
    markRulesEdited();
    if (m_modifiedPosted)
        return;
    // Further steps post nothing until queryParam or setParam resets the flag, so a drag does not
    // send a message for each mouse move.
    m_modifiedPosted = true;
    PageChannels::postModified(this);
}

// Picks the rule the next shape goes to, or -1 when all four are taken. With m_drawn at 0x05,
// rules 0 and 2 are taken and the result is 1.
int PEAPage::lowestUndrawn() const
{
    for (int r = 0; r < RuleCount; ++r) {
        if (!((m_drawn >> r) & 1))
            return r;
    }
    return -1;
}

QPoint PEAPage::recorded(const QPoint &at) const
{
    return QPoint(recordable(at.x(), m_unsetPoint), recordable(at.y(), m_unsetPoint));
}

// A press on a shape's first point toggles its selection and starts no drawing, so the moves that
// follow are ignored. Lines are tried before perimeters, lower rules first. A press anywhere else
// records the start of a new shape.
void PEAPage::press(const QPoint &at)
{
    int hit = -1;
    {
        QMutexLocker lock(&m_lineMutex);
        for (auto it = m_lines.constBegin(); it != m_lines.constEnd() && hit < 0; ++it) {
            if (hitsFirstPoint(at.x(), at.y(), it.value().v[0], it.value().v[1]))
                hit = it.key();
        }
    }
    bool perimeter = false;
    if (hit < 0) {
        QMutexLocker lock(&m_perimeterMutex);
        for (auto it = m_perimeters.constBegin(); it != m_perimeters.constEnd() && hit < 0;
             ++it) {
            if (hitsFirstPoint(at.x(), at.y(), it.value().v[0], it.value().v[1]))
                hit = it.key();
        }
        perimeter = hit >= 0;
    }
    if (hit >= 0) {
        postModifiedOnce();
        QMutexLocker lock(&m_maskMutex);
        m_selected ^= quint8(1 << hit);
        const bool on = (m_selected >> hit) & 1;
        qCDebug(lcConfig) << (perimeter ? (on ? "Perimeter Check" : "Perimeter UnCheck")
                                        : (on ? "Line Check" : "Line Uncheck"))
                          << hit << m_selected;
        return;
    }
    int shapes = 0;
    {
        QMutexLocker lines(&m_lineMutex);
        QMutexLocker perimeters(&m_perimeterMutex);
        shapes = int(m_lines.size() + m_perimeters.size());
    }
    // An unfinished perimeter is already in the table and counts as a shape. Three lines and a
    // perimeter with three points make four, yet the press is let through because m_pointMask is
    // 0x07, and the perimeter can be started again.
    if (m_pointMask == 0 && shapes >= RuleCount)
        return;
    qCDebug(lcConfig) << "record First Point = " << m_bRecordFirstPoint
                      << "**************************";
    if (m_bRecordFirstPoint) {
        m_first = recorded(at);
        m_bRecordFirstPoint = false;
        m_recording = true;
        m_pointMask = 0;
    }
}

// Bit j of m_pointMask says that point j is set, and the lowest clear bit is the next one to fill.
// A mask of 0x07 gives j = 3, which goes to v[6] and v[7].
void PEAPage::addPerimeterPoint(int rule, const QPoint &at)
{
    int j = 0;
    while (j < 8 && ((m_pointMask >> j) & 1))
        ++j;
    if (j == 8)
        return;
    QMutexLocker lock(&m_perimeterMutex);
    // The first call stores two points at once, the pressed one and the current one, hence the
    // mask of 0x03. The other values are filled with the unset value, by which paintRules and
    // storeChannel recognise an unfinished perimeter.
    if (j == 0) {
        AnalysisPerimeter p;
        for (qint16 &v : p.v)
            v = qint16(m_unsetPoint);
        p.v[0] = qint16(m_first.x());
        p.v[1] = qint16(m_first.y());
        p.v[2] = qint16(at.x());
        p.v[3] = qint16(at.y());
        m_perimeters.insert(rule, p);
        m_pointMask = 0x03;
        return;
    }
    AnalysisPerimeter &p = m_perimeters[rule];
    p.v[2 * j] = qint16(at.x());
    p.v[2 * j + 1] = qint16(at.y());
    m_pointMask |= quint8(1 << j);
    // The eighth point completes the perimeter. Only now does the rule count as drawn, so until
    // then lowestUndrawn keeps returning it.
    if (j == 7) {
        m_pointMask = 0;
        m_drawn |= quint8(1 << rule);
    }
}

void PEAPage::move(const QPoint &at)
{
    if (!m_recording)
        return;
    m_point = recorded(at);
    // Moves of less than 4 pixels in both directions are taken as an unsteady click. From (100,
    // 50), a move to (103, 53) is ignored and one to (104, 50) counts.
    if (qAbs(m_point.x() - m_first.x()) < 4 && qAbs(m_point.y() - m_first.y()) < 4)
        return;
    m_moved = true;
    const int rule = lowestUndrawn();
    if (rule < 0)
        return;
    // A line is replaced at every move and follows the mouse; its drawn bit waits for release, or
    // the next move would start a line in another rule. For a perimeter each move that counts adds
    // a point.
    if (!((m_typeMask >> rule) & 1)) {
        QMutexLocker lock(&m_lineMutex);
        m_lines.insert(rule, AnalysisLine::fromEnds(m_first.x(), m_first.y(), m_point.x(),
                                                    m_point.y(), true));
    } else {
        addPerimeterPoint(rule, m_point);
    }
    m_preview.repaint(m_loginHandle);
    postModifiedOnce();
}

void PEAPage::release()
{
    // Without a counted move there is nothing to finish, and a plain click leaves the tables
    // alone. A line is fixed at the last recorded point and takes its rule.
    if (m_moved) {
        const int rule = lowestUndrawn();
        if (rule >= 0) {
            if (!((m_typeMask >> rule) & 1)) {
                m_drawn |= quint8(1 << rule);
                QMutexLocker lock(&m_lineMutex);
                m_lines.insert(rule, AnalysisLine::fromEnds(m_first.x(), m_first.y(),
                                                            m_point.x(), m_point.y(), true));
            } else {
                addPerimeterPoint(rule, m_point);
            }
            m_preview.repaint(m_loginHandle);
            postModifiedOnce();
        }
        qCDebug(lcConfig) << "m_bRecordFirstPoint = false -----------------------";
    }
    // Reset on every release, drawn or not, so that the next press can record a first point again.
    m_recording = false;
    m_moved = false;
    m_bRecordFirstPoint = true;
}
