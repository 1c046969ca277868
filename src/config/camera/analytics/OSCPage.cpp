/*
 * Adds rules made of rectangular areas to the shared analytics page. loadChannel scales the areas
 * of a record from grid units to panel pixels, the mouse handlers select and draw them there, and
 * storeChannel scales the changed ones back. For each rule, one mask tells which areas exist, one
 * which are selected and one which are ticked. The overlay reads this state as well, so areas and
 * masks are guarded by m_areaMutex and the rectangle being dragged by m_bandMutex.
 */
#include "OSCPage.h"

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
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QtEndian>

#include <cstring>

namespace {

using RuleGeometry::GridHeight;
using RuleGeometry::GridWidth;
using RuleGeometry::gridToPanelRounded;
using RuleGeometry::insideArea;
using RuleGeometry::paintAreas;
using RuleGeometry::panelToGridRounded;

// Coordinates start at byte 40, with 32 bytes per rule and four 16-bit values per area. Rule 1,
// area 2 is at 40 + 32 + 16 = 88.
int areaOffset(int rule, int area)
{
    return 40 + 32 * rule + 8 * area;
}

} // namespace

OSCPage::OSCPage(QWidget *parent)
    : AnalyticsRulePage(
          {ParamId, RecordSize, "OSCPage", 1417, {1419, 1420, 1421}, {1422, 1423}}, parent)
{
    // A first value of -1 marks an area that does not exist, both here and in the record.
    for (AnalysisArea &a : m_areas)
        a = AnalysisArea{{-1, -1, -1, -1}};

    // loadAlarm and storeAlarm use this list and the record strip below without checking them, so
    // both must exist before the first query.
    m_pChoice27 = numberCombo(m_pAlarmPanel);
    m_pAlarmScene = textCombo(m_pAlarmPanel, {1425, 1426});
    m_pAlarmGrid->addWidget(label(348, m_pAlarmPanel), 7, 0);
    m_pAlarmGrid->addWidget(m_pChoice27, 7, 1);
    m_pRecordStrip = strip(m_pAlarmPanel);
    m_pAlarmGrid->addWidget(m_pRecordStrip, 8, 0, 1, 2);
    m_pAlarmSceneLabel = label(1424, m_pAlarmPanel);
    m_pAlarmGrid->addWidget(m_pAlarmSceneLabel, 9, 0);
    m_pAlarmGrid->addWidget(m_pAlarmScene, 9, 1);

    m_pRuleScene = textCombo(m_pRulePanel, {1425, 1426});
    m_pRuleSceneLabel = label(1424, m_pRulePanel);
    m_pRuleGrid->addWidget(m_pRuleSceneLabel, 3, 0);
    m_pRuleGrid->addWidget(m_pRuleScene, 3, 1);
    m_pRuleGrid->addWidget(label(1792, m_pRulePanel), 4, 0);
    auto *boxes = new QHBoxLayout;
    for (int i = 0; i < AreaCount; ++i) {
        m_pAreaBoxes[i] = new CheckBox(m_pRulePanel);
        m_pAreaBoxes[i]->setText(getText(1793) + QString::number(i + 1));
        boxes->addWidget(m_pAreaBoxes[i]);
        connect(m_pAreaBoxes[i], &QCheckBox::clicked, this, &OSCPage::onAreaClicked);
    }
    m_pRuleGrid->addLayout(boxes, 4, 1);
    m_pRuleGrid->addWidget(m_pClear, 5, 1);

    connect(m_pRuleNumber, &QComboBox::currentIndexChanged, this,
            &OSCPage::OnComboRuleNumberChanged);
    connect(m_pRuleSwitch, &QComboBox::currentIndexChanged, this,
            &OSCPage::OnComboRuleSwitchChanged);
    connect(m_pRuleType, &QComboBox::currentIndexChanged, this,
            &OSCPage::OnComboRuleTypeChanged);
    connect(m_pRuleScene, &QComboBox::currentIndexChanged, this, &OSCPage::OnComboSceneChanged);
    connect(m_pClear, &QPushButton::clicked, this, &OSCPage::OnClickBtnClear);
    bindChannelField(m_pChoice27, 27, 1, RecordEdits::Kind::List);
    bindChannelField(m_pRecordStrip, 16, 4, RecordEdits::Kind::Area);
    // A camera keeps the scene in the alarm panel, others per rule in the rule panel.
    bindChannelField(m_pAlarmScene, 26, 1, RecordEdits::Kind::List);
    bindChannelField(m_pRuleScene, 26, 1, RecordEdits::Kind::List);
    // The area boxes are the shown rule's byte of the four rule bytes.
    for (CheckBox *box : m_pAreaBoxes)
        bindChannelField(box, 32, 4, RecordEdits::Kind::Flag);
    // The rule area runs from the first coordinate at byte 40 to the end of the record.
    bindRuleArea(areaOffset(0, 0), RecordSize - areaOffset(0, 0));
    // A second slot on the same button. Qt calls slots in the order they were connected, so the
    // areas are already cleared when the edit is marked.
    connect(m_pClear, &QPushButton::clicked, this,
            [this] { markRulesEdited(); });
}

