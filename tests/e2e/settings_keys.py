"""Settings and key bindings: tick a setting, pick another entry in a list whose key is the last of
its section, and rebind a key in the key-binding editor with real key presses; close through the
window manager. The whole settings file and the whole key-binding file are what a run without
changes wrote, with exactly those values changed, and every key the tables know is in the file.
Another program's change of a setting and of a key binding the run leaves alone, made while the
window is open, stays (the key bindings used to be written whole, as read at the start).
Start again: everything is kept, the new key acts, and the next close writes the same files.
The user's own copies of the settings file next to it (made with cp, the settings' first line
and all) and another user's file in the save pattern outlive the saves; only an old leftover of
the program's own save is cleared away."""
import json
import os

import e2elib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data", "settings")


def read_ini(path):
    """[(section, key, value)] in file order."""
    out, section = [], None
    with open(path, encoding="utf-8-sig") as f:
        for line in f.read().splitlines():
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif "=" in line:
                key, value = line.split("=", 1)
                out.append((section, key.strip(), value.strip()))
    return out


def table_keys():
    """{section: {key}} of the key table and the keys of our own beyond it."""
    with open(os.path.join(DATA, "keys.json"), encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    with open(os.path.join(DATA, "rules.json"), encoding="utf-8") as f:
        extra = json.load(f)["extraKeys"]
    keys = {}
    for section, key, *_ in rows:
        if not section:  # the tools' rows name "Section.Key"
            section, key = key.split(".", 1)
        names = [f"file{i}" for i in range(10)] if key == "file0 … file9" else [key]
        keys.setdefault(section, set()).update(names)
    for section, more in extra.items():
        if section != "comment":
            keys.setdefault(section, set()).update(k for k, *_ in more)
    return keys


def files(s):
    folder = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    return os.path.join(folder, "Morvane.ini"), os.path.join(folder, "Hotkeys.mvh")


def close(s, proc):
    s.wait_window("Morvane")
    s.wait_wm_active()
    s.close_window()
    assert s.wait_exit(proc, "the program to end after Alt+F4") == 0, proc.returncode


def open_hotkeys(s):
    row = s.wait(lambda: next((r for r in s.rows("VST_Settings") if r["texts"][0] == "Hotkeys"), None),
                 "the Hotkeys page in the settings tree")
    s.click(row)
    return s.wait(lambda: next((r for r in s.rows("LiV_Set_GUI_HKs_GlobalGUI")
                                if r["texts"][0] == "Preferences"), None), "the Preferences binding")


def set_value(ini, section, key, value):
    """Another program's save of one value (written aside and renamed over the file, as editors do)."""
    out, current = [], None
    with open(ini, encoding="utf-8-sig") as f:
        lines = f.read().splitlines(keepends=True)
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            current = stripped[1:-1]
        elif current == section and stripped.split("=", 1)[0].strip() == key:
            line = f"{key}={value}\n"
        out.append(line)
    with open(ini + ".other", "w", encoding="utf-8") as f:
        f.write("".join(out))
    os.replace(ini + ".other", ini)


def place_copies(ini):
    """The user's copies of the settings file, an old leftover of a save and another user's file
    of that name pattern, all older than a minute; the names of those that must stay."""
    with open(ini, "rb") as f:
        text = f.read()
    stay = [ini + ".backup", ini + ".2026v1", ini + ".morvane-save-Other1"]
    leftover = ini + ".morvane-save-Left01"
    old = os.stat(ini).st_mtime - 3600
    for name in stay + [leftover]:
        with open(name, "wb") as f:
            f.write(text)
        os.utime(name, (old, old))
    if os.geteuid() == 0:
        os.chown(stay[-1], 65534, 65534)
    else:  # only root can give a file away
        os.remove(stay.pop())
    return stay, leftover


def test(s):
    ini, mvh = files(s)
    # A run without changes: what the program writes of itself (the settings opened first, so
    # the window is known to take keys before it is closed).
    plain = s.start()
    s.key("alt+p")
    s.wait_window("Preferences")
    close(s, plain)
    base_ini = read_ini(ini)
    with open(mvh, encoding="utf-8") as f:
        base_mvh = json.load(f)
    sections = {}
    for section, key, _ in base_ini:
        sections.setdefault(section, set()).add(key)
    assert sections == table_keys(), "the settings file does not hold exactly the keys of the tables"
    loading = [k for sec, k, _ in base_ini if sec == "LOADING"]
    assert loading[-1] == "DGI_AVCKeyFrameOption", loading  # the list below changes the last key
    assert ("LOADING", "DGI_AVCKeyFrameOption", "mvoASK") in base_ini

    stay, leftover = place_copies(ini)
    first = s.start()
    s.key("alt+p")
    s.wait_window("Preferences")
    loop = s.wait_widget("ChB_Set_GUI_GeneralLooping")
    was = loop["checked"]
    s.tick(loop)
    s.wait_widget("ChB_Set_GUI_GeneralLooping", check=lambda w: w["checked"] != was)
    dgi = s.wait_widget("CBE_Set_GUI_GeneralLoadOption_dgi")
    s.click(dgi)
    entries = s.wait(lambda: next((w["rows"] for w in s.widgets(cls="QComboBoxListView") if len(w["rows"]) == 3),
                                  None), "the three key-frame options")
    chosen = entries[2]["texts"][0]
    assert chosen != dgi["text"], (chosen, dgi)
    s.click(entries[2])
    s.wait_widget("CBE_Set_GUI_GeneralLoadOption_dgi", check=lambda w: w["text"] == chosen)

    row = open_hotkeys(s)
    assert row["texts"][1] == "Alt + P", row
    x, y, w, h = row["rect"]
    s.click({"rect": [x + w + 100, y, 20, h]}, repeat=2)  # the shortcut column
    s.wait_window("Catch Shortcut")
    s.key("alt+k")
    s.wait(lambda: any(r["texts"] == ["Preferences", "Alt + K"] for r in s.rows("LiV_Set_GUI_HKs_GlobalGUI")),
           "the new binding in the list")
    # Another program changes a setting and a key binding this run leaves alone: the close keeps
    # both changes.
    set_value(ini, "BCP47", "LanguageFavs", "de,en")
    with open(mvh, encoding="utf-8") as f:
        other = json.load(f)
    other["Global GUI ShortCuts"]["Auto Focus"]["KEY"] = 120
    with open(mvh + ".other", "w", encoding="utf-8") as f:
        json.dump(other, f, indent=2)
    os.replace(mvh + ".other", mvh)
    close(s, first)
    assert all(os.path.exists(f) for f in stay), [f for f in stay if not os.path.exists(f)]
    assert not os.path.exists(leftover), "the old leftover of a save is still there"

    # The whole files: the run's own values with exactly what was set.
    changed = {("Morvane", "Looping"): "0" if was else "1", ("LOADING", "DGI_AVCKeyFrameOption"): "mvoALL",
               ("BCP47", "LanguageFavs"): "de,en"}
    expected_ini = [(sec, k, changed.get((sec, k), v)) for sec, k, v in base_ini]
    got_ini = read_ini(ini)
    assert got_ini == expected_ini, [(e, g) for e, g in zip(expected_ini, got_ini) if e != g] or \
        (len(expected_ini), len(got_ini))
    expected_mvh = json.loads(json.dumps(base_mvh))
    expected_mvh["Global GUI ShortCuts"]["Open Settings"].update({"KEY": ord("K"), "ALT": True, "CTRL": False,
                                                                  "SHIFT": False})
    expected_mvh["Global GUI ShortCuts"]["Auto Focus"]["KEY"] = 120
    with open(mvh, encoding="utf-8") as f:
        got_mvh = json.load(f)
    assert got_mvh == expected_mvh, {k: (expected_mvh.get(k), got_mvh.get(k)) for k in expected_mvh
                                     if expected_mvh.get(k) != got_mvh.get(k)}

    # The restart reads all of it back, and writes the same again.
    again = s.start()
    s.key("alt+k")
    s.wait_window("Preferences")
    s.wait_widget("ChB_Set_GUI_GeneralLooping", check=lambda w: w["checked"] != was,
                  what="the setting kept after the restart")
    s.wait_widget("CBE_Set_GUI_GeneralLoadOption_dgi", check=lambda w: w["text"] == chosen,
                  what="the last key of its section kept after the restart")
    row = open_hotkeys(s)
    assert row["texts"][1] == "Alt + K", row
    close(s, again)
    assert read_ini(ini) == expected_ini, "the settings changed in a run without changes"
    with open(mvh, encoding="utf-8") as f:
        assert json.load(f) == expected_mvh, "the key bindings changed in a run without changes"


if __name__ == "__main__":
    e2elib.main(test)
