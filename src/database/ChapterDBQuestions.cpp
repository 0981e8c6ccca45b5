/*
 * Asks the user the yes-or-no and three-way questions around uploading and downloading, and turns
 * the dialog's button code into a bool or an enum so callers need not know the codes.
 */
#include "ChapterDBQuestions.h"

#include "base/Texts.h"
#include "shell/MessageDialogs.h"

bool AskUploadDetailsCorrect()
{
    return QuestionDlg(LangComponentText(247), LangDialogText(176), TMsgDlgType::mtConfirmation,
                       {{LangComponentText(620), mrOk}, {LangComponentText(28), mrAbort}})
           == mrOk;
}

TAlreadyUploadedAnswer AskAlreadyUploaded()
{
    const int a = QuestionDlg(LangComponentText(247), LangDialogText(274), TMsgDlgType::mtWarning,
                              {{LangDialogText(276), mrOk}, {LangDialogText(275), mrIgnore}, {LangComponentText(28), mrAbort}});
    // Only the two explicit choices lead on to an edit or an upload; any other result counts as
    // Cancel.
    return a == mrOk ? TAlreadyUploadedAnswer::EditUploaded
           : a == mrIgnore ? TAlreadyUploadedAnswer::UploadAnyway
                           : TAlreadyUploadedAnswer::Cancel;
}

bool AskEditMissingDownloadFolder()
{
    return QuestionDlg(LangComponentText(247), LangDialogText(294), TMsgDlgType::mtError,
                       {{LangDialogText(62), mrOk}, {LangComponentText(28), mrCancel}})
           == mrOk;
}
