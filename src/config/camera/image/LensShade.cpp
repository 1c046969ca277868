#include "LensShade.h"

#include "ComboBox.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LensShade::LensShade(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1967));
    m_pSwitch = new ComboBox(this);
    m_pSecond = new ComboBox(this);
    m_pLevel = new ComboBox(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    const std::pair<int, ComboBox *> rows[] = {
        {1968, m_pSwitch}, {1969, m_pSecond}, {348, m_pLevel}};
    for (const auto &r : rows) {
        auto *label = new QLabel(getText(r.first), this);
        label->setFixedWidth(100);
        r.second->setFixedSize(180, 23);
        auto *row = new QHBoxLayout;
        row->addSpacing(10);
        row->addWidget(label);
        row->addSpacing(20);
        row->addWidget(r.second);
        row->addStretch();
        layout->addSpacing(10);
        layout->addLayout(row);
    }
    layout->addStretch();
    connect(m_pSwitch, &QComboBox::currentIndexChanged, this, &LensShade::OnODSwitchChanged);
}

void LensShade::initControls()
{
    for (ComboBox *c : {m_pSwitch, m_pSecond}) {
        c->clear();
        c->addItems({getText(1493), getText(1494)});
        c->setCurrentIndex(0);
    }
    m_pLevel->clear();
    for (int level = 6; level >= 1; --level)
        m_pLevel->addItem(QString::number(level));
    m_pLevel->setCurrentIndex(0);
    OnODSwitchChanged();
}

void LensShade::OnODSwitchChanged()
{
    const bool on = m_pSwitch->currentIndex() != 0;
    m_pSecond->setEnabled(on);
    m_pLevel->setEnabled(on);
}

void LensShade::copyLensShadeRecord(const void *data, void *user)
{
    // Every item lands in the one record: the last one wins.
    if (data && user) {
        static_cast<LensShade *>(user)->m_record.assign(
            QByteArray(static_cast<const char *>(data), RecordSize));
    }
}

int LensShade::queryParam()
{
    m_record.clear();
    ParamSelector selector = {};
    selector.size = sizeof(ParamSelector);
    for (quint32 &word : selector.mask)
        word = 0xFFFFFFFFu;
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.itemSize = RecordSize;
    request.itemCallback = &LensShade::copyLensShadeRecord;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        m_queryOk = false;
        return result;
    }
    m_pSwitch->setCurrentIndex(m_record.u8(8));
    OnODSwitchChanged();
    m_pSecond->setCurrentIndex(m_record.u8(10));
    m_pLevel->setCurrentIndex(m_record.u8(9));
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    return 0;
}

int LensShade::setParam()
{
    // The record of a failed query is all zeros: sending it would wipe the device's bytes.
    if (!m_loginHandle || !m_queryOk)
        return 1;
    m_record.setU32(0, RecordSize);
    m_record.setU32(4, 0xFFFFFFFFu);
    auto put = [this](int offset, const ComboBox *combo) {
        if (combo->currentIndex() >= 0)
            m_record.setU8(offset, quint8(combo->currentIndex()));
    };
    put(8, m_pSwitch);
    put(10, m_pSecond);
    put(9, m_pLevel);
    ParamSetRequest request;
    request.paramId = ParamId;
    request.items = m_record.constData();
    request.itemCount = 1;
    return QKVAdapterSetParam(m_loginHandle, &request);
}
