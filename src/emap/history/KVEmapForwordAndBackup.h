#pragma once

#include <QObject>
#include <QPointer>
#include <QStack>

class KVEMapsModel;

// The maps the operator looked at, stepped through like a browser's history. An entry is a map
// identifier or -1 for the thumbnail grid; the steps answer -2 when there is nowhere to go and
// skip maps deleted meanwhile.
class KVEmapForwordAndBackup : public QObject
{
public:
    enum : int { Grid = -1, Nowhere = -2 };

    explicit KVEmapForwordAndBackup(KVEMapsModel *model, QObject *parent = nullptr);

    void visit(int entry);
    void setCurrent(int entry) { m_current = entry; }
    int current() const { return m_current; }
    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    int goBack();
    int goForward();

private:
    int step(QStack<int> &from, QStack<int> &to);

    QStack<int> m_back;
    QStack<int> m_forward;
    QPointer<KVEMapsModel> m_model;
    int m_current = Grid;
};
