# bash completion for srcpack, srcunpack and incpack.

# _qrn_files CUR EXTENSIONS: directories, and the files whose name ends in
# one of the |-separated EXTENSIONS (any case), that begin with CUR.
_qrn_files() {
  local cur=$1 pattern="\\.($2)\$" f
  local IFS=$'\n'
  for f in $(compgen -d -- "$cur"); do COMPREPLY+=("$f"); done
  for f in $(compgen -f -- "$cur"); do
    [[ -d $f ]] && continue
    [[ ${f,,} =~ $pattern ]] && COMPREPLY+=("$f")
  done
  compopt -o filenames 2>/dev/null
  return 0
}

# _qrn_complete OPTIONS VALUE-OPTIONS INPUT-KINDS: the options, the files an
# option takes, or the input files.
_qrn_complete() {
  local options=$1 kinds=$3 cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits --format=NAME into three words: --format, = and NAME.
  if [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then prev=${COMP_WORDS[COMP_CWORD - 2]}; fi
  [[ $cur == "=" ]] && cur=
  COMPREPLY=()
  # After "--" every word is an input.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == "--" ]]; then
      _qrn_files "$cur" "$kinds"
      return 0
    fi
  done
  case " $2 " in
    *" $prev "*)
      case $prev in
        -f | --format)
          COMPREPLY=($(compgen -W "tasm spasm zmasm tpasm miniasm quarn" -- "$cur"))
          return 0 ;;
        -n | --name) return 0 ;;
        --include-dir | --split)
          local IFS=$'\n'
          COMPREPLY=($(compgen -d -- "$cur"))
          compopt -o filenames 2>/dev/null
          return 0 ;;
      esac
      _qrn_files "$cur" "$4"
      return 0 ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return 0
  fi
  _qrn_files "$cur" "$kinds"
}

_srcpack() {
  _qrn_complete "-o --output -F --force -a --archive -f --format -b --blank-lines
    -l --long-comments -s --case-sensitive -i --preserve-case -I --fold-case
    --no-precedence --normal-precedence --strict -v --verbose -n --name -j --inline --include-dir
    -h --help --version" \
    "-o --output -f --format -n --name --include-dir" "asm|z80|inc|s|txt" "8xv"
}
_srcunpack() {
  _qrn_complete "-o --output -F --force --split -h --help --version" "-o --output --split" "8xv" "asm|txt"
}
_incpack() {
  _qrn_complete "-o -n -v --output --name --verbose --strict -h --help --version" "-o -n --output --name" "inc|asm|h|z80" "8xv"
}

complete -F _srcpack srcpack
complete -F _srcunpack srcunpack
complete -F _incpack incpack
