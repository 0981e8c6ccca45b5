#pragma once
// The language-tag dialog: a tag typed freely or put together from its parts, checked with
// every change. Made on first use and kept, hidden between uses, until the owner ends.
#include "LanguageCombos.h"
#include "langtags/LanguageListsInterface.h"
#include "langtags/LanguageTagDialogLists.h"
#include "langtags/LanguageTags.h"

#include <QDialog>
#include <QIcon>
#include <QList>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QWidget;

// An added row of a part: its control and delete button (an extension row also has an edit
// field in Edit). Owned by the row list; removing the entry frees the widgets.
struct TNewComps
{
    QWidget *Holder = nullptr; // the row; freeing it frees the controls
    QToolButton *DeleteButton = nullptr;
    QWidget *Control = nullptr;
    QLineEdit *Edit = nullptr;
    ~TNewComps();
};

// One entry of a part's row list: its text and, for an added row, the row's widgets.
struct TPartRow
{
    QString Text;
    std::unique_ptr<TNewComps> Added;
};

class TFormBCP47 : public QDialog, public ILanguageTagDialog
{
    Q_OBJECT
public:
    // `windowIcon`: the main window's image 27.
    explicit TFormBCP47(const QIcon &windowIcon = QIcon());
    ~TFormBCP47() override;

    // ILanguageTagDialog
    void Edit(const QString &tag) override;
    QString ConfirmedTag() const override { return m_confirmedTag; }
    void RefillLists(unsigned lists, unsigned removeRowsOf) override;
    int Left() const override { return geometry().left(); }
    int Top() const override { return geometry().top(); }
    int Height() const override { return geometry().height(); }
    int Width() const override { return geometry().width(); }

    // The steps of showing, without the modal loop (Edit runs both): the free input takes the
    // tag, then everything is rebuilt from it.
    void SetFreeInput(const QString &tag);
    void FormShow();

    // Handlers (public for the widget tests).
    void Act_OKExecute();
    void Act_CancelExecute();
    void SpB_ExtLangAddClick();
    void SpB_VariantsAddClick();
    void SpB_ExtensionsAddClick();
    void SpB_PrivateUseAddClick();

    // State the tests read.
    const TLanguageBCP47 &Tag() const { return *m_tag; }
    QString CurrentTag() const { return m_currentTag; }
    TStatusType StatusType() const { return m_statusType; }
    QStringList History() const;
    int ExtLangRowCount() const { return int(m_extLangRows.size()); }
    int VariantRowCount() const { return int(m_variantRows.size()); }
    int ExtensionRowCount() const { return int(m_extensionRows.size()); }
    int PrivateUseRowCount() const { return int(m_privateUseRows.size()); }
    // The combo box or edit field of a part's row (0 = the built-in one).
    TFilterComboBox *ExtLangCombo(int row) const;
    TFilterComboBox *VariantCombo(int row) const;
    TFilterComboBox *ExtensionCombo(int row) const;
    QLineEdit *ExtensionEdit(int row) const;
    QLineEdit *PrivateUseEdit(int row) const;
    // Removes an added row as its delete button does.
    void DeleteRow(QToolButton *deleteButton);

