#pragma once

#include <QWidget>

class QLineEdit;

// The alarm kit's name editor, for shock sensors.
class AlarmKitSub1 : public QWidget
{
    Q_OBJECT
public:
    explicit AlarmKitSub1(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name();
    QLineEdit *nameEdit() const { return m_pName; }

private:
    QLineEdit *m_pName = nullptr;
    QString m_name;
};
