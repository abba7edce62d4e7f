#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, as a user with no special
# rights would, and checks what lands there: the exact file list, the
# installed tallyrook-search (--help, --version), its manual page and bash
# completion against its real options, the desktop entry and AppStream file
# against their validators, and that every file that names the version names
# the version of the build.
#   check_install.sh CMAKE BUILD-DIR SOURCE-DIR VERSION WITH-UI(0|1)
set -uo pipefail
cmake=$1 build=$2 source=$3 version=$4 ui=$5

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

prefix=$(mktemp -d "${TMPDIR:-/tmp}/tallyrook-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log" >&2
    rm -f "$prefix.log"
    echo "FAIL: cmake --install" >&2
    exit 1
fi
rm -f "$prefix.log"

# ---- The file list: "ui" marks what only the window program brings.
expected=$(
    while read -r kind path; do
        [ "$kind" = all ] || [ "$ui" = 1 ] && echo "$path"
    done <<'LIST' | sort
all bin/tallyrook-search
ui  bin/tallyrook
all share/doc/tallyrook/HelpFile.txt
all share/doc/tallyrook/copyright
all share/doc/tallyrook/changelog.gz
all share/man/man1/tallyrook-search.1.gz
ui  share/man/man1/tallyrook.1.gz
all share/bash-completion/completions/tallyrook-search
ui  share/applications/tallyrook.desktop
ui  share/metainfo/org.tallyrook.Tallyrook.metainfo.xml
ui  share/icons/hicolor/scalable/apps/tallyrook.svg
ui  share/icons/hicolor/16x16/apps/tallyrook.png
ui  share/icons/hicolor/22x22/apps/tallyrook.png
ui  share/icons/hicolor/24x24/apps/tallyrook.png
ui  share/icons/hicolor/32x32/apps/tallyrook.png
ui  share/icons/hicolor/48x48/apps/tallyrook.png
ui  share/icons/hicolor/64x64/apps/tallyrook.png
ui  share/icons/hicolor/128x128/apps/tallyrook.png
ui  share/icons/hicolor/256x256/apps/tallyrook.png
LIST
)
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
if [ "$installed" != "$expected" ]; then
    fail "installed files differ from the list (< expected, > installed):"
    diff <(echo "$expected") <(echo "$installed") >&2
fi

# ---- Each PNG is a real image of its size.
if [ "$ui" = 1 ]; then
    for png in "$prefix"/share/icons/hicolor/*x*/apps/tallyrook.png; do
        size=$(basename "$(dirname "$(dirname "$png")")")
        # Width and height: big-endian words at bytes 16 and 20 of the IHDR.
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
            fail "$png is not a PNG"
        [ "$dims" = "$size" ] || fail "$png is $dims, not $size"
    done
fi

# ---- The installed command line.
bin=$prefix/bin/tallyrook-search
help=$("$bin" --help) || fail "installed tallyrook-search --help exits with $?"
[[ $help == "Usage: tallyrook-search "* ]] || fail "--help prints: ${help:0:200}"
got=$("$bin" --version) || fail "installed tallyrook-search --version exits with $?"
[ "$got" = "tallyrook-search $version" ] || fail "--version prints '$got', not 'tallyrook-search $version'"
cmp -s "$prefix/share/doc/tallyrook/HelpFile.txt" "$source/HelpFile.txt" ||
    fail "the installed HelpFile.txt is not the one of the source tree"

# ---- Manual pages: they render without a warning, and the page of
# tallyrook-search names each option that its --help names.
render() { zcat "$1" | groff -man -Tascii -P-cbou -ww 2>"$prefix/warnings"; }
pages=(tallyrook-search)
[ "$ui" = 1 ] && pages+=(tallyrook)
for page in "${pages[@]}"; do
    text=$(render "$prefix/share/man/man1/$page.1.gz")
    [ -s "$prefix/warnings" ] && fail "$page.1: $(cat "$prefix/warnings")"
    [[ $text == *"Tallyrook $version"* ]] || fail "$page.1 does not carry the version $version"
    [ "$page" = tallyrook-search ] && search_page=$text
done
options=$(grep -oE '(^|[ ,])--?[a-z][a-z-]*' <<<"$help" | tr -d ' ,' | sort -u)
[ "$(wc -l <<<"$options")" -ge 10 ] || fail "too few options found in --help: $options"
completion=$prefix/share/bash-completion/completions/tallyrook-search
for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$search_page" ||
        fail "tallyrook-search.1 does not name $option"
    grep -qE -- "(^|[ \"])$option([ \"]|$)" "$completion" ||
        fail "the bash completion does not offer $option"
done
for variable in TALLYROOK_THREADS TALLYROOK_TEMP_DIR; do
    [[ $search_page == *"$variable"* ]] || fail "tallyrook-search.1 does not name $variable"
done

# ---- Bash completion, as bash calls it: the words of the line so far, split
# at blanks, "=" and ":" as readline splits them, the last one being completed.
cases=$(mktemp -d "${TMPDIR:-/tmp}/tallyrook-completion-XXXXXX")
trap 'rm -rf "$prefix" "$cases"' EXIT
mkdir "$cases/samples" && touch "$cases/seed.log" "$cases/other.log"
# Each case: the words before the one being completed | that word | the
# completions wanted.
while IFS='|' read -r before current want; do
    got=$(cd "$cases" && bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _tallyrook_search 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$completion" $before "$current")
    [ "${got% }" = "$want" ] || fail "completing '$before $current': got '${got% }', want '$want'"
done <<'CASES'
tallyrook-search|--ca|--cache --case-sensitive
tallyrook-search|--ver|--version
tallyrook-search --cache||disk memory
tallyrook-search --cache =|d|disk
tallyrook-search --separator||none tab
tallyrook-search --preset|8|8
tallyrook-search --sort|3|3 30 31
tallyrook-search --sort 5|:|asc desc num
tallyrook-search --sort 5 :|d|desc
tallyrook-search --sort 5 : num|:|asc desc num
tallyrook-search --sort 5 : num :|d|desc
tallyrook-search --count-by|3|3 30 31
tallyrook-search --count-by 2 Ann|s|samples seed.log
tallyrook-search --config|s|samples seed.log
tallyrook-search|s|
tallyrook-search -i Ann|s|samples seed.log
tallyrook-search --sort 5 : desc Ann|s|samples seed.log
tallyrook-search --cache = disk Ann|o|other.log
tallyrook-search -- -x|s|samples seed.log
tallyrook-search --columns||
CASES

# ---- The installed program keeps its temporary files in the user's cache
# folder, and makes that folder only when it writes a file there: a search held
# in memory leaves no trace; one on the disk cache makes the folder and removes
# its file.
home="$cases/home"
mkdir "$home" && printf 'a\tFrost\nb\tstone\n' >"$cases/samples/day.log"
HOME="$home" XDG_CACHE_HOME= TALLYROOK_TEMP_DIR= "$bin" --cache memory Frost "$cases/samples" >/dev/null ||
    fail "a memory-cached search exits with $?"
[ -e "$home/.cache/tallyrook" ] && fail "a search held in memory made $home/.cache/tallyrook"
got=$(HOME="$home" XDG_CACHE_HOME= TALLYROOK_TEMP_DIR= "$bin" --cache disk --no-stream Frost "$cases/samples") ||
    fail "a disk-cached search exits with $?"
[ "$got" = "a	Frost" ] || fail "a disk-cached search prints '$got'"
[ -d "$home/.cache/tallyrook" ] || fail "a disk-cached search made no $home/.cache/tallyrook"
[ -z "$(ls -A "$home/.cache/tallyrook" 2>/dev/null)" ] || fail "the disk-cached search left files behind"

# ---- The desktop entry and the AppStream file pass their validators; the
# newest release named in the AppStream file and the changelog is this one.
if [ "$ui" = 1 ]; then
    desktop-file-validate "$prefix/share/applications/tallyrook.desktop" >&2 ||
        fail "desktop-file-validate"
    appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >&2 ||
        fail "appstreamcli validate --no-net"
    release=$(grep -om1 '<release version="[^"]*"' "$prefix"/share/metainfo/*.metainfo.xml)
    [ "$release" = "<release version=\"$version\"" ] ||
        fail "the newest release of the AppStream file is not $version: $release"
fi
top=$(zcat "$prefix/share/doc/tallyrook/changelog.gz" | head -n 1)
[[ $top == "tallyrook ($version) "* ]] || fail "the changelog's newest entry is not $version: $top"

if [ "$failures" -gt 0 ]; then
    echo "check_install: $failures failures" >&2
    exit 1
fi
echo "check_install: $(wc -l <<<"$installed") files installed and checked"
