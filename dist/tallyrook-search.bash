# bash completion for tallyrook-search: its options, the values of --sort,
# --cache, --separator, --preset and --encoding, and files and folders for the sources.
# Self-contained (only compgen), so it works with or without the helpers of
# the bash-completion package.

_tallyrook_search() {
    local cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]} afterColon=0
    COMPREPLY=()

    # Readline splits words at ":" and "=": "--sort 5:de" arrives as
    # "--sort" "5" ":" "de", and "--cache=di" as "--cache" "=" "di".
    if [[ $cur == : ]]; then
        cur="" afterColon=1 cword=$((cword - 1))
    elif ((cword > 1)) && [[ ${COMP_WORDS[cword - 1]} == : ]]; then
        afterColon=1 cword=$((cword - 2))
    fi
    # "5:num:de" arrives as "5" ":" "num" ":" "de": back to the column.
    while ((afterColon && cword > 2)) && [[ ${COMP_WORDS[cword - 1]} == : ]]; do
        cword=$((cword - 2))
    done
    local prev=${COMP_WORDS[cword - 1]}
    if [[ $cur == = ]]; then
        cur=""
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[cword - 2]}
    fi

    case $prev in
    --sort)
        if ((afterColon)); then
            COMPREPLY=($(compgen -W "asc desc num" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(echo {0..31})" -- "$cur"))
        fi
        return
        ;;
    --count-by)
        COMPREPLY=($(compgen -W "$(echo {0..31})" -- "$cur"))
        return
        ;;
    --cache)
        COMPREPLY=($(compgen -W "memory disk" -- "$cur"))
        return
        ;;
    --separator)
        COMPREPLY=($(compgen -W "tab none" -- "$cur"))
        return
        ;;
    -E | --encoding)
        COMPREPLY=($(compgen -W "auto utf-8 windows-1251 koi8-r cp866 windows-1252 iso-8859-1" -- "$cur"))
        return
        ;;
    --preset)
        COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur"))
        return
        ;;
    --time-column)
        COMPREPLY=($(compgen -W "$(echo {0..31})" -- "$cur"))
        return
        ;;
    --timeline)
        COMPREPLY=($(compgen -W "1s 10s 1m 5m 15m 1h 1d" -- "$cur"))
        return
        ;;
    --columns | --threads | --top | --label | --since | --until)
        return
        ;;
    --config)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-r --recursive --config --preset --columns --sort
            --separator -i --ignore-case --case-sensitive --cache --count --count-by --top
            --since --until --time-column --timeline --threads --index --no-index --index-stats --no-stream -f --follow -E --encoding --label -h --help --version" -- "$cur"))
        return
    fi

    # The first word that is no option nor an option's value is the search
    # string, which no file name completes; the words after it are sources.
    local i word words=0 ended=0
    for ((i = 1; i < cword; i++)); do
        word=${COMP_WORDS[i]}
        if ((ended)) || [[ $word != -* || $word == - ]]; then
            # the pieces of a value split at "=" or ":" (--cache=disk, 5:desc)
            [[ $word == [=:] || ${COMP_WORDS[i - 1]} == [=:] ]] && continue
            ((words++))
        elif [[ $word == -- ]]; then
            ended=1
        elif [[ $word =~ ^(--(config|preset|columns|sort|count-by|top|since|until|time-column|timeline|separator|cache|threads|encoding|label)|-E)$ ]]; then
            ((i++))
        fi
    done
    ((words == 0)) && return
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _tallyrook_search tallyrook-search
