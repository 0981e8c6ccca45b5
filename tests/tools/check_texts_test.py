#!/usr/bin/env python3
"""The text check of tools/check_texts.py on planted sources: each fault it names is found where
it is planted, and the forms the code is meant to use pass."""
import json
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import check_texts  # noqa: E402

OWN_ROWS = [['The file could not be read.', 'Die Datei konnte nicht gelesen werden.'],
            ['Mode:', 'Modus:']]


class PlantedSources(unittest.TestCase):
    def run_check(self, files):
        """Problems found in a source tree of the given {path: code}."""
        with tempfile.TemporaryDirectory() as top:
            src = os.path.join(top, 'src')
            for path, code in files.items():
                full = os.path.join(src, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, 'w', encoding='utf-8') as f:
                    f.write(textwrap.dedent(code))
            data = os.path.join(top, 'data')
            os.makedirs(data)
            with open(os.path.join(data, 'own_components.json'), 'w', encoding='utf-8') as f:
                json.dump({'columns': ['eng_def', 'ger_def'], 'rows': OWN_ROWS}, f)
            problems = []
            check_texts.check_own(data, src, problems)
            check_texts.check_literals(src, problems, allowed={('src/shell/Formats.cpp', 'Scenarist BD (*.tsv)|*.tsv')})
            check_texts.check_kept_texts(src, problems)
            return problems

    def test_english_sentences_that_reach_the_user(self):
        # (planted line, found) for each way a literal reaches the user or stays data
        cases = [
            ('SetStatusText(StatusColorError, QStringLiteral("The file could not be read."));', True),
            ('QuestionDlg(caption, QStringLiteral("Replace the chapters of this tab?"), kind, buttons);', True),
            ('errorText = QStringLiteral("Cannot read \\"%1\\": %2").arg(name, why);', True),
            ('m_error = QStringLiteral("The key bindings were not saved.");', True),
            ('Fail(QStringLiteral("Element header cut off at position %1").arg(pos));', True),
            ('throw std::runtime_error("Frame number " + n + " is too large.");', True),
            ('notes << QStringLiteral("%1 chapters got new UIDs.").arg(n);', True),
            ('button->setToolTip(QStringLiteral("Stop the index creation"));', True),
            ('SetStatusText(StatusColorError, OwnText(QStringLiteral("The file could not be read.")));', False),
            ('m_error = TLangText::Own(QStringLiteral("The file could not be read.")).Text();', False),
            ('if (action == QLatin1String("Open Text Favorites")) run();', False),
            ('qWarning() << "language table is missing";', False),
            ('set(".tsv", QStringLiteral("Scenarist BD (*.tsv)|*.tsv"));', False),
            ('SetStatusText(StatusColorError, QStringLiteral("HH.MM.SS - (00:00:00)"));', False),
            # thrown or kept after a condition, in a braced error value, in a reason, a why or a text
            ('if (size < 12) throw TIfoReadError{QStringLiteral("%1: cannot read %2 bytes").arg(name, n)};', True),
            ('else throw QStringLiteral("The key bindings were not saved.");', True),
            ('errors.append(TParseError{QStringLiteral("The element is cut off.")});', True),
            ('const QString reason = ok ? QString() : QStringLiteral("The file is no DVD video title set.");', True),
            ('job.Why = QStringLiteral("Only one tool may run at a time.");', True),
            ('const char *NotKeptText = "No secret service runs: the password is not kept.";', True),
            ('text = QStringLiteral("No tags list to write");', True),
            ('if (size < 12) throw TIfoReadError{OwnText(QStringLiteral("The file could not be read."))};', False),
            ('if (text == QLatin1String("Open Text Favorites")) run();', False),
            ('const TDataFile table{&Tables[i]};', False),
        ]
        for line, found in cases:
            with self.subTest(line=line):
                problems = self.run_check({'shell/Formats.cpp': 'void f()\n{\n    ' + line + '\n}\n'})
                hits = [p for p in problems if 'English text' in p]
                self.assertEqual(bool(hits), found, problems)
                if found:
                    self.assertTrue(hits[0].startswith('src/shell/Formats.cpp:3:'), hits)

    def test_every_form_a_sentence_takes_to_the_user(self):
        # (form, whole file): each plants the same English sentence on its way to the user.
        s = 'QStringLiteral("The file could not be found.")'
        forms = [
            ('status line', f'void f() {{ SetStatusText(StatusColorError, {s}); }}'),
            ('question box', f'void f() {{ QuestionDlg(caption, {s}, kind, buttons); }}'),
            ('error box', f'void f() {{ ShowErrorMessage({s}); }}'),
            ('thrown', f'void f() {{ throw std::runtime_error({s}.toStdString()); }}'),
            ('failed with', f'void f() {{ Fail({s}); }}'),
            ('error field', f'void f() {{ m_error = {s}; }}'),
            ('error value', f'void f() {{ errors.append(TParseError{{{s}}}); }}'),
            ('hint', f'void f() {{ button->setToolTip({s}); }}'),
            ('function named for it', f'QString MissingText() {{ return {s}; }}'),
            ('local variable', f'void f() {{ const QString shown = {s}; ShowErrorMessage(shown); }}'),
            ('local variable, piece', f'void f() {{ QString s = {s}; SetStatusText(c, OwnText(QStringLiteral("Mode:")) + s); }}'),
            ('lambda result', f'void f() {{ const auto say = [] {{ return {s}; }}; ShowErrorMessage(say()); }}'),
            ('lambda called in place', f'void f() {{ ShowErrorMessage([&] {{ return {s}; }}()); }}'),
            ('QMessageBox::warning', f'void f() {{ QMessageBox::warning(this, caption, {s}); }}'),
            ('QMessageBox::critical', f'void f() {{ QMessageBox::critical(this, caption, {s}); }}'),
            ('informative text', f'void f() {{ box.setInformativeText({s}); }}'),
            ('detailed text', f'void f() {{ box.setDetailedText({s}); }}'),
            ('status bar message', f'void f() {{ statusBar()->showMessage({s}); }}'),
            ('returned by another name', f'QString Missing() {{ return {s}; }}\nvoid g() {{ ErrorText = Missing(); }}'),
            ('out-parameter', f'bool read(QString &out) {{ out = {s}; return false; }}'),
            ('out-list', f'bool read(QStringList &names) {{ names.append({s}); return false; }}'),
            ('piece of a table text', f'void f() {{ m_x = OwnText(QStringLiteral("Mode:")).arg({s}); }}'),
        ]
        for form, code in forms:
            with self.subTest(form=form):
                problems = self.run_check({'shell/Forms.cpp': code + '\n'})
                self.assertTrue([p for p in problems if 'English text' in p], problems)
        # Data on the same roads stays quiet.
        quiet = [
            'void f() { const QString key = QStringLiteral("Open Text Favorites"); if (action == key) run(); }',
            'void f() { const auto name = [] { return QStringLiteral("Open Text Favorites"); }; lookUp(name()); }',
            'QString Missing() { return QStringLiteral("Open Text Favorites"); }\nvoid g() { lookUp(Missing()); }',
            'bool read(QString &out) { out = OwnText(QStringLiteral("The file could not be read.")); return false; }',
            'void f() { QMessageBox::warning(this, caption, OwnText(QStringLiteral("The file could not be read."))); }',
        ]
        for code in quiet:
            with self.subTest(code=code):
                self.assertEqual([p for p in self.run_check({'shell/Forms.cpp': code + '\n'}) if 'English text' in p], [])

    def test_texts_returned_by_a_function_named_for_them(self):
        cases = [
            ('QString TooLargeText(const QString &name)', 'return QStringLiteral("The file %1 is too large.").arg(name);',
             True),
            ('QString TJob::RefusalReason() const', 'if (m_busy) return QStringLiteral("Another job runs.");', True),
            ('QString LoadError()', 'return QStringLiteral("Unknown error while reading.");', True),
            ('QString TooLargeText(const QString &name)', 'return OwnText(QStringLiteral("The file could not be read."));',
             False),
            ('QString LanguageName(int i)', 'return QStringLiteral("Old English");', False),
        ]
        for head, line, found in cases:
            with self.subTest(head=head, line=line):
                problems = self.run_check({'shell/Texts.cpp': head + '\n{\n    ' + line + '\n}\n'})
                self.assertEqual(bool([p for p in problems if 'English text' in p]), found, problems)

    def test_an_own_text_needs_its_row(self):
        problems = self.run_check({'shell/Notes.cpp': '''\
            void f()
            {
                SetStatusText(StatusColorError, OwnText(QStringLiteral("The file was not found.")));
            }
            '''})
        self.assertEqual(problems, ['src/shell/Notes.cpp:3: own text without a row: "The file was not found."'])

    def test_a_text_set_once_in_a_control(self):
        cases = [
            ('m_default->setToolTip(LangHelpText(208) + QStringLiteral(" - ") + LangHelpText(207));', True),
            ('edit->setPlaceholderText(LangComponentText(503));', True),
            ('auto *l = new QLabel(LangComponentText(535) + QLatin1Char(\':\'), start);', True),
            ('mode->addItems({LangComponentText(516), LangComponentText(517)});', True),
            ('label->setText(OwnText(QStringLiteral("Mode:")));', True),
            ('SetLanguageText(edit, TLanguageTextSlot::Placeholder, TLangText::Component(503));', False),
            ('ShowErrorMessage(LangDialogText(12));', False),
        ]
        for line, found in cases:
            with self.subTest(line=line):
                problems = self.run_check({'disc2mkv/ui/Page.cpp': 'void TPage::build()\n{\n    ' + line + '\n}\n'})
                hits = [p for p in problems if 'set once' in p]
                self.assertEqual(bool(hits), found, problems)
        # Outside a ui/ folder there are no controls to keep texts.
        self.assertEqual(self.run_check({'disc2mkv/Page.cpp': 'void f() { x.setText(LangComponentText(1)); }\n'}), [])

    def test_a_refill_handed_to_the_language_change_may_set_texts(self):
        code = '''\
            TPage::TPage()
            {
                OnLanguageChange(this, [this] { fillList(); });
            }

            void TPage::fillList()
            {
                m_list->clear();
                m_list->addItem(LangComponentText(595));
            }

            void TPage::other()
            {
                m_label->setText(LangComponentText(596));
            }
            '''
        problems = self.run_check({'database/ui/Page.cpp': code})
        self.assertEqual(len(problems), 1, problems)
        self.assertTrue(problems[0].startswith('src/database/ui/Page.cpp:14:'), problems)


if __name__ == '__main__':
    unittest.main()