AnalysisArea OSCPage::area(int rule, int index) const
{
    QMutexLocker lock(&m_areaMutex);
    return m_areas[rule * AreaCount + index];
}

// Bit i stands for area i of the rule, so 5 means areas 0 and 2. The selected and enabled masks
// use the same bits.
quint8 OSCPage::presentMask(int rule) const
{
    QMutexLocker lock(&m_areaMutex);
    return m_present[rule];
}

quint8 OSCPage::selectedMask(int rule) const
{
    QMutexLocker lock(&m_areaMutex);
    return m_selected[rule];
}

quint8 OSCPage::enableMask(int rule) const
{
    QMutexLocker lock(&m_areaMutex);
    return m_enabled[rule];
}

// Boxes "1" and "3" ticked give bits 0 and 2, which is 5.
quint8 OSCPage::areaBoxBits() const
{
    quint8 bits = 0;
    for (int i = 0; i < AreaCount; ++i)
        bits |= quint8(m_pAreaBoxes[i]->isChecked() ? 1 << i : 0);
    return bits;
}

// setChecked does not emit clicked, so onAreaClicked stays out of it. A caller that shows another
// rule or channel has to bring m_enabled up to date itself.
void OSCPage::setAreaBoxes(quint8 bits)
{
    for (int i = 0; i < AreaCount; ++i)
        m_pAreaBoxes[i]->setChecked((bits >> i) & 1);
}

// The rule number comes before the switch, type and scene, so that when these are reset their
// slots act on the first rule's bit.
QList<ComboBox *> OSCPage::resetCombos() const
{
    return {m_pChoice9,    m_pChoice10,   m_pChoice11,   m_pAlarmOutCombo, m_pChoice27,
            m_pAlarmScene, m_pRuleNumber, m_pRuleSwitch, m_pRuleType,      m_pRuleScene};
}

void OSCPage::initPageControls()
{
    if (m_deviceType == 4) {
        m_pRuleSceneLabel->hide();
        m_pRuleScene->hide();
    } else {
        // Byte 26 holds the rules' scene mask here, edited through the rule scene: the alarm
        // panel's list would show the mask as an entry and its edits would never be sent.
        m_pAlarmSceneLabel->hide();
        m_pAlarmScene->hide();
    }
}

int OSCPage::queryParam()
{
    const int result = AnalyticsRulePage::queryParam();
    // Byte 48 is areaOffset(0, 1), the first coordinate of the first rule's second area.
    if (result == 0)
        qCDebug(lcConfig) << "QueryParam" << qFromLittleEndian<qint16>(m_array.constData() + 48);
    return result;
}

// Repeats the base class's steps instead of calling it, so that the log line shows the record
// after storing and before sending.
int OSCPage::setParam()
{
    if (!m_loginHandle || !m_queryOk)
        return 1;
    storeChannel(saveClearsOthers());
    qCDebug(lcConfig) << "SetParam" << qFromLittleEndian<qint16>(m_array.constData() + 48);
    return sendRecords();
}

