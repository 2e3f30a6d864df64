#!/usr/bin/env bash
# Every subcommand and every option that `quorvel --help` and each
# subcommand's --help list has its entry in the manual page (under the
# command's own heading) and in the bash completion of that command; and
# every command and option of `quorvel-plot` likewise in its manual page and
# completion.
# Usage: options_documented.sh PROGRAM SOURCE_DIR
set -euo pipefail
program=$1
src=$2
man=$src/docs/man/quorvel.1
completion=$src/packaging/completion/quorvel.bash
bad=0

# The words of one section of a --help text (Options:, Subcommands:).
section() { awk -v s="$1" '$0 == s {f = 1; next} /^[^ ]/ {f = 0} f && NF {print $1}' | tr ',' '\n'; }
# The manual page's text under a heading: OPTIONS for the run, the
# subsection "quorvel NAME" for a subcommand.
man_part() {
  if [[ -z $1 ]]; then
    awk '/^\.SH OPTIONS/ {f = 1; next} /^\.S[HS]/ {f = 0} f' "$man"
  else
    awk -v h=".SS quorvel $1" '$0 == h {f = 1; next} /^\.S[HS]/ {f = 0} f' "$man"
  fi
}

help=$("$program" --help)
commands=$(section "Subcommands:" <<<"$help")
[[ -n $commands ]] || { echo "no subcommand found in quorvel --help"; exit 1; }
for command in "" $commands; do
  name=${command:-the run}
  text=$(if [[ -z $command ]]; then echo "$help"; else "$program" "$command" --help; fi)
  options=$(section "Options:" <<<"$text")
  [[ -n $options ]] || { echo "$name: no option found in its --help"; bad=1; }
  page=$(man_part "$command")
  [[ -n $page ]] || { echo "$name: no section of its own in docs/man/quorvel.1"; bad=1; }
  words=$(bash -c 'source "$1"; _quorvel_options "$2"' _ "$completion" "$command")
  for option in $options; do
    # A subcommand's --help is the program's own option, described once.
    [[ -n $command && ( $option == -h || $option == --help ) ]] && continue
    # In roff every hyphen is \-; the name must not go on (--shard is not --shards).
    escaped=$(sed 's/-/\\\\-/g' <<<"$option")
    if ! grep -qE -- "${escaped}([^a-z0-9\\]|\$)" <<<"$page"; then
      echo "$name: $option is not in docs/man/quorvel.1"
      bad=1
    fi
    if ! grep -qw -- "$option" <<<"$words"; then
      echo "$name: $option is not completed by packaging/completion/quorvel.bash"
      bad=1
    fi
  done
  if [[ -n $command ]] && ! bash -c 'source "$1"; [[ " $_quorvel_commands " == *" $2 "* ]]' _ "$completion" "$command"; then
    echo "$command: not a subcommand of packaging/completion/quorvel.bash"
    bad=1
  fi
done

plot=$src/python/bin/quorvel-plot
plot_man=$src/docs/man/quorvel-plot.1
# The options of one command's --help (argparse): the words that start with
# a hyphen in the option column.
plot_options() {
  "$plot" "$1" --help | sed -n '/^options:$\|^optional arguments:$/,/^$/p' | grep -E '^  -' |
    sed -E 's/  +[^ -].*$//' | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-zA-Z0-9-]*' | tr -d ' ,'
}
plot_commands=$("$plot" --help | grep -oE '^usage: .*\{[a-z,]+\}' | sed -E 's/.*\{//; s/\}//; s/,/ /g')
[[ -n $plot_commands ]] || { echo "no command found in quorvel-plot --help"; exit 1; }
for command in $plot_commands; do
  if ! awk '/^\.SH COMMANDS/ {f = 1; next} /^\.SH/ {f = 0} f' "$plot_man" | grep -qxF ".B $command"; then
    echo "quorvel-plot $command is not under COMMANDS in docs/man/quorvel-plot.1"
    bad=1
  fi
  if ! bash -c 'source "$1"; [[ " $_quorvel_plot_commands " == *" $2 "* ]]' _ "$completion" "$command"; then
    echo "quorvel-plot $command is not completed by packaging/completion/quorvel.bash"
    bad=1
  fi
  words=$(bash -c 'source "$1"; _quorvel_plot_options "$2"' _ "$completion" "$command")
  for option in $(plot_options "$command"); do
    escaped=$(sed 's/-/\\\\-/g' <<<"$option")
    if ! grep -qE -- "${escaped}([^a-z0-9\\]|\$)" "$plot_man"; then
      echo "quorvel-plot $command: $option is not in docs/man/quorvel-plot.1"
      bad=1
    fi
    if ! grep -qw -- "$option" <<<"$words"; then
      echo "quorvel-plot $command: $option is not completed by packaging/completion/quorvel.bash"
      bad=1
    fi
  done
done
exit $bad
