#!/usr/bin/env bash
# The layer check: fails, naming file and include, when a source includes from
# a higher layer (or a peer on its own line) of scripts/layers.txt, when a
# source or test folder is missing from the list, or when a test takes a test
# helper from above its own layer. The rules are in scripts/layers.txt.
#   scripts/check-layers.sh [layer list]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
layers=${1:-$root/scripts/layers.txt}
cd "$root"

dirs=()
for d in platform portable-core engine application tests bench fuzz; do
  [ -d "$d" ] && dirs+=("$d")
done

sources=(--include='*.h' --include='*.hpp' --include='*.c' --include='*.cc' --include='*.cpp')
# Every source file once ("@path"), then every quoted include ("path:line:text").
{
  find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) |
    sed 's/^/@/'
  grep -rHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "${dirs[@]}" "${sources[@]}"
} |
awk -v layers="$layers" '
BEGIN {
  n = 0
  while ((getline line < layers) > 0) {
    sub(/#.*/, "", line)
    gsub(/^[ \t]+|[ \t]+$/, "", line)
    if (line == "") continue
    ++n
    k = split(line, names, /[ \t]+/)
    for (i = 1; i <= k; ++i) layer[names[i]] = n
  }
  if (n == 0) { print "check-layers: no layers in " layers > "/dev/stderr"; exit 2 }
  split("platform portable-core engine application tests bench fuzz", tops, " ")
  for (i in tops) project[tops[i]] = 1
  bad = 0; checked = 0
}

# The listed folder a path belongs to (longest listed prefix of its folders).
function folder_of(path,    parts, k, i, prefix, best) {
  k = split(path, parts, "/")
  best = ""; prefix = ""
  for (i = 1; i < k; ++i) {
    prefix = (i == 1) ? parts[1] : prefix "/" parts[i]
    if (prefix in layer) best = prefix
  }
  return best
}

function fail(file, lineno, inc, why) {
  printf "%s:%s: #include \"%s\": %s\n", file, lineno, inc, why
  ++bad
}

/^@/ {
  file = substr($0, 2)
  if (file ~ /^tests\//) {
    if (file !~ /^tests\/support\// && folder_of(substr(file, 7)) == "")
      unlisted[file] = "test folder of no listed layer"
  } else if (file !~ /^(bench|fuzz)\// && folder_of(file) == "") {
    unlisted[file] = "folder not in the layer list"
  }
  next
}

{
  # file:line:text
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2)
  lineno = rest; sub(/:.*/, "", lineno)
  inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
  ++checked

  if (index(inc, "/") == 0) next                     # beside the including file
  top = inc; sub(/\/.*/, "", top)
  if (!(top in project)) next                        # a library of the system

  ftop = file; sub(/\/.*/, "", ftop)
  itest = (top == "tests")
  isupport = (inc ~ /^tests\/support\//)

  if (ftop == "tests" || ftop == "bench" || ftop == "fuzz") {
    fsupport = (file ~ /^tests\/support\//)
    if (ftop == "tests" && !fsupport) {
      own = folder_of(substr(file, 7))
      if (own == "") { fail(file, lineno, inc, "test folder of no listed layer"); next }
    }
    if (!itest) {
      if (folder_of(inc) == "") fail(file, lineno, inc, "folder not in the layer list")
      next
    }
    if (isupport) next
    if (ftop != "tests" || fsupport) { fail(file, lineno, inc, "test helpers come from tests/support"); next }
    target = folder_of(substr(inc, 7))
    if (target == "") { fail(file, lineno, inc, "test folder of no listed layer"); next }
    if (target != own && layer[target] >= layer[own])
      fail(file, lineno, inc, "test helper of " target " (layer " layer[target] "), above tests of " own " (layer " layer[own] ")")
    next
  }

  own = folder_of(file)
  if (own == "") { fail(file, lineno, inc, "including file is in no listed folder"); next }
  if (itest) { fail(file, lineno, inc, "sources never include tests"); next }
  target = folder_of(inc)
  if (target == "") { fail(file, lineno, inc, "folder not in the layer list"); next }
  if (target == own) next
  if (layer[target] > layer[own])
    fail(file, lineno, inc, "reaches up from " own " (layer " layer[own] ") to " target " (layer " layer[target] ")")
  else if (layer[target] == layer[own])
    fail(file, lineno, inc, "reaches across from " own " to its peer " target " (layer " layer[own] ")")
}

END {
  for (file in unlisted) {
    printf "%s: %s\n", file, unlisted[file]
    ++bad
  }
  if (bad > 0) {
    printf "check-layers: %d problem(s) with the layers of %s\n", bad, layers > "/dev/stderr"
    exit 1
  }
  printf "check-layers: %d includes keep to the layers\n", checked
}'
