#include "Icons.h"

#include "Controls.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPluginLoader>
#include <QSet>
#include <QSettings>
#include <QStyle>

#include <functional>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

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

// The names of the icon files of the theme, of the themes it inherits and of the fallbacks, in
// any of their folders. The toolkit cannot find a theme icon whose name is not among them, and
// looking for one it does not have walks every folder of every theme in the chain (again for
// each shorter name up to a dash): some milliseconds a name, where listing the folders once
// costs about as much as one such miss.
class TThemeFileNames
{
public:
    explicit TThemeFileNames(const QString &theme)
    {
        // The toolkit reads SVG icons only through its icon engine plugin.
        m_svg = !QPluginLoader::staticPlugins().isEmpty();
        for (const QString &path : QCoreApplication::libraryPaths())
            if (!QDir(path + QStringLiteral("/iconengines")).isEmpty(QDir::Files))
                m_svg = true;
        QStringList themes;
        if (!theme.isEmpty())
            themes.append(theme);
        else
            appendFallbackThemes(themes);
        for (qsizetype i = 0; i < themes.size(); ++i) {
            for (const QString &base : QIcon::themeSearchPaths()) {
                const QString folder = base + QLatin1Char('/') + themes.at(i);
                if (!QFileInfo(folder).isDir())
                    continue;
                addFolder(folder, 0, false);
                QSettings index(folder + QStringLiteral("/index.theme"), QSettings::IniFormat);
                for (const QString &parent : index.value(QStringLiteral("Icon Theme/Inherits")).toStringList())
                    if (!parent.trimmed().isEmpty() && !themes.contains(parent.trimmed()))
                        themes.append(parent.trimmed());
            }
            if (i == themes.size() - 1)
                appendFallbackThemes(themes);
        }
        // Icons without a theme: any picture the toolkit reads.
        for (const QString &folder : QIcon::fallbackSearchPaths())
            addFolder(folder, 0, true);
    }

    bool Contains(const QString &name) const { return m_names.contains(name); }

private:
    static void appendFallbackThemes(QStringList &themes)
    {
        for (const QString &last : {QIcon::fallbackThemeName(), QStringLiteral("hicolor")})
            if (!last.isEmpty() && !themes.contains(last))
                themes.append(last);
    }

    void addFile(const QString &fileName, bool anyPicture)
    {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0)
            return;
        const QStringView ext = QStringView(fileName).mid(dot + 1);
        if (anyPicture || ext == u"png" || ext == u"xpm" || (m_svg && ext == u"svg"))
            m_names.insert(fileName.left(dot));
    }

    // Themes nest their folders two deep (size, then context); deeper is no theme.
    void addFolder(const QString &folder, int depth, bool anyPicture)
    {
        if (folder.startsWith(QLatin1Char(':'))) { // resources
            QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                it.next();
                if (it.fileInfo().isDir()) {
                    if (depth < 4)
                        addFolder(it.filePath(), depth + 1, anyPicture);
                } else {
                    addFile(it.fileName(), anyPicture);
                }
            }
            return;
        }
        // Plain directory reads: the themes hold thousands of files in hundreds of folders.
        const QByteArray path = QFile::encodeName(folder);
        DIR *dir = opendir(path.constData());
        if (!dir)
            return;
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            bool isDir = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat st;
                const QByteArray full = path + '/' + entry->d_name;
                isDir = ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (isDir) {
                if (depth < 4)
                    addFolder(folder + QLatin1Char('/') + QString::fromUtf8(entry->d_name), depth + 1, anyPicture);
            } else {
                // File names are UTF-8 to the toolkit here; this decoder is the quicker one.
                addFile(QString::fromUtf8(entry->d_name), anyPicture);
            }
        }
        closedir(dir);
    }

    QSet<QString> m_names;
    bool m_svg = false;
};

QIcon findThemeOrStandardIcon(const QString &themeName, const QString &standardName);

