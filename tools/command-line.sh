# Sourced by the scripts in tools/ before they do any work, once they have set $usage: the
# command-line rule the project's programs follow too. --help prints the usage and ends with
# status 0; an argument a script does not take ends with a usage line on stderr and status 2,
# before anything is installed, built or written.

end_if_help() {
    local argument
    for argument in "$@"; do
        if [ "$argument" = --help ]; then
            printf '%s\n' "$usage"
            exit 0
        fi
    done
}

# usage_error [problem]
usage_error() {
    [ $# -eq 0 ] || echo "$(basename "$0"): $1" >&2
    printf '%s\n' "$usage" >&2
    exit 2
}

reject_argument() {
    case "$1" in
        -*) usage_error "unknown option $1" ;;
        *) usage_error "unexpected argument $1" ;;
    esac
}

take_no_arguments() {
    end_if_help "$@"
    [ $# -eq 0 ] || reject_argument "$1"
}
