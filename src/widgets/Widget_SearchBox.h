#pragma once

#include <QFrame>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

// A text field with a search button; only the button starts a search.
class Widget_SearchBox : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_SearchBox(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_pEdit; }
    QPushButton *searchButton() const { return m_pBtn; }

signals:
    void searchRequest(const QString &text);

public slots:
    void searchBtnClicked();

private:
    QHBoxLayout *m_pLayout = nullptr;
    QLineEdit *m_pEdit = nullptr;
    QPushButton *m_pBtn = nullptr;
};