// An icon made when it is first needed (drawn, measured, asked whether it is null): most icons
// of the image lists and of the pages not shown yet are never needed, and a theme icon the
// theme lacks, or a standard icon the style composes, costs milliseconds to make.
class TDeferredIconEngine : public QIconEngine
{
public:
    // knownNotNull: the icon will not be null, so asking (as tab bars and headers do for their
    // size) need not make it.
    explicit TDeferredIconEngine(std::function<QIcon()> make, bool knownNotNull = false)
        : m_make(std::move(make)), m_knownNotNull(knownNotNull)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    // size is in device pixels here, as the icon asks its engine for them.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return m_make && m_knownNotNull ? false : icon().isNull(); }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QString key() const override { return QStringLiteral("MorvaneDeferredIcon"); }
    QIconEngine *clone() const override { return new TDeferredIconEngine(*this); }

private:
    QIcon &icon()
    {
        if (m_make) {
            m_icon = m_make();
            m_make = nullptr;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    bool m_knownNotNull;
    QIcon m_icon;
};

QIcon deferred(std::function<QIcon()> make, bool knownNotNull = false)
{
    return QIcon(new TDeferredIconEngine(std::move(make), knownNotNull));
}

// The Fusion style has a picture of its own for every standard icon up to the line edit's
// clear button but two, whatever the icon theme: whether one of the others is null is known
// without making it (making some walks every icon theme for a name none has).
bool styleDrawsStandardIcon(const QStyle *style, QStyle::StandardPixmap icon)
{
    return style && style->name() == QLatin1String("fusion") && icon <= QStyle::SP_LineEditClearButton
        && icon != QStyle::SP_DirLinkOpenIcon && icon != QStyle::SP_VistaShield;
}

bool themeMayHave(const QString &name)
{
    static std::unique_ptr<TThemeFileNames> names;
    static QString namesOf;
    const QString theme = QIcon::themeName();
    if (!names || namesOf != theme) {
        names = std::make_unique<TThemeFileNames>(theme);
        namesOf = theme;
    }
    return names->Contains(name);
}

// Icons made once and handed out again while the source that draws them (the style, the
// theme) stays the same. They go with the application object, not after it. Each pair of key
// and source types is its own cache.
template <typename Key, typename Source>
QIcon cachedIcon(const Key &key, const Source &source, std::function<QIcon()> make,
                 bool knownNotNull = false)
{
    static QHash<Key, QIcon> made;
    static Source madeFor{};
    static const QCoreApplication *clearedWith = nullptr;
    if (clearedWith != qApp) {
        clearedWith = qApp;
        made.clear();
        qAddPostRoutine([] {
            made.clear();
            madeFor = Source{};
            clearedWith = nullptr;
        });
    }
    if (madeFor != source) {
        made.clear();
        madeFor = source;
    }
    if (const auto it = made.constFind(key); it != made.constEnd())
        return it.value();
    const QIcon icon = deferred(std::move(make), knownNotNull);
    made.insert(key, icon);
    return icon;
}
} // namespace

QIcon StandardIcon(QStyle::StandardPixmap icon)
{
    // Several standard icons cost milliseconds each (the style looks for theme icons first).
    const QStyle *style = QApplication::style();
    return cachedIcon(int(icon), style, [icon] { return QApplication::style()->standardIcon(icon); },
                      styleDrawsStandardIcon(style, icon));
}

QIcon ThemeIconOr(const QString &name, QStyle::StandardPixmap fallback)
{
    // As QIcon::fromTheme with a fallback decides; the fallback is only made when it is taken.
    const QIcon icon = ThemeIcon(name);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return StandardIcon(fallback);
    return icon;
}

QIcon ThemeIcon(const QString &name)
{
    // The toolkit also takes the name cut at its last dash, and so on.
    for (QStringView part(name); !part.isEmpty();) {
        if (themeMayHave(part.toString()))
            return QIcon::fromTheme(name);
        const qsizetype dash = part.lastIndexOf(u'-');
        if (dash < 0)
            break;
        part = part.left(dash);
    }
    return QIcon();
}

QIcon ThemeOrStandardIcon(const QString &themeName, const QString &standardName)
{
    ensureTheme();
    if (!qApp)
        return findThemeOrStandardIcon(themeName, standardName);
    // The image lists and panels ask for the same icons many times over; the answer only
    // changes with the theme.
    return cachedIcon(themeName + QLatin1Char('\n') + standardName, QIcon::themeName(),
                      [themeName, standardName] { return findThemeOrStandardIcon(themeName, standardName); });
}

namespace {
QIcon findThemeOrStandardIcon(const QString &themeName, const QString &standardName)
{
    if (!themeName.isEmpty()) {
        // Themes ship full-colour names, symbolic ones, or symbolic pictures only.
        for (const QString &candidate :
             {themeName, themeName + QStringLiteral("-symbolic"),
              themeName + QStringLiteral("-symbolic.symbolic")}) {
            if (themeMayHave(candidate) && QIcon::hasThemeIcon(candidate))
                return QIcon::fromTheme(candidate);
        }
    }
    if (!standardName.isEmpty() && qApp) {
        const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
        bool ok = false;
        const int value = e.keyToValue(standardName.toLatin1().constData(), &ok);
        if (ok)
            return StandardIcon(QStyle::StandardPixmap(value));
    }
    return {};
}
} // namespace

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