    // Named components.
    QLabel *Lbl_Edit, *Lbl_FreeInput;
    QComboBox *CoB_FreeInput;
    QWidget *DiB_Individual;
    QLabel *DiB_IndividualCaption;
    QScrollArea *ScB_Comps;
    QLabel *Lbl_Language;
    TFilterComboBox *CoB_Language;
    QWidget *Pan_ExtLang;
    QLabel *Lbl_ExtLang;
    TFilterComboBox *CoB_ExtLang;
    QToolButton *SpB_ExtLangAdd;
    QWidget *Pan_ScriptRegion;
    QLabel *Lbl_Script, *Lbl_Region;
    TFilterComboBox *CoB_Script, *CoB_Region;
    QWidget *Pan_Variants;
    QLabel *Lbl_Variants;
    TFilterComboBox *CoB_Variants;
    QToolButton *SpB_VariantsAdd;
    QWidget *Pan_Extensions;
    QLabel *Lbl_Extensions;
    TFilterComboBox *CoB_Extensions;
    QLineEdit *Edt_Extensions;
    QToolButton *SpB_ExtensionsAdd;
    QWidget *Pan_PrivateUse;
    QLabel *Lbl_PrivateUse;
    QLineEdit *Edt_PrivateUse;
    QToolButton *SpB_PrivateUseAdd;
    QFrame *DB_Grandfathered;
    QWidget *Pan_Grandfathered;
    QLabel *Lbl_Grandfathered;
    TFilterComboBox *CoB_Grandfathered;
    QLabel *Lbl_StatusSection;
    QWidget *Pan_Status;
    QLabel *Lbl_Status, *Img_Status, *Lbl_StatusInfo, *Lbl_ParserError, *Lbl_ParserErrorInfo;
    QToolButton *SpB_OK, *SpB_Cancel;
    QAction *Act_OK, *Act_Cancel;

    // Row limits, the built-in row included.
    static constexpr int MaxExtLangRows = 3;
    static constexpr int MaxVariantRows = 100;
    static constexpr int MaxExtensionRows = 2;
    static constexpr int MaxPrivateUseRows = 250;

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum TPart { ptExtLang, ptVariants, ptExtensions, ptPrivateUse };

    void buildLayout(const QIcon &windowIcon);
    void setCaptions();
    void fillList(TLanguageTagDialogList list);
    void rebuild(bool fromFreeInput);
    void showStatus(const QString &status, const QString &parserMessage, TStatusType type);
    void syncControls();
    void selectWithTemporary(TFilterComboBox *combo, TLanguageTagDialogList list,
                             const std::function<bool(int row)> &matches, int foundRow);
    void syncRows(TPart part, int wanted);
    void addRow(TPart part);
    void removeAddedRows(TPart part);
    void assignPart(TPart part);
    std::vector<TPartRow> &rowsOf(TPart part);
    const std::vector<TPartRow> &rowsOf(TPart part) const;
    int rowIndexOf(TPart part, QObject *control) const;
    QWidget *rowControl(TPart part, int row) const;
    QLineEdit *rowEdit(TPart part, int row) const;
    QWidget *partRows(TPart part) const;
    QToolButton *addButton(TPart part) const;
    int rowLimit(TPart part) const;
    void dropTemporary(TFilterComboBox *combo);
    TFilterComboBox *makeListCombo(QWidget *parent, const QString &name, TLanguageTagDialogList list);
    void addToHistory(const QString &tag);

    // Handlers of the part controls.
    void CoB_FreeInputChange();
    void CoB_LanguageChange();
    void CoB_ExtLangChange(QObject *sender);
    void CoB_ScriptChange();
    void CoB_RegionChange();
    void CoB_VariantsChange(QObject *sender);
    void ExtensionsChange(QObject *sender);
    void Edt_PrivateUseChange(QObject *sender);
    void CoB_GrandfatheredChange();

    std::unique_ptr<TLanguageBCP47> m_tag;
    bool m_updating = false;
    std::vector<TPartRow> m_extLangRows, m_variantRows, m_extensionRows, m_privateUseRows;
    QString m_currentTag;
    QString m_confirmedTag;
    QString m_textsLanguage; // "en" or "de": the texts the dialog was last given
    TStatusType m_statusType = stError;
    std::array<std::shared_ptr<const TSharedTagList>, 7> m_lists;
    QIcon m_images[5];
    // Holders of each part's rows (vertical layouts), in part order.
    std::array<QWidget *, 4> m_rowHolders{};
    int m_labelWidth = 0;
};

// Makes the dialog for the owner (TmV_BCP47::MakeDialog).
std::unique_ptr<ILanguageTagDialog> MakeLanguageTagDialog(const QIcon &windowIcon);
