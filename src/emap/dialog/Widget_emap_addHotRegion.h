#pragma once

#include "KVPicLable.h"
#include "Widget_DialogBase.h"

#include <QList>
#include <QPointer>

class KVEmap;
class KVPicLable;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// Picks the maps the open map shall link to: one row per linkable map with a check box, the
// new hot region's name and its colour, edited in place.
class Widget_emap_addHotRegion : public Widget_DialogBase
{
    Q_OBJECT
public:
    Widget_emap_addHotRegion(KVPicLable *openMap, const QList<KVEmap *> &maps,
                             QWidget *parent = nullptr);

    const QList<KVEmap *> &maps() const { return m_maps; }
    QTableWidget *mapsTable() const { return m_table; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *cancelButton() const { return m_cancel; }

private slots:
    void yes();
    void cancel();
    void clickItemResponse(QTableWidgetItem *pItem);
    void currentItemChangedResponse(QTableWidgetItem *current, QTableWidgetItem *previous);
    void getHotRegionColor(const QString &colorName);
    void getHotRegionName(const QString &hotRegionName);

private:
    QTableWidget *m_table = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
    QPointer<KVPicLable> m_openMap;
    QList<KVEmap *> m_maps;
};
