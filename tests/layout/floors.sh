#!/usr/bin/env bash
# The floors of src/ hold for includes and for calls. The floors are those of
# the table in CONTRIBUTING.md, and every folder of src/ stands in it. A source
# includes only headers of its own folder or of a lower floor (SDL only in
# platform/sdl/, Emscripten only in platform/web/); and, read from
# the compiled objects, no source names a function (or variable) defined in
# another folder of its own floor or on a floor above it.
# usage: floors.sh SOURCE_DIR OBJECT_FILE... (or CMake's lists of them)
set -euo pipefail
source_dir=$1
shift
object_files=()
for list in "$@"; do
  IFS=';' read -ra files <<< "$list"
  object_files+=("${files[@]}")
done
fail=0
problem() {
  echo "$*"
  fail=1
}

# The table's rows: "| N | `src/a/`, `src/b/` | ...".
declare -A floor_of
while IFS='|' read -r _ floor folders _; do
  floor=${floor// /}
  for folder in $(grep -o 'src/[a-z_]*/' <<< "$folders"); do
    folder=${folder#src/}
    floor_of[${folder%/}]=$floor
  done
done < <(grep -E '^\| *[0-9]+ *\|' "$source_dir/CONTRIBUTING.md")
((${#floor_of[@]})) || {
  echo "CONTRIBUTING.md has no table of floors"
  exit 1
}
for dir in "$source_dir"/src/*/; do
  name=$(basename "$dir")
  [[ -v floor_of[$name] ]] || problem "src/$name/ stands on no floor of CONTRIBUTING.md's table"
done
for name in "${!floor_of[@]}"; do
  [ -d "$source_dir/src/$name" ] || problem "CONTRIBUTING.md's table names src/$name/, which does not exist"
done

# Whether folder $1 may use folder $2.
may_use() {
  [ "$1" = "$2" ] || { [[ -v floor_of[$2] ]] && ((floor_of[$2] < floor_of[$1])); }
}

# Includes.
while IFS= read -r hit; do
  file=${hit%%:*}
  folder=${file#src/}
  folder=${folder%%/*}
  included=$(sed -E 's/.*#include "([^"/]*)\/.*/\1/' <<< "$hit")
  [[ -v floor_of[$folder] ]] || continue
  may_use "$folder" "$included" ||
    problem "$hit: floor ${floor_of[$folder]} includes $included/ (floor ${floor_of[$included]:-none})"
done < <(cd "$source_dir" && grep -rn '#include "[^"]*/' src)

# The window's and the browser's libraries, each behind its platform.
while IFS= read -r hit; do
  problem "$hit: only src/platform/sdl/ includes SDL"
done < <(cd "$source_dir" && grep -rnE '#include <SDL[^>]*>' src | grep -v '^src/platform/sdl/' || true)
while IFS= read -r hit; do
  problem "$hit: only src/platform/web/ includes Emscripten"
done < <(cd "$source_dir" && grep -rnE '#include <emscripten[^>]*>' src | grep -v '^src/platform/web/' || true)

# Calls: each object's defined global symbols and the symbols it names but
# does not define. An object belongs to the folder of its source under src/.
declare -A defined_in
objects=0
references=$(mktemp)
trap 'rm -f "$references"' EXIT
for object in "${object_files[@]}"; do
  [[ $object == *.dir/src/* ]] || continue  # generated sources stand on no floor
  source=src/${object##*.dir/src/}
  source=${source%.o}
  folder=${source#src/}
  folder=${folder%%/*}
  [ -f "$object" ] || {
    echo "$object is missing: build first"
    exit 1
  }
  objects=$((objects + 1))
  while read -r symbol type _; do
    case $type in
      T | D | B | R) defined_in[$symbol]=$source ;;
      U) echo "$source $symbol" >> "$references" ;;
    esac
  done < <(nm -P "$object")
done
((objects)) || {
  echo "no object files of src/ given"
  exit 1
}
while read -r source symbol; do
  [[ -v defined_in[$symbol] ]] || continue
  definition=${defined_in[$symbol]}
  user=${source#src/}
  user=${user%%/*}
  owner=${definition#src/}
  owner=${owner%%/*}
  may_use "$user" "$owner" ||
    problem "$source (floor ${floor_of[$user]:-none}) names $(c++filt "$symbol"), defined in $definition (floor ${floor_of[$owner]:-none})"
done < "$references"

((fail == 0)) && echo "$objects objects of src/ keep to their floors"
exit $fail
