# Bash completion for quorvel: commands, their options, --format values per command, files for
# MAP and --files-from, folders for extract's -o and files for report's. Uses only bash's own builtins, so it works without the bash-completion
# package's helpers.
_quorvel() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      info | tags | dump | extract | layout | check | report)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done
  COMPREPLY=()
  if [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "info tags dump extract layout check report --help --version" -- "$cur")
    return
  fi
  case $prev in
    --format)
      local formats="text json"
      [[ $command == report ]] && formats="html"
      [[ $command == tags ]] && formats+=" csv"
      [[ $command == layout ]] && formats+=" svg"
      mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
      return
      ;;
    --files-from)
      compopt -o filenames
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    -o | --output)
      compopt -o filenames
      if [[ $command == report ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      fi
      return
      ;;
    --select | --ignore)
      mapfile -t COMPREPLY < <(compgen -W "past-end cut bad-file-size names-past-table regions-overlap tag-over-structure negative-size longer count-mismatch outside-meta data-overlap duplicate-id duplicate-name bad-text" -- "$cur")
      return
      ;;
    -j | --jobs | --class | --name | --id | --max-per-check)
      return # a value of the user's own
      ;;
  esac
  if [[ $cur == -* ]]; then
    local options="--help --format --jobs --files-from --null"
    case $command in
      extract) options="--help --format --output --force --jobs --class --name --id" ;;
      report) options="--help --format --output" ;;
      layout) options+="" ;;
      check) options+=" --strict --warnings-as-errors --select --ignore --max-per-check --quiet" ;;
      tags | dump) options+=" --class --name --id --hash" ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  compopt -o filenames
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _quorvel quorvel
