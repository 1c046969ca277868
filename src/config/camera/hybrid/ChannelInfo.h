#pragma once

#include "ChannelTablePage.h"

// Each channel's state, text and stream formats on a recorder with IP channels (parameter
// 701, 96 bytes a channel), read only.
class ChannelInfo : public ChannelTablePage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 53, ParamId = 701, RecordSize = 96 };

    explicit ChannelInfo(QWidget *parent = nullptr);
    void initControls() override;

protected:
    QStringList cells(const QByteArray &record, int index) const override;
    QString ipPrefix() const override { return QStringLiteral("IP"); }
};
