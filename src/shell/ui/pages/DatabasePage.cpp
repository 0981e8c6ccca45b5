/*
 * Builds the database page by name through TPageBuilder and binds the set last, once the names are
 * registered.
 */
#include "DatabasePage.h"

#include "shell/ui/PageBuilder.h"

#include <QBoxLayout>
#include <QSplitter>

TDatabasePageControls BuildDatabasePage(TPageBuilder &b, TTabSheet *page)
{
    TPageBuilder::VBox(page);
    TPageControl *db = b.PageControl(page, QStringLiteral("PgC_DataBase"));
    b.Page(db, QStringLiteral("TaS_DB_Login"));
    b.Page(db, QStringLiteral("TaS_DB_Account"));
    TTabSheet *main = b.Page(db, QStringLiteral("TaS_DB_Main"));
    TPageBuilder::VBox(main);
    QSplitter *split = b.Splitter(main, QStringLiteral("Spl_DB_Main"), Qt::Vertical);
    TPageControl *top = b.PageControl(split, QStringLiteral("PgC_DB_Main_Top"));
    b.Page(top, QStringLiteral("TaS_DB_Main_TopSearch"));
    b.Page(top, QStringLiteral("TaS_DB_Main_TopInfo"));
    // The results side gets no registry name and so no entry in the control list; addWidget makes
    // the splitter its parent and places it below the search and info pages.
    auto *results = new QWidget;
    split->addWidget(results);
    b.Page(db, QStringLiteral("TaS_DB_Logs"));
    return BoundControls<TDatabasePageControls>(b.Registry());
}
