"""A small tree of files for the fixture tests of the checks, removed when the test ends."""

import os
import tempfile


def fixture_tree(test, files):
    """The folder holding files ({path: text}); test (a unittest.TestCase) removes it."""
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder.name, path)), exist_ok=True)
        with open(os.path.join(folder.name, path), "w", encoding="utf-8") as f:
            f.write(text)
    return folder.name
