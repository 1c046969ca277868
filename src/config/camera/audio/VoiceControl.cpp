/*
 * Builds a form over one 24-byte parameter record and writes the form back into it. A read goes
 * through copyRecord into m_record, from which queryParam sets the controls and hands the bytes to
 * the edit tracking. Outside the maker's cameras the codec decides which rates are listed, so a
 * codec change rebuilds the rate list in OnAudioCodeTypeChanged, which also consults m_record.
 * initControls must have filled the lists before a read can show its values. setParam works only
 * after a successful read.
 */
#include "VoiceControl.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QStringList kRates = {QStringLiteral("16k"), QStringLiteral("24k"),
                            QStringLiteral("32k"), QStringLiteral("40k")};

} // namespace

VoiceControl::VoiceControl(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1983));
    m_pVoice = new CheckBox(this);
    m_pVoice->setText(getText(1986));
    m_pLevel1984 = new ComboBox(this);
    m_pLevel1985 = new ComboBox(this);
    m_pCodec = new ComboBox(this);
    m_pRate = new ComboBox(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(10);
    layout->addWidget(m_pVoice);
    const std::pair<int, ComboBox *> rows[] = {
        {1984, m_pLevel1984}, {1985, m_pLevel1985}, {1958, m_pCodec}, {2141, m_pRate}};
    for (const auto &r : rows) {
        auto *label = new QLabel(getText(r.first), this);
        label->setFixedWidth(100);
        r.second->setFixedSize(180, 23);
        if (r.first == 2141)
            m_pRateLabel = label;
        auto *row = new QHBoxLayout;
        row->addSpacing(10);
        row->addWidget(label);
        row->addSpacing(10);
        row->addWidget(r.second);
        row->addStretch();
        layout->addSpacing(10);
        layout->addLayout(row);
    }
    layout->addStretch();

    // The clicked signal comes from the operator alone, so queryParam has to call this slot itself
    // after setChecked. The codec's currentIndexChanged also fires for changes made in code, which
    // is how initControls and queryParam set off the rate rule.
    connect(m_pVoice, &QCheckBox::clicked, this, &VoiceControl::OnVoiceCtrlClicked);
    connect(m_pCodec, &QComboBox::currentIndexChanged, this,
            &VoiceControl::OnAudioCodeTypeChanged);
    bindField(m_pVoice, ParamId, RecordEdits::Header, {4, 1}, RecordEdits::Kind::Flag);
    bindField(m_pLevel1984, ParamId, RecordEdits::Header, {6, 1}, RecordEdits::Kind::List);
    bindField(m_pLevel1985, ParamId, RecordEdits::Header, {5, 1}, RecordEdits::Kind::List);
    bindField(m_pCodec, ParamId, RecordEdits::Header, {7, 1}, RecordEdits::Kind::List);
    bindField(m_pRate, ParamId, RecordEdits::Header, {9, 1}, RecordEdits::Kind::List);
    // A codec the operator picks brings its own rate with it.
    connect(m_pCodec, &QComboBox::activated, this, [this] {
        // The codec slot sets the rate with the rate box's signals blocked, so the rate byte is
        // marked as edited here by hand. A maker's camera names the rate in the codec item, and
        // its rate box stays hidden.
        if (!isMakerCamera())
            edits().markEdited(ParamId, RecordEdits::Header, {9, 1});
    });
}

QStringList VoiceControl::familyCodecs()
{
    return {QStringLiteral("G711A"),    QStringLiteral("G711U"),    QStringLiteral("ADPCM"),
            QStringLiteral("G726 16k"), QStringLiteral("G726 24k"), QStringLiteral("G726 32k"),
            QStringLiteral("G726 40k")};
}

QStringList VoiceControl::otherCodecs()
{
    return {QStringLiteral("G.711U"), QStringLiteral("G.711A"), QStringLiteral("G726")};
}

QStringList VoiceControl::ratesFor(int codecIndex)
{
    // Index 2 is G726 in otherCodecs and gets the four base rates. Any other index gets five, with
    // 64k last at index 4, the position OnAudioCodeTypeChanged selects for them.
    return codecIndex == 2 ? kRates : kRates + QStringList{QStringLiteral("64k")};
}

ComboBox *VoiceControl::levelCombo(int textId) const
{
    return textId == 1984 ? m_pLevel1984 : textId == 1985 ? m_pLevel1985 : nullptr;
}

