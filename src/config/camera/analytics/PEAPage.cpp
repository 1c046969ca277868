#include "PEAPage.h"

#include "VexaLog.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "CopyWidget.h"
#include "DragPushButton.h"
#include "GroupBox.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"
#include "RuleGeometry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

using namespace RuleGeometry;

namespace {

const char *kStripSheet = ":checked {background-color: rgb(0, 147, 220);}";

ComboBox *textCombo(QWidget *parent, std::initializer_list<int> ids)
{
    auto *combo = new ComboBox(parent);
    combo->setObjectName(QStringLiteral("specialCombox"));
    combo->setFixedSize(128, 23);
    for (int id : ids)
        combo->addItem(getText(id));
    return combo;
}

QLabel *label(int id, QWidget *parent)
{
    auto *l = new QLabel(getText(id), parent);
    l->setFixedHeight(23);
    return l;
}

RecScheduleBox *strip(QWidget *parent, int count, bool grid)
{
    auto *box = new RecScheduleBox(parent, count, grid);
    box->setFirstNumber(1);
    box->setButtonSize(24, 20);
    box->hideCheckAll();
    box->setButtonsStyleSheet(QString::fromLatin1(kStripSheet));
    return box;
}

qint16 i16At(const char *p, int offset)
{
    return qFromLittleEndian<qint16>(p + offset);
}

void setI16At(char *p, int offset, int value)
{
    qToLittleEndian<qint16>(qint16(value), p + offset);
}

} // namespace

