#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The options of docs/tool.md are the options of the program's help.

    check_tool_options.py TESSALY TOOL_DOC

Reads the commands and the program's own options from `TESSALY --help`, and
each command's options from the "Options:" block of `TESSALY COMMAND
--help` (-h and --help aside, which every command has). In TOOL_DOC, an
option belongs to a command when it follows "tessaly COMMAND" in a code
span or a code block's line, or stands in a code span of its own ("`-o
FILE`") in the section "### COMMAND"; after "tessaly" alone it is the
program's own. Each command's options and the program's must be the same in
both; every option that the document shows anywhere in a code span must be
one of the program's. Prints each difference; exits 1 when there is any.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|-[A-Za-z])(?![\w-])")
# An option line of a help's "Options:" block: "  -o, --output FILE  ..." or
# "      --json  ..."; its description's lines are indented further.
HELP_OPTION = re.compile(r"^  (?:(-[A-Za-z0-9]), )?(--[a-z][a-z0-9-]*)|^      (--[a-z][a-z0-9-]*)")
COMMAND_LINE = re.compile(r"^  ([a-z][a-z0-9-]*)  ")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
HEADING = re.compile(r"^(#{1,6}) +(.*?) *$")
EVERY_COMMAND = {"-h", "--help"}


def help_text(tessaly, *args):
    done = subprocess.run([tessaly, *args, "--help"], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{tessaly} {' '.join(args)} --help failed with {done.returncode}: {done.stderr}")
    return done.stdout


def block(text, title):
    """The lines of a help's block that begins with the line `title`."""
    lines, inside = [], False
    for line in text.splitlines():
        if line == title:
            inside = True
        elif inside and line and not line.startswith(" "):
            break
        elif inside:
            lines.append(line)
    return lines


def help_options(text):
    found = set()
    for line in block(text, "Options:"):
        match = HELP_OPTION.match(line)
        if match:
            found.update(option for option in match.groups() if option)
    return found


def program(tessaly):
    """The commands, and each one's options ("" for the program's own)."""
    overview = help_text(tessaly)
    commands = [m.group(1) for line in block(overview, "Commands:") if (m := COMMAND_LINE.match(line))]
    if not commands:
        sys.exit(f"{tessaly} --help lists no commands")
    options = {"": help_options(overview)}
    for command in commands:
        options[command] = help_options(help_text(tessaly, command)) - EVERY_COMMAND
    return options


def code_pieces(path):
    """(section, code) for each code span, within its paragraph, and each
    code block line, with the title of the "###" section around it."""
    section, fence, paragraph = "", False, []

    def spans():
        for span in CODE_SPAN.finditer(" ".join(paragraph)):
            yield section, span.group(2).strip()
        paragraph.clear()

    with open(path, encoding="utf-8") as doc:
        for line in doc:
            line = line.rstrip("\n")
            if line.lstrip().startswith("```"):
                yield from spans()
                fence = not fence
                continue
            heading = HEADING.match(line) if not fence else None
            if heading:
                yield from spans()
                section = heading.group(2) if len(heading.group(1)) == 3 else ""
            elif fence or (line.startswith("    ") and not paragraph):
                yield section, line.strip()
            elif line.strip():
                paragraph.append(line.strip())
            else:
                yield from spans()
    yield from spans()


def documented(path, commands):
    """Each command's options as the document shows them, and every option it shows."""
    options = {command: set() for command in commands}
    shown = set()
    for section, code in code_pieces(path):
        code = code.split(" #", 1)[0]
        found = OPTION.findall(code)
        words = code.split()
        if "tessaly" in words:
            after = words[words.index("tessaly") + 1:]
            command = after[0] if after and after[0] in commands else ""
            options[command].update(OPTION.findall(" ".join(after)))
            shown.update(OPTION.findall(" ".join(after)))
        elif code.startswith("-"):
            shown.update(found)
            if section and section in commands:
                options[section].update(found)
    return options, shown


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tessaly, doc = sys.argv[1], sys.argv[2]
    helps = program(tessaly)
    docs, shown = documented(doc, helps)
    every = set().union(*helps.values()) | EVERY_COMMAND
    problems = []
    for command, options in helps.items():
        name = f"tessaly {command}".rstrip()
        docs[command] -= EVERY_COMMAND if command else set()
        for option in sorted(options - docs[command]):
            problems.append(f"{doc}: {option} of '{name} --help' is not shown for {name}")
        for option in sorted(docs[command] - options):
            problems.append(f"{doc}: {option} is shown for {name}, whose --help does not list it")
    for option in sorted(shown - every):
        problems.append(f"{doc}: {option} is no option of tessaly")
    for problem in problems:
        print(problem)
    print(f"{len(problems)} differences between {doc} and the help of {len(helps) - 1} commands")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
