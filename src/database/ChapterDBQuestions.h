#pragma once
// The questions of the chapter database page, asked through the shared dialogs
// (shell/MessageDialogs.h), which give Escape and the window's close their safe answer.

// Before an upload or an edit is stored: true when the user chose "Upload".
bool AskUploadDetailsCorrect();

// The user already uploaded a title of this name: edit that one, upload all the same, or cancel.
enum class TAlreadyUploadedAnswer { EditUploaded, UploadAnyway, Cancel };
TAlreadyUploadedAnswer AskAlreadyUploaded();

// The download folder does not exist: true when the user wants to set it in the settings.
bool AskEditMissingDownloadFolder();
