// The window at its first size (990 x 620) in English and in German: on every page and in the
// dialogs a page opens (the favourites window, the shortcut capture, a file dialog) no label,
// button, check box, group title, line edit, tab row, combo item or number of a list is cut off
// or wider than its control (font metrics against geometry), and each page's main buttons lie
// inside the visible area. The same after the language is switched at run time, where also
// every text the user reads is of the language in force, and each named control shows its own
// text in each language.
#include "ProgramRunner.h"
#include "base/Texts.h"
#include "common/MariaDbServer.h"
#include "common/TestSupport.h"
#include "database/ChapterDataBase.h"
#include "database/ui/ChapterDBPage.h"
#include "shell/ui/MainWindowControls.h"
#include "shell/Bars.h"
#include "shell/MessageDialogs.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/ui/Controls.h"
#include "shell/ui/FileDialogRunner.h"
#include "shell/ui/SideWindow.h"
#include "shell/FileDialogs.h"

#include <QAbstractItemDelegate>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTabBar>
#include <QTimer>
#include <QTranslator>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {


// ---- the texts of both languages ----

// A text as the tables hold it: without the shortcut mark, edge blanks, a closing ":" or "...".
QString tableForm(QString t)
{
    t.remove(QLatin1Char('&'));
    t = t.trimmed();
    for (const QString &tail : {QStringLiteral(":"), QStringLiteral("..."), QStringLiteral("\u2026")})
        if (t.endsWith(tail))
            t.chop(tail.size());
    return t.trimmed();
}

const char kOwnTable[] = ":/data/texts/own_components.json";

// Every text of the three tables and of our own tables, by language (0 English, 1 German), and
// the rows that hold each text ("c415" components row 415, "o:Back" our own text "Back").
struct TLanguageTexts
{
    QSet<QString> Of[2];
    QHash<QString, QSet<QString>> Rows[2];
    bool Known(const QString &t) const { return Of[0].contains(t) || Of[1].contains(t); }
    // A text of the other language that this one does not share.
    bool OtherOnly(int lang, const QString &t) const { return Of[1 - lang].contains(t) && !Of[lang].contains(t); }
};

const TLanguageTexts &languageTexts()
{
    static TLanguageTexts texts;
    static bool made = false;
    if (made)
        return texts;
    made = true;
    const QString before = LanguageName();
    auto add = [&](int lang, const QString &t, const QString &row) {
        const QString form = tableForm(t);
        if (form.isEmpty())
            return;
        texts.Of[lang].insert(form);
        texts.Rows[lang][form].insert(row);
    };
    for (int lang : {0, 1}) {
        SetLanguage(lang ? QStringLiteral("ger_def") : QStringLiteral("eng_def"));
        for (int id = 1; id < ComponentTextRows(); ++id)
            add(lang, LangComponentText(id), QStringLiteral("c%1").arg(id));
        for (int id = 1; id < DialogTextRows(); ++id)
            add(lang, LangDialogText(id), QStringLiteral("d%1").arg(id));
        for (int id = 1; id < HelpTextRows(); ++id)
            add(lang, LangHelpText(id), QStringLiteral("h%1").arg(id));
    }
    // Our own tables: columns of each language; a row is named by its file and its English.
    auto own = [&](const char *file, int english, int german) {
        QFile f(QString::fromLatin1(file));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file;
            return;
        }
        for (const QJsonValue &value : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray()) {
            const QJsonArray row = value.toArray();
            const QString key = QLatin1String(file) + QLatin1Char(':') + row.at(english).toString();
            add(0, row.at(english).toString(), key);
            add(1, row.at(german).toString(), key);
        }
    };
    own(kOwnTable, 0, 1);
    own(":/data/disc2mkv/page_messages.json", 1, 2);
    own(":/data/disc2mkv/missing_tools.json", 2, 3);
    SetLanguage(before.isEmpty() ? QStringLiteral("eng_def") : before);
    return texts;
}

// A number, an index ("1.1.1"), a time or a size: data that is unreadable when cut.
bool isNumber(const QString &t)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d[\\d.:,/ ]*$"));
    return number.match(t.trimmed()).hasMatch();
}

// ---- cut texts ----

