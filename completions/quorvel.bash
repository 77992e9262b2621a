# Bash completion for quorvel, made by `quorvel --generate complete-bash` from the tool's
# own commands and options. Uses only bash's own builtins, so it works without the
# bash-completion package's helpers.
_quorvel() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      info | tags | dump | extract | layout | check | report | diff)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done
  COMPREPLY=()
  if [[ -z $command ]]; then
    if [[ $prev == --generate ]]; then
      mapfile -t COMPREPLY < <(compgen -W "man complete-bash" -- "$cur")
      return
    fi
    mapfile -t COMPREPLY < <(compgen -W "info tags dump extract layout check report diff --help --version --generate" -- "$cur")
    return
  fi
  local options=""
  case $command in
    info)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
          return
          ;;
        -j | --jobs)
          : # a value of the user's own
          return
          ;;
        --files-from)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
      esac
      options="--help --format --jobs --files-from --null"
      ;;
    tags)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "text json csv" -- "$cur")
          return
          ;;
        -j | --jobs)
          : # a value of the user's own
          return
          ;;
        --files-from)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
        --class)
          : # a value of the user's own
          return
          ;;
        --name)
          : # a value of the user's own
          return
          ;;
        --id)
          : # a value of the user's own
          return
          ;;
      esac
      options="--help --format --jobs --files-from --null --class --name --id --hash"
      ;;
    dump)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
          return
          ;;
        -j | --jobs)
          : # a value of the user's own
          return
          ;;
        --files-from)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
        --class)
          : # a value of the user's own
          return
          ;;
        --name)
          : # a value of the user's own
          return
          ;;
        --id)
          : # a value of the user's own
          return
          ;;
      esac
      options="--help --format --jobs --files-from --null --class --name --id --hash"
      ;;
    extract)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
          return
          ;;
        -o | --output)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -d -- "$cur")
          return
          ;;
        -j | --jobs)
          : # a value of the user's own
          return
          ;;
        --class)
          : # a value of the user's own
          return
          ;;
        --name)
          : # a value of the user's own
          return
          ;;
        --id)
          : # a value of the user's own
          return
          ;;
        --tag)
          : # a value of the user's own
          return
          ;;
      esac
      options="--help --format --output --force --jobs --class --name --id --tag"
      ;;
    layout)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "text json svg" -- "$cur")
          return
          ;;
        -j | --jobs)
          : # a value of the user's own
          return
          ;;
        --files-from)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
      esac
      options="--help --format --jobs --files-from --null"
      ;;
    check)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
          return
          ;;
        -j | --jobs)
          : # a value of the user's own
          return
          ;;
        --files-from)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
        --select)
          mapfile -t COMPREPLY < <(compgen -W "past-end cut bad-file-size names-past-table regions-overlap tag-over-structure negative-size longer count-mismatch outside-meta data-overlap duplicate-id duplicate-name bad-text" -- "$cur")
          return
          ;;
        --ignore)
          mapfile -t COMPREPLY < <(compgen -W "past-end cut bad-file-size names-past-table regions-overlap tag-over-structure negative-size longer count-mismatch outside-meta data-overlap duplicate-id duplicate-name bad-text" -- "$cur")
          return
          ;;
        --max-per-check)
          : # a value of the user's own
          return
          ;;
      esac
      options="--help --format --jobs --files-from --null --strict --warnings-as-errors --select --ignore --max-per-check --quiet"
      ;;
    report)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "html" -- "$cur")
          return
          ;;
        -o | --output)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
      esac
      options="--help --format --output"
      ;;
    diff)
      case $prev in
        --format)
          mapfile -t COMPREPLY < <(compgen -W "text json csv" -- "$cur")
          return
          ;;
        -j | --jobs)
          : # a value of the user's own
          return
          ;;
        --files-from)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
        --class)
          : # a value of the user's own
          return
          ;;
        --name)
          : # a value of the user's own
          return
          ;;
        --id)
          : # a value of the user's own
          return
          ;;
        --diff-filter)
          : # a value of the user's own
          return
          ;;
        --ignore-field)
          : # a value of the user's own
          return
          ;;
        --key)
          : # a value of the user's own
          return
          ;;
        --fail-on)
          : # a value of the user's own
          return
          ;;
        --against)
          compopt -o filenames
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
      esac
      options="--help --format --jobs --files-from --null --class --name --id --data --stat --diff-filter --ignore-field --key --show-moved --fail-on --chain --against"
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  compopt -o filenames
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _quorvel quorvel
