"""The end of the program by a signal while mkvpropedit writes into an MKV takes the close's way
without its questions. The MKVToolNix folder of the settings holds a stand-in mkvpropedit that
runs the real one (the file's chapters are rewritten) and then waits at a gate the road never
opens, as a write cut short would. Save file (Shift+S) after an edit; once the tool has written,
SIGTERM (and, in a second round, SIGHUP) ends the program: the write is stopped, the file is byte
for byte as it was, and no hand-over file (an "mtx-" or "Morvane-" folder) is left in the
temporary folder, nor a kept copy in the cache. Killed instead (SIGKILL, nothing can be put back
then), the file stays as the tool left it and the kept copy stays: the next start offers it back,
and "Put back" makes the file what it was and lets the copy go. SIGTERM while mkvextract reads
the file (the built-in reader off) leaves no folder of the read behind. Then another program acts on the file while mkvpropedit writes and the tool fails: its own file
saved under the name is left byte for byte and the message says another program's file has the
name; the file moved away is put back where it went, nothing appears at the old name, and the
message says where it went."""
import os
import signal
import stat

import e2elib

TEXTS = {"put back": "Put back", "offered": "When the program last ended, mkvpropedit was writing into this file",
         "taken": "Another program's file now has the name", "moved": 'The file was moved to "{}" meanwhile. '
         "Its previous chapters and tags were put back there."}


def held_after_write(s):
    """A folder whose mkvpropedit writes with the real one, notes it, and then waits."""
    folder = os.path.join(s.root, "mtx")
    os.makedirs(folder)
    gate = os.path.join(folder, "gate")
    written = os.path.join(folder, "written")
    for tool in ("mkvmerge", "mkvextract", "mkvpropedit"):
        path = os.path.join(folder, tool)
        with open(path, "w") as f:
            if tool == "mkvpropedit":
                f.write(f'#!/bin/sh\n/usr/bin/mkvpropedit "$@" >/dev/null\necho done >> "{written}"\n'
                        f'while [ ! -e "{gate}" ]; do sleep 0.05; done\n')
            else:
                f.write(f'#!/bin/sh\nexec /usr/bin/{tool} "$@"\n')
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
    return folder, written


def failing_after_another_program(s):
    """A folder whose mkvpropedit writes with the real one, lets "another program" act on the
    file as the mode file says, and fails."""
    folder = os.path.join(s.root, "mtx-elsewhere")
    os.makedirs(folder)
    mode = os.path.join(folder, "mode")
    for tool in ("mkvmerge", "mkvextract", "mkvpropedit"):
        path = os.path.join(folder, tool)
        with open(path, "w") as f:
            if tool == "mkvpropedit":
                f.write(f'#!/bin/sh\n/usr/bin/mkvpropedit "$@" >/dev/null\nsh "{mode}"\nexit 2\n')
            else:
                f.write(f'#!/bin/sh\nexec /usr/bin/{tool} "$@"\n')
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
    return folder, mode


def settings(s, folder):
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\n[MKVToolNix]\nFolder={folder}\n")


def writes(written):
    try:
        with open(written) as f:
            return len(f.readlines())
    except OSError:
        return 0


def tree(s):
    return next(iter(s.widgets(cls="TMatroskaTreeView")), None)


def kept_copies(cache):
    backup = os.path.join(cache, "Morvane", "matroska-backup")
    return os.listdir(backup) if os.path.isdir(backup) else []


def leftovers(temp, cache):
    return [n for n in os.listdir(temp) if n.startswith(("mtx-", "Morvane-"))] + kept_copies(cache)


def edited_and_saved(s, movie):
    """Starts the program on movie, deletes its last chapter and saves (Shift+S)."""
    program = s.start(movie, wait_window=False)
    s.wait_window("Morvane", active=False)
    s.wait_wm_active()
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus on the chapter tree")
    s.wait(lambda: len((tree(s) or {}).get("rows", [])) == 4, "the file's chapters in the tree")
    s.key("Down", "Down", "Down")
    s.key("Delete")
    s.wait(lambda: len(tree(s)["rows"]) == 3, "the chapter deleted")
    s.key("shift+s")
    return program


def edited_and_held(s, movie, written):
    """The same, until the tool has written and waits."""
    before = writes(written)
    program = edited_and_saved(s, movie)
    s.wait(lambda: writes(written) > before, "mkvpropedit to have written")
    return program


