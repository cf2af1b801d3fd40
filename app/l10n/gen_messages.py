#!/usr/bin/env python3
"""Generates the message accessor and the key table from app/l10n/data/messages.tsv.

The table is the one place where a catalogue key exists: every row holds the key, its number of
arguments and its text in each of the four languages. This script refuses a table in which a
row is malformed, a key repeats, a text is empty, or a text's placeholders do not match the
key's number of arguments, so a broken table fails the build instead of showing up at run time.

Usage: gen_messages.py <messages.tsv> <output dir>
Writes <output dir>/l10n/app_messages.h, app_messages.cpp and message_table.cpp.
"""
import os
import re
import sys

LANGUAGES = ["en", "zh_CN", "ru", "ja"]
HEADER = ["key", "args", "kinds"] + LANGUAGES
KEY_RE = re.compile(r"^[a-z][A-Za-z0-9_]*$")
PLACEHOLDER_RE = re.compile(r"\{(\d)\}")
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "concept", "const", "consteval", "constexpr", "constinit", "continue", "co_await", "co_return",
    "co_yield", "decltype", "default", "delete", "do", "double", "else", "enum", "explicit",
    "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "nullptr", "operator", "or", "private",
    "protected", "public", "register", "requires", "return", "short", "signed", "sizeof",
    "static", "struct", "switch", "template", "this", "throw", "true", "try", "typedef",
    "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while",
    "xor", "emit", "signals", "slots", "foreach", "forever", "linux", "unix",
    # Macros of the Windows headers that would swallow a getter of the same name.
    "min", "max",
}
# Keys that are only looked up by name (the language options); they get no getter.
BY_NAME_ONLY = {"en", "ja", "ru", "zh_CN"}


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                fail(where, "dangling backslash")
            n = text[i + 1]
            mapped = {"n": "\n", "t": "\t", "\\": "\\"}.get(n)
            if mapped is None:
                fail(where, "unknown escape \\" + n)
            out.append(mapped)
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def fail(where, message):
    sys.stderr.write("messages.tsv:%s: %s\n" % (where, message))
    sys.exit(1)


def read_table(path):
    rows = []
    seen = set()
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0].split("\t") != HEADER:
        fail(1, "header must be: " + "\\t".join(HEADER))
    for number, line in enumerate(lines[1:], start=2):
        cells = line.split("\t")
        if len(cells) != len(HEADER):
            fail(number, "expected %d cells, found %d" % (len(HEADER), len(cells)))
        key, args, kinds = cells[0], cells[1], cells[2]
        if not KEY_RE.match(key):
            fail(number, "bad key %r" % key)
        if key in seen:
            fail(number, "duplicate key %r" % key)
        seen.add(key)
        if args not in ("0", "1", "2"):
            fail(number, "argument count must be 0, 1 or 2")
        arity = int(args)
        kind_list = kinds.split(",") if kinds else []
        if len(kind_list) != arity or any(k not in ("int", "any") for k in kind_list):
            fail(number, "kinds must list one of int/any per argument")
        texts = {}
        for lang, raw in zip(LANGUAGES, cells[3:]):
            text = unescape(raw, number)
            if text == "":
                fail(number, "empty %s text for %s" % (lang, key))
            used = set(int(m) for m in PLACEHOLDER_RE.findall(text))
            if used != set(range(1, arity + 1)):
                fail(number, "%s text of %s uses placeholders %s, expected %d argument(s)"
                     % (lang, key, sorted(used), arity))
            stray = PLACEHOLDER_RE.sub("", text)
            if "{" in stray or "}" in stray:
                fail(number, "%s text of %s holds a brace outside a placeholder" % (lang, key))
            texts[lang] = text
        rows.append({"key": key, "arity": arity, "kinds": kind_list, "texts": texts})
    return rows


def cpp_string(text):
    out = ['u"']
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "?":
            out.append("\\?")  # keeps trigraph-like runs harmless
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def getter_name(key):
    return key + "_" if key in CPP_KEYWORDS else key


