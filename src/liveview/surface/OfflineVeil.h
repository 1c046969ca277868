#pragma once

#include <QWidget>

// Laid over a video surface whose picture stopped moving because its device went away: the
// last picture shows dimmed under the channel state's word, so a frozen picture is never
// taken for a quiet scene. Made when first needed; it takes no mouse input, so the cell under
// it keeps its selection and drags.
class OfflineVeil : public QWidget
{
    Q_OBJECT
public:
    // How much of the picture stays visible under the veil (alpha of the black laid over it).
    static constexpr int DimAlpha = 150;

    explicit OfflineVeil(QWidget *surface);

    void setText(const QString &text);
    QString text() const { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