// The widest line of a caption as drawn ("&" marks a shortcut).
int textWidth(const QFontMetrics &fm, QString text)
{
    text.remove(QLatin1Char('&'));
    int w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

// The width a line edit needs to show `text` whole, as the edit lays out its line.
int lineEditWidth(QLineEdit *e, const QString &text)
{
    const QMargins text_ = e->textMargins();
    const QMargins contents = e->contentsMargins();
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
    // Two pixels of the line's own margin on each side, one for the cursor.
    return e->fontMetrics().horizontalAdvance(text) + 2 * frame + text_.left() + text_.right() + contents.left()
        + contents.right() + 2 * 2 + 1;
}

// The width a control needs to show its caption whole; 0 for none to check. A list shows each
// of its captions whole when chosen, not only the current one; a line edit its grey text, and a
// caption or a number it holds (a path or a name may scroll).
int neededWidth(QWidget *w, const TLanguageTexts &texts)
{
    QStyle *st = w->style();
    const QFontMetrics fm = w->fontMetrics();
    if (auto *divider = qobject_cast<TDivider *>(w))
        return textWidth(fm, divider->text()) + 2 * divider->margin();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()
            || l->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            return 0; // wrapped, rich or shown shortened on purpose (a file path)
        return textWidth(fm, l->text()) + 2 * l->margin() + l->contentsMargins().left() + l->contentsMargins().right();
    }
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->text().isEmpty() ? 0
                                   : textWidth(fm, c->text()) + st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c)
                + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c);
    if (auto *r = qobject_cast<QRadioButton *>(w))
        return r->text().isEmpty() ? 0
                                   : textWidth(fm, r->text()) + st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r)
                + st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
    if (auto *b = qobject_cast<QToolButton *>(w)) {
        if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly
            || (b->toolButtonStyle() == Qt::ToolButtonFollowStyle && !b->icon().isNull()))
            return 0;
        const int icon = b->icon().isNull() || b->toolButtonStyle() == Qt::ToolButtonTextOnly ? 0 : b->iconSize().width();
        const bool beside = b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        return beside ? textWidth(fm, b->text()) + icon + 8 : qMax(textWidth(fm, b->text()) + 4, icon);
    }
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        if (b->text().isEmpty())
            return 0;
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return textWidth(fm, b->text()) + icon + st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
            + 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    }
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title().isEmpty() ? 0 : textWidth(fm, g->title()) + (g->isCheckable() ? 20 : 0) + 12;
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->isEditable())
            return 0;
        // The current item (unless a path or file patterns, which the box may shorten), and in
        // a box that sizes itself to its items every item that is a caption of the tables: it
        // shows whole when chosen. A box made narrower than its items on purpose shows them
        // whole in its list.
        const bool sized = c->sizeAdjustPolicy() == QComboBox::AdjustToContents
            || c->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow;
        int need = 0;
        for (int i = 0; i < c->count(); ++i) {
            const QString item = c->itemText(i);
            const bool current = i == c->currentIndex();
            if (item.isEmpty() || (current && (item.contains(QLatin1Char('/')) || item.contains(QLatin1Char('*'))))
                || (!current && !(sized && texts.Known(tableForm(item)))))
                continue;
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            const int icon = c->itemIcon(i).isNull() ? 0 : c->iconSize().width() + 4;
            // As the box measures its items.
            const QSize content(fm.boundingRect(item).width() + icon, fm.height());
            need = qMax(need, st->sizeFromContents(QStyle::CT_ComboBox, &opt, content, c).width());
        }
        return need;
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        if (e->echoMode() != QLineEdit::Normal)
            return 0;
        if (e->text().isEmpty())
            return e->placeholderText().isEmpty() ? 0 : lineEditWidth(e, e->placeholderText());
        return texts.Known(tableForm(e->text())) || isNumber(e->text()) ? lineEditWidth(e, e->text()) : 0;
    }
    return 0;
}

QString captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    return {};
}

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Tab rows of open files: they show file names and scroll when many are open.
const QStringList kFileTabs = {QStringLiteral("PgC_ChapsMatroska"), QStringLiteral("PgC_ChapsOGG"),
                               QStringLiteral("PgC_ChapsAVCHD"), QStringLiteral("PgC_MT_Edit_Tags"),
                               QStringLiteral("PgC_ChapsConverter")};

// A tab row whose tabs do not all show whole: a tab beyond its ends or the row's scroll arrows.
QString cutTabRow(QTabWidget *tabs)
{
    QTabBar *bar = tabs->tabBar();
    if (!bar->isVisible() || bar->count() == 0)
        return {};
    bool arrows = false;
    for (QToolButton *b : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        arrows = arrows || b->isVisible();
    int left = 0, right = 0;
    QStringList captions;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect r = bar->tabRect(i);
        left = qMin(left, r.left());
        right = qMax(right, r.right() + 1);
        captions << bar->tabText(i);
    }
    if (!arrows && left >= 0 && right <= bar->width())
        return {};
    return QStringLiteral("%1 tab row \"%2\": %3 of %4 px").arg(nameOf(tabs), captions.join(QStringLiteral("\", \"")))
        .arg(bar->width()).arg(right - left);
}

// Numbers of a tree (a chapter's "1.1.1", a time) that their column cuts, each named by its row's
// place; the tree's own column loses a step of indentation per level.
QStringList cutNumbers(QTreeView *tree)
{
    QStringList cut;
    QAbstractItemModel *model = tree->model();
    if (!model || !tree->isVisible())
        return cut;
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.fontMetrics = tree->fontMetrics();
    option.features |= QStyleOptionViewItem::HasDisplay;
    std::function<void(const QModelIndex &, const QString &)> walk = [&](const QModelIndex &parent, const QString &path) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QString place = path.isEmpty() ? QString::number(r + 1) : path + QLatin1Char('.') + QString::number(r + 1);
            for (int c = 0; c < model->columnCount(parent); ++c) {
                if (tree->isColumnHidden(c) || tree->header()->sectionSize(c) == 0)
                    continue;
                const QModelIndex index = model->index(r, c, parent);
                const QString text = index.data().toString();
                if (text.isEmpty() || !isNumber(text))
                    continue;
                const int need = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
                const int room = tree->visualRect(index).width();
                if (room < need)
                    cut << QStringLiteral("%1 row %2 column %3 \"%4\": %5 of %6 px").arg(nameOf(tree), place).arg(c)
                               .arg(text).arg(room).arg(need);
            }
            const QModelIndex first = model->index(r, 0, parent);
            if (tree->isExpanded(first))
                walk(first, place);
        }
    };
    walk({}, {});
    return cut;
}

