#pragma once

#include <QItemDelegate>

class QCheckBox;

// Item delegate whose check indicators are drawn as real check boxes, so that the style sheet's
// check-box rules apply to them.
class KvCheckedItemDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit KvCheckedItemDelegate(QObject *parent = nullptr);
    ~KvCheckedItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void drawCheck(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                   Qt::CheckState state) const override;

private:
    QCheckBox *m_pCheckBox = nullptr;
};
