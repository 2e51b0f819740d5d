#!/usr/bin/env bash
# scripts/check-includes on a copy of the source tree: it passes on the tree as it is, and on
# each planted fault it fails with exit status 1 and names exactly that fault, at its file and
# line, and nothing else.
set -euo pipefail
src=${1:?usage: CheckIncludesTest.sh SOURCE_DIR}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A fresh copy of what the check reads: the libraries, the tools and the script itself.
fresh() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts"
    cp -r "$src/src" "$src/tools" "$work/tree/"
    cp "$src/scripts/check-includes" "$work/tree/scripts/"
}

# Appends a line to a file of the copy and prints the number of that line.
plant() {
    printf '%s\n' "$2" >>"$work/tree/$1"
    wc -l <"$work/tree/$1" | tr -d ' '
}

# Runs the check on the copy; expects exit status $1 and the output $2, exactly.
expect() {
    local want_status=$1 want=$2 name=$3 got status=0
    got=$("$work/tree/scripts/check-includes" "$work/tree" 2>&1) || status=$?
    if [[ $status != "$want_status" || $got != "$want" ]]; then
        printf 'FAIL %s: exit status %s (expected %s), output:\n%s\nexpected:\n%s\n' \
            "$name" "$status" "$want_status" "$got" "$want"
        failures=$((failures + 1))
    else
        printf 'ok   %s\n' "$name"
    fi
}

one_fault() {
    expect 1 "$1
check-includes: 1 fault(s) in the floors" "$2"
}

fresh
expect 0 "check-includes: every include and link points down a floor, every include into a linked library, and FLOORS names every target" "the tree as it is"

# Each fault: the file it is planted in, the line planted, and what the check must say of it
# (after FILE:LINE: ).
while IFS='|' read -r name file text message; do
    fresh
    line=$(plant "$file" "$text")
    one_fault "$file:$line: $message" "$name"
done <<'EOF'
upward include|src/plant/ProcessImage.cpp|#include "MnemoUnit.h"|korvel_plant (floor 1) includes MnemoUnit.h of korvel_ui_mimic (floor 3), up a floor
upward include from a header|src/records/DbfTable.h|#include "Fonts.h"|korvel_records (floor 1) includes Fonts.h of korvel_widgets (floor 2), up a floor
upward angle-bracket include|src/station/DataModule.cpp|#include <MainUnitKorvel.h>|korvel_station (floor 1) includes <MainUnitKorvel.h> of korvel_ui_app (floor 4), up a floor
sideways include of a library not linked|src/ui/mimic/MyShape.cpp|#  include <ViewGrid.h>|korvel_ui_mimic includes <ViewGrid.h> of korvel_ui_views without linking it
upward link|src/link/CMakeLists.txt|target_link_libraries(korvel_link PUBLIC Qt6::Core korvel_widgets)|korvel_link (floor 1) links korvel_widgets (floor 2), up a floor
upward link from a window|src/ui/table/CMakeLists.txt|target_link_libraries(korvel_ui_table PRIVATE korvel_station_root)|korvel_ui_table (floor 3) links korvel_station_root (floor 4), up a floor
library without a floor|src/net/CMakeLists.txt|add_library(korvel_extra STATIC Extra.cpp)|target korvel_extra has no floor in FLOORS
EOF

# A link line over several lines: the fault is named at the line of the library linked.
fresh
cat >>"$work/tree/src/plant/CMakeLists.txt" <<'EOF'
target_link_libraries(korvel_plant PUBLIC
    Qt6::Core # the widgets below do not belong here
    korvel_ui_alarms)
EOF
line=$(wc -l <"$work/tree/src/plant/CMakeLists.txt" | tr -d ' ')
one_fault "src/plant/CMakeLists.txt:$line: korvel_plant (floor 1) links korvel_ui_alarms (floor 3), up a floor" \
    "upward link on a continued line"

# Angle-bracket includes of Qt and the system are not the project's, not even one whose name
# ends like a project header's.
fresh
plant src/plant/ProcessImage.cpp '#include <sys/stat.h>' >/dev/null
plant src/plant/ProcessImage.cpp '#include <QtWidgets/QWidget>' >/dev/null
plant src/plant/ProcessImage.cpp '#include <other/MnemoUnit.h>' >/dev/null
expect 0 "check-includes: every include and link points down a floor, every include into a linked library, and FLOORS names every target" "Qt and system includes"

# A FLOORS entry that names a target no CMakeLists defines.
fresh
sed -i "s/'korvel_widgets': 2,/'korvel_widgets': 2, 'korvel_ghost': 2,/" "$work/tree/scripts/check-includes"
line=$(grep -n "'korvel_ghost': 2" "$work/tree/scripts/check-includes" | cut -d: -f1)
if [[ -z $line ]]; then
    echo "FAIL the FLOORS table of scripts/check-includes has no entry 'korvel_widgets': 2 to plant beside"
    failures=$((failures + 1))
else
    one_fault "scripts/check-includes:$line: FLOORS names korvel_ghost, which no CMakeLists defines" \
        "FLOORS names a missing target"
fi

# A library renamed in its CMakeLists and not in FLOORS: both ends are named.
fresh
sed -i 's/add_library(korvel_sim_core /add_library(korvel_simulator_core /' "$work/tree/tools/sim/CMakeLists.txt"
table=$(grep -n "'korvel_sim_core':" "$work/tree/scripts/check-includes" | cut -d: -f1)
defined=$(grep -n 'add_library(korvel_simulator_core ' "$work/tree/tools/sim/CMakeLists.txt" | cut -d: -f1)
got=$("$work/tree/scripts/check-includes" "$work/tree" 2>&1) && status=0 || status=$?
before=$failures
for want in "scripts/check-includes:$table: FLOORS names korvel_sim_core, which no CMakeLists defines" \
    "tools/sim/CMakeLists.txt:$defined: target korvel_simulator_core has no floor in FLOORS"; do
    if [[ $status != 1 || $got != *"$want"* ]]; then
        printf 'FAIL renamed target: exit status %s, output:\n%s\nmissing: %s\n' "$status" "$got" "$want"
        failures=$((failures + 1))
    fi
done
((failures == before)) && echo "ok   renamed target"

if ((failures)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "every case passed"
