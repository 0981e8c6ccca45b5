#pragma once
// The segment-linking panel of the side window: the chapters of another Matroska file to pick
// the linked chapter from.
#include "shell/SegmentLinking.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QLabel>
#include <QObject>
#include <QTreeView>

class TFrm_DFF;
class TPageBuilder;

#define SEGMENT_LINKING_CONTROLS(X) \
    X(QLabel, Lbl_SegLink_Chapter) \
    X(QTreeView, VST_SegLink) \
    X(TPanel, Pan_SegLink_Xbar) \
    X(TSpeedButton, SpB_SegLink_Xbar_Link) \
    X(TSpeedButton, SpB_SegLink_Xbar_Exit)

MORVANE_CONTROL_SET(TSegmentLinkingControls, SEGMENT_LINKING_CONTROLS)

class TSegmentLinkingPanel : public QObject
{
    Q_OBJECT
public:
    TSegmentLinkingPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel);
    ~TSegmentLinkingPanel() override;

    const TSegmentLinkingControls &Controls() const { return m_c; }
    TSegLinkModel *Model() const { return m_model; }
    const TMkChapters *LinkedChapters() const { return m_chapters.get(); }
    bool HasChapters() const { return m_chapters && m_chapters->Count() > 0; }

    // The work folder mkvextract writes into (the program folder unless set).
    QString WorkFolder;

    void Show(const QString &file, bool onlyShow, qint64 duration, TMatroska_Parser *parser);
    // Links the focused chapter and closes the window; an edition links nothing.
    void Link();
    bool IsTree(const QObject *o) const;
    bool KeyAction(const QString &action);

private:
    // Shows the window while mkvextract reads file.
    void showWhileExtracting(const QString &file, qint64 duration);
    // The read chapters in the tree; false when there is nothing to link to (none, or the read
    // failed: said).
    bool showRead(TSegLinkRead read, const QString &error);

    TFrm_DFF &m_window;
    TSegmentLinkingControls m_c;
    std::unique_ptr<TMkChapters> m_chapters;
    TSegLinkModel *m_model = nullptr;
};
