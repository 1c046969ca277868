/*
 * Builds the general settings page, loads the stored values into it and gives them back through
 * getters, leaving the saving to its user. The language list is made from a bit mask, and each row
 * carries its own bit value as data, so a row number alone does not identify a language. The log
 * keeping time, by contrast, is stored as the row number itself. The slots are connected only
 * after the lists are filled and do no more than keep the tooltips in step with the selection. A
 * null configuration is tolerated and leaves the language list empty.
 */
#include "Widget_Config_General.h"

#include "KVConfig.h"
#include "KvComboBox.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Bits 0-15 of the language mask; bits 7 and 10 are two file sets of the same language.
const int kLanguageTexts[16] = {1577, 1573, 1598, 1580, 1600, 1601, 1581, 1586,
                                1579, 1588, 1586, 1833, 1597, 2132, 1587, 1596};
} // namespace

Widget_Config_General::Widget_Config_General(QWidget *parent)
    : QWidget(parent),
      m_pConfig(Model_ServiceLocator::getConfig())
{
    // The controls must exist before their captions are set, and setUp then fills them with
    // values.
    setupForm();
    languagelabel->setText(getText(900));
    viewlabel_2->setText(getText(901));
    mEnMultiSound->setText(getText(902));
    mAutoOpensound->setText(getText(905));
    logincheckBox->setText(getText(903));
    statuecheckBox->setText(getText(904));
    setUp();
}

void Widget_Config_General::setupForm()
{
    resize(359, 184);
    auto *main = new QVBoxLayout(this);
    auto *languageRow = new QHBoxLayout;
    languagelabel = new QLabel(this);
    languagelabel->setFixedSize(154, 15);
    languagecomboBox = new KvComboBox(this);
    languagecomboBox->setObjectName(QStringLiteral("languagecomboBox"));
    languagecomboBox->setFixedSize(165, 25);
    languagecomboBox->setItemDelegate(new KvItemDelegate(languagecomboBox));
    languagecomboBox->setIconSize(QSize(160, 18));
    languageRow->addWidget(languagelabel);
    languageRow->addWidget(languagecomboBox);
    languageRow->addStretch();
    main->addLayout(languageRow);

    auto *logRow = new QHBoxLayout;
    viewlabel_2 = new QLabel(this);
    viewlabel_2->setFixedSize(154, 15);
    logKTimecomboBox = new KvComboBox(this);
    logKTimecomboBox->setObjectName(QStringLiteral("logKTimecomboBox"));
    logKTimecomboBox->setFixedSize(165, 25);
    logKTimecomboBox->setItemDelegate(new KvItemDelegate(logKTimecomboBox));
    logRow->addWidget(viewlabel_2);
    logRow->addWidget(logKTimecomboBox);
    logRow->addStretch();
    main->addLayout(logRow);

    auto *boxes = new QFormLayout;
    mEnMultiSound = new QCheckBox(this);
    mAutoOpensound = new QCheckBox(this);
    logincheckBox = new QCheckBox(this);
    logincheckBox->setFixedSize(322, 20);
    statuecheckBox = new QCheckBox(this);
    statuecheckBox->setFixedSize(322, 20);
    boxes->addRow(mEnMultiSound);
    boxes->addRow(mAutoOpensound);
    boxes->addRow(logincheckBox);
    boxes->addRow(statuecheckBox);
    main->addLayout(boxes);
    main->addStretch();
}

// The bounds check guards the table, so a bit such as -1 or 16 gives 0 instead of reading outside
// it.
int Widget_Config_General::languageTextId(int bit)
{
    return bit >= 0 && bit < 16 ? kLanguageTexts[bit] : 0;
}

QString Widget_Config_General::languageText(int bit)
{
    return getText(languageTextId(bit));
}

