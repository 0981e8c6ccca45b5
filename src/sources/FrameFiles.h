#pragma once
// The frame-files panel's data: the queued frame-based lists as a list model with a check per
// file, the source rate typed or chosen, and the loads that convert the lists with that rate
// and hand them to the active editor.
#include "base/SharedEnums.h"
#include "model/SimpleChapters.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TSourceFPS;
class TLoadSystem;

// Name and time-code style of a frame format (data/sources/frame_formats.json); empty for
// formats outside the table.
QString FrameFormatName(TChapterFormat format);
QString FrameTimeCodeStyle(TChapterFormat format);

// The source rate typed or chosen: valid with its rate, or invalid (the box is coloured and
// the previous rate stays).
struct TSourceRate
{
    bool Valid = false;
    long double Value = 0;
};
// A standard list entry gives its exact rate; any other text must be a frame rate.
TSourceRate SourceRateOfText(const QString &text);

// One row per queued list: check box, file name without folder, format name, time-code style.
class TFrameFilesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TFrameFilesModel(TSourceFPS *queue, QObject *parent = nullptr);

    // Every row anew from the queue (the one given, or the one before), all unchecked.
    void Rebuild(TSourceFPS *queue = nullptr);
    bool IsChecked(int row) const { return row >= 0 && row < m_checked.size() && m_checked[row]; }
    void SetChecked(int row, bool checked);
    void Toggle(int row) { SetChecked(row, !IsChecked(row)); }
    // The row left the queue.
    void RemoveRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TSourceFPS *m_queue;
    QList<bool> m_checked;
};

enum TFrameLoadKind { flkSelected, flkChecked, flkAll };

struct TFrameLoadTarget
{
    TMorvanes Editor = mvNone;
    bool ConverterDirectSave = false;
    // Hands a copy to the editor (the queue keeps its list until DelAfterLoad takes it out).
    std::function<void(std::unique_ptr<TSimpleChaps> &list, bool append)> HandOver;
};

struct TFrameLoadResult
{
    int Loaded = 0;
    int Failed = 0;
    int Chosen = 0; // files the load was asked for (checked ones, for flkChecked)
    QString Collected;
};

// Loads the selected row, the checked rows or all rows (those two from the last to the
// first) with the queue's rate, and takes loaded files out of queue and model when
// DelAfterLoad is on.
TFrameLoadResult LoadFrameFiles(TFrameLoadKind kind, int selectedRow, TSourceFPS &queue, TFrameFilesModel &model,
                                TLoadSystem &loader, const TFrameLoadTarget &target);
