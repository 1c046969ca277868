#pragma once

#include <QStyledItemDelegate>

// The client's item delegate: never draws a focus frame, and takes an extra decoration from
// role Qt::UserRole + 2 when a model provides one.
class KvItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum { ExtraDecorationRole = Qt::UserRole + 2 };

    explicit KvItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // No cell in the client shows a focus frame: every delegate paints from this copy.
    static QStyleOptionViewItem withoutFocusFrame(const QStyleOptionViewItem &option);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // Trees that carry their extra picture under another role say which one here.
    virtual int decorationRole() const { return ExtraDecorationRole; }
};
