#pragma once
// The UID list of a Targets element as a view over the element itself. The element is looked
// up on every call, so a deleted tree node is never read through a stale pointer.
#include "model/MatroskaTags.h"

#include "shell/ui/TitledTableModel.h"

#include <QIcon>

#include <functional>

QIcon UidKindIcon(TUIDType kind);

class TTagsTargetUidModel : public TTitledTableModel
{
public:
    using TResolver = std::function<TTargetsClass *()>;

    explicit TTagsTargetUidModel(TResolver resolve, QObject *parent = nullptr);

    TTargetClass *Target(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The titles come from the text tables in the language of the moment ("TagUID-Typ" in German).
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int, Qt::Orientation, const QVariant &, int) override { return false; }

private:
    TResolver m_resolve;
};
