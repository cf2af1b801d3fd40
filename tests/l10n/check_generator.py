#!/usr/bin/env python3
"""Feeds the message generator broken tables and checks that each one fails the build step
with a message naming the problem, and that a well-formed table still generates."""
import os
import subprocess
import sys
import tempfile

GENERATOR = sys.argv[1]
HEADER = "key\targs\tkinds\ten\tzh_CN\tru\tja\n"
GOOD_ROWS = [
    "about\t0\t\tAbout\t关于\tО нас\tアプリについて",
    "minutesAgo\t1\tint\t{1} min ago\t{1}分钟前\t{1} мин назад\t{1}分前",
    "pair\t2\tint,any\t{2} of {1}\t{1}/{2}\t{1} из {2}\t{2}/{1}",
]

CASES = [
    ("wrong header", "key\targs\ten\n" + "\n".join(GOOD_ROWS), "header"),
    ("missing cell", HEADER + "about\t0\t\tAbout\t关于\tО нас\n", "expected 7 cells"),
    ("duplicate key", HEADER + GOOD_ROWS[0] + "\n" + GOOD_ROWS[0] + "\n", "duplicate key"),
    ("bad key", HEADER + "About\t0\t\tAbout\t关于\tО нас\tアプリ\n", "bad key"),
    ("empty text", HEADER + "about\t0\t\tAbout\t\tО нас\tアプリ\n", "empty zh_CN text"),
    ("missing placeholder", HEADER + "minutesAgo\t1\tint\t{1} min ago\t分钟前\t{1} мин\t{1}分前\n",
     "placeholders"),
    ("extra placeholder", HEADER + "about\t0\t\tAbout {1}\t关于\tО нас\tアプリ\n", "placeholders"),
    ("second argument unused", HEADER + "pair\t2\tint,any\t{1}\t{1}/{2}\t{1} {2}\t{2}{1}\n",
     "placeholders"),
    ("stray brace", HEADER + "about\t0\t\tAbout {x}\t关于\tО нас\tアプリ\n", "brace"),
    ("kinds mismatch", HEADER + "minutesAgo\t1\t\t{1} min\t{1}分钟前\t{1} мин\t{1}分前\n", "kinds"),
    ("bad escape", HEADER + "about\t0\t\tAbout\\q\t关于\tО нас\tアプリ\n", "unknown escape"),
]


def run(table_text, out_dir):
    path = os.path.join(out_dir, "messages.tsv")
    with open(path, "w", encoding="utf-8") as f:
        f.write(table_text)
    return subprocess.run([sys.executable, GENERATOR, path, os.path.join(out_dir, "gen")],
                          capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        result = run(HEADER + "\n".join(GOOD_ROWS) + "\n", tmp)
        header = os.path.join(tmp, "gen", "l10n", "app_messages.h")
        if result.returncode != 0 or not os.path.exists(header):
            print("good table rejected:", result.stderr)
            failures += 1
        else:
            text = open(header, encoding="utf-8").read()
            for expected in ("QString about() const;", "QString minutesAgo(qint64 arg1) const;",
                             "QString pair(qint64 arg1, const MessageArg& arg2) const;"):
                if expected not in text:
                    print("missing getter:", expected)
                    failures += 1
        for name, table, message in CASES:
            case_dir = os.path.join(tmp, name.replace(" ", "_"))
            os.makedirs(case_dir)
            result = run(table, case_dir)
            if result.returncode == 0:
                print("accepted broken table:", name)
                failures += 1
            elif message not in result.stderr:
                print("unclear error for %s: %r" % (name, result.stderr))
                failures += 1
            if os.path.exists(os.path.join(case_dir, "gen", "l10n", "app_messages.h")):
                print("wrote output for broken table:", name)
                failures += 1
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
