/*
 * Builds the settings page for the save folders, the recording file type and the low-disk-space
 * alarm, fills it from the configuration and answers its getters from what the controls hold. It
 * reads the configuration but writes nothing back to it. Construction creates the controls, loads
 * the stored values and then connects the signals, so loading does not set off the slots. Later,
 * each edit of the threshold passes through the refusal check to a tip, while a folder change
 * ticks the alarm box and, for the video folder, also looks at local playback and free space.
 */
#include "Widget_Config_File.h"

#include "FieldHint.h"
#include "KVConfig.h"
#include "KVLocalDiskInfo.h"
#include "KVLocalRecordTreeHooks.h"
#include "KVRegistryNotices.h"
#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "ValueRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace {
// Fetched anew at each use rather than kept. setUp, videoFolderChosen and setDefault dereference
// the result unchecked, so the configuration must exist before the page is built.
KVConfig *config()
{
    return Model_ServiceLocator::getConfig();
}

// Once the box is connected, refilling it can raise currentTextChanged and so tick the alarm box
// through doComboBoxTextChanged.
void setSingleFolder(KvFileComboBox *box, const QString &folder)
{
    box->clear();
    box->addItem(folder);
    box->setToolTip(folder);
}

// The threshold as typed; 0 when it is not a number.
int thresholdOf(const QString &text, bool *isNumber = nullptr)
{
    // toInt fails on empty text, letters and numbers beyond the int range such as 3000000000. The
    // flag is what tells the resulting 0 from a typed 0.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (isNumber)
        *isNumber = ok;
    return ok ? value : 0;
}
} // namespace

Widget_Config_File::Widget_Config_File(QWidget *parent)
    : QWidget(parent)
{
    setupForm();
    setUp();
}

void Widget_Config_File::setupForm()
{
    auto *main = new QVBoxLayout(this);
    // The pointers are taken by reference, so each call fills the two members passed to it. They
    // must be filled here before setUp uses them.
    auto addFolderRow = [&](QLabel *&caption, KvFileComboBox *&box, const char *name) {
        caption = new QLabel(this);
        box = new KvFileComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setFixedWidth(320);
        main->addWidget(caption);
        main->addWidget(box);
    };
    addFolderRow(videolabel, configfilevideoBox, "configfilevideoBox");
    addFolderRow(picturelabel, configfilepictureBox, "configfilepictureBox");
    addFolderRow(m_labReportFile, reportFilebox, "reportFilebox");
    RecordType = new QLabel(this);
    RecordTypeCombox = new QComboBox(this);
    RecordTypeCombox->setObjectName(QStringLiteral("RecordTypeCombox"));
    main->addWidget(RecordType);
    main->addWidget(RecordTypeCombox);

    auto *alarmRow = new QHBoxLayout;
    m_DiskFreecheckBox = new QCheckBox(this);
    lineEdit = new QLineEdit(this);
    lineEdit->setFixedWidth(40);
    label = new QLabel(this);
    alarmRow->addWidget(m_DiskFreecheckBox);
    alarmRow->addWidget(lineEdit);
    alarmRow->addWidget(label);
    alarmRow->addStretch();
    main->addLayout(alarmRow);
    main->addStretch();
}

