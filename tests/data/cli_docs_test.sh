#!/usr/bin/env bash
# Every option a command's --help lists is completed by bash and described in the manual page,
# and the completion offers nothing the help does not know; the pages render without warnings;
# the completion completes commands, option values and files; the pages give the program's version.
set -u
cli=$1 completion=$2 man=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The completion functions need bash-completion's helpers.
source /usr/share/bash-completion/bash_completion
source "$completion"
# Outside a real completion compopt has nothing to set.
compopt() { :; }

# Completions of a command line whose last word is being typed (words split at blanks).
complete_line() {
  COMP_LINE=$1
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tarnwick_cli tarnwick-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

for command in trim batch analyze view picture; do
  # -h and --help belong to every command and need no word in the pages.
  help_options=$("$cli" "$command" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' |
    grep -vxE -- '-h|--help' | sort -u)
  completed=$(_tarnwick_cli_options "$command" | tr ' ' '\n' | grep -vx -- '--help' | sort -u)
  for option in $help_options; do
    grep -qx -- "$option" <<<"$completed" || fail "$command: $option is in --help but not completed"
    grep -q -- "$(sed 's/-/\\\\-/g' <<<"$option")" "$man/tarnwick-cli.1" || fail "$command: $option is not in the manual page"
  done
  for option in $completed; do
    grep -qx -- "$option" <<<"$help_options" || fail "$command: $option is completed but not in --help"
  done
done

shown_version=$("$cli" --version | sed 's/^tarnwick-cli //')
for page in tarnwick tarnwick-cli; do
  warnings=$(groff -man -Tutf8 -ww -z "$man/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
  grep -q '@VERSION@' "$man/$page.1" && fail "$page.1 still holds @VERSION@"
  # One version everywhere: the page's footer says what the program says of itself.
  grep -q "\"Tarnwick ${shown_version}\"" "$man/$page.1" || fail "$page.1 does not give version $shown_version"
done

cd "$work" || exit 1
touch song.mp3 other.MP3 notes.txt picture.png
mkdir album
expect() {
  local got
  got=$(complete_line "$1")
  [ "$got" = "$2" ] || fail "'$1' completes to '$got', expected '$2'"
}
expect "tarnwick-cli p" "picture "
expect "tarnwick-cli trim --leave-method " "fill just replace "
expect "tarnwick-cli trim --on-error p" "prompt "
expect "tarnwick-cli trim --begin m" "m1 m2 m3 "
expect "tarnwick-cli trim --remove id3v2,l" "id3v2,lyrics3 "
expect "tarnwick-cli batch --save-as d" "dir: "
expect "tarnwick-cli batch --save-as dir:al" "dir:album "
expect "tarnwick-cli view " "id3v1 id3v2 lyrics3 unknown-footer unknown-header "
expect "tarnwick-cli trim " "album other.MP3 song.mp3 "
expect "tarnwick-cli picture song.mp3 -o " "album picture.png "
expect "tarnwick-cli trim -- " "album other.MP3 song.mp3 "

[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