// Controls inside the visible part of `root` whose caption does not fit.
QStringList cutCaptions(QWidget *root)
{
    const TLanguageTexts &texts = languageTexts();
    QStringList cut;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (!w->isVisible() || w->width() <= 1 || w->visibleRegion().isEmpty())
            continue;
        // Parts of compound controls draw their own way.
        if (qobject_cast<QComboBox *>(w->parentWidget()) || w->inherits("QTabBar") || w->inherits("QHeaderView")
            || (w->parentWidget() && w->parentWidget()->inherits("QTabBar")))
            continue;
        // A page that scrolls sideways hides the ends of its rows.
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->horizontalScrollBar()->isVisible())
            cut << QStringLiteral("%1 scrolls sideways (%2 of %3 px)")
                       .arg(area->parentWidget() ? area->parentWidget()->objectName() : QString())
                       .arg(area->viewport()->width()).arg(area->widget() ? area->widget()->minimumSizeHint().width() : 0);
        if (auto *tabs = qobject_cast<QTabWidget *>(w); tabs && tabs->tabBar()->isVisible()) {
            // A tab row the user switches by hand names every page (file tabs show file names),
            // and shows each whole.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && tabs->tabText(i).trimmed().isEmpty())
                    cut << QStringLiteral("%1 tab %2 (%3) has no caption").arg(tabs->objectName()).arg(i)
                               .arg(tabs->widget(i)->objectName());
            if (const QString row = cutTabRow(tabs); !row.isEmpty() && !kFileTabs.contains(tabs->objectName()))
                cut << row;
        }
        if (auto *tree = qobject_cast<QTreeView *>(w))
            cut << cutNumbers(tree);
        const int need = neededWidth(w, texts);
        if (need > w->width())
            cut << QStringLiteral("%1 \"%2\": %3 of %4 px").arg(nameOf(w), captionOf(w)).arg(w->width()).arg(need);
    }
    return cut;
}

// Whether a control is wholly inside the window and not hidden under a scroll area's edge.
bool wholeInView(QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    return w->visibleRegion().boundingRect() == w->rect();
}

void settle(QWidget &w)
{
    // Layouts run on posted events; the window is shown at its size.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    w.repaint();
}

struct TPageCase
{
    const char *Name;
    std::function<void(TFrm_mrv &)> Show;
    QStringList MainButtons;
};

void click(TFrm_mrv &w, const char *button)
{
    auto *b = w.Component<QAbstractButton>(QString::fromLatin1(button));
    ASSERT_TRUE(b) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Chapters nested three deep: the lists number the deepest "1.1.1".
const char kNestedChapters[] =
    "<?xml version=\"1.0\"?><Chapters><EditionEntry><ChapterAtom>"
    "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Opening</ChapterString></ChapterDisplay>"
    "<ChapterAtom><ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Titles</ChapterString></ChapterDisplay>"
    "<ChapterAtom><ChapterTimeStart>00:00:02.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Names</ChapterString></ChapterDisplay>"
    "</ChapterAtom></ChapterAtom></ChapterAtom></EditionEntry></Chapters>";

QString nestedChaptersFile()
{
    static QString path;
    if (path.isEmpty()) {
        path = testsupport::makeTempDir(QStringLiteral("layoutfiles")) + QStringLiteral("/nested.xml");
        EXPECT_TRUE(testsupport::writeFile(path, QByteArray(kNestedChapters)));
    }
    return path;
}

QList<TPageCase> pages()
{
    QList<TPageCase> p;
    auto editor = [](const char *sideButton, const char *editorButton) {
        return [=](TFrm_mrv &w) {
            SideBar->SelectPage(QString::fromLatin1(sideButton));
            if (editorButton)
                ChapEditsBar->SelectEditor(QString::fromLatin1(editorButton));
            Q_UNUSED(w);
        };
    };
    p << TPageCase{"Matroska chapter", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_Matroska")(w);
                       // A file with nested chapters first (the database uploads the first tab).
                       if (w.Pages().ChapEdits.PgC_ChapsMatroska->count() < 2) {
                           Features().LoadSystem->LoadSingleFile(nestedChaptersFile());
                           ASSERT_TRUE(apptest::waitForFileLoad());
                       }
                       click(w, "SpB_mV_CtrlBa_XML_new");
                       click(w, "SpB_mV_CtrlBa_XML_Chap_addFirst");
                   }, {}};
    p << TPageCase{"Matroska edition", [=](TFrm_mrv &w) { click(w, "SpB_mV_CtrlBa_XML_Edition_addFirst"); }, {}};
    p << TPageCase{"Multiple chapters", [](TFrm_mrv &) { FeatureBar->OpenMultiChaps(); },
                   {"BiB_MultiChaps_OK", "BiB_MultiChaps_OKExit", "BiB_MultiChaps_Exit"}};
    p << TPageCase{"Chapter naming", [](TFrm_mrv &) { FeatureBar->OpenChapNaming(); },
                   {"BiB_ChapNaming_OK", "BiB_ChapNaming_OKExit", "BiB_ChapNaming_Exit"}};
    p << TPageCase{"Time adjustments", [](TFrm_mrv &) { FeatureBar->OpenTimeEdit(); },
                   {"BiB_TimeEdit_MoveCut_OK", "BiB_TimeEdit_MoveCut_OKExit", "BiB_TimeEdit_Exit"}};
    p << TPageCase{"Split chapters", [](TFrm_mrv &) { FeatureBar->OpenSplitChaps(); },
                   {"BiB_SplitChaps_Split", "BiB_SplitChaps_Split_Exit", "BiB_SplitChaps_Exit"}};
    p << TPageCase{"OGG", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_OGG")(w);
                       click(w, "SpB_mV_CtrlBa_AVCHD_OGG_new");
                   }, {}};
    p << TPageCase{"multiAVCHD", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_AVCHD")(w);
                       click(w, "SpB_mV_CtrlBa_AVCHD_OGG_new");
                   }, {}};
    p << TPageCase{"Converter", editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_Converter"), {}};
    p << TPageCase{"Database", editor("SpB_Sidebar_database", nullptr), {"BiB_DB_Login", "BiB_DB_Login_NewAccount"}};
    p << TPageCase{"Blu-ray", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_Disk2mkv", nullptr)(w);
                       Disc2mkvBar->SelectTool(QStringLiteral("SpB_D2mkvBar_Bluray"));
                   }, {"SpB_D2m_BD_Start", "SpB_D2m_BD_Reset"}};
    p << TPageCase{"DVD", [](TFrm_mrv &) { Disc2mkvBar->SelectTool(QStringLiteral("SpB_D2mkvBar_DVD")); },
                   {"SpB_D2m_DVD_Start", "SpB_D2m_DVD_Reset"}};
    p << TPageCase{"Tags", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_Matroska", nullptr)(w);
                       MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_Tags"));
                   }, {}};
    p << TPageCase{"Menu", [](TFrm_mrv &) { MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_Menu")); }, {}};
    p << TPageCase{"Multi-MKV", [](TFrm_mrv &) { MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_MultiMKV")); },
                   {"SpB_MT_MultiMKV_Create"}};
    return p;
}

class LayoutTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        config = testsupport::makeTempDir(QStringLiteral("layout"));
        testsupport::writeFile(config + QStringLiteral("/Morvane.ini"),
                               QStringLiteral("[Morvane]\nLanguage=%1\n").arg(QLatin1String(GetParam())).toUtf8());
        languageTexts();
    }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
    QString config;
};

