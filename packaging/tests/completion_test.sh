#!/usr/bin/env bash
# The bash completion of velko-cli: it offers every subcommand and every option that
# `velko-cli --help` lists, per subcommand, and directories for the project directory.
#
# The man page names every subcommand and option of the help as well.
#
#   completion_test.sh COMPLETION_FILE VELKO_CLI MAN_PAGE
set -euo pipefail
completion=$1
cli=$2
man_page=$3
source "$completion"

# complete WORDS...: the completions offered for the last word.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _velko_cli
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
failures=0
expect() {
    local want=$1; shift
    local got
    got=$(complete_words "$@")
    if [ "$got" != "$want" ]; then
        echo "completing '$*': expected '$want', got '$got'" >&2
        failures=$((failures + 1))
    fi
}

expect "generate " velko-cli gen
expect "check " velko-cli ch
expect "--quiet " velko-cli generate --q
expect "--external " velko-cli check --e
expect "--port " velko-cli serve --p
expect "" velko-cli serve --port ""
expect "--cms " velko-cli new --c
expect "generate " velko-cli help gen

# Every subcommand and option of the help text is offered where the help lists it.
help=$("$cli" --help)
# The usage lines: "usage: velko-cli COMMAND ..." and "       velko-cli COMMAND ...".
usage_lines=$(printf '%s\n' "$help" | grep -E '^(usage: |       )velko-cli [a-z]+')
for command in $(printf '%s\n' "$usage_lines" | sed -E 's/^(usage: |       )velko-cli ([a-z]+).*/\2/' | sort -u); do
    offered=$(complete_words velko-cli "")
    [[ " $offered " == *" $command "* ]] || { echo "subcommand $command is not offered" >&2; failures=$((failures + 1)); }
    usage=$(printf '%s\n' "$usage_lines" | grep -E "velko-cli $command( |$)" | head -n 1)
    for option in $(printf '%s\n' "$usage" | grep -oE -- '--[a-z][a-z-]*'); do
        offered=$(complete_words velko-cli "$command" "--")
        [[ " $offered " == *" $option "* ]] || { echo "$command $option is not offered" >&2; failures=$((failures + 1)); }
        grep -qE -- "^\.(B|BI|BR|TP).*${option//-/\\\\-}" "$man_page" || { echo "the man page does not name $command $option" >&2; failures=$((failures + 1)); }
    done
    grep -qxF ".B velko\\-cli $command" "$man_page" || { echo "the man page has no synopsis of $command" >&2; failures=$((failures + 1)); }
done

# A project directory is completed with directories.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/mysite"
touch "$tmp/myfile"
expect "$tmp/mysite " velko-cli generate "$tmp/my"

[ "$failures" -eq 0 ] || { echo "$failures completion failures" >&2; exit 1; }
echo "completion ok"
