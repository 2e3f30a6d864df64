# bash completion of quorvel and its subcommands.
#
# The options of each command are listed in _quorvel_options, those taking a
# file name in _quorvel_file_options, those taking a folder in
# _quorvel_dir_options; a new option is one word in these lists, a new
# subcommand one entry in each and one word in _quorvel_commands. For
# quorvel-plot: _quorvel_plot_commands and _quorvel_plot_options.

_quorvel_commands="run check convert sweep"

_quorvel_options() {
    case $1 in
        run) echo "-C --out-dir -q --quiet --iteration --bracketed --strict --refine -h --help" ;;
        check) echo "--general --engine --wind -h --help" ;;
        convert) echo "-o --out --wind --table --engine -h --help" ;;
        sweep) echo "--mission --general --wind --engine --range --takeoff-weight --time-cost --cost-index
                     --fuel-cost --temp-dev --heading --cases -j --jobs --shard --keep-reports -o --out
                     --iteration --bracketed --refine -h --help" ;;
        *) echo "-C --out-dir -q --quiet --iteration --bracketed --strict --refine -h --help --version" ;;
    esac
}

_quorvel_file_options() {
    case $1 in
        check) echo "--general --engine --wind" ;;
        convert) echo "-o --out --wind --table --engine" ;;
        sweep) echo "--mission --general --wind --engine --cases -o --out" ;;
    esac
}

_quorvel_dir_options() {
    case $1 in
        sweep) echo "--keep-reports" ;;
        "" | run) echo "-C --out-dir" ;;
    esac
}

# Options that take a value that is neither a file nor a folder.
_quorvel_value_options() {
    case $1 in
        sweep) echo "--range --takeoff-weight --time-cost --cost-index --fuel-cost --temp-dev --heading -j --jobs --shard
                     --iteration" ;;
        "" | run) echo "--iteration" ;;
    esac
}

_quorvel_has() {
    local word=$1 w
    shift
    for w in $*; do [[ $w == "$word" ]] && return 0; done
    return 1
}

_quorvel() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if _quorvel_has "${COMP_WORDS[i]}" $_quorvel_commands; then
            command=${COMP_WORDS[i]}
            break
        fi
    done
    if ((COMP_CWORD > 1)) || [[ -n $command ]]; then
        if _quorvel_has "$prev" $(_quorvel_dir_options "$command"); then
            COMPREPLY=($(compgen -d -- "$cur"))
            return
        fi
        if _quorvel_has "$prev" $(_quorvel_file_options "$command"); then
            COMPREPLY=($(compgen -f -- "$cur"))
            return
        fi
        _quorvel_has "$prev" $(_quorvel_value_options "$command") && return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_quorvel_options "$command")" -- "$cur"))
    elif [[ $command == run || $command == check || $command == convert ]]; then
        # The mission file or input named without an option.
        COMPREPLY=($(compgen -f -- "$cur"))
    elif [[ -z $command ]]; then
        # The four input files of a run, or a subcommand before any of them.
        COMPREPLY=($(compgen -f -- "$cur"))
        ((COMP_CWORD == 1)) && COMPREPLY+=($(compgen -W "$_quorvel_commands" -- "$cur"))
    fi
}
complete -o filenames -F _quorvel quorvel

# The commands of quorvel-plot and the options of each.
_quorvel_plot_commands="profile cruise sweep report compare"

_quorvel_plot_options() {
    case $1 in
        profile | cruise) echo "-o --output --format --size --dpi -h --help" ;;
        sweep) echo "-o --output --format --size --dpi --x --y --by -h --help" ;;
        report) echo "-o --output --format -h --help" ;;
        compare) echo "-o --output --format --size --dpi --label -h --help" ;;
        *) echo "-h --help" ;;
    esac
}

_quorvel_plot() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$_quorvel_plot_commands -h --help" -- "$cur"))
        return
    fi
    case $prev in
        -o | --output) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --format)
            case ${COMP_WORDS[1]} in
                report) COMPREPLY=($(compgen -W "html" -- "$cur")) ;;
                compare) COMPREPLY=($(compgen -W "html svg png pdf" -- "$cur")) ;;
                *) COMPREPLY=($(compgen -W "svg png pdf" -- "$cur")) ;;
            esac
            return ;;
        --size | --dpi | --x | --y | --by) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_quorvel_plot_options "${COMP_WORDS[1]}")" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _quorvel_plot quorvel-plot
