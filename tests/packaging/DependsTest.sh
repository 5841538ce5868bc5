#!/bin/bash
# The package's Depends name the package of every shared library the programs link (their
# NEEDED entries), so that a library linked later cannot be missing on a user's system.
# Usage: DependsTest.sh CPACK_CONFIG PROGRAM...
set -u
config=$1
shift
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$config")
if [[ -z $depends ]]; then
    echo "FAIL: no Depends in $config"
    exit 1
fi
declared=" $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends" | tr -s ' ') "

failures=0
for program in "$@"; do
    while read -r library path; do
        # The package that holds the library, by its path as installed (usr-merged or not).
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null ||
            dpkg -S "${path#/usr}" 2>/dev/null)
        owner=${owner%%:*}
        if [[ -z $owner ]]; then
            echo "FAIL: $program loads $library ($path), which no package holds"
            failures=$((failures + 1))
        elif [[ $declared != *" $owner "* ]]; then
            echo "FAIL: $program loads $library from $owner, which Depends does not name"
            failures=$((failures + 1))
        fi
    done < <(join <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort) \
        <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort))
done
((failures == 0)) && echo "every library's package is in Depends"
((failures == 0))
