#pragma once
// The UID list of a Targets element as a view over the element itself. The element is looked
// up on every call, so a deleted tree node is never read through a stale pointer.
#include "model/MatroskaTags.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <functional>

QIcon UidKindIcon(TUIDType kind);

class TTagsTargetUidModel : public QAbstractTableModel
{
public:
    using TResolver = std::function<TTargetsClass *()>;

    explicit TTagsTargetUidModel(TResolver resolve, QObject *parent = nullptr);

    // The element or its UIDs changed outside the model.
    void Refresh();
    TTargetClass *Target(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

private:
    TResolver m_resolve;
    QStringList m_titles{QStringLiteral("UID type"), QStringLiteral("UID")};
};
