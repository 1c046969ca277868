#pragma once

#include <QComboBox>

// The client's combo box: plain list view, the client's item delegate, ten visible items.
// Its list opens at least as wide as its longest entry, however narrow the box: entries that
// differ only at their end (addresses, device names) stay apart.
class KvComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit KvComboBox(QWidget *parent = nullptr);

    // The width the open list needs to show every entry whole (never below the box's own).
    int popupWidthNeeded() const;

    void showPopup() override;
};
