#pragma once

#include <QFont>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

// The section list of the configuration frame: ten checkable header buttons, each over a panel
// of page buttons. Panels start collapsed (height 0); the frame places the page buttons and
// opens or closes a panel when its header is clicked.
class ListTreeWidget : public QWidget
{
    Q_OBJECT
public:
    enum { SectionCount = 10, HeaderHeight = 32 };

    explicit ListTreeWidget(QWidget *parent = nullptr);

    QPushButton *header(int section) const;
    QWidget *panel(int section) const;
    QVBoxLayout *panelLayout(int section) const;
    // The header's section, or -1.
    int sectionOf(const QObject *header) const;

    // Hides or shows a section's header (and its panel while the header is checked); an index
    // above 9 is ignored.
    void setSectionVisible(int section, bool visible);
    bool isSectionVisible(int section) const;
    void setHeaderFont(const QFont &font);
    void setHeaderIconSize(const QSize &size);
    void setPanelObjectName(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The headers share the font asked for, made smaller where the longest title would be cut
    // in the list's width.
    void fitHeaderFont();

    QFont m_headerFont;
    QPushButton *m_headers[SectionCount] = {};
    QWidget *m_panels[SectionCount] = {};
    QVBoxLayout *m_panelLayouts[SectionCount] = {};
    bool m_sectionVisible[SectionCount] = {};
};
