#pragma once

#include "FileSearchWidget.h"

// Record files of "file/video", played in the record player; a deleted file takes its picture
// with it.
class VideoSearchWidget : public FileSearchWidget
{
    Q_OBJECT
public:
    explicit VideoSearchWidget(QWidget *parent = nullptr);

public slots:
    void openSelectedFile(const QString &path) override;

protected:
    QStringList removeFiles(const QStringList &files) override;
    QStringList searchFolders() const override;
    QStringList fileNameFilters() const override;
};
