#pragma once

#include <QFrame>

class KVEmap;
class KVPicLable;
class QLabel;
class QVBoxLayout;

// One thumbnail: the map's picture at 200 x 200 with its name under it.
class KVEmapShowWidget : public QFrame
{
public:
    // loadPicture false leaves the picture to a caller that loads many at once.
    explicit KVEmapShowWidget(KVEmap *emap, QWidget *parent = nullptr, bool loadPicture = true);
    ~KVEmapShowWidget() override;

    KVEmap *emap() const { return m_emap; }
    KVPicLable *picLable() const { return m_picLable; }
    QLabel *nameLabel() const { return m_nameLabel; }
    void setSelectedBorder(bool selected);
    void refreshName();

    static QString borderStyle(bool selected);

private:
    KVPicLable *m_picLable = nullptr;
    QLabel *m_nameLabel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    KVEmap *m_emap = nullptr;
    bool m_selectedBorder = false;
};
