#pragma once

#include "KvComboBox.h"

// Page input kit: an entry chosen by the operator (activated; setCurrentIndex stays silent)
// reports an edit while the page is ready.
class ComboBox : public KvComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);
    ~ComboBox() override;

private slots:
    void doCurrentIndexChanged(int index);
};
