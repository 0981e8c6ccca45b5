"""Writing into an MKV from the Matroska and the tags editor when nothing can be kept or the disk
is full. A file with a large attachment cannot be kept before writing: Save asks first, Escape
leaves the file alone, "Write anyway" writes. On a full disk that also holds the home folder and
its cache (one partition), both editors' writes fail, the box names the full disk and says the
file is unchanged, no temporary file is named, and mkvextract reads the file byte for byte as it
was. Started again with the temporary folder on that disk too, the XML for mkvpropedit cannot
even be written: the boxes say the same. With the temporary folder on a disk whose inodes are all
taken (its bytes free), the boxes name that disk, and the file is unchanged. Needs a small file
system of its own (root); without one the road is skipped."""
import ctypes
import errno
import os
import subprocess
import sys

import e2elib

SKIP = 77  # ctest counts it as skipped
CLONE_NEWNS = 0x00020000

UNCHANGED = "The file is unchanged: its previous chapters and tags were put back."
UNTOUCHED = "The file is unchanged."
FULL = "There is not enough free space on the disk that holds"
PROPEDIT = "MKVToolNix: mkvpropedit"
NO_INODES = ("There is no room for another file on the disk that holds the temporary folder: "
             "all its inodes are in use.")


def private_mounts():
    """A mount name space of this process's own (its children share it); the reason when none."""
    if os.geteuid() != 0:
        return "not root"
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNS) != 0:
        return "unshare: " + os.strerror(ctypes.get_errno())
    p = subprocess.run(["mount", "--make-rprivate", "/"], capture_output=True, text=True)
    return None if p.returncode == 0 else "mount --make-rprivate: " + p.stderr


def fill(folder):
    """Takes every free byte of the file system that holds folder."""
    with open(os.path.join(folder, "filler"), "ab", buffering=0) as f:
        for size in (1 << 20, 4096, 1):
            while True:
                try:
                    f.write(b"f" * size)
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise
                    break


def take_every_inode(folder):
    """Makes empty files in folder until its file system has no inode left."""
    for n in range(1 << 20):
        try:
            open(os.path.join(folder, f"inode-{n}"), "x").close()
        except OSError as e:
            if e.errno != errno.ENOSPC:
                raise
            return
    raise e2elib.E2EFailure(f"{folder} never ran out of inodes")


def content(path):
    with open(path, "rb") as f:
        return f.read()


def many_chapters():
    atoms = "".join(
        f"<ChapterAtom><ChapterTimeStart>00:00:{i // 100:02d}.{i % 100:02d}0</ChapterTimeStart><ChapterDisplay>"
        f"<ChapterString>A chapter with a long name, number {i}</ChapterString></ChapterDisplay></ChapterAtom>"
        for i in range(3000))
    return f'<?xml version="1.0"?>\n<Chapters><EditionEntry>{atoms}</EditionEntry></Chapters>\n'


def many_tags():
    simple = "".join(f"<Simple><Name>COMMENT</Name><String>A tag with a long text, number {i}</String></Simple>"
                     for i in range(3000))
    return ('<?xml version="1.0"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
            f"{simple}</Tag></Tags>\n")


def tree(s, cls):
    return next((w for w in s.widgets(cls=cls)), None)


def shot(s, name):
    s.screenshot(name)


def box(s, title):
    """The open message box with this title and its text, once the window manager placed it."""
    def found():
        if title not in s.dump().get("active", ""):
            return None
        label = s.widget("qt_msgbox_label")
        return label["text"] if label and label.get("text") else None
    return s.wait(found, f"the box {title!r}")


def close_box(s, title):
    s.key("Return")
    s.wait(lambda: title not in s.dump().get("active", ""), f"the box {title!r} to close")


def in_tree(s, tree_class):
    # Keys sent before the click gave the tree the focus go to whatever had it.
    s.wait(lambda: s.dump().get("focusClass") == tree_class, "the focus in the tree")


def save_as(s, tree_class, target):
    """Save File As from the tree (S) into target through the file dialog; target holds chapters
    and tags, so the question before they are replaced comes first and is answered yes."""
    s.click(s.wait(lambda: (tree(s, tree_class) or {}).get("rows", [None])[0], "a row in the tree"))
    in_tree(s, tree_class)
    s.save_file_as(target)
    replace = "Replace chapters" if tree_class == "TMatroskaTreeView" else "Replace tags"
    s.question(f"the question {replace!r}")
    s.answer(replace)


