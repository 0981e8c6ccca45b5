#pragma once
// The text-favourites panel of the side window: the stored texts of one category to pick from,
// add, edit, delete and reorder.
#include "base/Texts.h"
#include "shell/FavoritesModel.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QLineEdit>
#include <QListView>
#include <QObject>
#include <QPointer>

class TFrm_DFF;
class TPageBuilder;

#define FAVORITES_CONTROLS(X) \
    X(QListView, LiB_Favorties) \
    X(QLineEdit, LaE_TextFav) \
    X(TPanel, Pan_FavXbar) \
    X(TSpeedButton, SpB_FavXbar_Add) \
    X(TSpeedButton, SpB_FavXbar_Edit) \
    X(TSpeedButton, SpB_FavXbar_Del) \
    X(TSpeedButton, SpB_FavXbar_Use) \
    X(TSpeedButton, SpB_FavXbar_Append) \
    X(TSpeedButton, SpB_FavXbar_MouseDirect) \
    X(TSpeedButton, SpB_FavXbar_Exit)

MORVANE_CONTROL_SET(TFavoritesControls, FAVORITES_CONTROLS)

// Caption part of a category (after "Text Favorites - ").
TLangText FavoritesCaptionPart(int category);

class TFavoritesPanel : public QObject
{
    Q_OBJECT
public:
    TFavoritesPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel);
    ~TFavoritesPanel() override;

    const TFavoritesControls &Controls() const { return m_c; }
    TFavoritesModel *Model() const { return m_model; }

    void Show(int category);
    void AddClick();
    void EditClick();
    void DelClick();
    // Chooses the edit's text (with append for the append button) and leaves.
    void UseClick(bool append);
    void MouseDirectClick();
    // Saves a changed category, then closes the window.
    void Exit();
    bool IsList(const QObject *o) const;
    bool IsEdit(const QObject *o) const;
    bool KeyAction(const QString &action, bool inList);

private:
    int currentRow() const;
    void selectRow(int row);
    void beep();

    TFrm_DFF &m_window;
    TFavoritesControls m_c;
    TFavoritesModel *m_model = nullptr;
    // The list's viewport, kept: the filter still sees its events while the list is destroyed.
    QPointer<QWidget> m_viewport;
    bool m_prepared = false;
    bool m_loaded = false;
};
