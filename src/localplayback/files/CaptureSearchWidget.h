/*
 * Declares the picture variant of the file search, which fills in the base class's hooks and keeps
 * one viewer window between calls.
 */
#pragma once

#include "Dialog_Base.h"
#include "FileSearchWidget.h"
#include "Widget_Menu_OpenPicture.h"

#include <QPointer>

// Pictures of "file/picture", opened in one picture viewer that later clicks keep up to date.
class CaptureSearchWidget : public FileSearchWidget
{
    Q_OBJECT
public:
    explicit CaptureSearchWidget(QWidget *parent = nullptr);
    ~CaptureSearchWidget() override;

    Dialog_Base *viewerFrame() const { return m_pViewerFrame; }
    Widget_Menu_OpenPicture *viewer() const { return m_pViewer; }

public slots:
    void openSelectedFile(const QString &path) override;
    void doMouseClicked(const QString &path) override;

protected:
    QStringList removeFiles(const QStringList &files) override;
    QStringList searchFolders() const override;
    QStringList fileNameFilters() const override;

private:
    // Both are null until the first picture is opened and turn null again if the window is
    // destroyed elsewhere; openSelectedFile then builds a new pair.
    QPointer<Widget_Menu_OpenPicture> m_pViewer;
    QPointer<Dialog_Base> m_pViewerFrame;
};
