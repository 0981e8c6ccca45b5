#include "Icons.h"

#include "Controls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QStyle>

namespace {
const QJsonObject &table()
{
    static const QJsonObject doc = [] {
        QFile f(QStringLiteral(":/data/shell/image_lists.json"));
        if (!f.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(f.readAll()).object();
    }();
    return doc;
}

void ensureTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without a desktop session the toolkit knows no theme; take the installed one.
    const QString name = QIcon::themeName();
    if ((name.isEmpty() || name == QLatin1String("hicolor"))
        && QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}
} // namespace

QIcon ThemeOrStandardIcon(const QString &themeName, const QString &standardName)
{
    ensureTheme();
    if (!themeName.isEmpty()) {
        // Themes ship full-colour names, symbolic ones, or symbolic pictures only.
        for (const QString &candidate :
             {themeName, themeName + QStringLiteral("-symbolic"),
              themeName + QStringLiteral("-symbolic.symbolic")}) {
            if (QIcon::hasThemeIcon(candidate))
                return QIcon::fromTheme(candidate);
        }
    }
    if (!standardName.isEmpty() && qApp) {
        const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
        bool ok = false;
        const int value = e.keyToValue(standardName.toLatin1().constData(), &ok);
        if (ok)
            return qApp->style()->standardIcon(QStyle::StandardPixmap(value));
    }
    return {};
}

void FillImageList(TImageList &list, const QString &listName)
{
    const QJsonArray rows = table().value(listName).toArray();
    for (const QJsonValue &v : rows) {
        const QJsonArray row = v.toArray();
        list.SetIcon(row.at(0).toString().toInt(),
                     ThemeOrStandardIcon(row.at(1).toString(), row.at(2).toString()));
    }
}

QIcon ButtonIcon(const QString &buttonName)
{
    const QJsonArray rows = table().value(QStringLiteral("buttons")).toArray();
    for (const QJsonValue &v : rows) {
        const QJsonArray row = v.toArray();
        if (row.at(0).toString() == buttonName)
            return ThemeOrStandardIcon(row.at(1).toString(), row.at(2).toString());
    }
    return {};
}
