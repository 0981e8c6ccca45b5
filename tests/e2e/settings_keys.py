"""Settings and key bindings: tick a setting and rebind a key in the key-binding editor with real
key presses, close through the window manager, start again: both are kept and the new key acts."""
import e2elib


def open_hotkeys(s):
    row = s.wait(lambda: next((r for r in s.rows("VST_Settings") if r["texts"][0] == "Hotkeys"), None),
                 "the Hotkeys page in the settings tree")
    s.click(row)
    return s.wait(lambda: next((r for r in s.rows("LiV_Set_GUI_HKs_GlobalGUI")
                                if r["texts"][0] == "Preferences"), None), "the Preferences binding")


def test(s):
    first = s.start()
    s.key("alt+p")
    s.wait_window("Preferences")
    loop = s.wait_widget("ChB_Set_GUI_GeneralLooping")
    was = loop["checked"]
    s.tick(loop)
    s.wait_widget("ChB_Set_GUI_GeneralLooping", check=lambda w: w["checked"] != was)

    row = open_hotkeys(s)
    assert row["texts"][1] == "Alt + P", row
    x, y, w, h = row["rect"]
    s.click({"rect": [x + w + 100, y, 20, h]}, repeat=2)  # the shortcut column
    s.wait_window("Catch Shortcut")
    s.key("alt+k")
    s.wait(lambda: any(r["texts"] == ["Preferences", "Alt + K"] for r in s.rows("LiV_Set_GUI_HKs_GlobalGUI")),
           "the new binding in the list")

    s.wait_window("Morvane")
    s.close_window()
    assert s.wait_exit(first, "the program to end after Alt+F4") == 0, first.returncode

    s.start()
    s.key("alt+k")
    s.wait_window("Preferences")
    s.wait_widget("ChB_Set_GUI_GeneralLooping", check=lambda w: w["checked"] != was,
                  what="the setting kept after the restart")
    row = open_hotkeys(s)
    assert row["texts"][1] == "Alt + K", row


if __name__ == "__main__":
    e2elib.main(test)
