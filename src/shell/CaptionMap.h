#pragma once
// The caption map: which text goes into which property of which control when the language
// changes. The targets by area come from data/shell/caption_targets.json, the rows (target,
// property, item or column, text) from data/shell/caption_rows.json; the rows whose text
// depends on the state of a feature are made here from a TCaptionState. Everything here is
// headless: the window applies the rows (shell/ui/CaptionPass.h).
#include "MorvaneBase.h"
#include "base/SharedEnums.h"
#include "model/SimpleChapters.h"

#include <QList>
#include <QString>
#include <QStringList>

// The property of a control that a row sets.
enum class TCaptionProperty {
    Caption,     // caption of a tab sheet, label, button, check box, menu item, divider, window
    Label,       // caption of the label of a labelled edit
    Item,        // item i of a combo box or an extended combo box
    Column,      // text of column i of a tree's or list view's header
    GridCell,    // cell in column i of row 0 of a string grid
    Placeholder, // the grey text of an empty edit
    Hint,        // hint of a control (tool tip)
    Selection    // selected item of a combo box (not a text)
};

// One piece of a row's text: a text of the components or help table, one of our own texts
// (Text holds its English), or a literal.
struct TCaptionPiece
{
    enum TKind { Component, Help, Own, Literal } Kind = Component;
    int Id = 0;
    QString Text;
};

struct TCaptionRow
{
    QString Target;
    TCaptionProperty Property = TCaptionProperty::Caption;
    int Index = 0;
    QList<TCaptionPiece> Pieces;
    // Item lists set only when the control's list is not empty.
    bool OnlyWhenFilled = false;
};

// Which window a target lives in.
enum TCaptionWindow { cwMain, cwSide, cwShortcut };

struct TCaptionArea
{
    QString Name;
    int Count = 0;          // distinct targets of the area as the list states it
    QStringList Targets;    // in the order of the pass
    TCaptionWindow Window = cwMain;
    bool Pending = false;   // its page is not built yet: missing targets are expected
    QStringList PendingTargets; // of a built area: controls not made yet or made on demand
};

// The areas in the order of the pass.
const QList<TCaptionArea> &CaptionAreas();
// The area of a target (nullptr for a name no area lists).
const TCaptionArea *CaptionAreaOf(const QString &target);
// Whether a target may be missing: its area is pending or it is listed as not made yet.
bool CaptionTargetPending(const QString &target);
// The rows of the data file in the order of the pass (areas in order, rows in data order).
const QList<TCaptionRow> &CaptionRows();
// The name of the control that stands for a target whose control has another name here (a
// spin edit for a labelled edit); the target itself otherwise.
QString CaptionControlName(const QString &target);
// Errors found while reading the two data files (empty when both are sound).
QStringList CaptionMapErrors();

// The text of pieces in the current language.
QString CaptionText(const QList<TCaptionPiece> &pieces);

// What the state-dependent rows read at the moment of the pass.
struct TCaptionState
{
    TMorvanes Editor = mvNone;            // active editor
    TFeatureTool Tool = ftNone;           // open chapter tool
    TMorvanes ToolEditor = mvMatroska;    // the editor the open tool works on
    TMorvanes SplitEditor = mvMatroska;   // first visible chapter editor page control
    TChapterFormat ConverterFormat = cfUnknown;
    int AccountTask = 0;                  // database page: 1 create, 2 edit, else none
    bool MultiMkvSplit = false;           // ChB_MT_MultiMKV_Split checked
    int ProcessCodecTag = -1;             // tag of the process-time combo, -1 when it is empty
    bool NameComboSelected = false;       // CoB_ChapNaming_Name1 has a selected item
    // Items of the naming and time tools' range lists: 4 as filled for Matroska, 3 for the flat
    // editors, 0 when empty. A closed tool's list keeps the items of its last opening.
    int NamingRangeItems = 0;
    int TimeRangeItems = 0;
    QString LanguageName;
};

// The rows that depend on state, for the state given; they run after the data rows of their
// target's area.
QList<TCaptionRow> StateCaptionRows(const TCaptionState &state);
