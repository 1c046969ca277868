#pragma once

#include <QFrame>

class CaptureSearchWidget;
class FileSearchWidget;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class QVBoxLayout;

// The file manager page: the group tree beside a picture search and a video search. Tree clicks
// reach both searches; Delete and Save As act on the search shown; the tree is disabled while
// that search looks for files of no known device or channel.
class Widget_FileManagement : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_FileManagement(QWidget *parent = nullptr);

    CaptureSearchWidget *pictureSearch() const { return m_pCaptureSearch; }
    FileSearchWidget *videoSearch() const { return m_pVideoSearch; }
    FileSearchWidget *currentSearch() const;
    QTreeView *treeView() const { return m_pTreeView; }
    QTabWidget *tabs() const { return tabWidget; }
    QFrame *treeFrame() const { return m_pGroupTreeWidget; }
    QToolButton *deleteButton() const { return m_pDeleteBtn; }
    QToolButton *saveAsButton() const { return m_pSaveAsBtn; }
    QPushButton *showButton() const { return m_pBtnShow; }

public slots:
    void deleteFiles();
    void savaAs();
    void showOrHideWidget();
    void checkStatus();

private:
    QFrame *m_pGroupTreeWidget = nullptr;
    QVBoxLayout *m_pGroupLayout = nullptr;
    QPushButton *m_pBtnShow = nullptr;
    QTabWidget *tabWidget = nullptr;
    QFrame *frame = nullptr;
    QToolButton *m_pDeleteBtn = nullptr;
    QToolButton *m_pSaveAsBtn = nullptr;
    CaptureSearchWidget *m_pCaptureSearch = nullptr;
    FileSearchWidget *m_pVideoSearch = nullptr;
    QTreeView *m_pTreeView = nullptr;
};
