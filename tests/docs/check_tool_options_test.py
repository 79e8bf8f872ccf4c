#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""check_tool_options.py against a program of two commands and documents
that agree with its help or differ from it in one way each."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = r'''#!/bin/sh
case "$1" in
--help) printf 'Usage: tessaly COMMAND\n\nCommands:\n  read      read it\n  check     check it\n\nOptions:\n  -h, --help     show this help\n  -V, --version  show the version\n' ;;
read) printf 'Usage: tessaly read\n\nOptions:\n  -o, --output FILE    write into FILE\n                       --not-an-option in a description\n      --pretty         indent\n  -h, --help           show this help\n' ;;
check) printf 'Usage: tessaly check FILE\n\nOptions:\n      --json           as JSON\n  -h, --help           show this help\n\nExit status: 0\n  --after the block\n' ;;
esac
'''
AGREES = '''# The tool

    tessaly -h|--help   # and tessaly read --help
    tessaly -V|--version

### read

    tessaly read [-o|--output FILE] FILE

It indents with `--pretty`.

### check

`tessaly check --json
FILE` prints JSON.
'''
# (what the document becomes, a line that the checker must print; None: it passes)
CASES = [
    (AGREES, None),
    (AGREES.replace("[-o|--output FILE] ", "[-o FILE] "), "--output of 'tessaly read --help' is not shown for tessaly read"),
    (AGREES.replace("`--pretty`", "`--pretty`, `--raw`"), "--raw is shown for tessaly read, whose --help does not list it"),
    (AGREES.replace("check --json\n", "check\n"), "--json of 'tessaly check --help' is not shown for tessaly check"),
    (AGREES.replace("    tessaly -V|--version\n", ""), "-V of 'tessaly --help' is not shown for tessaly"),
    (AGREES + "\n## Files\n\n`--bogus` does nothing.\n", "--bogus is no option of tessaly"),
    (AGREES.replace("It indents", "`tessaly read --json` indents"), "--json is shown for tessaly read, whose --help does not list it"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        program = os.path.join(scratch, "tessaly")
        with open(program, "w", encoding="utf-8") as out:
            out.write(PROGRAM)
        os.chmod(program, 0o755)
        doc = os.path.join(scratch, "tool.md")
        for text, expected in CASES:
            with open(doc, "w", encoding="utf-8") as out:
                out.write(text)
            done = subprocess.run([sys.executable, os.path.join(HERE, "check_tool_options.py"), program, doc],
                                  capture_output=True, text=True, check=False)
            printed = done.stdout + done.stderr
            if expected is None and (done.returncode != 0 or not printed.startswith("0 differences")):
                print(f"FAIL: a document that agrees was refused:\n{printed}")
                failures += 1
            elif expected is not None and (done.returncode != 1 or f"{doc}: {expected}\n" not in printed):
                print(f"FAIL: expected exit 1 and '{expected}', got {done.returncode}:\n{printed}")
                failures += 1
    print(f"{len(CASES) - failures} of {len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
