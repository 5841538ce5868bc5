#!/bin/bash
# smo-cli's bash completion as a user meets it: Tab after a word, the completions offered.
# Usage: CompletionTest.sh COMPLETION_FILE SMO_CLI
set -u
completion=$1
smo_cli=$2
source /usr/share/bash-completion/bash_completion
source "$completion"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/numbers.txt" "$folder/other.csv"
cd "$folder" || exit 1

failures=0
# Completes the command line "$1" (ending in a blank for an empty last word) and checks that
# every word of "$2" is offered and none of "$3".
check() {
    local line=$1 wanted=$2 unwanted=${3:-}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$smo_cli
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _smo_cli "$smo_cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local offered=" ${COMPREPLY[*]} " word
    for word in $wanted; do
        if [[ $offered != *" $word "* ]]; then
            echo "FAIL: '$line' does not offer $word (offered:$offered)"
            failures=$((failures + 1))
        fi
    done
    for word in $unwanted; do
        if [[ $offered == *" $word "* ]]; then
            echo "FAIL: '$line' offers $word (offered:$offered)"
            failures=$((failures + 1))
        fi
    done
}

# Every long option of the help, whatever options the program has gained.
options=$("$smo_cli" --help | grep -oE -- '^ *(-h,)?--[a-z][a-z-]*' | sed 's/.*--/--/')
check "smo-cli --" "$options"
check "smo-cli --rep" "--replications" "--channels --seed"
# The formats the parser accepts, and nothing else.
formats=$("$smo_cli" --help | sed -n 's/^ *--format [A-Z]*:{\([a-z,]*\)}.*/\1/p' | tr , ' ')
[[ -n $formats ]] || { echo "FAIL: no formats in the help"; failures=$((failures + 1)); }
check "smo-cli --format " "text csv json $formats" "--seed numbers.txt"
check "smo-cli --format c" "csv" "text json"
# Files for the numbers by hand; no options or files after an option that takes a value.
check "smo-cli --manual " "numbers.txt other.csv" "--seed"
check "smo-cli --seed -" "" "--seed --time"
check "smo-cli --channels 3 --sweep-channels -" "" "--time --channels"
check "smo-cli --seed 5 -" "--time --channels"

if ((failures > 0)); then
    exit 1
fi
echo "all completions as expected"
