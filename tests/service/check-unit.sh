#!/bin/sh
# Checks the service's unit as systemd would read it, without booting
# anything: `systemd-analyze verify` on a copy whose ExecStart names the
# program just built, and `systemd-analyze security --offline=true`, whose
# exposure must stay below 4.0 (threshold 39 on its scale of 100).
# Usage: check-unit.sh UNIT PRAVOLIXD
set -eu
unit=$1
program=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
sed "s#/usr/sbin/pravolixd#$program#" "$unit" >"$folder/pravolix.service"
# The man pages its Documentation= names come with the package;
# scripts/test-package verifies the installed unit with them.
systemd-analyze verify --man=no "$folder/pravolix.service"
status=0
systemd-analyze security --offline=true --threshold=39 --no-pager "$folder/pravolix.service" \
    >"$folder/security" || status=$?
tail -n 1 "$folder/security"
exit "$status"
