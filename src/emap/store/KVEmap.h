#pragma once

#include <QObject>
#include <QString>

// One map: a floor-plan picture and the view the editor last left it in.
class KVEmap : public QObject
{
public:
    explicit KVEmap(QObject *parent = nullptr);
    KVEmap(const QString &name, const QString &path, QObject *parent = nullptr);
    // A copy never carries IsOpen: only the record the model holds knows whether the editor
    // shows the map.
    KVEmap(const KVEmap &other);
    KVEmap &operator=(const KVEmap &other);

    qint64 ID = 0;
    QString Name;
    QString Path;
    double ZoomRate = 0;
    double CoordinateX = 0;
    double CoordinateY = 0;
    double Width = 0;
    double Height = 0;
    bool IsOpen = false;
};
