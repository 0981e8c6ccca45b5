#include "TagsTargetUidModel.h"

#include "base/Texts.h"
#include "mktools/TagsEditPanel.h"
#include "shell/ui/Icons.h"

QIcon UidKindIcon(TUIDType kind)
{
    switch (kind) {
    case utTrack: return ThemeOrStandardIcon(QStringLiteral("video-x-generic"), QStringLiteral("SP_MediaPlay"));
    case utChapter: return ThemeOrStandardIcon(QStringLiteral("bookmark-new"), QStringLiteral("SP_FileDialogDetailedView"));
    case utAttachment: return ThemeOrStandardIcon(QStringLiteral("mail-attachment"), QStringLiteral("SP_FileIcon"));
    default: return ThemeOrStandardIcon(QStringLiteral("media-optical"), QStringLiteral("SP_DriveDVDIcon"));
    }
}

TTagsTargetUidModel::TTagsTargetUidModel(TResolver resolve, QObject *parent)
    : TTitledTableModel({QString(), QString()}, parent), m_resolve(std::move(resolve))
{
}

QVariant TTagsTargetUidModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        return section == 0 ? LangComponentText(357) : OwnText(QStringLiteral("UID"));
    return TTitledTableModel::headerData(section, orientation, role);
}

TTargetClass *TTagsTargetUidModel::Target(int row) const
{
    TTargetsClass *targets = m_resolve ? m_resolve() : nullptr;
    return targets && row >= 0 && row < targets->Count() ? targets->GetTarget(row) : nullptr;
}

int TTagsTargetUidModel::rowCount(const QModelIndex &parent) const
{
    TTargetsClass *targets = m_resolve ? m_resolve() : nullptr;
    return parent.isValid() || !targets ? 0 : targets->Count();
}

QVariant TTagsTargetUidModel::data(const QModelIndex &index, int role) const
{
    const TTargetClass *t = Target(index.row());
    if (!t)
        return {};
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? UidKindName(t->Kind) : t->UID;
    if (role == Qt::DecorationRole && index.column() == 0)
        return UidKindIcon(t->Kind);
    return {};
}
