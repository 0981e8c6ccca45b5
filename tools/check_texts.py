#!/usr/bin/env python3
"""Checks the German text tables against the English ones.

For each table (components, dialogs, help) under data/texts/ it reads <table>_eng.json and
<table>_ger.json and reports:
  - a file that is not valid JSON or has the wrong columns,
  - ids that differ from the English file (missing, extra, other order),
  - an empty German text where the English one is not empty (and the other way round),
  - a format sequence of the English text that the German text lacks or has another number
    of times: %s, %d, %1.., {0}.., "\\n", "\\r" (escaped or real), "&&", "...",
  - a lone "&" (accelerator or "drag & drop") that the German text lacks,
  - leading or trailing blanks that differ,
  - rows that are "??", a lone symbol or a number in English but differ in German.
Our own texts (own_components.json) get the same row checks, and the sources under src/ are
read for texts that bypass the tables:
  - a tr() call (the toolkit's translator holds only the toolkit's own texts),
  - an OwnText(...), TLangText::Own(...) or own SetLanguageText(...) text that has no row,
  - an English sentence written as a literal where it reaches the user: handed to the status
    line, a message box (also QMessageBox::warning and the like, setInformativeText,
    statusBar()->showMessage), a log, a hint, a caption or an item of a control, thrown or failed
    with (also after an "if (...)"), handed to a call or braced value named ...Error
    (TReadError{...}) or Fail..., kept in an error, failure, message, note, problem, reason, why
    or text (also returned by a function named so, or by one whose name ends in Text, Reason or
    Why), or pasted into a text of the tables (.arg(...), +). One step further: kept in a local
    variable or returned by a lambda that then goes one of these ways, returned by a function of
    another name whose call (in its own file first) goes one of these ways, or handed out in a
    QString &, QStringList & parameter of a function that answers bool.
    A sentence is a literal with two words of letters and a blank. Data that reads like a
    sentence is listed in ALLOWED_LITERALS,
  - in a ui/ folder, a text of the tables (LangComponentText and the others, OwnText) handed
    directly to a setter that keeps it (setText, setToolTip, addItem, new QLabel(...) ...):
    such a text stays in the language of its making. It is bound with SetLanguageText, or made
    in a refill that the file hands to OnLanguageChange.

Prints one line per problem and exits with 1 when there is any, else 0.
"""
import argparse
import json
import os
import re
import sys

TABLES = ('components', 'dialogs', 'help')

# Sequences that code fills in or that the caller relies on; each must appear equally often.
SEQUENCES = [
    re.compile(r'%(?:\d+|[sdfuxXcp])'),   # %s %d %1 ...
    re.compile(r'\{\d+\}'),               # {0} {1} ...
    re.compile(r'\\[nrt]'),               # escaped line breaks written as text
    re.compile(r'[\r\n\t]'),              # real control characters
    re.compile(r'&&'),
    re.compile(r'\.\.\.'),
]
LONE_AMP = re.compile(r'(?<!&)&(?!&)')
KEEP_AS_IS = re.compile(r'^[\W\d_]*$')    # only symbols/digits, e.g. "??" or "?"


def load(path, lang_col, problems):
    try:
        with open(path, encoding='utf-8') as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        problems.append(f'{path}: cannot read: {e}')
        return None
    if data.get('columns') != ['id', lang_col]:
        problems.append(f'{path}: columns must be ["id", "{lang_col}"], found {data.get("columns")}')
        return None
    rows = data.get('rows')
    if not isinstance(rows, list) or any(
            not isinstance(r, list) or len(r) != 2 or not all(isinstance(c, str) for c in r)
            for r in rows):
        problems.append(f'{path}: every row must be a list of two texts')
        return None
    return rows


def edge_blanks(s):
    m = re.match(r'^(\s*).*?(\s*)$', s, re.S)
    return m.group(1), m.group(2)


