#include "OSCPage.h"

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

ComboBox *textCombo(QWidget *parent, std::initializer_list<int> ids)
{
    auto *combo = new ComboBox(parent);
    combo->setObjectName(QStringLiteral("specialCombox"));
    combo->setFixedSize(128, 23);
    for (int id : ids)
        combo->addItem(getText(id));
    return combo;
}

ComboBox *numberCombo(QWidget *parent)
{
    ComboBox *combo = textCombo(parent, {});
    combo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                     QStringLiteral("4")});
    return combo;
}

QLabel *label(int id, QWidget *parent)
{
    auto *l = new QLabel(getText(id), parent);
    l->setFixedHeight(23);
    return l;
}

RecScheduleBox *strip(QWidget *parent, int count = 1, bool grid = false)
{
    auto *box = new RecScheduleBox(parent, count, grid);
    box->setFirstNumber(1);
    box->setButtonSize(24, 20);
    box->hideCheckAll();
    box->setButtonsStyleSheet(QStringLiteral(":checked {background-color: rgb(0, 147, 220);}"));
    return box;
}

int areaOffset(int rule, int area)
{
    return 40 + 32 * rule + 8 * area;
}

} // namespace

OSCPage::OSCPage(QWidget *parent)
    : ParamDlg(parent)
    , m_array(MaxChannels * RecordSize, '\0')
    , m_preview(this)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1417));
    for (AnalysisArea &a : m_areas)
        a = AnalysisArea{{-1, -1, -1, -1}};

    m_pChannel = new KvComboBox(this);
    m_pChannel->setObjectName(QStringLiteral("specialCombox"));
    m_pChannel->setFixedSize(135, 23);
    m_pCopy = new QPushButton(getText(1490), this);
    m_pCopy->setFixedSize(180, 23);
    m_pChannelLabel = label(1489, this);
    m_pChannelLabel->setFixedWidth(115);
    auto *channelRow = new QHBoxLayout;
    channelRow->addWidget(m_pChannelLabel);
    channelRow->addWidget(m_pChannel);
    channelRow->addSpacing(20);
    channelRow->addWidget(m_pCopy);
    channelRow->addStretch();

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
    m_pAlarmOutStrip = strip(m_pAlarmPanel);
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
    m_pChoice27 = numberCombo(m_pAlarmPanel);
    m_pAlarmScene = textCombo(m_pAlarmPanel, {1425, 1426});
    alarm->addWidget(label(348, m_pAlarmPanel), 7, 0);
    alarm->addWidget(m_pChoice27, 7, 1);
    m_pRecordStrip = strip(m_pAlarmPanel);
    alarm->addWidget(m_pRecordStrip, 8, 0, 1, 2);
    alarm->addWidget(label(1424, m_pAlarmPanel), 9, 0);
    alarm->addWidget(m_pAlarmScene, 9, 1);

    m_pRulePanel = new QGroupBox(getText(1481), m_pEnable);
    auto *rules = new QGridLayout(m_pRulePanel);
    m_pRuleNumber = numberCombo(m_pRulePanel);
    m_pRuleSwitch = textCombo(m_pRulePanel, {1493, 1494});
    m_pRuleType = textCombo(m_pRulePanel, {1422, 1423});
    m_pRuleScene = textCombo(m_pRulePanel, {1425, 1426});
    m_pRuleSceneLabel = label(1424, m_pRulePanel);
    rules->addWidget(label(1419, m_pRulePanel), 0, 0);
    rules->addWidget(m_pRuleNumber, 0, 1);
    rules->addWidget(label(1420, m_pRulePanel), 1, 0);
    rules->addWidget(m_pRuleSwitch, 1, 1);
    rules->addWidget(label(1421, m_pRulePanel), 2, 0);
    rules->addWidget(m_pRuleType, 2, 1);
    rules->addWidget(m_pRuleSceneLabel, 3, 0);
    rules->addWidget(m_pRuleScene, 3, 1);
    rules->addWidget(label(1792, m_pRulePanel), 4, 0);
    auto *boxes = new QHBoxLayout;
    for (int i = 0; i < AreaCount; ++i) {
        m_pAreaBoxes[i] = new CheckBox(m_pRulePanel);
        m_pAreaBoxes[i]->setText(getText(1793) + QString::number(i + 1));
        boxes->addWidget(m_pAreaBoxes[i]);
        connect(m_pAreaBoxes[i], &QCheckBox::clicked, this, &OSCPage::onAreaClicked);
    }
    rules->addLayout(boxes, 4, 1);
    m_pClear = new QPushButton(getText(427), m_pRulePanel);
    m_pClear->setFixedSize(128, 23);
    rules->addWidget(m_pClear, 5, 1);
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

    connect(m_pChannel, &QComboBox::currentIndexChanged, this, &OSCPage::OnComboChannelChanged);
    connect(m_pRuleNumber, &QComboBox::currentIndexChanged, this,
            &OSCPage::OnComboRuleNumberChanged);
    connect(m_pRuleSwitch, &QComboBox::currentIndexChanged, this,
            &OSCPage::OnComboRuleSwitchChanged);
    connect(m_pRuleType, &QComboBox::currentIndexChanged, this,
            &OSCPage::OnComboRuleTypeChanged);
    connect(m_pRuleScene, &QComboBox::currentIndexChanged, this, &OSCPage::OnComboSceneChanged);
    connect(m_pCopy, &QPushButton::clicked, this, &OSCPage::OnClickBtnCopy);
    connect(alarmSet, &QPushButton::clicked, this, &OSCPage::OnClickBtnAlarmSet);
    connect(ruleSet, &QPushButton::clicked, this, &OSCPage::OnClickBtnRuleSet);
    connect(m_pClear, &QPushButton::clicked, this, &OSCPage::OnClickBtnClear);
    connect(m_pFlags[0], &QCheckBox::clicked, this, &OSCPage::OnChkRecordStatusChange);
}

