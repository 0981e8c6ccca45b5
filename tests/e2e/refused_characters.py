"""A chapters file in UTF-16 whose characters are the bytes of a UTF-16 chapters document ("<",
U+0000, "?", U+0000, ...), the hidden document with 50,000 attributes on a chapter: the gate once
handed its UTF-8 to the platform's reader, which took it for UTF-16 again and read the hidden
document unchecked, fourteen seconds on the window's routes. Named on the command line, opened
through the Open dialog with real keys, and opened and appended in the tags editor (a tags file of
the same form), it is refused each time with a message box that names the line of the U+0000; the
window answers again once the box is closed."""
import os

import e2elib
import refused_declaration

SAYS = "Line 1 of the file holds the character U+0000, which XML does not allow"


def hidden(path, document):
    """The document's bytes in UTF-16, each written as a character of a UTF-16 file."""
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + document.encode("utf-16-le").decode("latin-1").encode("utf-16-le"))
    return path


def test(s):
    many = refused_declaration.attributes(50000)
    chapters = hidden(os.path.join(s.files, "hidden.xml"),
                      '<?xml version="1.0"?>\n<Chapters>\n<EditionEntry>\n<ChapterAtom' + many + "><ChapterTimeStart>"
                      "00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>One</ChapterString>"
                      "</ChapterDisplay></ChapterAtom>\n</EditionEntry>\n</Chapters>\n")
    tags = hidden(os.path.join(s.files, "hidden-tags.xml"),
                  '<?xml version="1.0"?>\n<Tags>\n<Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>\n'
                  "<Simple" + many + "><Name>TITLE</Name><String>x</String></Simple>\n</Tag>\n</Tags>\n")
    refused_declaration.every_route(s, chapters, tags, SAYS)


if __name__ == "__main__":
    e2elib.main(test)