PEAPage::PEAPage(QWidget *parent)
    : ParamDlg(parent)
    , m_array(MaxChannels * RecordSize, '\0')
    , m_preview(this)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1427));

    m_pChannel = new KvComboBox(this);
    m_pChannel->setObjectName(QStringLiteral("specialCombox"));
    m_pChannel->setFixedSize(135, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(180, 23);
    auto *channelRow = new QHBoxLayout;
    auto *channelLabel = label(1489, this);
    channelLabel->setFixedWidth(115);
    channelRow->addWidget(channelLabel);
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(20);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();
    channelLabel->setObjectName(QStringLiteral("peaChannelLabel"));

    m_pEnable = new GroupBox(this);
    m_pEnable->setTitle(getText(1494));
    m_pEnable->setCheckable(true);
    auto *alarmSet = new QPushButton(getText(1480), m_pEnable);
    auto *ruleSet = new QPushButton(getText(1481), m_pEnable);
    alarmSet->setFixedSize(100, 23);
    ruleSet->setFixedSize(100, 23);

    m_pAlarmPanel = new QGroupBox(getText(1480), m_pEnable);
    auto *alarm = new QGridLayout(m_pAlarmPanel);
    m_pChoice10 = textCombo(m_pAlarmPanel, {1505, 1507, 1508, 1509, 1507, 1508, 1510, 1511});
    m_pChoice9 = textCombo(m_pAlarmPanel, {1492, 1507, 1508, 1510, 1511});
    m_pChoice11 = textCombo(m_pAlarmPanel, {1505, 1507, 1508, 1509, 1509, 1512, 1513, 1515});
    m_pAlarmOutCombo = textCombo(m_pAlarmPanel, {1493, 1494});
    m_pAlarmOutStrip = strip(m_pAlarmPanel, 1, false);
    alarm->addWidget(label(1478, m_pAlarmPanel), 0, 0);
    alarm->addWidget(m_pChoice10, 0, 1);
    alarm->addWidget(label(1477, m_pAlarmPanel), 1, 0);
    alarm->addWidget(m_pChoice9, 1, 1);
    alarm->addWidget(label(1470, m_pAlarmPanel), 2, 0);
    alarm->addWidget(m_pChoice11, 2, 1);
    alarm->addWidget(label(1473, m_pAlarmPanel), 3, 0);
    alarm->addWidget(m_pAlarmOutCombo, 3, 1);
    alarm->addWidget(m_pAlarmOutStrip, 4, 0, 1, 2);
    static const int flagIds[4] = {1469, 1475, 1476, 1472};
    for (int k = 0; k < 4; ++k) {
        m_pFlags[k] = new CheckBox(m_pAlarmPanel);
        m_pFlags[k]->setText(getText(flagIds[k]));
    }
    alarm->addWidget(m_pFlags[1], 5, 0);
    alarm->addWidget(m_pFlags[2], 5, 1);
    alarm->addWidget(m_pFlags[3], 6, 0);
    alarm->addWidget(m_pFlags[0], 6, 1);
    m_pChoice28 = textCombo(m_pAlarmPanel, {});
    m_pChoice28->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4")});
    m_pChoice27 = textCombo(m_pAlarmPanel, {1817, 1426});
    alarm->addWidget(label(348, m_pAlarmPanel), 7, 0);
    alarm->addWidget(m_pChoice28, 7, 1);
    alarm->addWidget(label(1424, m_pAlarmPanel), 8, 0);
    alarm->addWidget(m_pChoice27, 8, 1);
    m_pRecordStrip = strip(m_pAlarmPanel, 1, false);
    alarm->addWidget(m_pRecordStrip, 9, 0, 1, 2);

    m_pRulePanel = new QGroupBox(getText(1481), m_pEnable);
    auto *rules = new QGridLayout(m_pRulePanel);
    m_pRuleNumber = textCombo(m_pRulePanel, {});
    m_pRuleNumber->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4")});
    m_pRuleSwitch = textCombo(m_pRulePanel, {1493, 1494});
    m_pRuleType = textCombo(m_pRulePanel, {1432, 1433});
    m_pTwoWay = textCombo(m_pRulePanel, {1493, 1494});
    m_pClear = new QPushButton(getText(427), m_pRulePanel);
    m_pClear->setFixedSize(128, 23);
    rules->addWidget(label(1429, m_pRulePanel), 0, 0);
    rules->addWidget(m_pRuleNumber, 0, 1);
    rules->addWidget(label(1430, m_pRulePanel), 1, 0);
    rules->addWidget(m_pRuleSwitch, 1, 1);
    rules->addWidget(label(1431, m_pRulePanel), 2, 0);
    rules->addWidget(m_pRuleType, 2, 1);
    rules->addWidget(label(1434, m_pRulePanel), 3, 0);
    rules->addWidget(m_pTwoWay, 3, 1);
    rules->addWidget(m_pClear, 4, 1);
    m_pRulePanel->hide();

    m_pVideo = new QWidget(this);
    m_pVideo->setFixedSize(PanelWidth, PanelHeight);
    m_pVideo->setAutoFillBackground(true);
    QPalette palette = m_pVideo->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_pVideo->setPalette(palette);
    m_pVideo->installEventFilter(this);
    m_preview.setPanel(m_pVideo);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(alarmSet);
    buttons->addWidget(ruleSet);
    buttons->addStretch();
    auto *panels = new QVBoxLayout;
    panels->addLayout(buttons);
    panels->addWidget(m_pAlarmPanel);
    panels->addWidget(m_pRulePanel);
    panels->addStretch();
    auto *inside = new QHBoxLayout(m_pEnable);
    inside->addLayout(panels);
    inside->addSpacing(10);
    inside->addWidget(m_pVideo, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pInfo);
    layout->addLayout(channelRow);
    layout->addWidget(m_pEnable);
    layout->addStretch();

    connect(m_pChannel, &QComboBox::currentIndexChanged, this, &PEAPage::OnComboChannelChanged);
    connect(m_pRuleNumber, &QComboBox::currentIndexChanged, this,
            &PEAPage::OnComboRuleNumberChanged);
    connect(m_pRuleSwitch, &QComboBox::currentIndexChanged, this,
            &PEAPage::OnComboRuleSwitchChanged);
    connect(m_pRuleType, &QComboBox::currentIndexChanged, this,
            &PEAPage::OnComboRuleTypeChanged);
    connect(m_pTwoWay, &QComboBox::currentIndexChanged, this, &PEAPage::OnComboTwoWayChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &PEAPage::OnClickBtnCopy);
    connect(alarmSet, &QPushButton::clicked, this, &PEAPage::OnClickBtnAlarmSet);
    connect(ruleSet, &QPushButton::clicked, this, &PEAPage::OnClickBtnRuleSet);
    connect(m_pClear, &QPushButton::clicked, this, &PEAPage::OnClickBtnClear);
    connect(m_pFlags[0], &QCheckBox::clicked, this, &PEAPage::OnChkRecordStatusChange);
}

PEAPage::~PEAPage()
{
    if (m_pCopyWindow)
        m_pCopyWindow->close();
}

int PEAPage::recordCount() const
{
    return PageChannels::cappedCount(m_channelCount, "PEAPage");
}

char *PEAPage::recordData(int c)
{
    return m_array.data() + c * RecordSize;
}

