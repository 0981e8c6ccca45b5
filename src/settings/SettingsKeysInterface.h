#pragma once
// What other folders use of the settings: each unit registers the table of its settings keys
// (section, key, how to reach the value, the settings-page control) with SettingsRegistry(),
// and its apply routine for the end of its section. The settings file then reads those values
// at start and writes them at close; a key without a registered owner is kept in the file as it
// stands. A binding must not outlive what it refers to: an owner that ends before the program
// reaches its object through a getter that answers null then (While), or takes its keys back
// (Unbind). The stores with files of their own (key bindings, favourites) get their paths from
// the shell; the key-binding store registers its save as the step before the section
// "MKVToolNix":
//   SettingsRegistry().BeforeSectionSaved("MKVToolNix", "hotkeys", [] { ... });
#include "shell/Colors.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <variant>

class TChapterConverter;

// A value on its way between the file and its owner: Booleans, every integer width (as
// qint64), strings and enumeration names (QString), lists and colours.
using TSettingValue = std::variant<bool, qint64, QString, QStringList, TColor>;

struct TSettingBinding
{
    std::function<TSettingValue()> get;
    std::function<void(const TSettingValue &)> set;
    // False while the owning object does not exist; the key is then kept as it stands.
    std::function<bool()> present;
    // objectName of the settings-page control that edits the value (empty: none).
    QString component;
    // A password (BindSecret): never written back; it leaves the file once its holder took it.
    bool secret = false;
    // For a password: hands a value found in the file to its holder, who answers (at once, later,
    // or never) true once the secret service took it (the file may lose it then), false when it
    // only serves this run from memory.
    std::function<void(const QString &clear, std::function<void(bool stored)> answer)> takeSecret = nullptr;

    bool isPresent() const { return get && set && (!present || present()); }
};

// ---- bindings to variables -------------------------------------------------------------------

inline TSettingBinding BindVar(bool &v)
{
    return {[&v] { return TSettingValue(v); }, [&v](const TSettingValue &x) { v = std::get<bool>(x); }, {}, {}};
}

// Any integer variable; the file's number arrives already cut to the key's width.
template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
TSettingBinding BindVar(T &v)
{
    return {[&v] { return TSettingValue(qint64(v)); },
            [&v](const TSettingValue &x) { v = T(std::get<qint64>(x)); }, {}, {}};
}

inline TSettingBinding BindVar(QString &v)
{
    return {[&v] { return TSettingValue(v); }, [&v](const TSettingValue &x) { v = std::get<QString>(x); }, {}, {}};
}

inline TSettingBinding BindVar(QStringList &v)
{
    return {[&v] { return TSettingValue(v); }, [&v](const TSettingValue &x) { v = std::get<QStringList>(x); },
            {}, {}};
}

inline TSettingBinding BindColorVar(TColor &v)
{
    return {[&v] { return TSettingValue(v); }, [&v](const TSettingValue &x) { v = std::get<TColor>(x); }, {}, {}};
}

// ---- bindings to getters and setters ----------------------------------------------------------

inline TSettingBinding BindBool(std::function<bool()> get, std::function<void(bool)> set)
{
    return {[get] { return TSettingValue(get()); }, [set](const TSettingValue &x) { set(std::get<bool>(x)); }, {},
            {}};
}

inline TSettingBinding BindInt(std::function<qint64()> get, std::function<void(qint64)> set)
{
    return {[get] { return TSettingValue(get()); }, [set](const TSettingValue &x) { set(std::get<qint64>(x)); },
            {}, {}};
}

// Strings and enumeration names.
inline TSettingBinding BindText(std::function<QString()> get, std::function<void(const QString &)> set)
{
    return {[get] { return TSettingValue(get()); }, [set](const TSettingValue &x) { set(std::get<QString>(x)); },
            {}, {}};
}

inline TSettingBinding BindList(std::function<QStringList()> get, std::function<void(const QStringList &)> set)
{
    return {[get] { return TSettingValue(get()); },
            [set](const TSettingValue &x) { set(std::get<QStringList>(x)); }, {}, {}};
}

inline TSettingBinding BindColor(std::function<TColor()> get, std::function<void(TColor)> set)
{
    return {[get] { return TSettingValue(get()); }, [set](const TSettingValue &x) { set(std::get<TColor>(x)); },
            {}, {}};
}

