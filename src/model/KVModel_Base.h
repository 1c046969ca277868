#pragma once

#include <QList>
#include <QObject>

// Base of every node of the group tree and of the registered device: a node kind fixed at
// construction and the check states the device trees show.
class KVModel_Base : public QObject
{
    Q_OBJECT
public:
    enum NodeType { GroupNode = 0, DeviceNode = 1, ChannelNode = 2 };

    explicit KVModel_Base(int nodeType, QObject *parent = nullptr);
    ~KVModel_Base() override;

    int nodeType() const { return m_nodeType; }
    qint8 checkState() const { return m_checkState; }
    qint8 alarmConfigCheckState() const { return m_alarmConfigCheckState; }
    void setAlarmConfigCheckState(int state) { m_alarmConfigCheckState = qint8(state); }

    // The registry is about to remove this device or channel: it still exists, and a device
    // is still logged in. Windows that show it stop their media and close (KVRemovalWatch).
    void announceRemoval();

public slots:
    virtual bool setCheckState(int state);

signals:
    void destroyedRequest(QObject *node);
    void aboutToBeRemoved();

protected:
    // Deletes a node's children, last first, once their signals to this node are cut, so no
    // child reports to a parent that is going or reloading.
    template <typename Node>
    void deleteChildNodes(QList<Node *> &nodes)
    {
        for (int i = nodes.size() - 1; i >= 0; --i) {
            Node *node = nodes.at(i);
            node->disconnect(this);
            node->setParent(nullptr);
            delete node;
        }
        nodes.clear();
    }

public:
    qint8 m_checkState = 0;
    qint8 m_alarmConfigCheckState = 0;
    qint32 m_nodeType = 0;
};
