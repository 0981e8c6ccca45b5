/*
 * Shows the saved texts of one category in a side window, with a line to edit them and a row of
 * buttons. Show loads the store once, fills the list, resets the earlier choice and opens the
 * window. A choice, whether by button, key, mouse release or double click, is handed to
 * FavoritesStore as text, and Exit then saves and closes. Rows and the edit line are tied
 * together: a new current row copies its text into the line, and the Add, Edit, Use and Append
 * actions take their text from there.
 */
#include "FavoritesPanel.h"
#include "shell/ui/ControlServicesUi.h"

#include "SideWindow.h"

#include "base/Texts.h"
#include "settings/SettingsInterface.h"
#include "shell/ControlServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/SideWindowSettings.h"
#include "shell/StatusBar.h"
#include "shell/ui/PageBuilder.h"
#include "EventHooks.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>

// The second half of the window's caption. Some categories join two language texts: fttConvAlbum
// gives component text 11, a colon and component text 201. A category without a case, fttNone
// among them, gives an empty text.
TLangText FavoritesCaptionPart(int category)
{
    const QString colon = QStringLiteral(": ");
    switch (category) {
    case fttTagName: return TLangText::Data(QStringLiteral("Matroska Tags") + colon + QStringLiteral("TagName"));
    case fttTagStrBin: return TLangText::Data(QStringLiteral("Matroska Tags") + colon + QStringLiteral("TagString_Binary"));
    case fttChapName: return TLangText::Component(21);
    case fttConvAlbum: return TLangText::Component(11) + colon + TLangText::Component(201);
    case fttConvPerformer: return TLangText::Component(11) + colon + TLangText::Component(382);
    case ftteac3to: return TLangText::Data(QStringLiteral("eac3to"));
    case fttAudio: return TLangText::Data(QStringLiteral("Audio"));
    case fttSubs: return TLangText::Component(384);
    case fttVideo: return TLangText::Data(QStringLiteral("Video"));
    case fttMenuEdition: return TLangText::Component(355) + colon + TLangText::Component(741);
    default: return TLangText();
    }
}

