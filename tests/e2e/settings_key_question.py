"""The key bindings page asks before a key changes hands between its two lists, as the keys act (a
menu command's shortcut takes its key before any control), in English and at a German start:
- "Split chapters" caught with Shift+S, the chapter trees' key for "Save file": the question names
  the tree commands that hold it, each with its editor and control; Escape leaves every binding;
- the Matroska chapter tree's "Save file", caught in its key's cell with Ctrl+3, the key of "Time
  adjustments": the question names that menu command, and the tree's command by its name (it was
  named by its old key); "Take the key" moves it, and the menu command shows no key any more.
The close writes the moved key; another start finds it in the tree and none for the menu command."""
import json
import os

import e2elib

TEXTS = os.path.join(e2elib.DATA, "texts")


def texts(language):
    with open(os.path.join(TEXTS, f"components_{language[:3]}.json"), encoding="utf-8") as f:
        components = {int(r[0]): r[1] for r in json.load(f)["rows"]}
    with open(os.path.join(TEXTS, "own_components.json"), encoding="utf-8") as f:
        own = {r[0]: (r[0] if language == "eng_def" else r[1]) for r in json.load(f)["rows"]}
    return components, own


def open_page(s, components):
    s.key("alt+p")
    s.wait_window(components[341])
    row = s.wait(lambda: next((r for r in s.rows("VST_Settings") if r["texts"][0] == components[390]), None),
                 "the key bindings page in the settings tree")
    s.click(row)
    return s.wait(lambda: s.rows("LiV_Set_GUI_HKs_GlobalGUI"), "the global key bindings")


def global_row(s, caption):
    return s.wait(lambda: next((r for r in s.rows("LiV_Set_GUI_HKs_GlobalGUI") if r["texts"][0] == caption), None),
                  f"the global binding {caption}")


def catch(s, row, key, components):
    """Double click in the key's cell of a row, and the key into the capture dialog."""
    x, y, w, h = row["rect"]
    s.click({"rect": [x + w + 40, y, 20, h]}, repeat=2)
    s.wait_window(components[403])
    s.key(key)


def tree_row(s, texts_wanted, what):
    return s.wait(lambda: next((r for r in s.rows("VST_Set_GUI_HKs_Comps") if r["texts"][:len(texts_wanted)] ==
                                texts_wanted), None), what)


def walked_to(s, caption):
    """The tree row of that caption, reached by Down from the current row."""
    def selected():
        return next((r for r in s.rows("VST_Set_GUI_HKs_Comps") if r["selected"]), None)
    for _ in range(100):
        row = s.wait(selected, "a current row in the tree")
        if row["texts"][0] == caption:
            return row
        s.key("Down")
        s.wait(lambda: (selected() or row)["rect"] != row["rect"] or (selected() or row)["texts"] != row["texts"],
               "the next row")
    raise e2elib.E2EFailure(f"no tree row {caption}")


def expanded(s, caption):
    """The tree row of that caption, opened (Right on it)."""
    row = tree_row(s, [caption], caption)
    s.click(row)
    s.key("Right")
    return row


def run(s, language):
    components, own = texts(language)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    for name in os.listdir(config):
        os.remove(os.path.join(config, name))
    with open(os.path.join(config, "Morvane.ini"), "w", encoding="utf-8") as f:
        f.write(f"[Morvane]\nLanguage={language}\n")
    program = s.start()
    open_page(s, components)
    split, times = global_row(s, components[899]), global_row(s, components[168])
    ctrl3 = times["texts"][1]
    # The tree's rows: the Matroska chapter tree's "Save file".
    bar = next(w for w in s.widgets(cls="QTabBar") if w.get("parent") == "PgC_Set_GUI_Hotkeys")
    s.click(bar["tabs"][1])
    expanded(s, components[393])
    sub = s.wait(lambda: next((r for r in s.rows("VST_Set_GUI_HKs_Comps")
                               if r["rect"][0] > tree_row(s, [components[393]], "")["rect"][0]), None),
                 "the first control of the Matroska chapter editor")
    expanded(s, sub["texts"][0])
    save = walked_to(s, components[350])
    shift_s = save["texts"][1]
    holder = f'"{components[350]} ({components[393]}, {sub["texts"][0]})"'

    # A menu command given the trees' key: the question names the tree commands; Escape keeps all.
    s.click(bar["tabs"][0])
    split = global_row(s, components[899])
    catch(s, split, "shift+s", components)
    text = s.question("the question about the trees' key")
    s.screenshot(f"global-takes-tree-key-{language}")
    several = own["%1 is already bound to %2. Should %3 take it? Those commands then have no key."]
    assert text.startswith(shift_s + several.split("%1")[1].split("%2")[0]), text
    assert text.endswith(several.split("%3")[1]), text
    assert holder in text and f'"{components[899]}"' in text, (holder, text)
    assert text.count(f'"{components[350]} (') == 4, text
    s.answer("Escape")
    assert global_row(s, components[899])["texts"][1] != shift_s

    # A tree command given a menu command's key, in its key's cell: "Take the key" moves it.
    s.click(bar["tabs"][1])
    catch(s, tree_row(s, [components[350]], "the tree's Save file"), "ctrl+3", components)
    text = s.question("the question about the menu command's key")
    s.screenshot(f"tree-takes-global-key-{language}")
    expected = own["%1 is already bound to %2. Should %3 take it? %2 then has no key."]
    expected = expected.replace("%1", ctrl3).replace("%2", f'"{components[168]}"').replace("%3", f'"{components[350]}"')
    assert text == expected, (text, expected)
    s.click(s.wait_button(own["Take the key"]))
    s.wait(lambda: tree_row(s, [components[350]], "")["texts"][1] == ctrl3, "the tree's Save file with the key")
    s.click(bar["tabs"][0])
    s.wait(lambda: global_row(s, components[168])["texts"][1] == "", "Time adjustments without its key")
    s.wait_wm_active()
    s.close_window()
    assert s.wait_exit(program, "the program to end after Alt+F4") == 0
    with open(os.path.join(config, "Hotkeys.mvh"), encoding="utf-8") as f:
        keys = json.load(f)
    save_file = keys["Component Hotkeys"]["Matroska Chapters"]["VST - Chapters"]["Save File"]
    assert (save_file["KEY"], save_file["CTRL"], save_file["SHIFT"]) == (ord("3"), True, False), save_file
    assert keys["Global GUI ShortCuts"]["Time Adjustment"]["KEY"] == 0
    assert keys["Global GUI ShortCuts"]["Split Chapters"]["KEY"] == ord("4")


def test(s):
    for language in ("eng_def", "ger_def"):
        run(s, language)


if __name__ == "__main__":
    e2elib.main(test)
