#pragma once

#include <QWidget>

class KvFileComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The File page of the client settings: the video, picture and report folders, the local
// record file type and the low-disk-space alarm. It checks the threshold while it is typed and
// keeps the alarm box and the threshold consistent; the settings dialog writes the values.
class Widget_Config_File : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinDiskFreeMB = 500;

    explicit Widget_Config_File(QWidget *parent = nullptr);

    QString getVideoSavePath() const;
    QString getPictureSavePath() const;
    QString getReportSavePath() const;
    int getRecordType() const;
    int getDiskFree() const;
    bool isDiskFreeChecked() const;
    void showDiskFreeTip();
    void setDefault();

    KvFileComboBox *videoBox() const { return configfilevideoBox; }
    KvFileComboBox *pictureBox() const { return configfilepictureBox; }
    KvFileComboBox *reportBox() const { return reportFilebox; }
    QComboBox *recordTypeBox() const { return RecordTypeCombox; }
    QCheckBox *diskFreeBox() const { return m_DiskFreecheckBox; }
    QLineEdit *diskFreeEdit() const { return lineEdit; }
    QLabel *recordTypeLabel() const { return RecordType; }
    QLabel *reportLabel() const { return m_labReportFile; }
    // The text of the last tip shown at the threshold edit; empty when none shows.
    QString lastTip() const { return m_lastTip; }

    // The tip text id for a typed threshold: 897 not a number, 894 below 500, 0 none.
    static int thresholdTip(const QString &text);
    // The same, and a threshold more than the video folder's drive holds (or than any drive
    // holds, where it cannot be measured): the size rule's text.
    int thresholdRefusal(const QString &text) const;
    // Refuses the threshold at its edit with that text, and takes the focus there.
    void refuseThreshold(int textId);

public slots:
    void doComboBoxTextChanged();
    void dotextEditedResponse(const QString &freeDisk);
    void StateChangeRes(int state);

private:
    void setupForm();
    void setUp();
    void showTip(int textId);
    void videoFolderChosen();

    QLabel *videolabel = nullptr;
    KvFileComboBox *configfilevideoBox = nullptr;
    QLabel *picturelabel = nullptr;
    KvFileComboBox *configfilepictureBox = nullptr;
    QLabel *m_labReportFile = nullptr;
    KvFileComboBox *reportFilebox = nullptr;
    QLabel *RecordType = nullptr;
    QComboBox *RecordTypeCombox = nullptr;
    QCheckBox *m_DiskFreecheckBox = nullptr;
    QLineEdit *lineEdit = nullptr;
    QLabel *label = nullptr;
    QString m_lastTip;
};