// Builds the controls inside panel and wires them up. The order counts: the controls are
// registered, then gathered into m_c, then connected. The connections to the selection come after
// the model is set.
TFavoritesPanel::TFavoritesPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel) : QObject(&window), m_window(window)
{
    TComponentRegistry &r = b.Registry();
    QBoxLayout *box = TPageBuilder::VBox(panel);
    box->setSpacing(6);
    auto *list = new QListView(panel);
    r.Register(list, QStringLiteral("LiB_Favorties"), TComponentKind::ListBox);
    box->addWidget(list, 1);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows can be dragged to a new place within the list but not out of it.
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setDropIndicatorShown(true);
    list->setAlternatingRowColors(true);
    auto *edit = new QLineEdit(panel);
    r.Register(edit, QStringLiteral("LaE_TextFav"), TComponentKind::LabelledEdit);
    edit->setClearButtonEnabled(true);
    SetLanguageText(edit, TLanguageTextSlot::Placeholder, TLangText::Component(503));
    box->addWidget(edit);

    const QList<TBarButton> buttons = {
        {QStringLiteral("SpB_FavXbar_Add"), 26, QString()},   {QStringLiteral("SpB_FavXbar_Edit"), 18, QString()},
        {QStringLiteral("SpB_FavXbar_Del"), 8, QString()},    {QStringLiteral("SpB_FavXbar_Use"), 19, QString()},
        {QStringLiteral("SpB_FavXbar_Append"), 27, QString()}, {QStringLiteral("SpB_FavXbar_MouseDirect"), 5, QString()},
        {QStringLiteral("SpB_FavXbar_Exit"), 22, QString()},
    };
    b.ButtonRow(panel, QStringLiteral("Pan_FavXbar"), buttons, &window.Images(24), 34);
    // Looks the controls up in the registry, so it has to follow the Register calls and the button
    // row. Nothing above may use m_c.
    m_c = BoundControls<TFavoritesControls>(r);
    m_window.SetUpBar(m_c.Pan_FavXbar, {{m_c.SpB_FavXbar_Add, 385}, {m_c.SpB_FavXbar_Edit, 386},
                                        {m_c.SpB_FavXbar_Del, 387}, {m_c.SpB_FavXbar_Use, 388},
                                        {m_c.SpB_FavXbar_Append, 389}, {m_c.SpB_FavXbar_MouseDirect, 381},
                                        {m_c.SpB_FavXbar_Exit, 44}});

    m_model = new TFavoritesModel(this);
    list->setModel(m_model);
    // An item view gets its mouse events on the viewport, so that is where the filters go.
    m_viewport = list->viewport();
    // A right press just makes the row under it current. It is used up even on empty space, where
    // the current row stays; other buttons go on to the view, which needs them for selecting and
    // dragging.
    FilterEvent(m_viewport, QEvent::MouseButtonPress, this, [this](QEvent *event) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        const QModelIndex at = m_c.LiB_Favorties->indexAt(mouse->position().toPoint());
        if (at.isValid())
            selectRow(at.row());
        return true;
    });
    FilterEvent(m_viewport, QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The release that ends a drag must not count as picking the row under it. The flag spares
        // this one release and is cleared for the next.
        if (m_model->JustDropped) {
            m_model->JustDropped = false;
            return false;
        }
        const QModelIndex at = m_c.LiB_Favorties->indexAt(mouse->position().toPoint());
        // With direct choice off, or on empty space, the view gets the release as usual.
        if (!FavoritesMouseDirect || !at.isValid() || !FavoritesStore)
            return false;
        FavoritesStore->SplitFavoriteText(at.data().toString());
        // A left release uses the text plainly, any other button appends it. Both calls to the
        // store come before Exit, which closes the window.
        FavoritesStore->SetFavAppend(mouse->button() != Qt::LeftButton);
        Exit();
        return true;
    });
    // Has to follow setModel, because the view gets a new selection model along with each model.
    // When no row is current the line keeps its text, so something half typed is not lost.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            m_c.LaE_TextFav->setText(current.data().toString());
    });
    connect(m_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int from, int, const QModelIndex &, int dest) {
                // Qt counts the destination before the row is taken out. Row 1 dropped before row
                // 4 reports 4 and ends up at 3; row 3 moved up to 1 reports 1 and ends up there.
                // Following it keeps the moved entry current.
                selectRow(dest > from ? dest - 1 : dest);
            });
    connect(m_c.SpB_FavXbar_Add, &QToolButton::clicked, this, [this] { AddClick(); });
    connect(m_c.SpB_FavXbar_Edit, &QToolButton::clicked, this, [this] { EditClick(); });
    connect(m_c.SpB_FavXbar_Del, &QToolButton::clicked, this, [this] { DelClick(); });
    connect(m_c.SpB_FavXbar_Use, &QToolButton::clicked, this, [this] { UseClick(false); });
    connect(m_c.SpB_FavXbar_Append, &QToolButton::clicked, this, [this] { UseClick(true); });
    connect(m_c.SpB_FavXbar_MouseDirect, &QToolButton::clicked, this, [this] { MouseDirectClick(); });
    connect(m_c.SpB_FavXbar_Exit, &QToolButton::clicked, this, [this] { Exit(); });
    // Double click uses an entry also while direct selection is off.
    connect(list, &QListView::doubleClicked, this, [this](const QModelIndex &at) {
        // While direct choice is on, the mouse release has already picked the entry, so this stays
        // out of the way. The append flag is not touched, which leaves it at the false set by
        // Show.
        if (!FavoritesMouseDirect && at.isValid() && FavoritesStore) {
            FavoritesStore->SplitFavoriteText(at.data().toString());
            Exit();
        }
    });
}

// The views forget their models through the models' destroyed signal.
TFavoritesPanel::~TFavoritesPanel() = default;

// Both objects count as the list, as keys go to the view and mouse events to its viewport.
bool TFavoritesPanel::IsList(const QObject *o) const
{
    return o == m_c.LiB_Favorties || o == m_c.LiB_Favorties->viewport();
}

bool TFavoritesPanel::IsEdit(const QObject *o) const
{
    return o == m_c.LaE_TextFav;
}

// -1 stands for no current row; the edit and delete actions test for it.
int TFavoritesPanel::currentRow() const
{
    const QModelIndex current = m_c.LiB_Favorties->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// A row out of range clears the current one, so callers may ask for row 0 of an empty category.
// Setting a valid row also fills the edit line through currentChanged.
void TFavoritesPanel::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_c.LiB_Favorties->setCurrentIndex({});
        return;
    }
    m_c.LiB_Favorties->setCurrentIndex(m_model->index(row));
}

void TFavoritesPanel::beep()
{
    if (IStatusBar *bar = StatusBar())
        bar->Beep();
    else
        QApplication::beep();
}