void Widget_Config_File::setUp()
{
    const KVConfig *c = config();
    struct Folder
    {
        KvFileComboBox *box;
        const ConfigKey *key;
        int titleId;
    };
    // Ties each box to its configuration key and to the text id of its folder dialog's title.
    const Folder folders[] = {{configfilevideoBox, &c->m_videoPath, 898},
                              {configfilepictureBox, &c->m_picturePath, 899},
                              {reportFilebox, &c->m_reportPath, 2112}};
    for (const Folder &f : folders) {
        const QString stored = f.key->stringValue();
        f.box->addItem(stored);
        f.box->setDialogTitle(getText(f.titleId));
        f.box->setFileMode(QFileDialog::Directory);
        f.box->setOption(QFileDialog::ShowDirsOnly);
        f.box->setStartDirectory(stored);
    }
    // Called directly for the tooltips. It also ticks the alarm box, so the stored state has to be
    // set after it, not before.
    doComboBoxTextChanged();
    m_DiskFreecheckBox->setChecked(c->m_isSetDiskFree.boolValue());
    lineEdit->setText(QString::number(c->m_diskFree.intValue()));
    // StateChangeRes is not connected yet, so the edit's enabled state must be matched to the
    // check box by hand.
    lineEdit->setEnabled(m_DiskFreecheckBox->isChecked());

    for (const Folder &f : folders)
        connect(f.box, &KvFileComboBox::currentTextChanged, this,
                &Widget_Config_File::doComboBoxTextChanged);
    connect(lineEdit, &QLineEdit::textEdited, this, &Widget_Config_File::dotextEditedResponse);
    connect(m_DiskFreecheckBox, &QCheckBox::stateChanged, this,
            &Widget_Config_File::StateChangeRes);

    videolabel->setText(getText(890));
    picturelabel->setText(getText(893));
    m_labReportFile->setText(getText(2113));
    RecordType->setText(getText(1832));
    m_DiskFreecheckBox->setText(getText(891));
    label->setText(getText(892));
    // The row number is the stored file type: 0 is rf and 1 is AVI. Reordering the rows would
    // change what saved settings mean.
    RecordTypeCombox->addItems({QStringLiteral("rf"), QStringLiteral("AVI")});
    RecordTypeCombox->setCurrentIndex(c->recordFileType());

    const bool custom = c->isGeneric();
    RecordType->setVisible(custom);
    RecordTypeCombox->setVisible(custom);
    // Hiding a box does not empty it: getReportSavePath and getRecordType still return the loaded
    // values.
    m_labReportFile->setVisible(c->isDrisk());
    reportFilebox->setVisible(c->isDrisk());
}

QString Widget_Config_File::getVideoSavePath() const
{
    return configfilevideoBox->currentText();
}

QString Widget_Config_File::getPictureSavePath() const
{
    return configfilepictureBox->currentText();
}

QString Widget_Config_File::getReportSavePath() const
{
    return reportFilebox->currentText();
}

int Widget_Config_File::getRecordType() const
{
    // With no row selected the index is -1, which is reported as type 0.
    return qMax(0, RecordTypeCombox->currentIndex());
}

// Text that is not a number comes back as 0, which is below MinDiskFreeMB, so one comparison
// catches both cases.
int Widget_Config_File::getDiskFree() const
{
    return thresholdOf(lineEdit->text());
}

bool Widget_Config_File::isDiskFreeChecked() const
{
    return m_DiskFreecheckBox->isChecked();
}

int Widget_Config_File::thresholdTip(const QString &text)
{
    bool isNumber = false;
    const int value = thresholdOf(text, &isNumber);
    // Tested before the range, since the 0 standing for unreadable text would otherwise get the
    // message for small numbers. Empty text gives 897, while a typed 0 or 499 gives 894 and 500
    // passes.
    if (!isNumber)
        return 897;
    return value < MinDiskFreeMB ? 894 : 0;
}

int Widget_Config_File::thresholdRefusal(const QString &text) const
{
    // Returns early, so the drive is measured only for a number of at least 500.
    if (const int tip = thresholdTip(text))
        return tip;
    quint64 totalMB = 0;
    quint64 freeMB = 0;
    // Measures the folder now chosen in the box, which may not be saved yet. A failed measurement
    // passes on a total of 0.
    if (!KVLocalDiskInfo::diskSpaceMB(configfilevideoBox->currentText(), totalMB, freeMB))
        totalMB = 0;
    // The settings hold the threshold as a whole number of megabytes; no drive holds 2^31 MB.
    return ValueRules::sizeRefusal(thresholdOf(text), qint64(totalMB),
                                   std::numeric_limits<qint32>::max() / 2);
}

