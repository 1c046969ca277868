#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

// The page bar under the thumbnail grid: page numbers in blocks of ten, first / last and
// block buttons, a page spin box and the page total. Pages count from 1 inside the bar; it
// reports the operator's choice 0-based.
class PageButtonBox : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 10;

    explicit PageButtonBox(QWidget *parent = nullptr);

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    QPushButton *pageButton(int i) const { return m_pages[i]; }
    QPushButton *firstButton() const { return m_pBtnFirst; }
    QPushButton *lastButton() const { return m_pBtnLast; }
    QPushButton *previousButton() const { return m_pBtnPrevious; }
    QPushButton *nextButton() const { return m_pBtnNext; }
    QLabel *totalLabel() const { return m_pTotal; }
    QSpinBox *spinBox() const { return m_pSpin; }

public slots:
    void setPageCount(int count);
    void setCurrentPage(int index);

signals:
    void pageIndexChanged(int index);

private slots:
    void turnToPreviousOrNext();
    void sendSelectPageIndex(bool checked);
    void turnToFirst();
    void turnToLast();
    void doSpinBoxValueChanged(int value);

private:
    int pageNumber(int i) const;
    void showBlockFrom(int first);
    void refresh();
    void fitButtonWidths();
    void uncheckCurrent();
    void setTotalText();

    QPushButton *m_pBtnFirst = nullptr;
    QPushButton *m_pBtnLast = nullptr;
    QPushButton *m_pBtnPrevious = nullptr;
    QPushButton *m_pBtnNext = nullptr;
    QPushButton *m_pages[BlockSize] = {};
    QLabel *m_pTotal = nullptr;
    QSpinBox *m_pSpin = nullptr;
    int m_pageCount = 0;
    int m_currentPage = 0;
};