// Ends with the first rule shown, whichever was chosen before. Until the last line m_current may
// still name the previous channel, so nothing in between may write to the record through it.
void OSCPage::loadChannel(int c)
{
    if (c < 0 || c >= MaxChannels)
        return;
    const char *r = recordData(c);
    loadAlarm(r);
    FormKit::showValue(m_pAlarmScene, quint8(r[26]));
    setAreaBoxes(quint8(r[32 + qMax(0, m_pRuleNumber->currentIndex())]));
    m_sceneMask = quint8(r[26]);
    {
        QMutexLocker lock(&m_areaMutex);
        for (int rule = 0; rule < RuleCount; ++rule) {
            m_selected[rule] = 0;
            m_enabled[rule] = quint8(r[32 + rule]);
            m_present[rule] = 0;
            for (int i = 0; i < AreaCount; ++i) {
                AnalysisArea &a = m_areas[rule * AreaCount + i];
                a = AnalysisArea{{-1, -1, -1, -1}};
                qint16 v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = qFromLittleEndian<qint16>(r + areaOffset(rule, i) + 2 * k);
                // An area is absent if its first value is -1 or all four are zero. An area of 0,
                // 0, 50, 40 is real, as it merely starts in the corner.
                const bool zeros = !v[0] && !v[1] && !v[2] && !v[3];
                if (v[0] == -1 || zeros)
                    continue;
                // The first and third values are horizontal and scale with the panel's width; the
                // second and fourth are vertical and scale with its height.
                a.v[0] = qint16(gridToPanelRounded(v[0], m_panelWidth, GridWidth));
                a.v[1] = qint16(gridToPanelRounded(v[1], m_panelHeight, GridHeight));
                a.v[2] = qint16(gridToPanelRounded(v[2], m_panelWidth, GridWidth));
                a.v[3] = qint16(gridToPanelRounded(v[3], m_panelHeight, GridHeight));
                m_present[rule] |= quint8(1 << i);
            }
            if (rule < 4)
                qCDebug(lcConfig) << "SetChannelParam" << m_present[rule];
        }
        // Keeps the areas as loaded, so that storeChannel can tell which ones changed.
        std::memcpy(m_loadedAreas, m_areas, sizeof m_areas);
    }
    {
        // OnComboRuleNumberChanged would write the area boxes into the record of m_current, which
        // can still be the channel being left.
        const QSignalBlocker blocker(m_pRuleNumber);
        m_pRuleNumber->setCurrentIndex(0);
    }
    m_rule = 0;
    setAreaBoxes(quint8(r[32]));
    // The blockers last to the end of the function, so showing bit 0 of each mask does not run the
    // slots that write to the masks.
    const QSignalBlocker b1(m_pRuleSwitch);
    const QSignalBlocker b2(m_pRuleType);
    const QSignalBlocker b3(m_pRuleScene);
    m_pRuleSwitch->setCurrentIndex(m_switchMask & 1);
    m_pRuleType->setCurrentIndex(m_typeMask & 1);
    m_pRuleScene->setCurrentIndex(m_sceneMask & 1);
    // Type and scene can be edited only while the rule is switched on.
    m_pRuleType->setEnabled(m_switchMask & 1);
    m_pRuleScene->setEnabled(m_switchMask & 1);
    m_current = c;
}

void OSCPage::storeChannel(bool clearOthers)
{
    // Null means no channel has been loaded yet, so there is no record to write to.
    char *r = storeAlarm(clearOthers);
    if (!r)
        return;
    const int rule = m_pRuleNumber->currentIndex();
    if (rule >= 0 && rule < 4) {
        const quint8 bit = quint8(1 << rule);
        // Changes the shown rule's bit and keeps the others: with mask 5, switching rule 1 on
        // gives 7 and switching rule 0 off gives 4.
        auto follow = [bit](quint8 mask, bool on) { return on ? mask | bit : mask & ~bit; };
        m_switchMask = follow(m_switchMask, m_pRuleSwitch->currentIndex() != 0);
        m_typeMask = follow(m_typeMask, m_pRuleType->currentIndex() != 0);
        m_sceneMask = follow(m_sceneMask, m_pRuleScene->currentIndex() != 0);
        r[32 + rule] = char(areaBoxBits());
    }
    r[24] = char(m_switchMask);
    r[25] = char(m_typeMask);
    // On type 4, byte 26 is one scene for the whole channel. On other devices it has a bit per
    // rule, as initPageControls shows the matching list.
    r[26] = char(m_deviceType == 4 ? FormKit::valueOf(m_pAlarmScene) : m_sceneMask);
    QMutexLocker lock(&m_areaMutex);
    for (int k = 0; k < RuleCount * AreaCount; ++k) {
        const AnalysisArea &a = m_areas[k];
        // Unchanged areas keep their original bytes. Scaling to pixels and back rounds twice, so
        // rewriting them could shift areas nobody touched.
        if (std::memcmp(&a, &m_loadedAreas[k], sizeof a) == 0)
            continue;
        char *out = r + areaOffset(k / AreaCount, k % AreaCount);
        // An absent area is written as four values of -1, which loadChannel recognises by the
        // first.
        const bool empty = a.v[0] == -1;
        const int sizes[4] = {m_panelWidth, m_panelHeight, m_panelWidth, m_panelHeight};
        const int grids[4] = {GridWidth, GridHeight, GridWidth, GridHeight};
        for (int n = 0; n < 4; ++n) {
            qToLittleEndian<qint16>(
                qint16(empty ? -1 : panelToGridRounded(a.v[n], sizes[n], grids[n])),
                out + 2 * n);
        }
    }
}

