#!/usr/bin/env bash
# Lists what the running client never reaches: QML types (app/**/*.qml), classes registered for
# QML (QML_ELEMENT, QML_NAMED_ELEMENT), Q_INVOKABLE methods and the functions declared in app/
# headers that nothing of the client (app/, runner/, platform/) refers to, whether tests/ and
# tools/ (the gallery) refer to them or not. An entry kept on purpose is listed with its reason
# in scripts/orphans_kept.txt; a kept entry that no longer matches an orphan fails the check too.
# Exit status 0 when nothing is reported.
#
# Usage: scripts/orphans.sh [source root]
#
# How a reference is counted: every identifier of the client's sources (comments after "//"
# left out) is counted; a function is referenced when its name occurs more often than the
# declarations and definitions of that name (from ctags); a QML type when its name occurs
# outside its own file; a registered class when its QML name occurs in a QML file, or its C++
# name in a source file other than its own header and source. Names shared by several functions
# count for all of them, so the check finds the clear cases and never flags a live one.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
kept="scripts/orphans_kept.txt"
command -v ctags >/dev/null || { echo "orphans: ctags (universal-ctags) is missing" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sources() {  # the files of the given folders the check reads
  find "$@" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.qml' -o -name '*.js' \) \
    -not -path '*/build/*' | LC_ALL=C sort
}
sources app runner platform >"$work/live.txt"
sources tests tools >"$work/tests.txt"

# Functions and prototypes declared in app/ headers, and the definitions in app/ sources.
find app -type f -name '*.h' | LC_ALL=C sort >"$work/headers.txt"
ctags -f - --languages=C++ --language-force=C++ --kinds-C++=pf --fields=+nKS \
  --fields-C++=+'{properties}' -L "$work/headers.txt" >"$work/declared.tags"
find app -type f -name '*.cpp' | LC_ALL=C sort >"$work/cpps.txt"
ctags -f - --languages=C++ --language-force=C++ --kinds-C++=f --fields=+nK \
  -L "$work/cpps.txt" >"$work/defined.tags"

# Classes registered for QML: the class a QML_ELEMENT or QML_NAMED_ELEMENT line lies in.
xargs awk '
  FNR == 1 { cls = "" }
  /^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*/ {
    line = $0
    sub(/^[[:space:]]*(class|struct)[[:space:]]+/, "", line)
    if (line !~ /;[[:space:]]*$/) { match(line, /^[A-Za-z_][A-Za-z0-9_]*/); cls = substr(line, 1, RLENGTH) }
  }
  /QML_NAMED_ELEMENT\(/ {
    n = $0; sub(/.*QML_NAMED_ELEMENT\(/, "", n); sub(/\).*/, "", n)
    if (cls != "") print "class\t" cls "\t" n "\t" FILENAME "\t" FNR
  }
  /QML_ELEMENT[[:space:]]*$/ { if (cls != "") print "class\t" cls "\t" cls "\t" FILENAME "\t" FNR }
' <"$work/headers.txt" >"$work/classes.tsv"

# QML types: one per file.
grep -E '\.qml$' "$work/live.txt" | grep '^app/' | awk -F/ '{ n = $NF; sub(/\.qml$/, "", n); print "qml\t" n "\t" $0 }' \
  >"$work/qml.tsv"

[[ -f "$kept" ]] || : >"$kept"

awk -F'\t' -v KEPT="$kept" '
  function tokens(text, which, file,    t, before) {
    # Comments after "//" (not "://" of an address) are no reference.
    sub(/(^|[^:"])\/\/.*$/, "", text)
    while (match(text, /[A-Za-z_][A-Za-z0-9_]*/)) {
      t = substr(text, RSTART, RLENGTH)
      before = RSTART > 2 ? substr(text, RSTART - 2, 2) : ""
      text = substr(text, RSTART + RLENGTH)
      if (which == "live") {
        live[t]++
        if (t in watchQml && file == watchQml[t]) ownQml[t]++
        # In its own source a class is named by its definitions ("C::f", "C::C", "C::~C").
        if (t in watchClass && !((t SUBSEP file) in ownHeader) &&
            (!((t SUBSEP file) in own) || (substr(text, 1, 2) != "::" && before != "::" && before != ":~")))
          classElsewhere[t] = 1
        if (t in qmlName && file ~ /\.(qml|js)$/) qmlUsed[t] = 1
      } else {
        test[t]++
      }
    }
  }
  FILENAME == ARGV[1] {  # classes.tsv
    watchClass[$2] = 1; qmlName[$3] = 1; classes[++nc] = $0
    stem = $4; sub(/\.h$/, "", stem); ownHeader[$2 SUBSEP $4] = 1; own[$2 SUBSEP stem ".cpp"] = 1
    next
  }
  FILENAME == ARGV[2] { watchQml[$2] = $3; qmls[++nq] = $0; next }  # qml.tsv
  FILENAME == ARGV[3] {  # declared.tags
    if ($0 ~ /^!_TAG_/) next
    name = $1; decls[name]++
    kind = ""; line = ""; scope = ""; props = ""; type = ""; sig = ""
    for (i = 4; i <= NF; i++) {
      if ($i ~ /^line:/) line = substr($i, 6)
      else if ($i ~ /^(class|struct|union|namespace):/) scope = $i
      else if ($i ~ /^properties:/) props = $i
      else if ($i ~ /^typeref:/) type = $i
      else if ($i ~ /^signature:/) sig = substr($i, 11)
      else if ($i == "prototype" || $i == "function") kind = $i
    }
    # Overrides are reached through their base; constructors, destructors, operators, lambdas
    # and the coroutine protocol by the language; a name that says it serves tests does so on
    # purpose; and a const member without arguments only tells the state of its object (what a
    # test reads to see an effect), it does nothing of its own.
    if (props ~ /override/ || name ~ /^(operator|~|__anon|await_)/ || name ~ /ForTest(ing)?$/) next
    if (name ~ /^(initial_suspend|final_suspend|get_return_object|return_value|return_void|unhandled_exception|qmlAttachedProperties)$/) next
    if (scope ~ /^(class|struct|union):/ && sig ~ /\)[[:space:]]*const$/ && type !~ /Q_INVOKABLE/) next
    # A function without arguments that gives a value (one of its parts, a count, a state)
    # does nothing of its own either: it tells what is there.
    if (sig ~ /^\(\)$/ && type != "" && type !~ /(void|Task<|Q_INVOKABLE)/) next
    # Every data value has its JSON form both ways (the tests prove the round trip), whether the
    # client writes it or only reads it.
    if (name ~ /(To|From)Json([A-Z][A-Za-z]*)?$/) next
    sc = scope; sub(/^[a-z]+:/, "", sc); n = split(sc, parts, "::")
    if (n > 0 && parts[n] == name) next
    what = (type ~ /Q_INVOKABLE/) ? "invokable" : "function"
    if (!((what SUBSEP name) in fn)) { fn[what SUBSEP name] = $2 ":" line; fnOrder[++nf] = what SUBSEP name }
    next
  }
  FILENAME == ARGV[4] { if ($0 !~ /^!_TAG_/) decls[$1]++; next }  # defined.tags
  FILENAME == ARGV[5] { liveFiles[++nl] = $0; next }
  FILENAME == ARGV[6] { testFiles[++nt] = $0; next }
  END {
    for (i = 1; i <= nl; i++) { f = liveFiles[i]; while ((getline l < f) > 0) tokens(l, "live", f); close(f) }
    for (i = 1; i <= nt; i++) { f = testFiles[i]; while ((getline l < f) > 0) tokens(l, "test", f); close(f) }
    while ((getline l < KEPT) > 0) {
      reason = l; sub(/^[^#]*#?[[:space:]]*/, "", reason)
      sub(/#.*/, "", l); if (split(l, k, /[[:space:]]+/) < 2) continue
      if (k[1] == "") { k[1] = k[2]; k[2] = k[3] }
      keep[k[1] SUBSEP k[2]] = 1; keptOrder[++nk] = k[1] SUBSEP k[2]
      if (reason == "") noReason[k[1] SUBSEP k[2]] = 1
    }
    bad = 0
    for (i = 1; i <= nf; i++) {
      split(fnOrder[i], kn, SUBSEP); name = kn[2]
      if (live[name] - decls[name] > 0 || test[name] == 0) continue
      report(kn[1], name, fn[fnOrder[i]])
    }
    for (i = 1; i <= nq; i++) {
      split(qmls[i], q, "\t")
      lc = tolower(substr(q[2], 1, 1)) substr(q[2], 2)
      if (live[q[2]] - ownQml[q[2]] > 0 || live[lc] > 0) continue
      report("qml", q[2], q[3])
    }
    for (i = 1; i <= nc; i++) {
      split(classes[i], c, "\t")
      if (qmlUsed[c[3]] || classElsewhere[c[2]]) continue
      report("class", c[3], c[4] ":" c[5])
    }
    for (i = 1; i <= nk; i++) {
      split(keptOrder[i], kn, SUBSEP)
      if (!(keptOrder[i] in found)) {
        printf "stale kept entry: %s %s (no longer an orphan, or gone): remove it from %s\n", kn[1], kn[2], KEPT
        bad = 1
      } else if (keptOrder[i] in noReason) {
        printf "kept entry without a reason: %s %s\n", kn[1], kn[2]
        bad = 1
      }
    }
    exit bad
  }
  function report(kind, name, where) {
    found[kind SUBSEP name] = 1
    if ((kind SUBSEP name) in keep) return
    printf "%-9s %-40s %s  (only tests or the gallery refer to it)\n", kind, name, where
    bad = 1
  }
' "$work/classes.tsv" "$work/qml.tsv" "$work/declared.tags" "$work/defined.tags" \
  "$work/live.txt" "$work/tests.txt"