// A password the file must not hold: it reads as empty, and a clear text found in the file goes
// to `take` with an answer to call: true once the secret service took it, false when it only
// serves this run from memory. The answer may come at once, late (a service that asks the user to
// unlock it first), or never: the file keeps the value until it came. The value reaches `take` at
// the key's place in the reading, or after a reading that stopped before it; a save takes one
// typed into the file meanwhile the same way. The file loses a value only after its holder has
// it: the lines that hold it are emptied on the file's bytes once the service took it (the
// passwords of one reading together, once each has its answer), or, for a value that serves
// this run only, once the owner says that the window told the user so (SettingsSecretsSaid). A
// key whose lines hold different values gives none of them: they all stay in the file, and the
// status line says so.
using TSecretTake = std::function<void(const QString &clear, std::function<void(bool stored)> answer)>;
inline TSettingBinding BindSecret(TSecretTake take)
{
    TSettingBinding b = BindText([] { return QString(); },
                                 [take](const QString &clear) {
                                     if (!clear.isEmpty())
                                         take(clear, [](bool) {});
                                 });
    b.secret = true;
    b.takeSecret = std::move(take);
    return b;
}

// The owner of a password that serves this run only calls this once the window has told the user
// so: the settings file then loses the lines that hold it.
void SettingsSecretsSaid();

// An enumeration variable stored by value name: names[i] is the name of value i.
template <class E>
    requires std::is_enum_v<E>
TSettingBinding BindEnum(E &v, std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list.append(QString::fromLatin1(n));
    return BindText([&v, list] { return list.value(int(v)); },
                    [&v, list](const QString &name) {
                        const qsizetype i = list.indexOf(name);
                        if (i >= 0)
                            v = E(i);
                    });
}

// The same binding, only while `present` says its owner exists.
inline TSettingBinding While(std::function<bool()> present, TSettingBinding b)
{
    b.present = std::move(present);
    return b;
}

// ---- the tables -----------------------------------------------------------------------------

struct TSettingRow
{
    const char *key;
    TSettingBinding binding;
    const char *component = nullptr;
};

class TSettingsRegistry
{
public:
    void Bind(const QString &section, const QString &key, TSettingBinding binding);
    // One owner's table of one section.
    void BindTable(const QString &section, std::initializer_list<TSettingRow> rows);
    void Unbind(const QString &section, const QString &key);
    // Runs after the section was read whole (the owners' apply routines). One step per owner
    // and section: registering again replaces it, so a remade owner does not run twice.
    void OnSectionRead(const QString &section, const QString &owner, std::function<void()> step);
    // Runs before the section is written; one per owner as above.
    void BeforeSectionSaved(const QString &section, const QString &owner, std::function<void()> step);
    // Runs once the file was read (or the reading stopped), after every section's step and
    // after the passwords left the file (a word on the status line that the sections read later
    // would reset); one per owner.
    void AfterLoad(const QString &owner, std::function<void()> step);

    // The binding of a key whose owner exists, else nullptr.
    const TSettingBinding *Find(const QString &section, const QString &key) const;
    // "Section.Key" of every binding, its owner present or not.
    QStringList BoundNames() const;
    // Section and key of every password (BindSecret), its owner present or not.
    QList<QPair<QString, QString>> SecretKeys() const;
    void RunSectionRead(const QString &section) const;
    void RunBeforeSectionSaved(const QString &section) const;
    void RunAfterLoad() const;
    void Clear();

    TSettingsRegistry();
    ~TSettingsRegistry();
    TSettingsRegistry(const TSettingsRegistry &) = delete;
    TSettingsRegistry &operator=(const TSettingsRegistry &) = delete;

private:
    struct TData;
    std::unique_ptr<TData> d;
};

// The program's registry, filled by the owners when the settings object is made.
TSettingsRegistry &SettingsRegistry();

// The converter page's table: section "ChapEdit_Converter" read into and written from the
// converter object that `converter` gives (while it gives none the keys stay as stored); `apply`
// runs after the section was read (the page's ApplySettings).
void RegisterChapterConverterSettings(TSettingsRegistry &registry, std::function<TChapterConverter *()> converter,
                                      std::function<void()> apply = {});

// What is wrong with the bindings of a registry: names that are no settings key, and bindings
// whose value is not of their key's kind ("Section.Key: ..."). Empty when all is well; every
// owner's test can ask it about its table.
QStringList SettingsBindingFaults(const TSettingsRegistry &registry);