def test(s):
    folder, written = held_after_write(s)
    temp = os.path.join(s.root, "tmp")
    os.makedirs(temp)
    s.env["TMPDIR"] = temp
    cache = s.env["XDG_CACHE_HOME"]
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(
        [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]))
    settings(s, folder)
    original = e2elib.digest(movie)

    for name, number in (("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP)):
        program = edited_and_held(s, movie, written)
        assert e2elib.digest(movie) != original, f"{name}: the tool did not write"
        program.send_signal(number)
        code = s.wait_exit(program, f"the program to end after {name}")
        s.program_procs.remove(program)
        assert code == 128 + number, (name, code)
        assert e2elib.digest(movie) == original, f"{name}: the file was left as the cut write left it"
        assert [n for n, _ in e2elib.extracted_chapters(movie)] == ["One", "Two", "Three"], name
        assert not leftovers(temp, cache), (name, leftovers(temp, cache))

    # A read: mkvextract (the built-in reader off) held at its start; SIGTERM stops it, and the
    # read's folder (beside the program or in the temporary folder) goes with it.
    reading = os.path.join(s.root, "mtx-read")
    os.makedirs(reading)
    for tool in ("mkvmerge", "mkvextract", "mkvpropedit"):
        path = os.path.join(reading, tool)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "$@" >> "{path}.started"\nwhile :; do sleep 0.05; done\n' if tool == "mkvextract"
                    else f'#!/bin/sh\nexec /usr/bin/{tool} "$@"\n')
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane", "Morvane.ini")
    with open(config, "w") as f:
        f.write(f"[Morvane]\nmVMatroskaParser=0\n[MKVToolNix]\nFolder={reading}\n")
    beside = os.path.dirname(os.path.abspath(s.program))
    before = {n for n in os.listdir(beside) if n.startswith("mtx-")}
    program = s.start(movie, wait_window=False)
    s.wait(lambda: os.path.exists(os.path.join(reading, "mkvextract.started")), "mkvextract to start")
    s.wait(lambda: {n for n in os.listdir(beside) if n.startswith("mtx-")} - before or
           [n for n in os.listdir(temp) if n.startswith(("mtx-", "Morvane-"))], "the read's folder")
    program.send_signal(signal.SIGTERM)
    assert s.wait_exit(program, "the program to end after SIGTERM during a read") == 128 + signal.SIGTERM
    s.program_procs.remove(program)
    assert not {n for n in os.listdir(beside) if n.startswith("mtx-")} - before, "the read's folder stayed"
    assert not leftovers(temp, cache), leftovers(temp, cache)
    settings(s, folder)

    # Killed: nothing can be put back then; the kept copy is offered at the next start.
    program = edited_and_held(s, movie, written)
    s.kill(program)
    assert e2elib.digest(movie) != original, "the killed write changed nothing"
    program = s.start(wait_window=False)
    question = s.question("the offer of the kept copy")
    s.screenshot("kept-copy-offered")
    assert question.startswith(TEXTS["offered"]), question
    assert "movie.mkv" in question, question
    s.answer(TEXTS["put back"])
    s.wait(lambda: e2elib.digest(movie) == original, "the file put back from the kept copy")
    # (The killed run's hand-over folder stays in the temporary folder: nothing runs at a kill.)
    s.wait(lambda: not kept_copies(cache), "the kept copy to go once put back")
    program.send_signal(signal.SIGTERM)
    s.wait_exit(program)
    s.program_procs.remove(program)

    # Another program acts on the file while mkvpropedit writes; the tool then fails.
    folder, mode = failing_after_another_program(s)
    settings(s, folder)
    moved = os.path.join(s.files, "moved.mkv")
    others = os.path.join(s.files, "others.bin")
    with open(others, "wb") as f:
        f.write(b"o" * 300000)
    rounds = (
        ("saved under the name", f'cp "{others}" "{movie}.part" && mv "{movie}.part" "{movie}"\n',
         lambda text: TEXTS["taken"] in text),
        ("moved away", f'mv "{movie}" "{moved}"\n', lambda text: TEXTS["moved"].format(moved) in text),
    )
    for name, act, said in rounds:
        if os.path.exists(moved):
            os.remove(moved)
        e2elib.make_mkv(movie, e2elib.chapters_xml(
            [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]))
        before = e2elib.digest(movie)
        with open(mode, "w") as f:
            f.write(act)
        program = edited_and_saved(s, movie)
        text = s.question(f"the message after the file was {name}")
        s.screenshot(f"elsewhere-{name.replace(' ', '-')}")
        assert said(text), (name, text)
        s.answer("OK")
        if name == "moved away":
            assert not os.path.exists(movie), "a file appeared at the old name"
            assert e2elib.digest(moved) == before, "the moved file was not put back"
        else:
            assert e2elib.digest(movie) == e2elib.digest(others), "another program's file was written into"
        program.send_signal(signal.SIGTERM)
        s.wait_exit(program)
        s.program_procs.remove(program)


if __name__ == "__main__":
    e2elib.main(test)