def check_row(where, eng, ger, problems):
    if eng == '':
        if ger != '':
            problems.append(f'{where}: English is empty, German is not: {ger!r}')
        return
    if ger == '':
        problems.append(f'{where}: German text is empty (English {eng!r})')
        return
    if KEEP_AS_IS.match(eng) and ger != eng:
        problems.append(f'{where}: symbol-only text must stay {eng!r}, found {ger!r}')
    for rx in SEQUENCES:
        e, g = sorted(rx.findall(eng)), sorted(rx.findall(ger))
        if e != g:
            problems.append(f'{where}: sequences {e} in English but {g} in German: {ger!r}')
    if LONE_AMP.search(eng) and not LONE_AMP.search(ger):
        problems.append(f'{where}: "&" of the English text is missing: {ger!r}')
    if edge_blanks(eng) != edge_blanks(ger):
        problems.append(f'{where}: leading/trailing blanks differ: {eng!r} / {ger!r}')


def check_table(folder, table, problems):
    eng = load(os.path.join(folder, f'{table}_eng.json'), 'eng_def', problems)
    ger = load(os.path.join(folder, f'{table}_ger.json'), 'ger_def', problems)
    if eng is None or ger is None:
        return
    eng_ids, ger_ids = [r[0] for r in eng], [r[0] for r in ger]
    if eng_ids != ger_ids:
        missing = [i for i in eng_ids if i not in set(ger_ids)]
        extra = [i for i in ger_ids if i not in set(eng_ids)]
        problems.append(f'{table}: ids differ from English (missing {missing[:10]}, '
                        f'extra {extra[:10]}, or another order)')
    ger_by_id = {r[0]: r[1] for r in ger}
    for i, text in eng:
        if i in ger_by_id:
            check_row(f'{table} {i}', text, ger_by_id[i], problems)


CPP_STRING = r'"(?:[^"\\]|\\.)*"'
OWN_USE = re.compile(r'(?:OwnText\(|TLangText::Own\(|TLanguageTextSlot::\w+,\s*(?=QStringLiteral\((?:\s*' + CPP_STRING
                     + r')+\s*\)\s*\)))QStringLiteral\(((?:\s*' + CPP_STRING + r')+)\s*\)')
TR_CALL = re.compile(r'(?<![\w.:>])tr\(\s*"')


def source_files(src):
    """(where, code) of each C++ file under src: its path from the folder that holds src, its text."""
    root_of_src = os.path.dirname(os.path.abspath(src))
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                file = os.path.join(root, name)
                with open(file, encoding='utf-8') as f:
                    yield os.path.relpath(file, root_of_src), f.read()


def cpp_literal(pieces):
    """The text of adjacent C++ string literals (only the escapes the sources use)."""
    text = ''.join(m[1:-1] for m in re.findall(CPP_STRING, pieces))
    return text.replace('\\"', '"').replace('\\n', '\n').replace('\\r', '\r').replace('\\\\', '\\')


# Calls whose text arguments reach the user: the status line, message boxes, logs and error
# carriers, and the captions, hints and items of controls.
SINK_CALLS = {
    'SetStatusText', 'Status', 'QuestionDlg', 'ShowErrorMessage', 'ShowChapterLoadError',
    'ShowTagsLoadError', 'ExternalToolError', 'ShowMatroskaLinkingError', 'ShowMultiMKVError',
    'Log', 'AddLogLine', 'SetLogLine', 'UpdateLastLogLine', 'ReplaceLastLogLine', 'AddInternal',
    'Fail', 'runtime_error', 'logic_error', 'invalid_argument', 'EPackerError', 'TMkError',
    'AppendFileError', 'SQLErrorKind', 'setNote', 'noteWrite', 'invalid',
    'setText', 'setToolTip', 'setPlaceholderText', 'setWindowTitle', 'setTitle', 'setTabText',
    'setStatusTip', 'setWhatsThis', 'addItem', 'addItems', 'insertItem', 'insertItems',
    'setItemText', 'setHeaderLabels', 'setHorizontalHeaderLabels', 'addButton',
    'QLabel', 'QPushButton', 'QCheckBox', 'QRadioButton', 'QGroupBox', 'QAction', 'QTreeWidgetItem',
    'QListWidgetItem', 'QTableWidgetItem', 'SetCaption',
    # the toolkit's own boxes and status bar: QMessageBox::warning(...), statusBar()->showMessage(...)
    'warning', 'critical', 'information', 'question', 'about', 'setInformativeText', 'setDetailedText',
    'showMessage',
}
# Calls and braced values named so carry a text the user is shown: TIfoReadError{...}.
SINK_NAME = re.compile(r'(?:Error|Exception|Failure)$|^Fail[A-Z]')
# Variables and fields that carry a text the user is shown (a reason, a why, a text).
SHOWN_NAME = re.compile(r'(?i)(?:error|failure|message|problem|notes?|notice|hint|caption|title|warning|reason|why|text)$')
# Functions returning such a text: ...Error(), ...Message(), ...Text(), ...Reason(), ...Why().
SHOWN_FUNCTION = re.compile(r'(?i)(?:error|message|problem|notes?|notice|hint|caption|title|warning)(?:text)?$'
                            r'|(?:Text|Reason|Why)$|^(?:text|reason|why)$')
