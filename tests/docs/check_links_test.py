#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The link checker finds what is broken, and only that.

    check_links_test.py
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_links  # noqa: E402


class Tree:
    """A scratch source tree with the given files."""

    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for name, text in files.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def problems(self):
        found = []
        for document in check_links.documents(self.root):
            found += check_links.broken_links(self.root, document)
        return found


TOPIC = """# A topic

## The C++ testbed

## The `tessaly` tool

### Finding the module, and exporting it!

## Notes

## Notes
"""


class SlugTest(unittest.TestCase):
    def test_github_anchors(self):
        self.assertEqual(check_links.slug("The C++ testbed"), "the-c-testbed")
        self.assertEqual(check_links.slug("The `tessaly` tool"), "the-tessaly-tool")
        self.assertEqual(check_links.slug("Finding the module, and exporting it!"),
                         "finding-the-module-and-exporting-it")
        self.assertEqual(check_links.slug("See [the gate](checking.md#x) of *write*"), "see-the-gate-of-write")
        self.assertEqual(check_links.slug("stage_names and 10-native"), "stage_names-and-10-native")

    def test_repeated_headings_are_numbered(self):
        found = check_links.anchors(TOPIC)
        self.assertIn("notes", found)
        self.assertIn("notes-1", found)
        self.assertNotIn("notes-2", found)

    def test_headings_in_code_blocks_are_not_headings(self):
        found = check_links.anchors("# Title\n\n```\n# not a heading\n```\n\n    # nor this\n")
        self.assertEqual(found, {"title"})


class LinkTest(unittest.TestCase):
    def test_links_that_lead_somewhere_pass(self):
        tree = Tree({
            "README.md": "# Project\n\n[topic](docs/topic.md), [its testbed](docs/topic.md#the-c-testbed),\n"
                         "[the second notes](docs/topic.md#notes-1), [here](#project), [a folder](docs/),\n"
                         "[a line](src/file.cpp#L3), [a URL](https://example.org/missing.md#nowhere)\n",
            "docs/topic.md": TOPIC + "\nBack to [the front page](../README.md#project).\n",
            "src/file.cpp": "\n",
        })
        self.assertEqual(tree.problems(), [])

    def test_a_missing_file_is_named_with_its_line(self):
        tree = Tree({
            "README.md": "# Project\n\nSee\n[the tool](docs/tool.md).\n",
        })
        self.assertEqual(tree.problems(), ["README.md:4: docs/tool.md: no such file"])

    def test_a_missing_heading_is_named(self):
        tree = Tree({
            "README.md": "# Project\n",
            "docs/topic.md": TOPIC + "\n[up](../README.md#quick-start) [self](#the-tessaly-tool)\n"
                             "[ref]: topic.md#the-testbed\n",
        })
        self.assertEqual(tree.problems(), [
            "docs/topic.md:13: ../README.md#quick-start: no heading with the anchor #quick-start in README.md",
            "docs/topic.md:14: topic.md#the-testbed: no heading with the anchor #the-testbed in docs/topic.md",
        ])

    def test_links_in_code_are_text(self):
        tree = Tree({
            "README.md": "# Project\n\n`[x](missing.md)` and\n\n```\n[y](missing.md)\n```\n\n"
                         "    [z](missing.md)\n\n[w](gone.md)\n",
        })
        self.assertEqual(tree.problems(), ["README.md:11: gone.md: no such file"])

    def test_an_anchor_into_another_kind_of_file_is_refused(self):
        tree = Tree({
            "README.md": "# Project\n\n[x](LICENSE#section)\n[out](../elsewhere.md)\n",
            "LICENSE": "text\n",
        })
        problems = tree.problems()
        self.assertEqual(len(problems), 2)
        self.assertTrue(problems[0].startswith("README.md:3: LICENSE#section: #section names no heading"))
        self.assertEqual(problems[1], "README.md:4: ../elsewhere.md: leads out of the source tree")

    def test_the_command_fails_on_a_broken_link(self):
        tree = Tree({"README.md": "[x](nowhere.md)\n"})
        self.assertEqual(check_links.main(["check_links.py", tree.root]), 1)
        tree = Tree({"README.md": "# Fine\n\n[x](#fine)\n"})
        self.assertEqual(check_links.main(["check_links.py", tree.root]), 0)


if __name__ == "__main__":
    unittest.main()