QByteArray PEAPage::channelRecord(int channel) const
{
    return channel >= 0 && channel < MaxChannels ? m_array.mid(channel * RecordSize, RecordSize)
                                                 : QByteArray();
}

void PEAPage::initControls()
{
    m_alarmOutCount = m_pDeviceInfo ? m_pDeviceInfo->byte(177) : 0;
    const bool stripShown = m_alarmOutCount > 1;
    m_pAlarmOutCombo->setVisible(!stripShown);
    m_pAlarmOutStrip->setVisible(stripShown);
    if (stripShown)
        m_pAlarmOutStrip->setButtonCount(qMin(m_alarmOutCount, 4));
    const int channels = recordCount();
    {
        // One button per channel, eight a row beyond eight; the record keeps 32 channels,
        // so buttons beyond them are shown disabled.
        RecScheduleBox *old = m_pRecordStrip;
        m_pRecordStrip = strip(m_pAlarmPanel, qMax(1, channels), channels > 8);
        m_pAlarmPanel->layout()->replaceWidget(old, m_pRecordStrip);
        delete old;
        for (int i = 32; i < channels; ++i)
            m_pRecordStrip->button(i)->setEnabled(false);
    }
    m_panelWidth = m_pVideo->width();
    m_panelHeight = m_pVideo->height();
    int divisor = m_pDeviceInfo ? m_pDeviceInfo->byte(243) : 1;
    if (divisor == 0)
        divisor = 1;
    {
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->clear();
        for (int n = 1; n <= channels / divisor; ++n)
            m_pChannel->addItem(getText(1487) + QString::number(n));
        m_pChannel->setCurrentIndex(0);
    }
    for (ComboBox *c : {m_pChoice9, m_pChoice10, m_pChoice11, m_pAlarmOutCombo, m_pChoice27,
                        m_pChoice28, m_pRuleNumber, m_pRuleSwitch, m_pRuleType, m_pTwoWay})
        c->setCurrentIndex(0);
    m_pRulePanel->hide();
    if (m_deviceType == 4) {
        for (QWidget *w : {static_cast<QWidget *>(m_pChannel), static_cast<QWidget *>(m_pCopy),
                           static_cast<QWidget *>(m_pChoice9),
                           static_cast<QWidget *>(m_pFlags[1]),
                           static_cast<QWidget *>(m_pFlags[3]),
                           static_cast<QWidget *>(m_pRecordStrip)})
            w->hide();
        if (QWidget *l = findChild<QWidget *>(QStringLiteral("peaChannelLabel")))
            l->hide();
        m_unsetPoint = 0;
    }
}

int PEAPage::queryParam()
{
    if (!m_loginHandle)
        return 1;
    m_modifiedPosted = false;
    m_array.fill('\0');
    const ParamSelector selector = PageChannels::selectorFor();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.items = m_array.data();
    request.itemSize = RecordSize;
    request.itemCount = quint32(recordCount());
    const int result = QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        m_queryOk = false;
        setEnabled(false);
        return result;
    }
    m_queryOk = true;
    if (m_current == -1) {
        const QSignalBlocker blocker(m_pChannel);
        m_pChannel->setCurrentIndex(0);
        m_current = 0;
    }
    loadChannel(m_current);
    startPreview();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int PEAPage::setParam()
{
    if (!m_loginHandle || !m_queryOk)
        return 1;
    storeChannel(true);
    ParamSetRequest request;
    request.paramId = ParamId;
    request.items = m_array.constData();
    request.itemCount = quint32(recordCount());
    const int result = QKVAdapterSetParam(m_loginHandle, &request);
    m_modifiedPosted = false;
    return result;
}

