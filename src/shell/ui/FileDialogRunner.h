#pragma once
// Runs the prepared open, save and folder dialogs with the toolkit's file dialog.
#include "shell/FileDialogs.h"

class QFileDialog;
class QWidget;

class TToolkitFileDialogRunner : public IFileDialogRunner
{
public:
    explicit TToolkitFileDialogRunner(QWidget *parent = nullptr) : m_parent(parent) {}
    bool Run(TFileDialog &dialog) override;
    // Sets up a toolkit dialog from a prepared one (kept apart so tests can inspect it).
    static void Configure(QFileDialog &toolkit, const TFileDialog &dialog);

private:
    QWidget *m_parent;
};