OSCPage::~OSCPage()
{
    if (m_pCopyWindow)
        m_pCopyWindow->close();
}

int OSCPage::recordCount() const
{
    return PageChannels::cappedCount(m_channelCount, "OSCPage");
}

char *OSCPage::recordData(int c)
{
    return m_array.data() + c * RecordSize;
}

QByteArray OSCPage::channelRecord(int channel) const
{
    return channel >= 0 && channel < MaxChannels ? m_array.mid(channel * RecordSize, RecordSize)
                                                 : QByteArray();
}

AnalysisArea OSCPage::area(int rule, int index) const
{
    QMutexLocker lock(&m_areaMutex);
    return m_areas[rule * AreaCount + index];
}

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

quint8 OSCPage::areaBoxBits() const
{
    quint8 bits = 0;
    for (int i = 0; i < AreaCount; ++i)
        bits |= quint8(m_pAreaBoxes[i]->isChecked() ? 1 << i : 0);
    return bits;
}

void OSCPage::setAreaBoxes(quint8 bits)
{
    for (int i = 0; i < AreaCount; ++i)
        m_pAreaBoxes[i]->setChecked((bits >> i) & 1);
}

void OSCPage::initControls()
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
                        m_pAlarmScene, m_pRuleNumber, m_pRuleSwitch, m_pRuleType, m_pRuleScene})
        c->setCurrentIndex(0);
    m_pRulePanel->hide();
    if (m_deviceType == 4) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 m_pChannelLabel, m_pChannel, m_pCopy, m_pChoice9, m_pFlags[3], m_pFlags[1],
                 m_pRecordStrip, m_pRuleSceneLabel, m_pRuleScene})
            w->hide();
    }
}