def open_long_list(s, button, path, tree_class):
    """Opens the long list at path into the editor whose tree is of tree_class."""
    s.open_through_dialog(button, path)
    s.wait(lambda: any("number 1" in t for r in (tree(s, tree_class) or {}).get("rows", []) for t in r["texts"]),
           f"the long list of {os.path.basename(path)}")


def save_fails_on_full_disk(s, tree_class, movie, original, shot_name, list_name, verdict=UNCHANGED, temp=None):
    """Save File As into movie on the full disk: the box names the full disk with the movie, says
    the file is unchanged (verdict) and names no temporary file (list_name, the folder temp); the
    file is byte for byte as it was."""
    save_as(s, tree_class, movie)
    text = box(s, PROPEDIT)
    shot(s, shot_name)
    assert f'{FULL} "{movie}"' in text and text.endswith(verdict), text
    assert list_name not in text, text
    assert temp is None or temp not in text, text
    close_box(s, PROPEDIT)
    assert content(movie) == original, "the MKV changed"


def test(s):
    outside = os.path.join(s.root, "outside")
    os.makedirs(outside)
    chapters = e2elib.chapters_xml([("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")])
    tags = ('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
            "<Simple><Name>TITLE</Name><String>Old title</String></Simple></Tag></Tags>")
    # A file with more than 64 MiB besides its clusters: nothing of it is kept before writing.
    big = os.path.join(outside, "big.bin")
    with open(big, "wb") as f:
        f.truncate(64 * 1024 * 1024 + 1)
    attached = e2elib.make_mkv(os.path.join(outside, "attached.mkv"), chapters)
    e2elib.run_tool(["mkvpropedit", "-q", attached, "--add-attachment", big])
    os.remove(big)
    with open(os.path.join(outside, "many.chapters.xml"), "w", encoding="utf-8") as f:
        f.write(many_chapters())
    with open(os.path.join(outside, "many.tags.xml"), "w", encoding="utf-8") as f:
        f.write(many_tags())

    # The disk: home folder (settings, cache) and the MKV on one small file system.
    disk = os.path.join(s.root, "disk")
    os.makedirs(disk)
    e2elib.run_tool(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", disk])
    s.home = os.path.join(disk, "home")
    s.files = os.path.join(disk, "files")
    for d in (s.home, s.files, os.path.join(s.home, ".cache")):
        os.makedirs(d, exist_ok=True)
    s.env.update({"HOME": s.home, "XDG_CONFIG_HOME": os.path.join(s.home, ".config"),
                  "XDG_DATA_HOME": os.path.join(s.home, ".local", "share"),
                  "XDG_CACHE_HOME": os.path.join(s.home, ".cache")})
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), chapters, tags)
    original = content(movie)
    s.start(attached)
    s.wait(lambda: [r["texts"][1] for r in (tree(s, "TMatroskaTreeView") or {}).get("rows", [])][1:] ==
           ["One", "Two", "Three"], "the chapters of the file with the attachment")

    # Save File (Shift+S): the question comes first; Escape keeps the file as it is.
    before = content(attached)
    stamp = os.stat(attached).st_mtime_ns
    s.click(tree(s, "TMatroskaTreeView")["rows"][1])
    in_tree(s, "TMatroskaTreeView")
    s.key("shift+s")
    question = box(s, PROPEDIT)
    assert attached in question and "64 MiB" in question, question
    assert s.button("Write anyway") and s.button("Cancel"), s.dump()
    shot(s, "question")
    s.key("Escape")
    s.wait(lambda: "MKVToolNix" not in s.dump().get("active", ""), "the question to close")
    assert content(attached) == before and os.stat(attached).st_mtime_ns == stamp
    # Asked again and answered "Write anyway", the chapters are written.
    in_tree(s, "TMatroskaTreeView")
    s.key("shift+s")
    box(s, PROPEDIT)
    s.click(s.wait_button("Write anyway"))
    s.wait(lambda: os.stat(attached).st_mtime_ns != stamp, "mkvpropedit to write the file")
    assert [n for n, _ in e2elib.extracted_chapters(attached)] == ["One", "Two", "Three"]

    # A full disk: the chapters of a long list do not fit.
    open_long_list(s, "SpB_mV_FiBa_Open_Files", os.path.join(outside, "many.chapters.xml"), "TMatroskaTreeView")
    fill(disk)
    save_fails_on_full_disk(s, "TMatroskaTreeView", movie, original, "chapters-full-disk", "chapters.xml")
    assert [n for n, _ in e2elib.extracted_chapters(movie)] == ["One", "Two", "Three"]

    # The tags editor on the same full disk.
    s.open_tags_editor()
    open_long_list(s, "SpB_MT_FiBa_OpenFiles", os.path.join(outside, "many.tags.xml"), "TTagsTreeView")
    save_fails_on_full_disk(s, "TTagsTreeView", movie, original, "tags-full-disk", "tags.xml")
    read = e2elib.extracted_tags(movie)
    assert any(("TITLE", "Old title") in simple for _, simple in read), read

    # One partition for everything: started again with the temporary folder on the disk, the
    # XML for mkvpropedit cannot be written. The boxes say the same, without a temporary path.
    os.remove(os.path.join(disk, "filler"))
    first = s.program_procs[-1]
    s.close_window()
    s.wait_exit(first)
    temp = os.path.join(disk, "tmp")
    os.makedirs(temp, exist_ok=True)
    s.env["TMPDIR"] = temp
    s.start()
    # The program comes back in the tags editor, where it ended.
    s.open_tags_editor()
    open_long_list(s, "SpB_MT_FiBa_OpenFiles", os.path.join(outside, "many.tags.xml"), "TTagsTreeView")
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.click(s.wait_widget("SpB_mV_ChapEditsBa_Matroska"))
    open_long_list(s, "SpB_mV_FiBa_Open_Files", os.path.join(outside, "many.chapters.xml"), "TMatroskaTreeView")
    fill(disk)
    save_fails_on_full_disk(s, "TMatroskaTreeView", movie, original, "chapters-full-temp", "chapters.xml", UNTOUCHED, temp)
    s.open_tags_editor()
    save_fails_on_full_disk(s, "TTagsTreeView", movie, original, "tags-full-temp", "tags.xml", UNTOUCHED, temp)
    assert [n for n, _ in e2elib.extracted_chapters(movie)] == ["One", "Two", "Three"]

    # The temporary folder on a disk out of inodes, its bytes free: no file can be made there,
    # and the boxes name that disk as for bytes, not the bare "No space left on device".
    os.remove(os.path.join(disk, "filler"))
    second = s.program_procs[-1]
    s.close_window()
    s.wait_exit(second)
    inodes = os.path.join(s.root, "inodes")
    os.makedirs(inodes)
    e2elib.run_tool(["mount", "-t", "tmpfs", "-o", "size=8m,nr_inodes=32", "tmpfs", inodes])
    s.env["TMPDIR"] = os.path.join(inodes, "tmp")
    os.makedirs(s.env["TMPDIR"])
    take_every_inode(inodes)
    original = content(movie)
    s.start()
    s.open_tags_editor()
    open_long_list(s, "SpB_MT_FiBa_OpenFiles", os.path.join(outside, "many.tags.xml"), "TTagsTreeView")
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.click(s.wait_widget("SpB_mV_ChapEditsBa_Matroska"))
    open_long_list(s, "SpB_mV_FiBa_Open_Files", os.path.join(outside, "many.chapters.xml"), "TMatroskaTreeView")
    for tree_class, name in (("TMatroskaTreeView", "chapters-no-inodes"), ("TTagsTreeView", "tags-no-inodes")):
        if tree_class == "TTagsTreeView":
            s.open_tags_editor()
        save_as(s, tree_class, movie)
        text = box(s, PROPEDIT)
        shot(s, name)
        assert text == f"{NO_INODES}\n\n{UNTOUCHED}", text
        close_box(s, PROPEDIT)
        assert content(movie) == original, "the MKV changed"
    # Detached, the folders go with the rest of the work folder.
    subprocess.run(["umount", "-l", inodes], capture_output=True)
    subprocess.run(["umount", "-l", disk], capture_output=True)


def main_with_own_mounts(test):
    """e2elib.main in a mount name space of the road's own; skipped where there can be none."""
    why = private_mounts()
    if why:
        print(f"skipped: no small file system of its own ({why})", file=sys.stderr)
        sys.exit(SKIP)
    e2elib.main(test)


if __name__ == "__main__":
    main_with_own_mounts(test)