void Widget_Config_General::setUp()
{
    // Without a configuration the mask is 0 and no language is offered.
    const uint mask = m_pConfig ? m_pConfig->m_languageMask.uintValue() : 0;
    const uint current = m_pConfig ? m_pConfig->m_languageCurrent.uintValue() : 0;
    languagecomboBox->clear();
    int currentRow = -1;
    // Only bits 0-15 name a language; higher bits of a mask offer nothing.
    for (int bit = 0; bit < 16; ++bit) {
        // The row's value is the single bit, not its number. A mask of 5 gives two rows, bit 0
        // with value 1 and bit 2 with value 4.
        const uint value = 1u << bit;
        if (!(mask & value))
            continue;
        // count() is taken before the row is added, so it is the number this row is about to get.
        // With mask 5 and current value 4, the second row is remembered as 1.
        if (value == current && currentRow < 0)
            currentRow = languagecomboBox->count();
        languagecomboBox->addItem(QIcon(), languageText(bit), value);
    }
    // A current value that is not on offer, or that has several bits set, matches no row and falls
    // back to the first one. On an empty list nothing becomes selected.
    languagecomboBox->setCurrentIndex(currentRow >= 0 ? currentRow : 0);

    // The order of these texts is the stored format, since loading and getLogKeepingTime both use
    // the bare row number.
    logKTimecomboBox->addItems({getText(907), getText(908), getText(909)});
    const int keeping = m_pConfig ? m_pConfig->m_logKeepingTime.intValue() : 0;
    // A stored value outside the list shows no item (and saves as -1).
    logKTimecomboBox->setCurrentIndex(keeping >= 0 && keeping < 3 ? keeping : -1);

    // Without a configuration the check boxes stay as created, unticked.
    if (m_pConfig) {
        mEnMultiSound->setChecked(m_pConfig->m_enableMultiSound.boolValue());
        mAutoOpensound->setChecked(m_pConfig->m_autoOpenSound.boolValue());
        logincheckBox->setChecked(m_pConfig->m_autoLogin.boolValue());
        statuecheckBox->setChecked(m_pConfig->m_liveViewStatus.boolValue());
    }
    // Hidden but still loaded, so isAutoOpenSoundChecked goes on returning the stored value until
    // setDefault clears it.
    mAutoOpensound->hide();

    // Connected after the lists are filled, so the tooltip slots run only for later changes.
    connect(languagecomboBox, &QComboBox::currentTextChanged, this,
            &Widget_Config_General::Languageboxtip);
    connect(logKTimecomboBox, &QComboBox::currentTextChanged, this,
            &Widget_Config_General::LogKTimeboxtip);
}

// Returns the bit value of the selected row, such as 4 for bit 2, and 0 when the list is empty.
uint Widget_Config_General::getLanguage() const
{
    return languagecomboBox->count() > 0 ? languagecomboBox->currentData().toUInt() : 0;
}

int Widget_Config_General::getLogKeepingTime() const
{
    // Gives 0 to 2 for the three rows and -1 when none is selected.
    return logKTimecomboBox->currentIndex();
}

bool Widget_Config_General::isMultiSoundChecked() const
{
    return mEnMultiSound->isChecked();
}

bool Widget_Config_General::isAutoOpenSoundChecked() const
{
    return mAutoOpensound->isChecked();
}

bool Widget_Config_General::isAutoLoginChecked() const
{
    return logincheckBox->isChecked();
}

bool Widget_Config_General::isLiveViewStatusChecked() const
{
    return statuecheckBox->isChecked();
}

void Widget_Config_General::setAutoLoginChecked(bool checked)
{
    logincheckBox->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// These defaults are fixed here and not read from the configuration. They change only the
// controls.
void Widget_Config_General::setDefault()
{
    // The first row is the lowest bit in the mask, so the default language depends on what is
    // offered: a mask of 6 selects the value 2.
    languagecomboBox->setCurrentIndex(0);
    logKTimecomboBox->setCurrentIndex(0);
    mEnMultiSound->setChecked(false);
    mAutoOpensound->setChecked(false);
    logincheckBox->setChecked(false);
    statuecheckBox->setChecked(true);
}

void Widget_Config_General::Languageboxtip(const QString &text)
{
    Q_UNUSED(text)
    languagecomboBox->setToolTip(languagecomboBox->currentText());
}

void Widget_Config_General::LogKTimeboxtip(const QString &text)
{
    Q_UNUSED(text)
    logKTimecomboBox->setToolTip(logKTimecomboBox->currentText());
}
