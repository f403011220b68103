#!/bin/sh
# bash-completion finds the installed completions by itself: an interactive bash, started
# as a sysop's is, completes the options of nordfalk-check and nordfalk-edit.
set -eu
for program in nordfalk-check nordfalk-edit; do
    file=/usr/share/bash-completion/completions/$program
    [ -f "$file" ] || { echo "$file is not installed"; exit 1; }
    loaded=$(bash -c '. /usr/share/bash-completion/bash_completion
        __load_completion "$1" && complete -p "$1"' sh $program)
    case $loaded in
    *"-F _"*" $program") ;;
    *) echo "$program: bash-completion loads no completion: $loaded"; exit 1 ;;
    esac
done
echo "bash completion: loaded for nordfalk-check and nordfalk-edit"
