# bash completion for velko-cli: its subcommands, each one's options, and directories for
# PROJECT_DIR and DIR.

_velko_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "generate check serve markdown new help --help --version" -- "$cur"))
        return
    fi

    local options
    case ${COMP_WORDS[1]} in
        generate) options="--incremental --log --quiet --strict --check --no-wait --help" ;;
        check) options="--external --help" ;;
        serve)
            options="--port --open --log --quiet --strict --help"
            [ "$prev" = "--port" ] && return
            ;;
        markdown)
            options="--page --class --help"
            case $prev in --page | --class) return ;; esac
            ;;
        new) options="--cms --simple --help" ;;
        help)
            [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "generate check serve markdown new" -- "$cur"))
            return
            ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [ "${COMP_WORDS[1]}" != markdown ]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    fi
}
complete -o filenames -F _velko_cli velko-cli
