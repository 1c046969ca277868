#pragma once

#include <QComboBox>

class QFileDialog;

// A combo box that opens a file or folder chooser instead of its list; every chosen path goes
// to the top of the list.
class KvFileComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit KvFileComboBox(QWidget *parent = nullptr);

    void setDialogTitle(const QString &title);
    void setNameFilter(const QString &filter);
    void setStartDirectory(const QString &dir);
    void setFileMode(int mode);
    void setOption(int option);

    QString startDirectory() const { return m_startDir; }
    QString dialogTitle() const { return m_title; }

    // Runs the chooser as a left-button press does; tests and keyboard users reach it here.
    void openChooser();

signals:
    void currentTextChanged();
    // Emitted with the chooser before it runs modally, so that tests can drive it.
    void chooserOpened(QFileDialog *chooser);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_fileMode = 0;
    int m_option = 0;
    QString m_title;
    QString m_nameFilter;
    QString m_startDir = QStringLiteral(".");
    bool m_optionSet = false;
};