// The database page as a logged-in user sees it, against the private server: a search with a
// record chosen, the edit mode started from the window's menu with a record chosen, the busy
// row over it, and the upload mode. The record's chapters and the first tab's are nested three
// deep. Logs out at the end.
void visitDatabaseModes(TFrm_mrv &w, const std::function<void(const QString &)> &check)
{
    testsupport::ChapterDbServer *db = testsupport::sharedChapterDb();
    ASSERT_TRUE(db->server.running()) << db->server.error().toStdString();
    auto *page = dynamic_cast<TChapterDB *>(Features().ChapterDB);
    ASSERT_TRUE(page);
    auto idle = [page] {
        QDeadlineTimer deadline(60000);
        while (page->Busy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return !page->Busy();
    };
    if (!page->LoggedIn()) {
        ASSERT_TRUE(db->clearTables());
        ASSERT_TRUE(db->server.adminExec(QStringLiteral("USE ") + db->database));
        ASSERT_TRUE(db->server.adminExec(
            QStringLiteral("INSERT INTO users (u_id,u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
                           "VALUES (1,'admin',?,'admin@example.org',2,0,0)"),
            {TChapterDataBase::PasswordDigest(QStringLiteral("admin-pw"))}));
        ASSERT_TRUE(db->server.adminExec(
            QStringLiteral("INSERT INTO movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,m_langietf,"
                           "m_notes,m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps,m_tags) VALUES (1,0,'Heat','',"
                           "'01:30:00.000000000',1,3,'en','',0,1,'25',NULL,?,NULL)"),
            {TChapterDataBase::PackBlob(QString::fromUtf8(kNestedChapters))}))
            << db->server.lastAdminError().toStdString();
        SetChapterDBServerHost(QStringLiteral("127.0.0.1"));
        SetChapterDBServerPort(db->server.port());
        SetChapterDBServerDatabase(db->database);
        SetChapterDBServerUser(db->user);
        SetChapterDBServerPassword(db->password);
        SideBar->SelectPage(QStringLiteral("SpB_Sidebar_database"));
        page->LaE_DB_Login_UserName->setText(QStringLiteral("admin"));
        page->LaE_DB_Login_UserPass->setText(QStringLiteral("admin-pw"));
        QTest::mouseClick(page->BiB_DB_Login, Qt::LeftButton);
        ASSERT_TRUE(idle());
        ASSERT_TRUE(page->LoggedIn());
    }
    // A search by title, typed and sent with Return, and its record chosen.
    SideBar->SelectPage(QStringLiteral("SpB_Sidebar_database"));
    page->LaE_DB_Main_TopSearch_Title->setText(QStringLiteral("Heat"));
    QTest::keyClick(page->LaE_DB_Main_TopSearch_Title, Qt::Key_Return);
    ASSERT_TRUE(idle());
    ASSERT_GT(page->MoviesModel().rowCount(), 0);
    page->VST_DB_Main_Movies->setCurrentIndex(page->MoviesModel().index(0, 0));
    ASSERT_TRUE(idle());
    check(QStringLiteral("database search"));
    const TMainWindowControls &c = w.Controls();
    c.Mit_mrv_DB_ChapEdit->trigger();
    ASSERT_EQ(page->DBTask(), dbtEdit);
    QTest::mouseClick(page->BiB_DB_MoviesEdit_SearchAll, Qt::LeftButton);
    ASSERT_TRUE(idle());
    ASSERT_GT(page->MoviesModel().rowCount(), 0);
    page->VST_DB_Main_Movies->setCurrentIndex(page->MoviesModel().index(0, 0));
    ASSERT_TRUE(idle());
    check(QStringLiteral("database edit mode"));
    if (auto *busy = w.findChild<QWidget *>(QStringLiteral("DB_BusyRow"))) {
        busy->show();
        check(QStringLiteral("database edit mode, busy row"));
        busy->hide();
    }
    c.Mit_mrv_DB_ChapUpload->trigger();
    EXPECT_EQ(page->DBTask(), dbtUp);
    if (page->DBTask() == dbtUp)
        check(QStringLiteral("database upload mode"));
    page->CloseInfoPanel(true);
    c.Mit_mrv_DB_LogOut->trigger();
    ASSERT_TRUE(idle());
    SetChapterDBServerHost(QString());
    SetChapterDBServerPassword(QString());
}

// Shows every page, its inner pages, the database page's other pages and every settings page in
// turn, and runs `check` on each with the place's name.
void visitEveryPage(TFrm_mrv &w, const std::function<void(const QString &)> &check)
{
    // Each page of the page controls shown inside a page (not the tabs of open files).
    auto subPages = [&](const QString &where) {
        const QStringList files = {QStringLiteral("PgC_ChapsMatroska"), QStringLiteral("PgC_ChapsOGG"),
                                   QStringLiteral("PgC_ChapsAVCHD"), QStringLiteral("PgC_MT_Edit_Tags"),
                                   QStringLiteral("PgC_ChapSettings"), QStringLiteral("PgC_mrv"),
                                   QStringLiteral("PgC_Settings")};
        for (QTabWidget *pc : w.findChildren<QTabWidget *>()) {
            if (!pc->isVisible() || files.contains(pc->objectName()))
                continue;
            const int current = pc->currentIndex();
            for (int i = 0; i < pc->count(); ++i) {
                if (!pc->isTabVisible(i))
                    continue;
                pc->setCurrentIndex(i);
                check(where + QStringLiteral(" / ") + pc->widget(i)->objectName() + QLatin1Char(' ') + pc->tabText(i));
            }
            pc->setCurrentIndex(current);
        }
    };
    for (const TPageCase &page : pages()) {
        page.Show(w);
        check(QString::fromLatin1(page.Name));
        for (const QString &b : page.MainButtons)
            EXPECT_TRUE(wholeInView(w.Component<QWidget>(b))) << page.Name << ": " << b.toStdString() << " is out of view";
        subPages(QString::fromLatin1(page.Name));
    }
    // The database page's other pages, shown after a log-in, and the row shown while the
    // server is asked.
    TPageControl *database = w.Pages().Database.PgC_DataBase;
    SideBar->SelectPage(QStringLiteral("SpB_Sidebar_database"));
    for (int i = 0; i < database->count(); ++i) {
        database->setCurrentIndex(i);
        check(QStringLiteral("database ") + database->widget(i)->objectName());
    }
    database->setCurrentIndex(0);
    if (auto *busy = w.findChild<QWidget *>(QStringLiteral("DB_BusyRow"))) {
        busy->show();
        check(QStringLiteral("database busy row"));
        busy->hide();
    } else {
        ADD_FAILURE() << "no busy row on the database page";
    }
    visitDatabaseModes(w, check);
    // Every settings page and its inner pages.
    ASSERT_TRUE(Features().Settings);
    Features().Settings->OpenSettingsTab();
    TPageControl *settings = w.Pages().Settings.PgC_Settings;
    for (int i = 0; i < settings->count(); ++i) {
        settings->setCurrentIndex(i);
        check(QStringLiteral("settings page ") + settings->widget(i)->objectName());
        subPages(QStringLiteral("settings page ") + settings->widget(i)->objectName());
    }
}


// ---- the dialogs a page opens ----

// Runs `open`, which shows a modal dialog and waits in its loop: `check` runs on the dialog once
// it shows, then the dialog is closed as Escape would. Fails when no dialog shows.
void whileModal(const char *what, const std::function<void()> &open, const std::function<void(QWidget *)> &check)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    const QDeadlineTimer deadline(60000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (deadline.hasExpired())
                poll.stop();
            return;
        }
        poll.stop();
        seen = true;
        settle(*modal);
        check(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    open();
    poll.stop();
    EXPECT_TRUE(seen) << what << " did not show";
}

// Opens, as the user does, the favourites window (a page's favourites button), the shortcut
// capture (the key binding editor's) and a file dialog (the chapter editors' Open), and runs
// `check` on each while it shows, with its name.
void visitDialogs(TFrm_mrv &w, const std::function<void(const QString &, QWidget *)> &check)
{
    SideBar->SelectPage(QStringLiteral("SpB_Sidebar_chapters"));
    ChapEditsBar->SelectEditor(QStringLiteral("SpB_mV_ChapEditsBa_Matroska"));
    // A new chapter, chosen: the page shows its name favourites button.
    click(w, "SpB_mV_CtrlBa_XML_Chap_addFirst");
    settle(w);
    auto *favourites = w.Component<QAbstractButton>(QStringLiteral("SpB_ChapSet_Matroska_ChapterNamesNameFavs"));
    ASSERT_TRUE(favourites);
    ASSERT_TRUE(favourites->isVisible() && favourites->isEnabled());
    whileModal("the favourites window", [&] { QTest::mouseClick(favourites, Qt::LeftButton); },
               [&](QWidget *d) { check(QStringLiteral("favourites window"), d); });
    ASSERT_TRUE(Features().Frm_Shortcut);
    whileModal("the shortcut capture", [] { Features().Frm_Shortcut->ShowModal(); },
               [&](QWidget *d) { check(QStringLiteral("shortcut capture"), d); });
    TToolkitFileDialogRunner runner(&w);
    IFileDialogRunner *before = FileDialogRunner();
    SetFileDialogRunner(&runner);
    auto *open = w.Component<QAbstractButton>(QStringLiteral("SpB_mV_FiBa_Open_Files"));
    ASSERT_TRUE(open);
    whileModal("the file dialog", [&] { QTest::mouseClick(open, Qt::LeftButton); },
               [&](QWidget *d) { check(QStringLiteral("file dialog"), d); });
    SetFileDialogRunner(before);
}

// ---- texts of the language in force ----

// A text the user reads in the window; `data` for what shows the user's data or the program's
// state (a list's items, a label beside a field the page fills), where only a text of the other
// language is a fault. `place` names a named control's text (empty for unnamed parts); `toolkit`
// marks the toolkit's own texts in its file dialog.
struct TShownText
{
    QString Where;
    QString Text;
    bool Data = false;
    QString Place;
    bool Toolkit = false;
};

QList<TShownText> shownTexts(QWidget *root)
{
    QList<TShownText> out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    // The toolkit's file dialog: its title and file types are ours, the rest is the toolkit's.
    QFileDialog *fileDialog = nullptr;
    for (QWidget *p = root; p && !fileDialog; p = p->parentWidget())
        fileDialog = qobject_cast<QFileDialog *>(p);
    QHash<QString, int> seen;
    for (QWidget *w : all) {
        if (!w->isVisible())
            continue;
        const QString name = nameOf(w);
        const bool named = !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
        QFileDialog *inDialog = fileDialog;
        for (QWidget *p = w; p && !inDialog; p = p->parentWidget())
            inDialog = qobject_cast<QFileDialog *>(p);
        auto add = [&](const QString &what, const QString &text, bool data) {
            if (text.trimmed().isEmpty())
                return;
            TShownText t{name + QLatin1Char(' ') + what, text, data, {}, false};
            if (named) {
                const QString key = name + QLatin1Char(' ') + what;
                t.Place = key + QLatin1Char('#') + QString::number(seen[key]++);
            }
            t.Toolkit = inDialog && w != inDialog && w->objectName() != QLatin1String("fileTypeCombo");
            out << t;
        };
        if (qobject_cast<QComboBox *>(w->parentWidget()))
            continue; // the line of an editable list shows its item
        if (auto *l = qobject_cast<QLabel *>(w)) {
            const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            // A path shown shortened, or a label without a name of its own beside a field that
            // the page fills (a count, a time) shows data.
            add(QStringLiteral("text"), rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text(),
                l->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            add(QStringLiteral("caption"), b->text(), false);
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            add(QStringLiteral("title"), g->title(), false);
        } else if (auto *c = qobject_cast<QComboBox *>(w); c && !c->isEditable()) {
            // Every item, not only the chosen one; an editable list holds what the user typed
            // or chose (a chapter name template).
            for (int i = 0; i < c->count(); ++i)
                add(QStringLiteral("item %1").arg(i), c->itemText(i), true);
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            add(QStringLiteral("grey text"), e->placeholderText(), false);
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
            QHeaderView *h = nullptr;
            if (auto *tv = qobject_cast<QTreeView *>(v))
                h = tv->header();
            else if (auto *tb = qobject_cast<QTableView *>(v))
                h = tb->horizontalHeader();
            if (h && h->isVisible())
                for (int i = 0; i < v->model()->columnCount(); ++i)
                    if (!h->isSectionHidden(i))
                        add(QStringLiteral("column %1").arg(i), v->model()->headerData(i, Qt::Horizontal).toString(), false);
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            // File tabs carry file names; the other tab rows are captions.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && tabs->tabBar()->isVisible())
                    add(QStringLiteral("tab %1").arg(i), tabs->tabText(i), kFileTabs.contains(tabs->objectName()));
        }
        // A hint is a caption of the tables, not data.
        add(QStringLiteral("hint"), w->toolTip(), false);
        if (w == root && w->isWindow())
            add(QStringLiteral("title"), w->windowTitle(), false);
    }
    return out;
}

// The pieces a text is made of: its lines, the parts joined by " / ", ": " or " - ", and the
// sentences of a hint made of several table texts.
QStringList pieces(const QString &text)
{
    static const QRegularExpression joint(QStringLiteral(" / |: | - |\\n|(?<=[.!?]) "));
    QStringList out;
    for (const QString &p : text.split(joint, Qt::SkipEmptyParts))
        if (!tableForm(p).isEmpty())
            out << p;
    return out;
}

// A text that needs no table: names (a program, a Matroska element: one word without blanks),
// table texts joined by " / ", ": " or " - " or one sentence after another, a unit in brackets,
// a table text with a short name behind it ("User ID").
bool namesOnly(const TLanguageTexts &texts, const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df]{3,}"));
    static const QRegularExpression unit(QStringLiteral("\\s*\\([^()]*\\)"));
    static const QRegularExpression shortName(QStringLiteral("^(.*) [A-Z0-9]{1,4}$"));
    QString t = tableForm(text);
    if (texts.Known(t))
        return true;
    t.remove(unit);
    for (const QString &part : pieces(t)) {
        const QString p = tableForm(part);
        if (!word.match(p).hasMatch() || !p.contains(QLatin1Char(' ')) || texts.Known(p))
            continue;
        const QRegularExpressionMatch m = shortName.match(p);
        if (m.hasMatch() && texts.Known(tableForm(m.captured(1))))
            continue;
        return false;
    }
    return true;
}

// The toolkit's German file dialog texts: a text the toolkit would show in German when its
// catalogue is loaded is English.
bool untranslatedToolkitText(const QString &text)
{
    static QTranslator *german = [] {
        auto *t = new QTranslator;
        if (!t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            ADD_FAILURE() << "Qt's German catalogue (qt6-translations-l10n) is not installed";
        return t;
    }();
    static const char *const contexts[] = {"QFileDialog", "QFileSystemModel", "QPlatformTheme", "QDialogButtonBox",
                                           "QFileDialogTreeView", "QFileDialogPrivate"};
    for (const char *context : contexts)
        for (const QString &form : {text, QString(text).remove(QLatin1Char('&'))}) {
            const QString translated = german->translate(context, form.toUtf8().constData());
            if (!translated.isEmpty() && translated != form)
                return true;
        }
    return false;
}

// Which table row each named control shows, over the visits in both languages: a control shows
// the same row in each language (a key's name is no caption of a button that reads "Back").
class TOwnTexts
{
public:
    // A fault when the text shown at `place` is of no row that fits every text seen there.
    QString Check(const QString &place, const QString &text, int lang)
    {
        const TLanguageTexts &texts = languageTexts();
        const auto found = texts.Rows[lang].constFind(tableForm(text));
        if (found == texts.Rows[lang].constEnd())
            return {};
        // Our own table holds a text that a table has with another meaning ("Back", the key's
        // name): a control that shows it means ours.
        QSet<QString> rows;
        for (const QString &row : *found)
            if (row.startsWith(QLatin1String(kOwnTable)))
                rows.insert(row);
        if (rows.isEmpty())
            rows = *found;
        const auto known = m_rows.find(place);
        if (known == m_rows.end()) {
            m_rows.insert(place, rows);
            m_texts.insert(place, text);
            return {};
        }
        QSet<QString> left = *known;
        left.intersect(rows);
        if (left.isEmpty())
            return QStringLiteral("is not the text of \"%1\"").arg(m_texts.value(place));
        *known = left;
        return {};
    }

private:
    QHash<QString, QSet<QString>> m_rows;
    QHash<QString, QString> m_texts;
};

// Texts shown in `root` that are not of the language `lang` (0 English, 1 German): a text of
// the other language's tables, a caption that no table holds (not data: names, numbers), a
// named control's text that is not its own, and in the toolkit's file dialog, a text the
// toolkit has in German.
QStringList foreignTexts(QWidget *root, int lang, const QString &where, TOwnTexts &own)
{
    const TLanguageTexts &texts = languageTexts();
    // "Total: 3", "2. Chapter", "Chapter 1": a table text with a number beside it.
    static const QRegularExpression counted(QStringLiteral("^(?:\\d+\\.\\s*)?(.*?)(?:\\s*[:(]?\\s*[\\d.,:]*\\)?)$"));
    QStringList faults;
    for (const TShownText &s : shownTexts(root)) {
        if (s.Toolkit) {
            if (lang == 1 && untranslatedToolkitText(s.Text))
                faults << QStringLiteral("toolkit text %1 \"%2\": English").arg(s.Where, s.Text);
            continue;
        }
        QStringList parts = pieces(s.Text);
        if (parts.size() != 1 || parts.first() != s.Text)
            parts.prepend(s.Text);
        bool known = false;
        QStringList foreign;
        for (const QString &piece : parts) {
            const QString t = tableForm(piece);
            const QString core = tableForm(counted.match(t).captured(1));
            for (const QString &form : {t, core})
                if (!form.isEmpty() && texts.OtherOnly(lang, form))
                    foreign << form;
            known = known || texts.Known(t) || texts.Known(core);
        }
        // A whole text that is a table text of this language may have pieces of both.
        if (texts.Of[lang].contains(tableForm(s.Text)))
            foreign.clear();
        if (!foreign.isEmpty())
            faults << QStringLiteral("%1 \"%2\": %3").arg(s.Where, s.Text, lang ? QStringLiteral("English") : QStringLiteral("German"));
        else if (!s.Data && !known && !namesOnly(texts, s.Text))
            faults << QStringLiteral("%1 \"%2\": in no text table").arg(s.Where, s.Text);
        else if (!s.Data && !s.Place.isEmpty())
            if (const QString fault = own.Check(where + QStringLiteral(" | ") + s.Place, s.Text, lang); !fault.isEmpty())
                faults << QStringLiteral("%1 \"%2\": %3").arg(s.Where, s.Text, fault);
    }
    return faults;
}

// Texts that do not follow a switch of language yet, each waiting for the change that gives it
// its route: the favourites window's grey text set once when it is built, the disc pages' track
// flag hints set once with their English, and the toolkit's own file dialog without its German
// catalogue. Each entry is a piece of the fault it stands for; an entry that no longer finds its
// fault fails, so the list goes when they are mended.
const QStringList kPendingLanguageFaults = {
    QStringLiteral("LaE_TextFav grey text \"Edit - Text Favorite\": English"),
    QStringLiteral("ChB_D2m_BD_Track_Default hint"),
    QStringLiteral("ChB_D2m_BD_Track_Compression hint"),
    QStringLiteral("ChB_D2m_DVD_Track_Default hint"),
    QStringLiteral("ChB_D2m_DVD_Track_Compression hint"),
    QStringLiteral("toolkit text "),
};

// Takes the pending faults out of `faults`, noting which entries were met.
QStringList withoutPending(const QStringList &faults, QSet<QString> &met)
{
    QStringList left;
    for (const QString &fault : faults) {
        bool pending = false;
        for (const QString &entry : kPendingLanguageFaults)
            if (fault.contains(entry)) {
                met.insert(entry);
                pending = true;
            }
        if (!pending)
            left << fault;
    }
    return left;
}

// Records the dialogs instead of showing them.
struct TRecordedDialogs : IDialogs
{
    QStringList Shown;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Shown << caption + QStringLiteral(": ") + message;
        return mrCancel;
    }
};

// The language switch as the user makes it: the settings page's language list.
void switchLanguage(TFrm_mrv &w, const char *lang)
{
    ASSERT_TRUE(Features().Settings);
    Features().Settings->OpenSettingsTab();
    auto *list = qobject_cast<QComboBox *>(w.Components().TryFind(QStringLiteral("CBE_Set_GUI_GeneralLng")));
    ASSERT_TRUE(list);
    list->setCurrentIndex(QLatin1String(lang) == QLatin1String("ger_def") ? 1 : 0);
    ASSERT_EQ(LanguageName(), QLatin1String(lang));
}

} // namespace

