#pragma once

#include <QPixmap>
#include <QWidget>

class Picture_label;
class QLabel;
class QTimer;
class QVBoxLayout;

// One toast: a small frameless window that closes itself 3000 ms after it was shown or after
// the mouse last left it, and deletes itself when closed.
class Widget_Popup : public QWidget
{
    Q_OBJECT

public:
    enum Kind { Text = 0, Picture = 1, Recording = 2, TextFile = 3 };
    static constexpr int kLifeMs = 3000;
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;
    // The smallest font a long message is shrunk to before its end is cut.
    static constexpr int kSmallestTextPx = 9;

    explicit Widget_Popup(QWidget *parent = nullptr);

    // Fills the toast for the kind; false (nothing started) for a kind outside 0-3 or a file
    // whose extension does not belong to the kind.
    bool setMessage(const QString &text, int kind);

    QSize sizeHint() const override;

    // Where a toast goes on an available desktop area of that size, with stackIndex toasts
    // of the service still open below it.
    static QPoint placement(const QSize &availableArea, int stackIndex = 0);

    int kind() const { return m_kind; }
    QString filePath() const { return m_filePath; }
    QLabel *textLabel() const { return m_pTextLabel; }
    Picture_label *pictureLabel() const { return m_pPictureLabel; }
    // Whether the picture shown with the message is still being read.
    bool isReadingPicture() const { return m_readingPicture; }
    QTimer *closeTimer() const { return m_pCloseTimer; }

signals:
    // A recording's picture was clicked: the record player should play the file.
    void openVideoFileRequest(const QString &path);

public slots:
    void openFile();
    void openFolder(const QString &path);
    void closeResponse();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void fitTextToRoom();

    QVBoxLayout *m_pLayout;
    QTimer *m_pCloseTimer;
    Picture_label *m_pPictureLabel;
    QLabel *m_pTextLabel;
    // The picture reading whose result is still wanted.
    quint64 m_reading = 0;
    bool m_readingPicture = false;
    int m_kind = Text;
    QString m_filePath;
};