# Wrappers that make a literal a text of the tables (its English is the row's key).
TABLE_WRAPPERS = {'OwnText', 'Own', 'OwnTextKnown', 'SetLanguageText'}
# Literals that read like sentences but are data, by file: what they are.
ALLOWED_LITERALS = {
    # the side window's caption on the Blu-ray page: the disc format and its playlist files
    ('src/shell/ui/DiscFilesPanel.cpp', 'Blu-ray - mpls'),
    # a member name of the key-binding file
    ('src/settings/HotkeyEditor.cpp', 'Caption ID'),
    # the name of the chapter database's own uploader account
    ('src/database/ui/ChapterDBPage.cpp', 'Chapter Grabber'),
    # what the chapter database's log rows record of a change or a download
    ('src/database/ChapterDataBase.cpp', 'email pass'),
    ('src/database/ChapterDataBase.cpp', 'chaps tags'),
    # a column name of the language tag tables
    ('src/langtags/LanguageTagTables.cpp', 'English text'),
    # the comment of a chapters backup, checked before a restore in any language
    ('src/mktools/MultiMkvJob.cpp', 'Chapters of %1 before the first multi-MKV write'),
    # the subtitle formats offered for a Blu-ray track: format names with their extension
    ('src/disc2mkv/BlurayTrackEdits.cpp', 'Universal Subtitle Format-usf'),
    ('src/disc2mkv/BlurayTrackEdits.cpp', 'PGS Bluray-sup'),
    ('src/disc2mkv/BlurayTrackEdits.cpp', 'Substation Alpha-ssa'),
    ('src/disc2mkv/BlurayTrackEdits.cpp', 'Subtitle Ripper-srt'),
    ('src/disc2mkv/BlurayTrackEdits.cpp', 'Advanced Substation Alpha-ass'),
    # a line of the mkvmerge script the program writes
    ('src/sources/tools/MKVToolNix.cpp', 'cd "$(dirname -- "$0")" || exit 1\n'),
}
SENTENCE_WORD = re.compile(r"[A-Za-z][A-Za-z'-]*[A-Za-z]")
LITERAL_GROUP = re.compile(r'(?:(?:u8?|L|U)?' + CPP_STRING + r'\s*)+')


def blank_comments(code):
    """The code with comments blanked (lines kept), strings and characters untouched."""
    out, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if c in '"\'':
            j = i + 1
            while j < n and code[j] != c and code[j] != '\n':
                j += 2 if code[j] == '\\' else 1
            # a character ('"') must not open a string for the literal search
            out.append(code[i:j + 1] if c == '"' else "'" + ' ' * (j - i - 1) + "'")
            i = j + 1
        elif code.startswith('//', i):
            j = code.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif code.startswith('/*', i):
            j = code.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', code[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def is_sentence(text):
    """Two words of letters between blanks, one of them with three small letters."""
    words = [w.strip('.,;:!?"()\'') for w in re.sub(r'%\d+|\\[nrt]', ' ', text).split()]
    words = [w for w in words if SENTENCE_WORD.fullmatch(w)]
    return len(words) >= 2 and any(re.search(r'[a-z]{3}', w) for w in words)


