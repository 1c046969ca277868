#pragma once

#include <QComboBox>

// The client's combo box: plain list view, the client's item delegate, ten visible items.
class KvComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit KvComboBox(QWidget *parent = nullptr);
};
