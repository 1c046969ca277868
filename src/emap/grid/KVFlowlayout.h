#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// Lays its items left to right and wraps them into rows, each item at its size hint.
class KVFlowlayout : public QLayout
{
public:
    // margin, hSpacing, vSpacing: -1 lets the style decide.
    explicit KVFlowlayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~KVFlowlayout() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    int horizontalSpacing() const;
    int verticalSpacing() const;

private:
    int doLayout(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric metric) const;
    int itemSpacing(const QLayoutItem *item, Qt::Orientation orientation, int layoutSpacing) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace = -1;
    int m_vSpace = -1;
};