int OSCPage::queryParam()
{
    if (!m_loginHandle)
        return 1;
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
    qCDebug(lcConfig) << "QueryParam" << qFromLittleEndian<qint16>(m_array.constData() + 48);
    loadChannel(m_current);
    startPreview();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int OSCPage::setParam()
{
    if (!m_loginHandle || !m_queryOk)
        return 1;
    storeChannel(true);
    qCDebug(lcConfig) << "SetParam" << qFromLittleEndian<qint16>(m_array.constData() + 48);
    ParamSetRequest request;
    request.paramId = ParamId;
    request.items = m_array.constData();
    request.itemCount = quint32(recordCount());
    return QKVAdapterSetParam(m_loginHandle, &request);
}

void OSCPage::loadChannel(int c)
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
    m_pAlarmScene->setCurrentIndex(quint8(r[26]));
    if (m_alarmOutCount > 1) {
        quint32 mask = 0;
        for (int i = 0; i < qMin(m_alarmOutCount, 4); ++i)
            mask |= quint32(r[12 + i] != 0) << i;
        m_pAlarmOutStrip->setCheckedMask32(mask);
    } else {
        m_pAlarmOutCombo->setCurrentIndex(quint8(r[12]));
    }
    setAreaBoxes(quint8(r[32 + qMax(0, m_pRuleNumber->currentIndex())]));
    {
        const quint32 words[RecScheduleBox::MaskWords] = {qFromLittleEndian<quint32>(r + 16)};
        m_pRecordStrip->setCheckedMask(words);
    }
    for (int k = 0; k < 4; ++k)
        m_pFlags[k]->setChecked(r[20 + k] != 0);
    m_pAlarmOutStrip->setEnabled(m_pFlags[0]->isChecked());
    m_switchMask = quint8(r[24]);
    m_typeMask = quint8(r[25]);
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
                const bool zeros = !v[0] && !v[1] && !v[2] && !v[3];
                if (v[0] == -1 || zeros)
                    continue;
                a.v[0] = qint16(gridToPanelRounded(v[0], m_panelWidth, GridWidth));
                a.v[1] = qint16(gridToPanelRounded(v[1], m_panelHeight, GridHeight));
                a.v[2] = qint16(gridToPanelRounded(v[2], m_panelWidth, GridWidth));
                a.v[3] = qint16(gridToPanelRounded(v[3], m_panelHeight, GridHeight));
                m_present[rule] |= quint8(1 << i);
            }
            if (rule < 4)
                qCDebug(lcConfig) << "SetChannelParam" << m_present[rule];
        }
    }
    {
        const QSignalBlocker blocker(m_pRuleNumber);
        m_pRuleNumber->setCurrentIndex(0);
    }
    m_rule = 0;
    setAreaBoxes(quint8(r[32]));
    const QSignalBlocker b1(m_pRuleSwitch);
    const QSignalBlocker b2(m_pRuleType);
    const QSignalBlocker b3(m_pRuleScene);
    m_pRuleSwitch->setCurrentIndex(m_switchMask & 1);
    m_pRuleType->setCurrentIndex(m_typeMask & 1);
    m_pRuleScene->setCurrentIndex(m_sceneMask & 1);
    m_pRuleType->setEnabled(m_switchMask & 1);
    m_pRuleScene->setEnabled(m_switchMask & 1);
    m_current = c;
}

void OSCPage::storeChannel(bool clearOthers)
{
    if (m_current < 0)
        return;
    if (clearOthers) {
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
    if (rule >= 0 && rule < 4) {
        const quint8 bit = quint8(1 << rule);
        auto follow = [bit](quint8 mask, bool on) { return on ? mask | bit : mask & ~bit; };
        m_switchMask = follow(m_switchMask, m_pRuleSwitch->currentIndex() != 0);
        m_typeMask = follow(m_typeMask, m_pRuleType->currentIndex() != 0);
        m_sceneMask = follow(m_sceneMask, m_pRuleScene->currentIndex() != 0);
        r[32 + rule] = char(areaBoxBits());
    }
    r[24] = char(m_switchMask);
    r[25] = char(m_typeMask);
    r[26] = char(m_deviceType == 4 ? m_pAlarmScene->currentIndex() : m_sceneMask);
    QMutexLocker lock(&m_areaMutex);
    for (int k = 0; k < RuleCount * AreaCount; ++k) {
        const AnalysisArea &a = m_areas[k];
        char *out = r + areaOffset(k / AreaCount, k % AreaCount);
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

void OSCPage::startPreview()
{
    const int channel = m_pChannel->currentIndex();
    const int hybrid = m_pDeviceInfo ? m_pDeviceInfo->facts().hybridKind : 0;
    m_preview.start(m_loginHandle, channel,
                    PagePreview::analyticsStream(m_deviceType, hybrid, m_channelStatusTable,
                                                 channel),
                    &OSCPage::drawCallback);
}

void OSCPage::stopPreview()
{
    m_preview.stop(m_loginHandle);
}

int OSCPage::drawCallback(QPainter *dc, int, int, void *user, int, int)
{
    static_cast<OSCPage *>(user)->drawAreas(dc);
    return 0;
}

void OSCPage::drawAreas(QPainter *painter)
{
    if (!m_preview.running() || !painter)
        return;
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
        if (m_drawing)
            band = QRect(m_bandStart, m_bandCurrent).normalized();
    }
    paintAreas(*painter, areas, RuleCount * AreaCount, enabled, selected, band);
}

void OSCPage::OnComboChannelChanged(int index)
{
    if (index < 0)
        return;
    stopPreview();
    storeChannel(false);
    loadChannel(index);
    startPreview();
}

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
    m_pRuleSwitch->setCurrentIndex((m_switchMask >> index) & 1);
    m_pRuleType->setCurrentIndex((m_typeMask >> index) & 1);
    m_pRuleScene->setCurrentIndex((m_sceneMask >> index) & 1);
    m_pRuleType->setEnabled((m_switchMask >> index) & 1);
    m_pRuleScene->setEnabled((m_switchMask >> index) & 1);
    m_rule = index;
}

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

void OSCPage::OnComboSceneChanged(int index)
{
    if (index < 0)
        return;
    const quint8 bit = quint8(1 << m_rule);
    m_sceneMask = index ? m_sceneMask | bit : m_sceneMask & ~bit;
}

void OSCPage::onAreaClicked()
{
    const int rule = m_pRuleNumber->currentIndex();
    if (rule < 0)
        return;
    // The draw callback reads the masks; a change takes the same mutex as every other.
    QMutexLocker lock(&m_areaMutex);
    m_enabled[rule] = areaBoxBits();
}

void OSCPage::OnClickBtnAlarmSet()
{
    m_pRulePanel->hide();
    m_pAlarmPanel->show();
}

void OSCPage::OnClickBtnRuleSet()
{
    m_pAlarmPanel->hide();
    m_pRulePanel->show();
}

void OSCPage::OnChkRecordStatusChange()
{
    m_pAlarmOutStrip->setEnabled(m_pFlags[0]->isChecked());
}

void OSCPage::OnClickBtnCopy()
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
    connect(window->okButton, &QPushButton::clicked, this, &OSCPage::OnClickCopyButtonOk);
    window->move(m_pCopy->mapToGlobal(QPoint(m_pCopy->width(), 0)));
    window->show();
    if (m_current < CopyWidget::MaxChannels && window->channelBoxes[m_current]) {
        window->channelBoxes[m_current]->setEnabled(false);
        window->channelBoxes[m_current]->setCheckable(false);
    }
}

