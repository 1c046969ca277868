#pragma once

#include "ChannelTablePage.h"

// Each channel's recording state on a recorder with IP channels (parameter 702, 32 bytes a
// channel), read only.
class RecordInfo : public ChannelTablePage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 52, ParamId = 702, RecordSize = 32 };

    explicit RecordInfo(QWidget *parent = nullptr);
    void initControls() override;

protected:
    QStringList cells(const QByteArray &record, int index) const override;
    QString ipPrefix() const override { return QStringLiteral("IP"); }
};