void PEAPage::loadChannel(int c)
{
    if (c < 0 || c >= MaxChannels)
        return;
    bool anyEnabled = false;
    for (int n = 0; n < recordCount(); ++n)
        anyEnabled = anyEnabled || m_array[n * RecordSize + 8] != 0;
    m_pEnable->setChecked(anyEnabled);
    const char *r = recordData(c);
    m_pChoice9->setCurrentIndex(quint8(r[9]));
    m_pChoice10->setCurrentIndex(quint8(r[10]));
    m_pChoice11->setCurrentIndex(quint8(r[11]));
    m_pChoice27->setCurrentIndex(quint8(r[27]));
    m_pChoice28->setCurrentIndex(quint8(r[28]));
    if (m_alarmOutCount > 1) {
        quint32 mask = 0;
        for (int i = 0; i < qMin(m_alarmOutCount, 4); ++i)
            mask |= quint32(r[12 + i] != 0) << i;
        m_pAlarmOutStrip->setCheckedMask32(mask);
    } else {
        m_pAlarmOutCombo->setCurrentIndex(quint8(r[12]));
    }
    {
        const quint32 words[RecScheduleBox::MaskWords] = {qFromLittleEndian<quint32>(r + 16)};
        m_pRecordStrip->setCheckedMask(words);
    }
    for (int k = 0; k < 4; ++k)
        m_pFlags[k]->setChecked(r[20 + k] != 0);
    m_pAlarmOutStrip->setEnabled(m_pFlags[0]->isChecked());

    m_bRecordFirstPoint = true;
    m_recording = false;
    m_moved = false;
    m_pointMask = 0;
    m_drawn = 0;
    m_switchMask = quint8(r[24]);
    m_typeMask = quint8(r[25]);
    {
        QMutexLocker lock(&m_maskMutex);
        m_selected = 0;
        m_twoWayMask = quint8(r[26]);
    }
    {
        const QSignalBlocker b1(m_pRuleNumber);
        m_pRuleNumber->setCurrentIndex(0);
    }
    // The combos' slots follow, as for the operator's choice of rule 1.
    OnComboRuleNumberChanged(0);

    QMutexLocker lines(&m_lineMutex);
    QMutexLocker perimeters(&m_perimeterMutex);
    m_lines.clear();
    m_perimeters.clear();
    auto set = [this](int x, int y) { return x > m_unsetPoint && y > m_unsetPoint; };
    for (int rule = 0; rule < RuleCount; ++rule) {
        const int slot = 32 + 32 * rule;
        if (!set(i16At(r, slot), i16At(r, slot + 2)))
            continue;
        if ((m_typeMask >> rule) & 1) {
            AnalysisPerimeter p;
            for (int k = 0; k < 8; ++k) {
                const int x = i16At(r, slot + 4 * k);
                const int y = i16At(r, slot + 4 * k + 2);
                const bool pointSet = set(x, y);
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

void PEAPage::storeChannel(bool clearOthers)
{
    if (m_current < 0)
        return;
    if (clearOthers) {
        // Analytics runs on one channel at most: the one saved.
        for (int n = 0; n < MaxChannels; ++n) {
            if (n != m_current)
                m_array[n * RecordSize + 8] = 0;
        }
    }
    char *r = recordData(m_current);
    r[8] = m_pEnable->isChecked() ? 1 : 0;
    r[9] = char(m_pChoice9->currentIndex());
    r[10] = char(m_pChoice10->currentIndex());
    r[11] = char(m_pChoice11->currentIndex());
    r[27] = char(m_pChoice27->currentIndex());
    r[28] = char(m_pChoice28->currentIndex());
    if (m_alarmOutCount > 1) {
        const quint32 mask = m_pAlarmOutStrip->checkedMask()[0];
        for (int i = 0; i < qMin(m_alarmOutCount, 4); ++i)
            r[12 + i] = char((mask >> i) & 1);
    } else {
        r[12] = char(m_pAlarmOutCombo->currentIndex());
    }
    qToLittleEndian<quint32>(m_pRecordStrip->checkedMask()[0], r + 16);
    for (int k = 0; k < 4; ++k)
        r[20 + k] = m_pFlags[k]->isChecked() ? 1 : 0;

    const int rule = m_pRuleNumber->currentIndex();
    if (rule >= 0 && rule < RuleCount) {
        const quint8 bit = quint8(1 << rule);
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
    const int channel = m_pChannel->currentIndex();
    const int hybrid = m_pDeviceInfo ? m_pDeviceInfo->facts().hybridKind : 0;
    if (m_preview.start(m_loginHandle, channel,
                        PagePreview::analyticsStream(m_deviceType, hybrid,
                                                     m_channelStatusTable, channel),
                        &PEAPage::drawCallback))
        qCDebug(lcConfig) << "***PEA StartPreview***";
}

void PEAPage::stopPreview()
{
    if (m_preview.running())
        qCDebug(lcConfig) << "***PEA StopPreview***";
    m_preview.stop(m_loginHandle);
}

int PEAPage::drawCallback(QPainter *dc, int, int, void *user, int, int)
{
    static_cast<PEAPage *>(user)->drawRules(dc);
    return 0;
}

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

void PEAPage::OnComboChannelChanged(int index)
{
    if (index < 0)
        return;
    stopPreview();
    storeChannel(false);
    loadChannel(index);
    startPreview();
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
    const QSignalBlocker b1(m_pRuleSwitch);
    const QSignalBlocker b2(m_pRuleType);
    const QSignalBlocker b3(m_pTwoWay);
    m_pRuleSwitch->setCurrentIndex((m_switchMask >> index) & 1);
    m_pRuleType->setCurrentIndex((m_typeMask >> index) & 1);
    m_pTwoWay->setCurrentIndex((twoWay >> index) & 1);
    const bool on = m_pRuleSwitch->currentIndex() != 0;
    m_pRuleType->setEnabled(on);
    m_pTwoWay->setEnabled(on && m_pRuleType->currentIndex() == 0);
}

void PEAPage::OnComboRuleSwitchChanged(int index)
{
    if (index < 0)
        return;
    m_pRuleType->setEnabled(index != 0);
    m_pTwoWay->setEnabled(index != 0 && m_pRuleType->currentIndex() == 0);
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

void PEAPage::OnClickBtnAlarmSet()
{
    m_pRulePanel->hide();
    m_pAlarmPanel->show();
}

void PEAPage::OnClickBtnRuleSet()
{
    m_pAlarmPanel->hide();
    m_pRulePanel->show();
}

void PEAPage::OnChkRecordStatusChange()
{
    m_pAlarmOutStrip->setEnabled(m_pFlags[0]->isChecked());
}

void PEAPage::PointRotate(short x, short y, short x0, short y0, double JiaoDu, int *x1, int *y1)
{
    pointRotate(x, y, x0, y0, JiaoDu, x1, y1);
}

void PEAPage::OnClickBtnCopy()
{
    if (m_channelCount == 0 || m_current < 0)
        return;
    if (m_pCopyWindow)
        m_pCopyWindow->close();
    const int channels = m_pChannel->count();
    auto *window = new CopyWidget(nullptr, channels, CopyWidget::Channels,
                                  channels >= 64 ? ~quint64(0) : (quint64(1) << channels) - 1);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_pCopyWindow = window;
    connect(window->okButton, &QPushButton::clicked, this, &PEAPage::OnClickCopyButtonOk);
    window->move(m_pCopy->mapToGlobal(QPoint(m_pCopy->width(), 0)));
    window->show();
    if (m_current < CopyWidget::MaxChannels && window->channelBoxes[m_current]) {
        window->channelBoxes[m_current]->setEnabled(false);
        window->channelBoxes[m_current]->setCheckable(false);
    }
}

void PEAPage::OnClickCopyButtonOk()
{
    if (!m_pCopyWindow)
        return;
    QList<int> targets;
    for (int n = 0; n < qMin(m_pChannel->count(), int(CopyWidget::MaxChannels)); ++n) {
        if (n != m_current && m_pCopyWindow->isChannelChecked(n))
            targets << n;
    }
    if (!targets.isEmpty())
        PageChannels::postModified(this);
    storeChannel(false);
    const char *source = recordData(m_current);
    for (int n : std::as_const(targets)) {
        char *target = recordData(n);
        char recording[4];
        std::memcpy(recording, target + 16, 4);
        std::memcpy(target + 8, source + 8, RecordSize - 8);
        std::memcpy(target + 16, recording, 4);
    }
    m_pCopyWindow->close();
}

void PEAPage::OnClickBtnClear()
{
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
    if (m_modifiedPosted)
        return;
    m_modifiedPosted = true;
    PageChannels::postModified(this);
}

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

bool PEAPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pVideo || !RemoteConfig::pageReady() || !m_pEnable->isChecked())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        release();
        break;
    default:
        break;
    }
    return false;
}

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

void PEAPage::addPerimeterPoint(int rule, const QPoint &at)
{
    int j = 0;
    while (j < 8 && ((m_pointMask >> j) & 1))
        ++j;
    if (j == 8)
        return;
    QMutexLocker lock(&m_perimeterMutex);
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
    if (qAbs(m_point.x() - m_first.x()) < 4 && qAbs(m_point.y() - m_first.y()) < 4)
        return;
    m_moved = true;
    const int rule = lowestUndrawn();
    if (rule < 0)
        return;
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
    m_recording = false;
    m_moved = false;
    m_bRecordFirstPoint = true;
}