void OSCPage::OnClickCopyButtonOk()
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

bool OSCPage::eventFilter(QObject *watched, QEvent *event)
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

void OSCPage::press(const QPoint &at)
{
    {
        QMutexLocker lock(&m_areaMutex);
        for (int k = 0; k < RuleCount * AreaCount; ++k) {
            const int rule = k / AreaCount;
            const quint8 bit = quint8(1 << (k % AreaCount));
            if (!(m_present[rule] & bit) || !insideArea(at.x(), at.y(), m_areas[k]))
                continue;
            m_selected[rule] ^= bit;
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
    if (qAbs(m_bandStart.x() - at.x()) < 4 && qAbs(m_bandStart.y() - at.y()) < 4)
        return;
    if (!m_modifiedPosted) {
        m_modifiedPosted = true;
        PageChannels::postModified(this);
    }
    auto clamp = [](int v, int size) { return v <= 0 ? 1 : (v > size ? size - 1 : v); };
    {
        QMutexLocker lock(&m_bandMutex);
        m_bandCurrent = QPoint(clamp(at.x(), m_panelWidth), clamp(at.y(), m_panelHeight));
    }
    m_moved = true;
    m_preview.repaint(m_loginHandle);
}

void OSCPage::release()
{
    if (m_drawing && m_moved) {
        const int rule = qMax(0, m_pRuleNumber->currentIndex());
        QPoint start;
        QPoint current;
        {
            QMutexLocker lock(&m_bandMutex);
            start = m_bandStart;
            current = m_bandCurrent;
        }
        QMutexLocker lock(&m_areaMutex);
        qCDebug(lcConfig) << "eventFilter" << m_present[rule] << " " << m_enabled[rule];
        for (int i = 0; i < AreaCount; ++i) {
            const quint8 bit = quint8(1 << i);
            if ((m_present[rule] & bit) || !(m_enabled[rule] & bit))
                continue;
            m_areas[rule * AreaCount + i] = AnalysisArea{
                {qint16(qMin(start.x(), current.x())), qint16(qMin(start.y(), current.y())),
                 qint16(qMax(start.x(), current.x())), qint16(qMax(start.y(), current.y()))}};
            m_present[rule] |= bit;
            break;
        }
    }
    m_moved = false;
    m_modifiedPosted = false;
    QMutexLocker lock(&m_bandMutex);
    m_drawing = false;
}