void OSCPage::drawAreas(QPainter *painter)
{
    if (!m_preview.running() || !painter)
        return;
    // The state is copied under the locks and painted after they are released, so the mouse
    // handlers do not wait for the painting. The two mutexes are taken one after the other, not
    // together.
    AnalysisArea areas[RuleCount * AreaCount];
    quint8 enabled[RuleCount];
    quint8 selected[RuleCount];
    {
        QMutexLocker lock(&m_areaMutex);
        std::memcpy(areas, m_areas, sizeof areas);
        std::memcpy(enabled, m_enabled, sizeof enabled);
        std::memcpy(selected, m_selected, sizeof selected);
    }
    QRect band;
    {
        QMutexLocker lock(&m_bandMutex);
        // Dragging up or to the left gives a rectangle of negative size, which normalized() turns
        // round. Without a drag the band stays null.
        if (m_drawing)
            band = QRect(m_bandStart, m_bandCurrent).normalized();
    }
    paintAreas(*painter, areas, RuleCount * AreaCount, enabled, selected, band);
}

// m_rule still names the rule being left. Going from rule 0 to rule 2 stores the boxes in byte 32
// and then shows byte 34. The switch, type and scene need no such step, because their slots update
// the masks at once.
void OSCPage::OnComboRuleNumberChanged(int index)
{
    if (index < 0 || index >= RuleCount)
        return;
    if (m_current >= 0) {
        char *r = recordData(m_current);
        r[32 + m_rule] = char(areaBoxBits());
        setAreaBoxes(quint8(r[32 + index]));
        QMutexLocker lock(&m_areaMutex);
        for (int k = 0; k < RuleCount; ++k) {
            m_enabled[k] = quint8(r[32 + k]);
            m_selected[k] = 0;
        }
        // All areas of the chosen rule start selected.
        m_selected[index] = m_present[index];
    }
    const QSignalBlocker b1(m_pRuleSwitch);
    const QSignalBlocker b2(m_pRuleType);
    const QSignalBlocker b3(m_pRuleScene);
    // Picks the chosen rule's bit: a mask of 4 shows rule 2 as on. The signals are blocked because
    // m_rule still points to the old rule, whose bit the slots would change.
    m_pRuleSwitch->setCurrentIndex((m_switchMask >> index) & 1);
    m_pRuleType->setCurrentIndex((m_typeMask >> index) & 1);
    m_pRuleScene->setCurrentIndex((m_sceneMask >> index) & 1);
    m_pRuleType->setEnabled((m_switchMask >> index) & 1);
    m_pRuleScene->setEnabled((m_switchMask >> index) & 1);
    m_rule = index;
}

// Only the mask changes here, and storeChannel carries it to byte 24. With mask 1 and m_rule 1,
// switching on gives 3.
void OSCPage::OnComboRuleSwitchChanged(int index)
{
    if (index < 0)
        return;
    const quint8 bit = quint8(1 << m_rule);
    m_switchMask = index ? m_switchMask | bit : m_switchMask & ~bit;
    m_pRuleType->setEnabled(index != 0);
    m_pRuleScene->setEnabled(index != 0);
}

void OSCPage::OnComboRuleTypeChanged(int index)
{
    if (index < 0)
        return;
    const quint8 bit = quint8(1 << m_rule);
    m_typeMask = index ? m_typeMask | bit : m_typeMask & ~bit;
}

// This mask reaches byte 26 only on devices other than type 4.
void OSCPage::OnComboSceneChanged(int index)
{
    if (index < 0)
        return;
    const quint8 bit = quint8(1 << m_rule);
    m_sceneMask = index ? m_sceneMask | bit : m_sceneMask & ~bit;
}

// Updates the mask that the overlay and the drawing use. The record's byte follows when the rule
// or channel is changed or the page is saved.
void OSCPage::onAreaClicked()
{
    const int rule = m_pRuleNumber->currentIndex();
    if (rule < 0)
        return;
    // The draw callback reads the masks; a change takes the same mutex as every other.
    QMutexLocker lock(&m_areaMutex);
    m_enabled[rule] = areaBoxBits();
}

// Works through all rules, not just the shown one, and removes the areas that are both present and
// selected. The enabled bits stay, so a cleared area that is ticked can be drawn again.
void OSCPage::OnClickBtnClear()
{
    QMutexLocker lock(&m_areaMutex);
    for (int rule = 0; rule < RuleCount; ++rule) {
        for (int i = 0; i < AreaCount; ++i) {
            const quint8 bit = quint8(1 << i);
            if ((m_present[rule] & bit) && (m_selected[rule] & bit)) {
                m_areas[rule * AreaCount + i] = AnalysisArea{{-1, -1, -1, -1}};
                m_present[rule] &= ~bit;
                m_selected[rule] &= ~bit;
            }
        }
        qCDebug(lcConfig) << "Clear Button" << m_present[rule];
    }
}

