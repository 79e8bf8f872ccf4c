#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Every relative link of the project's documents leads somewhere.

    check_links.py SOURCE_DIR

Reads README.md and docs/*.md below SOURCE_DIR. Each link that is not a URL
must name a file or folder of the tree; a link with an #anchor into a
Markdown file must name one of its headings, by the anchor that GitHub makes
of it (lower case, punctuation dropped, spaces turned into hyphens, "-1",
"-2" ... after repeated headings). Links in code spans and code blocks are
text, not links. Prints each broken link with its file and line; exits 1
when there is any.
"""
import os
import re
import sys
import unicodedata

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT_UNDERLINE = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1", re.S)
# [text](target "title") and ![alt](target); the text may hold one level of
# brackets, as in [`a[0]`](file.md).
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^\s)]*)(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_ATTRIBUTE = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*[\"']([^\"']*)[\"']", re.I)
HTML_ANCHOR = re.compile(r"<a\b[^>]*?\b(?:name|id)\s*=\s*[\"']([^\"']*)[\"']", re.I)
URL = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
LINE_ANCHOR = re.compile(r"^L\d+(-L\d+)?$")


def prose_lines(text):
    """(line number, line) of each line outside code blocks."""
    fence = None
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.splitlines(), 1):
        match = FENCE.match(line)
        if fence:
            if match and match.group(1)[0] == fence[0] and len(match.group(1)) >= len(fence):
                fence = None
            previous_blank = False
            continue
        if match:
            fence = match.group(1)
            continue
        blank = line.strip() == ""
        indented = line.startswith("    ") or line.startswith("\t")
        if indented and not blank and (previous_blank or in_indented):
            in_indented = True
            continue
        if not blank:
            in_indented = False
        previous_blank = blank
        yield number, line


def without_code_spans(line):
    return CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)


def rendered_text(markdown):
    """The text of a heading as a reader sees it."""
    text = CODE_SPAN.sub(lambda m: m.group(2).strip(), markdown)
    text = re.sub(r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    text = re.sub(r"(\*+|(?<!\w)_+|_+(?!\w))", "", text)
    return text.strip()


def slug(text):
    kept = []
    for char in rendered_text(text).lower():
        category = unicodedata.category(char)
        if char in " -_" or category[0] in "LNM":
            kept.append(char)
    return "".join(kept).replace(" ", "-")


def anchors(text):
    """The anchors of a Markdown text's headings, and its explicit ones."""
    found = set()
    seen = {}
    previous = None
    for _, line in prose_lines(text):
        heading = None
        match = ATX_HEADING.match(line)
        if match:
            heading = match.group(2) or ""
        elif previous is not None and previous.strip() and SETEXT_UNDERLINE.match(line) \
                and not ATX_HEADING.match(previous):
            heading = previous.strip()
        if heading is not None:
            base = slug(heading)
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
        for name in HTML_ANCHOR.findall(line):
            found.add(name)
        previous = line
    return found


def links(text):
    """(line number, target) of each link of a Markdown text."""
    for number, line in prose_lines(text):
        prose = without_code_spans(line)
        targets = [m.group(1) for m in INLINE_LINK.finditer(prose)]
        definition = REFERENCE_DEFINITION.match(prose)
        if definition:
            targets.append(definition.group(1))
        targets += HTML_ATTRIBUTE.findall(prose)
        for target in targets:
            if target.startswith("<") and target.endswith(">"):
                target = target[1:-1]
            yield number, target


def broken_links(root, document):
    """Messages for the broken links of one document."""
    with open(document, encoding="utf-8") as f:
        text = f.read()
    here = os.path.dirname(document)
    where = os.path.relpath(document, root)
    problems = []
    cache = {}
    for number, target in links(text):
        if not target or URL.match(target):
            continue
        path, _, anchor = target.partition("#")
        path = re.sub(r"%20", " ", path)
        if path.startswith("/"):
            resolved = os.path.normpath(os.path.join(root, path.lstrip("/")))
        elif path:
            resolved = os.path.normpath(os.path.join(here, path))
        else:
            resolved = document
        if os.path.relpath(resolved, root).startswith(".."):
            problems.append(f"{where}:{number}: {target}: leads out of the source tree")
            continue
        if not os.path.exists(resolved):
            problems.append(f"{where}:{number}: {target}: no such file")
            continue
        if not anchor:
            continue
        if resolved.endswith(".md") and os.path.isfile(resolved):
            if resolved not in cache:
                with open(resolved, encoding="utf-8") as f:
                    cache[resolved] = anchors(f.read())
            if anchor not in cache[resolved]:
                problems.append(f"{where}:{number}: {target}: no heading with the anchor #{anchor} "
                                f"in {os.path.relpath(resolved, root)}")
        elif not (os.path.isfile(resolved) and LINE_ANCHOR.match(anchor)):
            problems.append(f"{where}:{number}: {target}: #{anchor} names no heading of a Markdown file "
                            "nor a line")
    return problems


def documents(root):
    found = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    return [path for path in found if os.path.isfile(path)]


def main(argv):
    if len(argv) != 2:
        print("usage: check_links.py SOURCE_DIR", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    found = documents(root)
    if not found:
        print(f"no README.md nor docs/*.md under {root}")
        return 1
    problems = []
    for document in found:
        problems += broken_links(root, document)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} broken links")
        return 1
    print(f"every relative link of {', '.join(os.path.relpath(p, root) for p in found)} leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
