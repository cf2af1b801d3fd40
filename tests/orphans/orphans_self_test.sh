#!/usr/bin/env bash
# The orphan check over a small tree of its own: a function, an invokable, a QML type and a
# registered class that only a test refers to are listed; the live ones, overrides, getters and
# a kept entry with its reason are not; a kept entry that no longer matches, or one without a
# reason, fails the check.
set -euo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/orphans.sh"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/app/m/qml" "$root/runner" "$root/platform" "$root/tests" "$root/tools" "$root/scripts"

cat >"$root/app/m/unit.h" <<'H'
#pragma once
class Base { public: virtual void act() = 0; };
void liveFunction(int n);
void onlyTested(int n);
// Named only here (onlyTestedInComment), as a comment: that is no reference.
void keptOnPurpose(int n);
class Model : public Base {
  Q_OBJECT
  QML_ELEMENT
 public:
  int count() const;
  void act() override;
  Q_INVOKABLE void liveInvokable(int n);
  Q_INVOKABLE void testedInvokable(int n);
};
class Tile : public Base {
  Q_OBJECT
  QML_NAMED_ELEMENT(Tiles)
 public:
  void act() override;
};
H
cat >"$root/app/m/unit.cpp" <<'C'
#include "m/unit.h"
void liveFunction(int n) { (void)n; }
void onlyTested(int n) { (void)n; }
void keptOnPurpose(int n) { (void)n; }
int Model::count() const { return 0; }
void Model::act() { liveFunction(1); }
void Model::liveInvokable(int) {}
void Model::testedInvokable(int) {}
void Tile::act() {}
C
cat >"$root/app/m/qml/Page.qml" <<'Q'
import QtQuick
Item { Model { id: m } Component.onCompleted: m.liveInvokable(1) LiveCard {} }
Q
echo 'import QtQuick
Item {}' >"$root/app/m/qml/LiveCard.qml"
echo 'import QtQuick
Item {}' >"$root/app/m/qml/TestedCard.qml"
cat >"$root/runner/main.cpp" <<'R'
int main() { return QUrl("qrc:/m/qml/Page.qml").isEmpty(); }
R
cat >"$root/tests/unit_test.cpp" <<'T'
void t() { onlyTested(1); keptOnPurpose(2); Model m; m.testedInvokable(1); Tile tile; }
// TestedCard
T

expect_listed() {  # output, line that must be there
  grep -qF -- "$2" <<<"$1" || { echo "expected in the output: $2"; echo "$1"; exit 1; }
}
expect_absent() {
  if grep -qF -- "$2" <<<"$1"; then echo "not expected in the output: $2"; echo "$1"; exit 1; fi
}
fails() {  # the check's output over the tree, which must fail; else the message, and out
  set +e
  out="$("$check" "$root")"
  local rc=$?
  set -e
  [[ $rc -ne 0 ]] || { echo "$1"; exit 1; }
}

echo "function keptOnPurpose  # the tests' own sample" >"$root/scripts/orphans_kept.txt"
fails "the check passed over orphans"
expect_listed "$out" "function  onlyTested"
expect_listed "$out" "invokable testedInvokable"
expect_listed "$out" "qml       TestedCard"
expect_listed "$out" "class     Tiles"
for live in liveFunction liveInvokable count "act " LiveCard Page keptOnPurpose "class     Model"; do
  expect_absent "$out" "$live"
done

# Everything kept with a reason: nothing is listed and the check passes.
printf '%s\n' "function keptOnPurpose  # the tests' own sample" "function onlyTested  # sample" \
  "invokable testedInvokable  # sample" "qml TestedCard  # sample" "class Tiles  # sample" \
  >"$root/scripts/orphans_kept.txt"
"$check" "$root" >/dev/null || { echo "the check failed with every orphan kept"; exit 1; }

# A kept entry that matches nothing, and one without a reason, fail it.
printf '%s\n' "function keptOnPurpose" "function onlyTested  # sample" "invokable testedInvokable  # s" \
  "qml TestedCard  # s" "class Tiles  # s" "function goneLongAgo  # it was removed" \
  >"$root/scripts/orphans_kept.txt"
fails "the check passed with a stale entry"
expect_listed "$out" "stale kept entry: function goneLongAgo"
expect_listed "$out" "kept entry without a reason: function keptOnPurpose"
echo "orphans self test: ok"
