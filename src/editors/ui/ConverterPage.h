#pragma once
// The converter page: one loaded chapter list (a Matroska chapters file: one list per edition)
// carried from a source to a target frame rate and written as one of eleven chapter or marker
// formats. The page owns the conversion (TChapterConverter), the loaded file and the edition
// lists; the conversion only borrows the list it converts.
#include "editors/ChapterNaming.h"
#include "editors/ConverterGridModel.h"
#include "editors/EditorsInterface.h"
#include "model/OwningList.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"
#include "sources/ChapterConverter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

#include <memory>
#include <vector>

class TFrm_mrv;
class TComponentRegistry;

#define CONVERTER_PAGE_CONTROLS(X) \
    X(TTabSheet, TaS_mV_Converter) \
    X(QTableView, StG_mV_Converter) \
    X(QLabel, Lbl_mV_Converter_File) \
    X(QLabel, Lbl_mV_Converter_FilePath) \
    X(QLabel, Lbl_mV_Convert_OutFormat) \
    X(QComboBox, CoB_mV_Convert_OutFormat) \
    X(QLabel, Lbl_mV_Convert_InFPS) \
    X(QComboBox, CoB_mV_Convert_InFPS) \
    X(QLabel, Lbl_mV_Convert_OutFPS) \
    X(QComboBox, CoB_mV_Convert_OutFPS) \
    X(QCheckBox, ChB_mV_Convert_FPS_IgnoreFirstChap) \
    X(TPanel, Pan_mV_Convert_XML) \
    X(QLabel, Lbl_mV_Convert_XML_Editions) \
    X(QLabel, Lbl_mV_Convert_XML_StartEnd) \
    X(QLabel, Lbl_mV_Convert_Out_CueComment) \
    X(QLabel, Lbl_mV_Convert_Out_CueComment_Date) \
    X(QComboBox, CoB_mV_Convert_XML_Editions) \
    X(QRadioButton, RaB_mV_Convert_XML_Start) \
    X(QRadioButton, RaB_mV_Convert_XML_End) \
    X(QCheckBox, ChB_mV_Convert_DirectSave) \
    X(QLabel, Lbl_mV_Convert_OutFolder) \
    X(QLineEdit, LaE_mV_Convert_OutFolder) \
    X(TSpeedButton, SpB_mV_Convert_OutFolder) \
    X(QCheckBox, ChB_mV_Convert_OutFolderUseAlways) \
    X(TPanel, Pan_mV_Convert_Out_Cue) \
    X(QLineEdit, LaE_mV_Convert_Out_Cue_Audio) \
    X(TSpeedButton, SpB_mV_Convert_Out_Cue_Audio) \
    X(QLineEdit, LaE_mV_Convert_Out_Cue_AlbumTitle) \
    X(TSpeedButton, SpB_mV_Convert_Out_Cue_AlbumTitleFavs) \
    X(QLineEdit, LaE_mV_Convert_Out_Cue_Performer) \
    X(TSpeedButton, SpB_mV_Convert_Out_Cue_PerformerFavs) \
    X(TSpeedButton, SpB_mV_Convert_Out_Cue_Performer) \
    X(QCheckBox, ChB_mV_Convert_Out_Cue_Pregap) \
    X(QSpinBox, SpE_mV_Convert_Out_Cue_Pregap) \
    X(QLabel, Lbl_mV_Convert_Out_Cue_PregapSec) \
    X(QLineEdit, LaE_mV_Convert_Out_CueComment_Genre) \
    X(QDateEdit, DaE_mV_Convert_Out_CueComment_Date)

MORVANE_CONTROL_SET(TConverterPageControls, CONVERTER_PAGE_CONTROLS)

// Makes the page's controls: the grid on a page of PgC_ChapsConverter, the options on
// TaS_ChapSet_Converter.
TConverterPageControls BuildConverterPage(TComponentRegistry &registry);

class TConverter : public QObject, public IConverter, public INamingConverter
{
    Q_OBJECT
public:
    explicit TConverter(const TConverterPageControls &controls, QObject *parent = nullptr);
    ~TConverter() override;

    // The conversion and its settings fields.
    TChapterConverter &Conv() { return m_conv; }
    const TConverterPageControls &Controls() const { return m_c; }
    TConverterGridModel *Grid() const { return m_grid; }
    int EditionCount() const { return m_editions.Count(); }
    bool Updating = false;
    bool SettingsApplied = false;

    // Once, after the settings loader filled the fields.
    void ApplySettings();

    // IConverter
    void ActivateEditor() override;
    bool CanNameChapters() override { return m_conv.Target && ::CanNameChapters(m_conv.OutFormat, m_conv.Target->Count()); }
    void SaveAs() override;
    void Save() override;
    void ReloadFile() override;
    void LoadChapters(std::unique_ptr<TSimpleChaps> list, bool isFirstEdition, bool isLastEdition) override;
    void ShowFieldHelp(QObject *control) override;
    void HotkeyAction(QObject *sender, int key, int shift) override;
    void OpenTextFavorites() override { OpenTextFavoritesFor(m_c.SpB_mV_Convert_Out_Cue_AlbumTitleFavs); }
    QString LastDir() const override { return m_conv.LastDir; }
    bool DirectSave() const override { return m_conv.DirectSave; }
    TChapterFormat OutputFormat() const override { return m_conv.OutFormat; }
    void SetOutFolder(const QString &folder) override;
    void SetCueAudioFile(const QString &file) override;
    bool EditsChanged() const override;
    QString EditsCaption() const override;
    bool SaveEdits() override { return save() && !EditsChanged(); }

    // INamingConverter
    TSimpleChaps *NamingList() override { return m_conv.Target.get(); }
    int NamingRow() const override;
    void NamesChanged() override;

    // Change handlers.
    void OutFormatChanged();
    void InFPSChange();
    void OutFPSChange();
    void IgnoreFirstChapChange();
    void XmlEditionChange();
    void XmlStartChange();
    void DirectSaveChange();
    void OutFolderChange();
    void OutFolderUseAlwaysChange();
    void SelectOutFolder();
    void CueAudioChange();
    void SelectCueAudioFile();
    void CueAlbumTitleChange();
    void CuePerformerChange();
    void SetPerformerForAll();
    void OpenTextFavoritesFor(QObject *button);
    void CuePregapChange();
    void CuePregapTimeChange();
    void CueGenreChange();
    void CueDateChange();
    void GridResize();
    void FillGrid(bool keepRows);

private:
    bool save();
    // The edition at index of the loaded Matroska file into the grid.
    void showEdition(int index);
    bool fpsChange(QComboBox *combo, bool source);
    void convertKeep();
    void convertRebuild();
    void showPath(const QString &file);
    bool writeTarget(const QString &path, const TSaveOver &over = {});
    void colorWidget(QWidget *w, quint32 color);

    TConverterPageControls m_c;
    TChapterConverter m_conv;
    TConverterGridModel *m_grid = nullptr;
    // The loaded file when it is not a Matroska chapters file.
    std::unique_ptr<TSimpleChaps> m_file;
    TOwningList<TSimpleChaps> m_editions;
    // The edition the grid shows (-1: none).
    int m_edition = -1;
    // Names or performers changed in the grid since its list was made or written.
    bool m_edited = false;
};