void VoiceControl::initControls()
{
    for (ComboBox *level : {m_pLevel1984, m_pLevel1985}) {
        level->clear();
        for (int v = 0; v <= 10; ++v)
            level->addItem(QString::number(v));
        level->setCurrentIndex(0);
    }
    {
        // The rate list is in place before the codec list is filled, because filling that one runs
        // the rate rule, which may replace these items.
        const QSignalBlocker blocker(m_pRate);
        m_pRate->clear();
        m_pRate->addItems(kRates);
        m_pRate->setCurrentIndex(0);
    }
    // Clearing a filled list reports index -1, which OnAudioCodeTypeChanged ignores.
    m_pCodec->clear();
    // Filling the list selects its first codec, which runs the rate rule.
    m_pCodec->addItems(isMakerCamera() ? familyCodecs() : otherCodecs());
    m_pRate->setVisible(!isMakerCamera());
    m_pRateLabel->setVisible(!isMakerCamera());
    m_pCodec->setCurrentIndex(0);
}

void VoiceControl::OnVoiceCtrlClicked()
{
    m_pLevel1984->setEnabled(m_pVoice->isChecked());
    m_pLevel1985->setEnabled(m_pVoice->isChecked());
}

void VoiceControl::OnAudioCodeTypeChanged()
{
    const int codec = m_pCodec->currentIndex();
    if (isMakerCamera() || codec < 0)
        return;
    // Held until the slot returns, so neither the rebuilding of the list nor the selection below
    // is reported as a rate change.
    const QSignalBlocker blocker(m_pRate);
    m_pRate->clear();
    m_pRate->addItems(ratesFor(codec));
    const bool g726 = codec == 2;
    // The codec the device holds comes with the rate it holds: a codec picked and then set
    // back leaves the rate as it was read.
    if (m_queryOk && FormKit::valueOf(m_pCodec) == m_record.u8(7))
        FormKit::showValue(m_pRate, m_record.u8(9));
    else
        m_pRate->setCurrentIndex(g726 ? 0 : 4);
    // Only G726 leaves a choice of rate. With either G.711 codec the box is locked on the rate
    // just shown.
    m_pRate->setEnabled(g726);
}

void VoiceControl::copyRecord(const void *data, void *user)
{
    // The sender's buffer must hold at least 24 bytes. QByteArray makes its own copy of them, so
    // nothing here points into that buffer after the callback returns.
    if (data && user) {
        static_cast<VoiceControl *>(user)->m_record.assign(
            QByteArray(static_cast<const char *>(data), RecordSize));
    }
}

int VoiceControl::queryParam()
{
    ParamSelector selector = {};
    selector.size = sizeof(ParamSelector);
    for (quint32 &word : selector.mask)
        word = 0xFFFFFFFFu;
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = &selector;
    request.headerSize = RecordSize;
    request.headerCallback = &VoiceControl::copyRecord;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    // A failed query leaves the controls and m_queryOk as they were.
    if (result != 0)
        return result;
    const ByteRecord &r = m_record;
    m_pVoice->setChecked(r.u8(4) != 0);
    // Levels the operator cannot use while voice control is off look that way from the start.
    OnVoiceCtrlClicked();
    FormKit::showValue(m_pLevel1984, r.u8(6));
    FormKit::showValue(m_pLevel1985, r.u8(5));
    // The codec goes before the rate: a changed codec index rebuilds the rate list, and on a first
    // read, with m_queryOk still false, selects a default rate. In the reverse order that default
    // would replace the device's rate.
    FormKit::showValue(m_pCodec, r.u8(7));
    FormKit::showValue(m_pRate, r.u8(9));
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    return 0;
}

int VoiceControl::setParam()
{
    // Without a read, the bytes that no control covers would not be the device's own, so the save
    // is refused with 1.
    if (!m_loginHandle || !m_queryOk)
        return 1;
    // The controls overwrite bytes 4 to 7 and 9 of a copy. The rest keep the values read, and
    // m_record itself stays unchanged until sendHeaderEdits receives it.
    ByteRecord r = m_record;
    r.setU8(4, m_pVoice->isChecked() ? 1 : 0);
    r.setU8(6, quint8(FormKit::valueOf(m_pLevel1984)));
    r.setU8(5, quint8(FormKit::valueOf(m_pLevel1985)));
    r.setU8(7, quint8(FormKit::valueOf(m_pCodec)));
    r.setU8(9, quint8(FormKit::valueOf(m_pRate)));
    return sendHeaderEdits(ParamId, r, &m_record);
}
