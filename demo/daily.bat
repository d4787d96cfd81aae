#!/bin/sh
# DAILY.BAT of the VEKO demo board: the daily maintenance runs it in the
# board directory, with nobody on line, before it regroups the user file and
# scrolls the message groups. It backs up the board's data files:
#
#   bak/YYYY-MM-DD/   USER.LOG, INDEX.LOG, CALL.LOG, the message groups
#                     (*.HDR, *.MSG, *.PTR), the mail-waiting notices
#                     (WAITING/), the FILES.LST of every file area in the
#                     board directory, the poll answers (*.RSP), the INI
#                     files and the SSH host key, each at its own path
#
# keeping the last 7. A backup is made in a folder of its own and renamed
# to its date only when it is complete, so a dated folder always holds a
# whole backup; a second one on the same day takes the place of the first.
# To restore one, stop the board and copy it back in the board directory:
#
#   cp -Rp bak/2027-01-02/. .

backups=bak
keep=7

umask 077
set -e
today=$(date +%Y-%m-%d)
mkdir -p "$backups"

# What an interrupted run left behind is no backup.
for stale in "$backups"/.new-* "$backups"/.old-*; do
  if [ -e "$stale" ]; then rm -rf -- "$stale"; fi
done

tmp=$(mktemp -d "$backups/.new-$today.XXXXXX")
trap 'rm -rf -- "$tmp"' HUP INT TERM

# The names are looked up without regard to case, as the board does.
copy() {
  for file in "$@"; do
    if [ ! -f "$file" ]; then continue; fi
    mkdir -p "$tmp/$(dirname -- "$file")"
    cp -p -- "$file" "$tmp/$file"
  done
}
copy ./[Uu][Ss][Ee][Rr].[Ll][Oo][Gg] ./[Ii][Nn][Dd][Ee][Xx].[Ll][Oo][Gg] ./[Cc][Aa][Ll][Ll].[Ll][Oo][Gg]
copy ./*.[Hh][Dd][Rr] ./*.[Mm][Ss][Gg] ./*.[Pp][Tt][Rr] ./*.[Rr][Ss][Pp] ./*.[Ii][Nn][Ii]
copy ./[Ww][Aa][Ii][Tt][Ii][Nn][Gg]/*.[Ww][Tt][Gg] ./ssh_host_ed25519_key
# The areas' catalogues: every FILES.LST below the board directory but the backups.
find . -path "./$backups" -prune -o -type f -iname files.lst -print | while IFS= read -r list; do
  copy "$list"
done

# On the disk before the folder takes its name.
find "$tmp" -type f -exec sync -- {} +
if [ -e "$backups/$today" ]; then
  old=$(mktemp -d "$backups/.old-$today.XXXXXX")
  mv -- "$backups/$today" "$old/"
  mv -- "$tmp" "$backups/$today"
  rm -rf -- "$old"
else
  mv -- "$tmp" "$backups/$today"
fi
sync -- "$backups"

# The last $keep dated folders stay (the names sort by date).
count=$(find "$backups" -mindepth 1 -maxdepth 1 -type d -name '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' | wc -l)
if [ "$count" -gt "$keep" ]; then
  find "$backups" -mindepth 1 -maxdepth 1 -type d -name '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' |
    sort | head -n "$((count - keep))" | while IFS= read -r expired; do
    rm -rf -- "$expired"
  done
fi
exit 0
