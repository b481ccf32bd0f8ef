# Bash completion of the lexstore tools: lexbuild, lexedit, lexpack and
# lexquery. Installed once under each tool's name, so that bash loads it on
# the first completion of any of them.

# File and folder names for the word being completed.
_lexstore_complete_files() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$1"))
  # Outside a completion (as in tests) compopt refuses; the names stand.
  compopt -o filenames 2>/dev/null || true
}

_lexstore_complete_words() {  # _lexstore_complete_words CURRENT WORD...
  local cur=$1
  shift
  COMPREPLY=($(compgen -W "$*" -- "$cur"))
}

# Whether -- stands before the word being completed: after it, only names.
_lexstore_options_ended() {
  local i
  for ((i = 1; i < COMP_CWORD; ++i)); do [[ ${COMP_WORDS[i]} == -- ]] && return 0; done
  return 1
}

_lexbuild() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  if _lexstore_options_ended; then
    _lexstore_complete_files "$cur"
    return
  fi
  case $prev in
    --format) _lexstore_complete_words "$cur" tsv dictd stardict ip; return ;;
    --codec) _lexstore_complete_words "$cur" 0 1; return ;;
    --duplicates) _lexstore_complete_words "$cur" error first merge; return ;;
    -o | --output | --dict | --user-data) _lexstore_complete_files "$cur"; return ;;
    --block-size | --bucket-size | --min-scan-records | --max-key-length | --locale | --dictionary-id | \
      --extra | --collation-mode | --gap-text) COMPREPLY=(); return ;;
  esac
  if [[ $cur == -* ]]; then
    _lexstore_complete_words "$cur" -o --output --format --dict --codec --duplicates --gap-text --block-size --bucket-size \
      --min-scan-records --max-key-length --no-checksum --user-data --locale --dictionary-id --extra \
      --collation-mode -h --help --version
  else
    _lexstore_complete_files "$cur"
  fi
}

_lexedit() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  case $COMP_CWORD in
    1)
      if [[ $cur == -* ]]; then
        _lexstore_complete_words "$cur" -h --help --version
      else
        _lexstore_complete_files "$cur"
      fi
      ;;
    2) _lexstore_complete_words "$cur" create add replace delete user-data list flush wildcard similar ;;
    *) COMPREPLY=() ;;
  esac
}

_lexpack() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  if _lexstore_options_ended; then
    _lexstore_complete_files "$cur"
    return
  fi
  case $prev in
    -o | --output | -l | --list) _lexstore_complete_files "$cur"; return ;;
    --date | --display | --name | --extension) COMPREPLY=(); return ;;
  esac
  if [[ $cur == -* ]]; then
    _lexstore_complete_words "$cur" -o --output -l --list --date --display --name --extension -h --help --version
  else
    _lexstore_complete_files "$cur"
  fi
}

# lexquery [OPTIONS] FILE... [COMMAND ...]: options may stand anywhere until
# --; after the first dictionary come more dictionaries or a command.
_lexquery() {
  local cur=${COMP_WORDS[COMP_CWORD]} i arguments=0 options=1
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ $options == 1 && ${COMP_WORDS[i]} == -- ]]; then
      options=0
    elif [[ $options == 1 && ${COMP_WORDS[i]} == --limit ]]; then
      i=$((i + 1))
    elif [[ $options == 0 || (${COMP_WORDS[i]} != --?* && ${COMP_WORDS[i]} != -h) ]]; then
      arguments=$((arguments + 1))  # -1 and the like are arguments, as lexquery reads them
    fi
  done
  if [[ $options == 1 && ${COMP_WORDS[COMP_CWORD - 1]} == --limit ]]; then
    COMPREPLY=()
    return
  fi
  if [[ $options == 1 && $cur == -* && $cur != -[0-9]* ]]; then
    _lexstore_complete_words "$cur" --json --limit --all --version -h --help --
    return
  fi
  case $arguments in
    0) _lexstore_complete_files "$cur" ;;
    1) _lexstore_complete_words "$cur" info find key entry neighbours wildcard similar verify
       local commands=("${COMPREPLY[@]}")
       _lexstore_complete_files "$cur"
       COMPREPLY=("${commands[@]}" "${COMPREPLY[@]}") ;;
    *) COMPREPLY=() ;;
  esac
}

complete -F _lexbuild lexbuild
complete -F _lexedit lexedit
complete -F _lexpack lexpack
complete -F _lexquery lexquery
