#pragma once

#include <QLabel>

class KVEmap;

// The picture of a thumbnail; a double-click asks to open its map.
class KVPicLable : public QLabel
{
    Q_OBJECT
public:
    explicit KVPicLable(KVEmap *emap, QWidget *parent = nullptr);

    KVEmap *emap() const { return m_emap; }
    // Loads the map's picture scaled to width x height (width x width when height is 0),
    // ignoring the aspect ratio. A missing file shows text 474, an unreadable one 473.
    void setPicture(int width, int height);
    // setPicture for many labels at once: the pictures are decoded side by side, then shown
    // (and their messages given) in the labels' order.
    static void setPictures(const QList<KVPicLable *> &labels, int width, int height);

signals:
    void editPiclableRequest(KVPicLable *picLable, bool fromHistory);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    KVEmap *m_emap = nullptr;
    // What the shown picture was made from: the grid reloads every picture on each layout
    // pass, and a large floor plan need not be decoded again while its file is unchanged.
    QString m_loadedKey;
};