// Opens the panel for a category. Without a store, or when loading fails, it returns before the
// window is shown. The choice is reset before the window runs, so closing it without picking does
// not leave the one from last time.
void TFavoritesPanel::Show(int category)
{
    SetStatusText(StatusColorDefault, QString());
    IFavorites *store = FavoritesStore;
    if (!store)
        return;
    // Done at the first showing, not in the constructor, so the icon reflects the setting as it
    // stands by then. MouseDirectClick keeps it right afterwards.
    if (!m_prepared) {
        m_prepared = true;
        m_c.SpB_FavXbar_MouseDirect->setIcon(m_window.Images(24).Icon(FavoritesMouseDirect ? 5 : 7));
    }
    if (!m_loaded) {
        // A document that cannot be read keeps the panel closed; the next showing tries again.
        if (!store->LoadFavorites()) {
            ShowErrorMessage(store->FavoritesError());
            return;
        }
        m_loaded = true;
        m_model->SetStore(store);
        // Starting from fttNone makes the comparison below find a difference, so the first real
        // category is loaded into the list.
        m_model->ShowCategory(fttNone);
    }
    if (m_window.VisiblePanel() != spFavorites || !m_window.isVisible()) {
        m_window.SetPanelIcon(84);
        m_window.ShowPanel(spFavorites);
    }
    // Opening the category that both store and model already hold keeps the list and its current
    // row. If either differs, the list is filled anew and starts at the top.
    if (category != store->CurrentFavoriteType() || m_model->Category() != category) {
        m_model->ShowCategory(category);
        selectRow(0);
    }
    m_window.SetCaption(TLangText::Component(380) + QStringLiteral(" - ") + FavoritesCaptionPart(category));
    store->SetCurrentFavoriteType(TFavoriteTextType(category));
    // An empty text and no appending stand for "nothing chosen yet".
    store->SplitFavoriteText(QString());
    store->SetFavAppend(false);
    m_c.LaE_TextFav->setFocus();
    // Comes last, as caption, rows, focus and the reset choice have to be in place when the window
    // starts.
    m_window.ShowModal();
}

// The new entry is taken to be the last row and becomes the current one. An empty line adds
// nothing.
void TFavoritesPanel::AddClick()
{
    const QString text = m_c.LaE_TextFav->text();
    if (text.isEmpty())
        return;
    m_model->Add(text);
    selectRow(m_model->rowCount() - 1);
    beep();
}

// Puts the line's text in place of the current row. The beep confirms a change, so a replacement
// the model refuses stays silent.
void TFavoritesPanel::EditClick()
{
    const int row = currentRow();
    const QString text = m_c.LaE_TextFav->text();
    if (row < 0 || text.isEmpty())
        return;
    if (m_model->Replace(row, text))
        beep();
}

// Removes the current row and keeps the selection near it; deleting the last entry left closes the
// panel.
void TFavoritesPanel::DelClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (!m_model->Remove(row))
        return;
    beep();
    const int count = m_model->rowCount();
    if (count == 0) {
        // Nothing left to pick from.
        m_c.LaE_TextFav->clear();
        Exit();
        return;
    }
    // The same number now means the entry that followed. Of five rows, deleting row 1 selects the
    // new row 1; deleting row 4 leaves four, and the smaller of 4 and 3 selects row 3.
    selectRow(qMin(row, count - 1));
}

// Takes the edit line, not the current row, so a text typed or altered there can be used without
// being stored in the list.
void TFavoritesPanel::UseClick(bool append)
{
    const QString text = m_c.LaE_TextFav->text();
    if (text.isEmpty() || !FavoritesStore)
        return;
    FavoritesStore->SplitFavoriteText(text);
    FavoritesStore->SetFavAppend(append);
    Exit();
}

// Flips the shared setting that the mouse and double click handlers read at each event, so it
// takes effect at once. The icon numbers are the same pair as in Show.
void TFavoritesPanel::MouseDirectClick()
{
    FavoritesMouseDirect = !FavoritesMouseDirect;
    m_c.SpB_FavXbar_MouseDirect->setIcon(m_window.Images(24).Icon(FavoritesMouseDirect ? 5 : 7));
}

// Every way of choosing ends here. A failed save is reported but does not keep the window open.
void TFavoritesPanel::Exit()
{
    // Saving waits for a successful load, so a document that could not be read is not written
    // over.
    if (IFavorites *store = FavoritesStore; store && m_loaded)
        if (!store->SaveFavoritesCategory())
            ShowErrorMessage(store->FavoritesError());
    m_window.CloseWindow();
}

// Answers true once the action is one of the panel's, even if it then had nothing to do, such as
// using an empty line. With the list focused just Use and Append are taken; the others are
// answered false and left to the caller.
bool TFavoritesPanel::KeyAction(const QString &action, bool inList)
{
    if (action == QLatin1String("Use Text Favorite"))
        UseClick(false);
    else if (action == QLatin1String("Append Text Favorite"))
        UseClick(true);
    else if (inList)
        return false;
    else if (action == QLatin1String("Prior Text Favorite") || action == QLatin1String("Next Text Favorite")) {
        const bool forward = action == QLatin1String("Next Text Favorite");
        // A negative result means there is no row to go to, and the current one stays.
        const int next = StepListIndex(currentRow(), m_model->rowCount(), forward, false, Looping);
        if (next >= 0)
            selectRow(next);
    } else if (action == QLatin1String("Edit Text Favorite"))
        EditClick();
    else if (action == QLatin1String("Delete Text Favorite"))
        DelClick();
    else if (action == QLatin1String("Add Text Favorite"))
        AddClick();
    else
        return false;
    return true;
}

