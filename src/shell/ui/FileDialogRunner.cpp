/*
 * Runs a prepared dialog description on a QFileDialog that lives for one call. Run has Configure
 * carry the settings over, waits for the user and writes the choice back into the same
 * description, so its InitialDir can start a later dialog in that folder.
 */
#include "FileDialogRunner.h"

#include <QFileDialog>

void TToolkitFileDialogRunner::Configure(QFileDialog &fd, const TFileDialog &d)
{
    fd.setWindowTitle(d.Title);
    // The toolkit's own dialog: its name filters ignore case when the filter flags say so,
    // and disc files are named in capitals ("VTS_01_0.IFO").
    fd.setOption(QFileDialog::DontUseNativeDialog, true);
    fd.setFilter(fd.filter() & ~QDir::CaseSensitive);
    if (!d.InitialDir.isEmpty())
        fd.setDirectory(d.InitialDir);
    switch (d.Mode) {
    case TFileDialogMode::Open:
        fd.setAcceptMode(QFileDialog::AcceptOpen);
        fd.setFileMode(d.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case TFileDialogMode::Save:
        fd.setAcceptMode(QFileDialog::AcceptSave);
        fd.setFileMode(QFileDialog::AnyFile);
        fd.setOption(QFileDialog::DontConfirmOverwrite, !d.OverwritePrompt);
        // The suffix is passed without its dot: ".txt" becomes "txt", and "txt" stays as it is.
        fd.setDefaultSuffix(d.DefaultExt.startsWith(QLatin1Char('.')) ? d.DefaultExt.mid(1) : d.DefaultExt);
        if (!d.FileName.isEmpty())
            fd.selectFile(d.FileName);
        break;
    case TFileDialogMode::Folder:
        fd.setAcceptMode(QFileDialog::AcceptOpen);
        fd.setFileMode(QFileDialog::Directory);
        fd.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (d.Mode != TFileDialogMode::Folder) {
        const QStringList filters = ToolkitNameFilters(d.Filter);
        if (!filters.isEmpty()) {
            fd.setNameFilters(filters);
            fd.selectNameFilter(filters.first());
        }
    }
}

bool TToolkitFileDialogRunner::Run(TFileDialog &d)
{
    QFileDialog fd(m_parent);
    Configure(fd, d);
    if (fd.exec() != QDialog::Accepted)
        return false;
    // The description changes only after acceptance, so a cancelled dialog leaves it as it was.
    // value(0) gives an empty name for an empty list, and outside folder mode InitialDir then
    // keeps its old value.
    d.Files = fd.selectedFiles();
    d.FileName = d.Files.value(0);
    if (d.Mode == TFileDialogMode::Folder)
        d.InitialDir = d.FileName;
    else if (!d.FileName.isEmpty())
        d.InitialDir = QFileInfo(d.FileName).absolutePath();
    return !d.Files.isEmpty();
}
