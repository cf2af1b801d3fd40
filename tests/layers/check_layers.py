#!/usr/bin/env python3
"""The client module's folders are layered in the order app/CMakeLists.txt lists them: a file of
one folder may include headers of its own folder and of folders listed before it, never of one
listed after it. Also fails on a listed folder that does not exist and on a module folder that is
not listed. Usage: check_layers.py <app dir>"""
import os
import re
import sys


def folder_list(app_dir):
    text = open(os.path.join(app_dir, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"set\(VUSK_APP_FOLDERS\s+(.*?)\)", text, re.S)
    if not m:
        sys.exit("app/CMakeLists.txt: no VUSK_APP_FOLDERS list")
    return m.group(1).split()


def self_test():
    """The check itself on a small tree: an include from a lower folder of a higher one fails,
    so does a listed folder that is missing; a clean tree passes."""
    import subprocess
    import tempfile

    def tree(parent, files):
        d = tempfile.mkdtemp(dir=parent)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(d, path)), exist_ok=True)
            with open(os.path.join(d, path), "w") as out:
                out.write(text)
        return d

    base = {"CMakeLists.txt": "set(VUSK_APP_FOLDERS low high)\n",
            "low/CMakeLists.txt": "", "high/CMakeLists.txt": "",
            "high/b.cpp": '#include "low/a.h"\n', "low/a.h": ""}
    cases = [
        ({}, 0),
        ({"low/a.cpp": '#include "high/b.h"\n'}, 1),
        ({"CMakeLists.txt": "set(VUSK_APP_FOLDERS low high gone)\n"}, 1),
        ({"extra/CMakeLists.txt": ""}, 1),
    ]
    with tempfile.TemporaryDirectory() as parent:
        for change, want in cases:
            files = dict(base)
            files.update(change)
            rc = subprocess.run([sys.executable, __file__, tree(parent, files)],
                                capture_output=True).returncode
            if (rc != 0) != bool(want):
                sys.exit("self-test failed for %r: exit %d" % (change, rc))
    print("self-test passed")


def main():
    if sys.argv[1] == "--self-test":
        return self_test()
    app_dir = sys.argv[1]
    folders = folder_list(app_dir)
    faults = []
    for f in folders:
        if not os.path.isfile(os.path.join(app_dir, f, "CMakeLists.txt")):
            faults.append("listed folder without a CMakeLists.txt: " + f)
    # Longest first, so "screens/nodes/x.h" is matched to its own folder before a shorter one.
    by_length = sorted(folders, key=len, reverse=True)
    rank = {f: i for i, f in enumerate(folders)}

    def owner(path):
        for f in by_length:
            if path == f or path.startswith(f + "/"):
                return f
        return None

    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    for root, _dirs, files in os.walk(app_dir):
        rel_root = os.path.relpath(root, app_dir)
        if rel_root == ".":
            continue
        if "CMakeLists.txt" in files and owner(rel_root.replace(os.sep, "/")) is None:
            faults.append("module folder not listed in VUSK_APP_FOLDERS: " + rel_root)
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.join(rel_root, name).replace(os.sep, "/")
            mine = owner(rel)
            if mine is None:
                continue
            text = open(os.path.join(root, name), encoding="utf-8").read()
            for target in include.findall(text):
                theirs = owner(target)
                if theirs is not None and rank[theirs] > rank[mine]:
                    faults.append("%s includes %s: %s sits above %s" % (rel, target, theirs, mine))
    if faults:
        print("\n".join(faults))
        sys.exit(1)
    print("%d folders, layers hold" % len(folders))


if __name__ == "__main__":
    main()