void Widget_Config_File::refuseThreshold(int textId)
{
    lineEdit->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, the next key typed replaces the refused number.
    lineEdit->selectAll();
    showTip(textId);
}

void Widget_Config_File::showTip(int textId)
{
    // Id 0 stands for no tip: the remembered text becomes empty, and the hint is given that same
    // empty text.
    m_lastTip = textId ? getText(textId) : QString();
    FieldHint::show(lineEdit, m_lastTip);
}

void Widget_Config_File::showDiskFreeTip()
{
    lineEdit->setFocus(Qt::OtherFocusReason);
    showTip(894);
    lineEdit->clear();
    // setText does not emit textEdited, so putting in the minimum does not run the check again and
    // the tip just shown is not replaced.
    lineEdit->setText(QString::number(MinDiskFreeMB));
}

void Widget_Config_File::dotextEditedResponse(const QString &freeDisk)
{
    lineEdit->setFocus(Qt::OtherFocusReason);
    showTip(thresholdRefusal(freeDisk));
}

void Widget_Config_File::StateChangeRes(int state)
{
    // A partly checked state matches neither branch and changes nothing.
    if (state == Qt::Unchecked) {
        lineEdit->setEnabled(false);
        // A disabled edit cannot be corrected by the user, so it must not keep an invalid number.
        // 120 or unreadable text becomes 500, while 800 stays.
        if (getDiskFree() < MinDiskFreeMB)
            lineEdit->setText(QString::number(MinDiskFreeMB));
    } else if (state == Qt::Checked) {
        lineEdit->setEnabled(true);
    }
}

void Widget_Config_File::doComboBoxTextChanged()
{
    for (KvFileComboBox *box : {configfilevideoBox, configfilepictureBox, reportFilebox})
        box->setToolTip(box->currentText());
    // Choosing any of the three folders switches the alarm on, and through StateChangeRes this
    // enables the threshold edit.
    m_DiskFreecheckBox->setChecked(true);
    // sender() is null when setUp calls this directly, so opening the page neither shows a notice
    // nor measures the drive.
    if (sender() == configfilevideoBox)
        videoFolderChosen();
}

void Widget_Config_File::videoFolderChosen()
{
    if (KVLocalRecordTreeHooks::isLocalPlaybackOpen()) {
        // Local playback reads the recordings under the current folder: keep it while it runs.
        KVRegistryNotices::showTextId(895);
        configfilevideoBox->insertItem(0, config()->m_videoPath.stringValue());
        configfilevideoBox->setCurrentIndex(0);
        configfilevideoBox->setToolTip(configfilevideoBox->currentText());
    }
    // Read only after the stored folder may have been put back, so the space check below is about
    // the folder that ends up selected.
    const QString folder = configfilevideoBox->currentText();
    const auto freeMB = KVLocalDiskInfo::measureFreeMB(folder);
    // This is the stored threshold, not the number in the edit. A negative one is raised to 0
    // before the unsigned cast, which would otherwise turn it into a huge limit. With a limit of
    // 500, 300 MB free brings the notice and 500 MB does not.
    const int limit = config()->m_diskFree.intValue();
    // A drive that cannot be measured, or a full one, is not reported as low here.
    if (freeMB && *freeMB > 0 && *freeMB < quint64(qMax(limit, 0)))
        KVRegistryNotices::showTextId(896);
}

void Widget_Config_File::setDefault()
{
    const KVConfig *c = config();
    setSingleFolder(configfilevideoBox, c->m_videoPath.defaultValue().toString());
    setSingleFolder(configfilepictureBox, c->m_picturePath.defaultValue().toString());
    setSingleFolder(reportFilebox, c->m_reportPath.defaultValue().toString());
    lineEdit->setText(QString::number(c->m_diskFree.defaultValue().toInt()));
    // Must stay last: refilling the folder boxes above ticks the alarm box, and this line then
    // sets its real default.
    m_DiskFreecheckBox->setChecked(c->m_isSetDiskFree.defaultValue().toBool());
}