void OSCPage::press(const QPoint &at)
{
    {
        QMutexLocker lock(&m_areaMutex);
        // A press inside an existing area toggles its selection, whichever rule it belongs to.
        // Where areas overlap, the first in order takes the press.
        for (int k = 0; k < RuleCount * AreaCount; ++k) {
            const int rule = k / AreaCount;
            const quint8 bit = quint8(1 << (k % AreaCount));
            if (!(m_present[rule] & bit) || !insideArea(at.x(), at.y(), m_areas[k]))
                continue;
            m_selected[rule] ^= bit;
            // Released before the repaint, because the overlay takes this mutex too and QMutex is
            // not recursive.
            lock.unlock();
            PageChannels::postModified(this);
            m_preview.repaint(m_loginHandle);
            return;
        }
    }
    const int rule = qMax(0, m_pRuleNumber->currentIndex());
    quint8 present = 0;
    quint8 enabled = 0;
    {
        QMutexLocker lock(&m_areaMutex);
        present = m_present[rule];
        enabled = m_enabled[rule];
    }
    QMutexLocker band(&m_bandMutex);
    // Equal masks mean that every ticked area is already drawn, so no band starts. With areas 0
    // and 1 ticked and only area 0 drawn, the masks are 3 and 1 and drawing may begin.
    if (present == enabled) {
        m_drawing = false;
        return;
    }
    m_drawing = true;
    m_modifiedPosted = false;
    m_bandStart = at;
    m_bandCurrent = at;
}

void OSCPage::move(const QPoint &at)
{
    if (!m_drawing)
        return;
    // Less than 4 pixels on both axes counts as a click and not a drag; 3 across and 5 down is
    // enough to go on.
    if (qAbs(m_bandStart.x() - at.x()) < 4 && qAbs(m_bandStart.y() - at.y()) < 4)
        return;
    // The edit is reported once per drag, not for each move. press and release reset the flag.
    if (!m_modifiedPosted) {
        m_modifiedPosted = true;
        markRulesEdited();
        PageChannels::postModified(this);
    }
    // A held button keeps sending positions from outside the panel. With a size of 300, -5 becomes
    // 1 and 305 becomes 299.
    auto clamp = [](int v, int size) { return v <= 0 ? 1 : (v > size ? size - 1 : v); };
    {
        QMutexLocker lock(&m_bandMutex);
        m_bandCurrent = QPoint(clamp(at.x(), m_panelWidth), clamp(at.y(), m_panelHeight));
    }
    // Tells release that a rectangle was really drawn, so that a plain click creates no area.
    m_moved = true;
    m_preview.repaint(m_loginHandle);
}

void OSCPage::release()
{
    if (m_drawing && m_moved) {
        const int rule = qMax(0, m_pRuleNumber->currentIndex());
        // Copied out first, so that the band mutex is free again before the area mutex is taken.
        QPoint start;
        QPoint current;
        {
            QMutexLocker lock(&m_bandMutex);
            start = m_bandStart;
            current = m_bandCurrent;
        }
        QMutexLocker lock(&m_areaMutex);
        qCDebug(lcConfig) << "eventFilter" << m_present[rule] << " " << m_enabled[rule];
        // The rectangle goes to the first area that is ticked but not drawn: with enabled 7 and
        // present 1, that is area 1. If there is none, the drag leaves no area behind.
        for (int i = 0; i < AreaCount; ++i) {
            const quint8 bit = quint8(1 << i);
            if ((m_present[rule] & bit) || !(m_enabled[rule] & bit))
                continue;
            // The corners are sorted, so the first pair is the top left: a drag from 80, 60 to 20,
            // 10 is kept as 20, 10, 80, 60.
            m_areas[rule * AreaCount + i] = AnalysisArea{
                {qint16(qMin(start.x(), current.x())), qint16(qMin(start.y(), current.y())),
                 qint16(qMax(start.x(), current.x())), qint16(qMax(start.y(), current.y()))}};
            m_present[rule] |= bit;
            break;
        }
    }
    m_moved = false;
    m_modifiedPosted = false;
    // drawAreas reads m_drawing under this mutex, so it is cleared under it, and the band is gone
    // from the next frame.
    QMutexLocker lock(&m_bandMutex);
    m_drawing = false;
}
