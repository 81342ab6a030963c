# Sourced by every script: where things are, and how a step is done only once.
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tallowick
venv=$cache/venv
mkdir -p "$cache/done" "$cache/logs"

# Progress goes to standard error: standard output belongs to the program.
say() { printf '==> %s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

digest() { sha256sum | cut -c1-12; }

# once KEY MESSAGE COMMAND...: runs COMMAND unless it has succeeded under KEY before. Its output
# is shown only when it fails. Safe to call from several checkouts at the same time.
once() {
  local key=$1 message=$2 log=$cache/logs/$1.log
  shift 2
  [[ -e $cache/done/$key ]] && return
  (
    flock 9
    [[ -e $cache/done/$key ]] && exit
    say "$message"
    trap '[[ -e $cache/done/$key ]] || { tail -n 40 "$log" >&2; say "failed; see $log"; }' EXIT
    ("$@") >"$log" 2>&1 </dev/null
    touch "$cache/done/$key"
  ) 9>"$cache/setup.lock"
}

source "$root/scripts/lib/packages.sh"
source "$root/scripts/lib/native.sh"
source "$root/scripts/lib/build.sh"
