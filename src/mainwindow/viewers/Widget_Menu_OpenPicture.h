#pragma once

#include "Widget_DialogBase.h"

#include <QSize>

class KvFileComboBox;
class QLabel;

// The picture viewer: shows one picture file scaled to the dialog (800 wide, or 550 high when
// that is taller), read through PictureReader. Entries that are no pictures leave the file
// list again; every picture not shown is said in its place with the reason.
class Widget_Menu_OpenPicture : public Widget_DialogBase
{
    Q_OBJECT
public:
    static constexpr int ShownWidth = 800;
    static constexpr int MaxShownHeight = 550;

    Widget_Menu_OpenPicture(void *data, QWidget *parent);

    void setPictureFile(const QString &path);
    KvFileComboBox *fileCombo() const { return m_pSelectPicture; }
    QLabel *pictureLabel() const { return m_pShowPicture; }
    // The size a picture of that size is shown at.
    static QSize shownSize(const QSize &pictureSize);
    static bool isPictureFile(const QString &path);
    // The largest picture file read: a capture of the client is a few hundred kilobytes.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

public slots:
    void OpenFile();

private:
    void refuse(const QString &path, const QString &why);

    KvFileComboBox *m_pSelectPicture = nullptr;
    QLabel *m_pShowPicture = nullptr;
};
