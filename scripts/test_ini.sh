#!/usr/bin/env bash
# Prints the test ERP.INI for a throwaway database (scripts/erp_db.sh): the template
# tests/support/ERP.INI.in, which the command's tests fill too, with the connection of
# CONNECTION_ENV and the base date DATABASE (default: the blank date box, "  /  /    ", which
# takes the server's current month), in CRLF lines and the Windows 8-bit encoding (cp1252),
# as the program reads and writes it. The comment carries accents, which a save by the
# program must keep as they are.
#
#   scripts/test_ini.sh CONNECTION_ENV [DATABASE] >ERP.INI
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 1 ] && [ $# -le 2 ] && [ -f "$1" ] || { echo "usage: $0 CONNECTION_ENV [DATABASE]" >&2; exit 2; }
# shellcheck disable=SC1090
. "$1"
database=${2-  /  /    }

# The replacements are quoted: unquoted, bash would read a "&" in a password as the match.
while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    line=${line//@HOST@/"$QUARVEL_DB_HOST"}
    line=${line//@BANCO@/"$QUARVEL_DB_NAME"}
    line=${line//@PORTA@/"$QUARVEL_DB_PORT"}
    line=${line//@USUARIO@/"$QUARVEL_DB_USER"}
    line=${line//@SENHA@/"$QUARVEL_DB_PASSWORD"}
    line=${line//@DATABASE@/"$database"}
    printf '%s\r\n' "$line"
done <"$root/tests/support/ERP.INI.in" | iconv -f UTF-8 -t CP1252
