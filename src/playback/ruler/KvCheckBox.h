#pragma once

#include <QCheckBox>

// A check box that reports itself with its new state.
class KvCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit KvCheckBox(const QString &text, QWidget *parent = nullptr);

signals:
    void stateChanged(KvCheckBox *sender, int state);

public slots:
    void stateChangedResponse(int state);
};
