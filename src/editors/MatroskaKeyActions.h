#pragma once
// The key actions of the Matroska editor: which sub-component a control's keys are looked up in
// and what each bound action name does. The editor implements the target; tests use a fake.
#include "model/TreeNodes.h" // TDataType
#include "shell/MorvaneBase.h" // TInsertType

#include <QString>

// Key-binding component of the editor.
inline const QString MatroskaKeyComponent = QStringLiteral("Matroska Chapters");

enum TMatroskaKeySub { mksNone, mksTree, mksName, mksTime, mksSegmentUID, mksEditionUID, mksEditionDuration };
// "VST - Chapters", "Edit - Chapter Name" ...; empty for mksNone.
QString MatroskaKeySubComponent(TMatroskaKeySub sub);

// Controls a key action can focus or whose check box it can invert.
enum TMatroskaControl {
    mcoStart, mcoEnd, mcoEditionDuration, mcoSegmentUID, mcoName, mcoEditionUID, mcoTrackTree,
    mcoProcessTree, mcoComment, mcoChapterTree
};
enum TMatroskaBox { mbxChapterEnabled, mbxChapterHidden, mbxEditionDefault, mbxEditionHidden, mbxEditionOrdered };
enum TMatroskaTool { mtoMultiChaps, mtoChapNaming, mtoTimeEdit, mtoSourceFPS, mtoDiscFiles };

class IMatroskaKeyTarget
{
public:
    virtual ~IMatroskaKeyTarget() = default;
    virtual void AddElement(TInsertType insertType, TDataType kind, bool noFocus) = 0;
    virtual void MoveElement(bool up) = 0;
    virtual void DuplicateElement() = 0;
    virtual void DeleteElement() = 0;
    virtual void CopyElement(bool cut) = 0;
    virtual void PasteElement(bool nested) = 0;
    virtual void ExpandAllNodes(bool expand) = 0;
    virtual void DuplicateTab() = 0;
    virtual void Save(bool as) = 0;
    virtual void Append(bool discOrFolder) = 0;
    virtual void CreateTags() = 0;
    virtual void PlayVideo() = 0;
    virtual void OpenTool(TMatroskaTool tool, bool appendMode) = 0;
    virtual bool ChapterPagesVisible() const = 0;
    virtual bool EditionPanelVisible() const = 0;
    virtual void InvertBox(TMatroskaBox box) = 0;
    // False when the control cannot take the focus.
    virtual bool Focus(TMatroskaControl control) = 0;
    virtual void StepTree(bool forward) = 0;
    virtual void AddChapterDisplay() = 0;
    virtual void OpenNameFavorites() = 0;
    virtual void OpenSegmentLinking(int button) = 0;
    virtual void SelectSegmentUIDFile() = 0;
    virtual void ExtractFileDuration() = 0;
};

// Runs the action bound in `sub`; `self` is the control that had the key (for the focus after
// a step). False when the name is no action of that sub-component.
bool RunMatroskaKeyAction(IMatroskaKeyTarget &target, TMatroskaKeySub sub, TMatroskaControl self,
                          const QString &action, bool autoFocusValues, bool autoFirstChap);
