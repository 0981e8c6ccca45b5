/*
 * Puts together the question whether a command may take a key from its present holders, and shows
 * it as a dialog with two buttons. The function only asks; changing the bindings is left to the
 * caller.
 */
#include "KeyQuestions.h"

#include "base/Texts.h"
#include "shell/MessageDialogs.h"

namespace {
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }
} // namespace

bool AskTakeBoundKey(const QString &keyText, const QStringList &holders, const QString &command)
{
    QStringList names;
    for (const QString &h : holders)
        names << quoted(h);
    // One joined string lets both wordings use the same %2, which the wording for a single holder
    // contains twice.
    const QString held = names.join(QStringLiteral(", "));
    // Several holders (a menu command given a key of every chapter tree) are named once.
    const QString question =
        names.size() == 1
            ? OwnText(QStringLiteral("%1 is already bound to %2. Should %3 take it? %2 then has no key."))
            : OwnText(QStringLiteral("%1 is already bound to %2. Should %3 take it? Those commands then have no key."));
    // The three texts are filled in by one arg call, so a "%1" inside a command name is not
    // replaced in turn. Any answer but mrYes counts as no.
    return QuestionDlg(OwnText(QStringLiteral("Key bindings")), question.arg(keyText, held, quoted(command)),
                       TMsgDlgType::mtConfirmation,
                       {{OwnText(QStringLiteral("Take the key")), mrYes, true}, {LangComponentText(28), mrCancel}})
           == mrYes;
}
