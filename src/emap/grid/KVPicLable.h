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
    // setPicture for many labels at once: a missing file is told at once, in the labels'
    // order; the pictures are read or decoded off the window's thread and each shown when it
    // is ready, an unreadable one told then.
    static void setPictures(const QList<KVPicLable *> &labels, int width, int height);
    // setPictures with every picture made off the GUI thread, however few the labels: the
    // grid's later batches may hold a single thumbnail.
    static void setPicturesInBackground(const QList<KVPicLable *> &labels, int width,
                                        int height);
    // Whether a picture is still being made for this label.
    bool isLoading() const { return m_request != 0; }

signals:
    void editPiclableRequest(KVPicLable *picLable, bool fromHistory);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    static void loadPictures(const QList<KVPicLable *> &labels, int width, int height);
    void showLoaded(const QImage &image, const QString &key, int errorText);
    void loadInBackground(const QString &path, int width, int height, const QString &key);

    KVEmap *m_emap = nullptr;
    // The picture being made off the GUI thread (0: none) and what it is made from.
    quint64 m_request = 0;
    QString m_requestKey;
    // What the shown picture was made from: the grid reloads every picture on each layout
    // pass, and a large floor plan need not be decoded again while its file is unchanged.
    QString m_loadedKey;
};