KEYWORDS = {'if', 'for', 'while', 'switch', 'catch', 'else', 'do', 'try', 'return', 'const', 'override',
            'noexcept', 'final', 'mutable', 'namespace', 'struct', 'class', 'enum', 'union', 'public', 'private',
            'protected', 'default', 'case', 'extern', 'throw'}


def enclosing(code, start):
    """The calls around position `start` (innermost first) and the statement up to it. A braced
    value of a type counts as a call of the type: throw TReadError{...}."""
    calls, depth, i = [], 0, start - 1
    while i >= 0:
        c = code[i]
        if c == ')':
            depth += 1
        elif c == '(':
            if depth == 0:
                m = re.search(r'([A-Za-z_]\w*)\s*(?:<[^<>()]*>)?\s*$', code[:i])
                calls.append(m.group(1) if m else '')
            else:
                depth -= 1
        elif c == '{' and depth == 0 and code[:i].rstrip()[-1:] in ('(', ','):
            pass  # a braced list handed to a call: addItems({...})
        elif c == '{' and depth == 0 and braced_type(code, i):
            calls.append(braced_type(code, i))
        elif c in ';{}' and depth == 0:
            break
        i -= 1
    return calls, code[i + 1:start]


def braced_type(code, i):
    """The type whose value the brace at `i` opens (TReadError{...}), or '' for a block or body."""
    m = re.search(r'(?:(\b[A-Za-z_]\w*|->)\s*)?\b([A-Za-z_][\w:]*)\s*$', code[:i])
    if not m or m.group(2).split(':')[-1] in KEYWORDS:
        return ''
    # a type's body (class T : public TBase {) or a lambda's (-> QString {)
    if m.group(1) in ('namespace', 'struct', 'class', 'enum', 'union', 'public', 'private', 'protected', '->'):
        return ''
    return m.group(2).split(':')[-1]


FUNCTION_HEAD = re.compile(
    r'([A-Za-z_]\w*)\s*\(([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*)\)\s*(?:const\s*)?(?:override\s*)?(?:noexcept\s*)?\{')


def function_head(code, start):
    """(name, parameters, result type) of the function whose body holds `start` (roughly: the last
    header before it)."""
    window = code[max(0, start - 6000):start]
    heads = [m for m in FUNCTION_HEAD.finditer(window) if m.group(1) not in ('if', 'for', 'while', 'switch', 'catch')]
    if not heads:
        return ('', '', '')
    m = heads[-1]
    result = re.search(r'([\w:<>]+)\s+(?:[\w:]+::)?$', window[:m.start()])
    return (m.group(1), m.group(2), result.group(1) if result else '')


def function_name(code, start):
    """The name of the function whose body holds `start` (roughly: the last header before it)."""
    return function_head(code, start)[0]


CONTROL_HEAD = re.compile(r'\s*(?:(?:if|for|while|switch)\s*(?:constexpr\s*)?\(|else\b|do\b)')


def without_control_heads(statement):
    """The statement after its leading "if (...)", "else", "for (...)": if (bad) throw ..."""
    while True:
        m = CONTROL_HEAD.match(statement)
        if not m:
            return statement
        i = m.end()
        if statement[i - 1] == '(':
            depth = 1
            while i < len(statement) and depth:
                depth += {'(': 1, ')': -1}.get(statement[i], 0)
                i += 1
        statement = statement[i:]


TABLE_TEXT = re.compile(r'(?<![\w.:>])(?:OwnText|LangComponentText|LangDialogText|LangHelpText)\s*\(|TLangText::')
LITERAL_WRAPPERS = ('QStringLiteral', 'QLatin1String', 'QString', 'u', 'QStringView')
LOCAL_DECLARATION = re.compile(r'^\s*(?:static\s+)?(?:const\s+)?(?:QString|auto|QLatin1String|QStringView|char\s*\*|'
                               r'const\s+char\s*\*|std::string)\s*&?\s*(\w+)\s*(?:=|\{)\s*$')
OUT_PARAMETER = r'(?:QString|QStringList|std::string)\s*&\s*{name}\b'


