#pragma once

#include <QWidget>

class KVConfig;
class KvComboBox;
class QCheckBox;
class QLabel;

// The General page of the client settings: language, log keeping time, sound on several
// channels, auto-login and resuming the live view. It shows the stored values and offers
// getters; the settings dialog writes them.
class Widget_Config_General : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Config_General(QWidget *parent = nullptr);

    uint getLanguage() const;
    int getLogKeepingTime() const;
    bool isMultiSoundChecked() const;
    bool isAutoOpenSoundChecked() const;
    bool isAutoLoginChecked() const;
    bool isLiveViewStatusChecked() const;
    void setAutoLoginChecked(bool checked);
    void setDefault();

    // The text id of the language of a bit number; 0 for bits without a language.
    static int languageTextId(int bit);
    static QString languageText(int bit);

    KvComboBox *languageBox() const { return languagecomboBox; }
    KvComboBox *logKeepingTimeBox() const { return logKTimecomboBox; }
    QCheckBox *multiSoundBox() const { return mEnMultiSound; }
    QCheckBox *autoOpenSoundBox() const { return mAutoOpensound; }
    QCheckBox *autoLoginBox() const { return logincheckBox; }
    QCheckBox *liveViewStatusBox() const { return statuecheckBox; }

public slots:
    void Languageboxtip(const QString &text);
    void LogKTimeboxtip(const QString &text);

private:
    void setupForm();
    void setUp();

    KVConfig *m_pConfig = nullptr;
    QLabel *languagelabel = nullptr;
    KvComboBox *languagecomboBox = nullptr;
    QLabel *viewlabel_2 = nullptr;
    KvComboBox *logKTimecomboBox = nullptr;
    QCheckBox *mEnMultiSound = nullptr;
    QCheckBox *mAutoOpensound = nullptr;
    QCheckBox *logincheckBox = nullptr;
    QCheckBox *statuecheckBox = nullptr;
};
