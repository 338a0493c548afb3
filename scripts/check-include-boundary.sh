#!/usr/bin/env bash
# The include boundary of the three products (cmake/Zelvo.cmake states it):
# a file under zelvo/ may include from sdk/ and zelvo/, a file under sdk/ from
# sdk/ only. Every include line is resolved as the compiler would (the file's
# own folder first, then the include folders) and one that lands elsewhere is
# named with its file and line. Exits 1 when any crosses.
#   check-include-boundary.sh [SOURCE_DIR]
set -u
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}" && pwd)
cd "$root" || exit 2

status=0
check_side() {  # side, allowed top folders...
  local side=$1; shift
  local allowed=" $* "
  local file line path top resolved candidate
  while IFS= read -r -d '' file; do
    while IFS=: read -r line path; do
      resolved=
      for candidate in "$(dirname "$file")/$path" "sdk/$path" "zelvo/$path" "src/$path" "$path"; do
        if [ -f "$candidate" ]; then resolved=$(realpath -m --relative-to="$root" "$candidate"); break; fi
      done
      [ -n "$resolved" ] || continue  # a system or library header
      case "$resolved" in ../*) top=outside ;; *) top=${resolved%%/*} ;; esac
      if [[ "$allowed" != *" $top "* ]]; then
        echo "$file:$line: includes \"$path\" ($resolved): $side/ may include only from${allowed% }"
        status=1
      fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file" |
             sed -n -E 's@^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*@\1:\2@p')
  done < <(find "$side" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.cc' \) -print0)
}

check_side sdk sdk
check_side zelvo sdk zelvo
if [ "$status" -eq 0 ]; then echo "include boundary: sdk/ and zelvo/ include nothing of src/, sdk/ nothing of zelvo/"; fi
exit "$status"