def statement_end(code, start):
    """Where the statement around `start` ends: its ";" at the depth of `start`."""
    depth, i = 0, start
    while i < len(code):
        c = code[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                return i
            depth -= 1
        elif c == ';' and depth == 0:
            return i
        i += 1
    return i


def block_end(code, start):
    """The end of the block that holds `start`."""
    depth, i = 0, start
    while i < len(code):
        if code[i] == '{':
            depth += 1
        elif code[i] == '}':
            if depth == 0:
                return i
            depth -= 1
        i += 1
    return i


def lambda_start(code, brace):
    """The "[" that opens the lambda whose body opens at `brace`, or -1 when the brace opens no lambda."""
    head = code[max(0, brace - 300):brace]
    m = re.search(r'\[[^\[\]{};]*\]\s*(?:\([^{};]*\))?\s*(?:mutable\s*)?(?:->\s*[\w:<> ]+)?\s*$', head)
    if not m:
        return -1
    before = head[:m.start()].rstrip()
    # an index (a[i]) or a type (int a[3]) is no lambda
    if before and (before[-1].isalnum() or before[-1] in '_)]'):
        return -1
    return brace - len(head) + m.start()


def innermost_brace(code, start):
    """The "{" of the innermost block around `start`, or -1."""
    depth, i = 0, start - 1
    while i >= 0:
        if code[i] == '}':
            depth += 1
        elif code[i] == '{':
            if depth == 0:
                return i
            depth -= 1
        i -= 1
    return -1


class TShownCheck:
    """Why a literal reaches the user, following it through a local variable, a lambda, the result of
    a function (in every file) or an out-parameter, one step each."""

    def __init__(self, files):
        self.files = files  # where -> blanked code
        self.calls = {}     # function name -> [(where, position of a call)]

    def calls_of(self, name):
        if name not in self.calls:
            rx = re.compile(r'(?<![\w])' + re.escape(name) + r'\s*\(')
            found = []
            for where, code in self.files.items():
                for m in rx.finditer(code):
                    # not the definition: a call stands after an operator, a "(", "," or "return"
                    before = code[:m.start()].rstrip()
                    if before.endswith(('::', '.', '->')) or re.search(r'(?:[=(,!+<{?:]|\breturn)$', before):
                        found.append((where, m.start()))
            self.calls[name] = found
        return self.calls[name]

    def why(self, code, start, follow=True):
        calls, statement = enclosing(code, start)
        statement = without_control_heads(statement)
        if calls and (calls[0] in TABLE_WRAPPERS or calls[0] in LITERAL_WRAPPERS
                      and len(calls) > 1 and calls[1] in TABLE_WRAPPERS):
            return None
        for c in calls:
            if c in SINK_CALLS or SINK_NAME.search(c):
                return f'handed to {c}()'
        if re.match(r'\s*throw\b', statement):
            return 'thrown'
        inner = [c for c in calls if c not in LITERAL_WRAPPERS]
        whole = statement + code[start:statement_end(code, start)]
        if TABLE_TEXT.search(whole) and (inner[:1] == ['arg'] or not inner and re.search(
                r'\+\s*$', statement) or not inner and re.match(r'\s*(?:QStringLiteral|QLatin1String)?\s*\(?\s*'
                                                             + CPP_STRING + r'\s*\)?\s*\+', code[start:])):
            return 'pasted into a text of the tables'
        assign = re.search(r'([A-Za-z_][\w.>-]*?)\s*(?:\+?=|<<)[^=]', statement)
        if assign and not re.search(r'==|!=', statement[assign.start():]):
            name = re.split(r'\.|->', assign.group(1))[-1]
            if SHOWN_NAME.search(name):
                return f'kept in {name}'
        head_name, params, result = function_head(code, start)
        if re.match(r'\s*return\b', statement) and SHOWN_FUNCTION.search(head_name):
            return f'returned by {head_name}()'
        if not follow:
            return None
        # an out-parameter of a function that answers whether it worked: out = "...",
        # names.append("..."), names << "..." (others hand out data: the lines of a file)
        target = re.match(r'\s*([A-Za-z_]\w*)\s*(?:\.\s*(?:append|push_back|prepend)\s*\(|\+?=[^=]|<<)', statement)
        if target and result == 'bool' and re.search(OUT_PARAMETER.format(name=target.group(1)), params):
            return f'handed out in {target.group(1)}'
        brace = innermost_brace(code, start)
        lam = lambda_start(code, brace) if brace >= 0 else -1
        if lam >= 0 and re.match(r'\s*return\b', statement):
            # the lambda's result: where the lambda is called, or the variable that keeps it
            _, before = enclosing(code, lam)
            local = LOCAL_DECLARATION.match(without_control_heads(before))
            if local:
                return self.uses(code, lam, local.group(1), f'returned by the lambda {local.group(1)}')
            why = self.why(code, lam, follow=False)
            return why and f'returned by a lambda {why}'
        local = LOCAL_DECLARATION.match(re.sub(r'(?:QStringLiteral|QLatin1String|QString|QStringView)\s*\(\s*$', '', statement))
        if local:
            return self.uses(code, start, local.group(1), f'kept in {local.group(1)}')
        if re.match(r'\s*return\b', statement) and head_name and lam < 0:
            # the calls in its own file first: a name local to a file may stand for another
            # function elsewhere
            calls = self.calls_of(head_name)
            here = next((w for w, c in self.files.items() if c is code), None)
            for where, pos in sorted(calls, key=lambda c: c[0] != here):
                why = self.why(self.files[where], pos, follow=False)
                if why:
                    return f'returned by {head_name}(), which is {why} in {where}'
        return None

    def uses(self, code, start, name, how):
        """Why one of the uses of a local name after `start` in its block reaches the user."""
        end = block_end(code, start)
        for m in re.finditer(r'(?<![\w.>])' + re.escape(name) + r'\b(?!\s*=[^=])', code[start:end]):
            pos = start + m.start()
            if pos < statement_end(code, start):
                continue  # the declaration itself
            why = self.why(code, pos, follow=False)
            if why:
                return f'{how}, {why}'
        return None


def shown_literal(code, start, check=None):
    """Why the literal at `start` reaches the user, or None."""
    return (check or TShownCheck({})).why(code, start, follow=check is not None)


def check_literals(src, problems, allowed=ALLOWED_LITERALS):
    """English sentences written as literals where they reach the user."""
    files = {where: blank_comments(code) for where, code in source_files(src)}
    check = TShownCheck(files)
    for where, code in files.items():
        for m in LITERAL_GROUP.finditer(code):
            text = cpp_literal(m.group(0))
            if not is_sentence(text) or (where, text) in allowed:
                continue
            why = shown_literal(code, m.start(), check)
            if why:
                line = code.count('\n', 0, m.start()) + 1
                problems.append(f'{where}:{line}: English text {why}, not from the tables: "{text}"')


# Setters that keep a text in a control until it is set again: a text of the tables handed to
# one of them directly would stay in the language of its making.
KEEPING_SETTERS = {
    'setText', 'setToolTip', 'setPlaceholderText', 'setTitle', 'setTabText', 'setWindowTitle',
    'setStatusTip', 'setWhatsThis', 'addItem', 'addItems', 'insertItem', 'insertItems', 'setItemText',
    'setHeaderLabels', 'setHorizontalHeaderLabels', 'QLabel', 'QCheckBox', 'QPushButton',
    'QRadioButton', 'QGroupBox', 'QAction', 'QTreeWidgetItem', 'QListWidgetItem', 'QTableWidgetItem',
    'addRow', 'insertRow', 'addTab', 'insertTab', 'addAction', 'addMenu', 'SetCaption', 'Page', 'AddPage',
}
TABLE_TEXT_CALL = re.compile(r'(?<![\w.:>])(?:LangComponentText|LangDialogText|LangHelpText|OwnText)\s*\(')


def refill_functions(code):
    """Names of the functions a file hands to OnLanguageChange (called in its refill lambdas)."""
    names = set()
    for m in re.finditer(r'OnLanguageChange\s*\(', code):
        depth, i = 1, m.end()
        while i < len(code) and depth:
            depth += {'(': 1, ')': -1}.get(code[i], 0)
            i += 1
        names.update(re.findall(r'([A-Za-z_]\w*)\s*\(', code[m.end():i]))
    return names


def caption_map_targets(src):
    """The named controls that the caption map binds (data/shell/caption_rows.json)."""
    path = os.path.join(os.path.dirname(os.path.abspath(src)), 'data', 'shell', 'caption_rows.json')
    try:
        with open(path, encoding='utf-8') as f:
            rows = json.load(f).get('rows', [])
    except (OSError, ValueError):
        return set()
    return {r[0].split('.')[0] for r in rows if isinstance(r, list) and r and isinstance(r[0], str)}


def check_kept_texts(src, problems):
    """Texts of the tables set once into a control of a ui/ folder instead of bound to it. A
    control the caption map names is bound by the map."""
    mapped = caption_map_targets(src)
    for where, code in source_files(src):
        if 'ui' not in where.split(os.sep)[:-1]:
            continue
        code = blank_comments(code)
        refills = refill_functions(code)
        # a file's own short names for a table's texts: QString CT(int id) { return LangComponentText(id); }
        aliases = re.findall(r'QString\s+(\w+)\s*\(\s*int\s+\w+\s*\)\s*\{\s*return\s+(?:LangComponentText|LangDialogText|'
                             r'LangHelpText)\s*\(\s*\w+\s*\)\s*;\s*\}', code)
        calls_rx = TABLE_TEXT_CALL if not aliases else re.compile(
            TABLE_TEXT_CALL.pattern.replace('OwnText)', 'OwnText|' + '|'.join(aliases) + ')'))
        for m in calls_rx.finditer(code):
            calls, statement = enclosing(code, m.start())
            setter = next((c for c in calls if c in KEEPING_SETTERS), None)
            if not setter or 'OnLanguageChange' in statement:
                continue
            if function_name(code, m.start()) in refills:
                continue
            end = code.find(';', m.start())
            if mapped & set(re.findall(r'\w+', statement + code[m.start():end])):
                continue
            line = code.count('\n', 0, m.start()) + 1
            problems.append(f'{where}:{line}: a text of the tables set once with {setter}(): bind it with '
                            f'SetLanguageText (CONTRIBUTING.md, "Texts and the language")')


def check_own(folder, src, problems):
    path = os.path.join(folder, 'own_components.json')
    try:
        with open(path, encoding='utf-8') as f:
            rows = json.load(f)['rows']
    except (OSError, ValueError, KeyError) as e:
        problems.append(f'own_components.json: {e}')
        return
    own = {}
    for row in rows:
        if not (isinstance(row, list) and len(row) == 2 and all(isinstance(t, str) for t in row)):
            problems.append(f'own_components.json: bad row {row!r}')
            continue
        if row[0] in own:
            problems.append(f'own_components.json: "{row[0]}" twice')
        own[row[0]] = row[1]
        check_row(f'own "{row[0]}"', row[0], row[1], problems)
    if not src or not os.path.isdir(src):
        return
    for where, code in source_files(src):
        for m in TR_CALL.finditer(code):
            problems.append(f'{where}:{code.count(chr(10), 0, m.start()) + 1}: tr() text, not from the tables')
        for m in OWN_USE.finditer(code):
            text = cpp_literal(m.group(1))
            if text not in own:
                problems.append(f'{where}:{code.count(chr(10), 0, m.start()) + 1}: own text without a row: "{text}"')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument('folder', nargs='?', default=os.path.join(here, '..', 'data', 'texts'),
                    help='folder with the <table>_eng.json / <table>_ger.json files')
    ap.add_argument('--src', default=os.path.join(here, '..', 'src'),
                    help='source folder read for texts outside the tables ("" for none)')
    args = ap.parse_args()
    problems = []
    for t in TABLES:
        check_table(args.folder, t, problems)
    check_own(args.folder, args.src, problems)
    if args.src and os.path.isdir(args.src):
        check_literals(args.src, problems)
        check_kept_texts(args.src, problems)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} problem(s)')
        return 1
    print('texts ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