TEST_P(LayoutTest, NothingCutAtTheFirstSize)
{
    apptest::runProgram(config, [](TFrm_mrv &w) {
        ASSERT_EQ(LanguageName(), QLatin1String(GetParam()));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_EQ(w.size(), QSize(990, 620));
        visitEveryPage(w, [&w](const QString &where) {
            settle(w);
            const QStringList cut = cutCaptions(&w);
            EXPECT_TRUE(cut.isEmpty()) << where.toStdString() << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
        });
        visitDialogs(w, [](const QString &where, QWidget *dialog) {
            const QStringList cut = cutCaptions(dialog);
            EXPECT_TRUE(cut.isEmpty()) << where.toStdString() << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
        });
        w.close();
    });
}

// The language switched at run time, from the start language to the other one and back: on
// every page and in the dialogs each text the user reads is of the current language, each named
// control shows its own text, and each caption fits. A switch asks nothing and connects to
// nothing.
TEST_P(LayoutTest, RunTimeSwitchShowsEveryTextInItsLanguageAndWhole)
{
    QSet<QString> pendingMet;
    apptest::runProgram(config, [&pendingMet](TFrm_mrv &w) {
        const char *start = GetParam();
        const char *other = QLatin1String(start) == QLatin1String("ger_def") ? "eng_def" : "ger_def";
        ASSERT_EQ(LanguageName(), QLatin1String(start));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        TRecordedDialogs dialogs;
        IDialogs *before = Dialogs();
        SetDialogs(&dialogs);
        TOwnTexts own;
        for (const char *lang : {start, other, start}) {
            if (LanguageName() != QLatin1String(lang))
                switchLanguage(w, lang);
            EXPECT_TRUE(dialogs.Shown.isEmpty()) << "the switch to " << lang << " showed:\n"
                                                 << dialogs.Shown.join(QLatin1Char('\n')).toStdString();
            dialogs.Shown.clear();
            const int l = QLatin1String(lang) == QLatin1String("ger_def") ? 1 : 0;
            auto checkIn = [&](const QString &where, QWidget *root) {
                const QStringList foreign = withoutPending(foreignTexts(root, l, where, own), pendingMet);
                EXPECT_TRUE(foreign.isEmpty()) << lang << ", " << where.toStdString() << ":\n"
                                               << foreign.join(QLatin1Char('\n')).toStdString();
                const QStringList cut = cutCaptions(root);
                EXPECT_TRUE(cut.isEmpty()) << lang << ", " << where.toStdString() << ":\n"
                                           << cut.join(QLatin1Char('\n')).toStdString();
            };
            visitEveryPage(w, [&](const QString &where) {
                settle(w);
                checkIn(where, &w);
            });
            visitDialogs(w, checkIn);
            EXPECT_TRUE(dialogs.Shown.isEmpty()) << dialogs.Shown.join(QLatin1Char('\n')).toStdString();
            dialogs.Shown.clear();
        }
        SetDialogs(before);
        w.close();
    });
    for (const QString &entry : kPendingLanguageFaults)
        EXPECT_TRUE(pendingMet.contains(entry)) << "the pending fault \"" << entry.toStdString()
                                                << "\" is mended: take it off the list";
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutTest, ::testing::Values("eng_def", "ger_def"));