def param_list(row):
    names = []
    for i, kind in enumerate(row["kinds"]):
        cpp_type = "qint64" if kind == "int" else "const MessageArg&"
        names.append("%s arg%d" % (cpp_type, i + 1))
    return ", ".join(names)


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    rows = read_table(sys.argv[1])
    out_dir = os.path.join(sys.argv[2], "l10n")
    os.makedirs(out_dir, exist_ok=True)

    h = []
    h.append("// Generated from data/messages.tsv by gen_messages.py. Do not edit.")
    h.append("#pragma once")
    h.append("")
    h.append("#include <QString>")
    h.append("#include <QStringList>")
    h.append("#include <QStringView>")
    h.append("#include <QtGlobal>")
    h.append("")
    h.append('#include "foundation/message_arg.h"')
    h.append("")
    h.append("namespace vusk {")
    h.append("")
    h.append("// One getter per catalogue key. Each getter passes its English default, its key and its")
    h.append("// arguments to the message lookup, which answers in the current locale. The accessor holds")
    h.append("// no state: every instance gives the same texts at any moment.")
    h.append("class AppMessages {")
    h.append("public:")
    h.append("    // Looks a text up without a key: the name itself serves as key and as default text")
    h.append('    // (language options "en", "ja", "ru", "zh_CN"; proxy modes "rule", "global", "direct").')
    h.append("    QString byName(const QString& name) const;")
    h.append("    // The getter of `key` called with `args` (their text forms), for callers that hold the")
    h.append("    // key as data. A key that is not in the table is looked up by name.")
    h.append("    QString byKey(QStringView key, const QStringList& args = {}) const;")
    h.append("")
    for row in rows:
        if row["key"] in BY_NAME_ONLY:
            continue
        h.append("    QString %s(%s) const;" % (getter_name(row["key"]), param_list(row)))
    h.append("};")
    h.append("")
    h.append("}  // namespace vusk")
    h.append("")
    write_if_changed(os.path.join(out_dir, "app_messages.h"), "\n".join(h))

    c = []
    c.append("// Generated from data/messages.tsv by gen_messages.py. Do not edit.")
    c.append('#include "l10n/app_messages.h"')
    c.append("")
    c.append('#include "l10n/message_lookup.h"')
    c.append('#include "l10n/message_table.h"')
    c.append("")
    c.append("namespace vusk {")
    c.append("")
    c.append("QString AppMessages::byName(const QString& name) const { return lookupByName(name); }")
    c.append("")
    c.append("QString AppMessages::byKey(QStringView key, const QStringList& args) const {")
    c.append("    const int index = detail::messageKeyIndex(key);")
    c.append("    return index < 0 ? lookupByName(key.toString()) : detail::messageAt(index, args);")
    c.append("}")
    c.append("")
    for index, row in enumerate(rows):
        if row["key"] in BY_NAME_ONLY:
            continue
        name = getter_name(row["key"])
        if row["arity"] == 0:
            c.append("QString AppMessages::%s() const { return detail::messageAt(%d, {}); }"
                     % (name, index))
        else:
            args = []
            for i, kind in enumerate(row["kinds"]):
                if kind == "int":
                    args.append("QString::number(arg%d)" % (i + 1))
                else:
                    args.append("arg%d.text()" % (i + 1))
            c.append("QString AppMessages::%s(%s) const {" % (name, param_list(row)))
            c.append("    return detail::messageAt(%d, {%s});" % (index, ", ".join(args)))
            c.append("}")
    c.append("")
    c.append("}  // namespace vusk")
    c.append("")
    write_if_changed(os.path.join(out_dir, "app_messages.cpp"), "\n".join(c))

    t = []
    t.append("// Generated from data/messages.tsv by gen_messages.py. Do not edit.")
    t.append('#include "l10n/message_table.h"')
    t.append("")
    t.append("namespace vusk::detail {")
    t.append("")
    t.append("namespace {")
    t.append("constexpr MessageKeyInfo kMessageKeys[] = {")
    for row in rows:
        t.append("    {%s, %d, %s}," % (cpp_string(row["key"]), row["arity"],
                                      cpp_string(row["texts"]["en"])))
    t.append("};")
    t.append("}  // namespace")
    t.append("")
    t.append("std::span<const MessageKeyInfo> messageKeys() { return kMessageKeys; }")
    t.append("")
    t.append("}  // namespace vusk::detail")
    t.append("")
    write_if_changed(os.path.join(out_dir, "message_table.cpp"), "\n".join(t))


if __name__ == "__main__":
    main()
