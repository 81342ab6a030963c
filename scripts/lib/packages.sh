# Debian and Python packages, listed in scripts/requirements.

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# install_debian_packages LIST: installs what is missing of scripts/requirements/LIST.apt.
install_debian_packages() {
  local installed missing
  installed=$(dpkg-query -W -f '${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p')
  missing=$(sed 's/#.*//' "$root/scripts/requirements/$1.apt" | xargs -n1 |
    grep -vxF "$installed" | xargs) || true
  [[ -n $missing ]] || return 0
  say "Installing system packages: $missing"
  as_root apt-get update -qq </dev/null >&2 || say "some package lists could not be refreshed"
  # shellcheck disable=SC2086  # one word a package
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    $missing </dev/null >"$cache/logs/apt.log" || die "apt-get failed; see $cache/logs/apt.log"
}

create_virtual_environment() {
  once venv "Creating a Python environment for set-up and tests" /usr/bin/python3 -m venv "$venv"
}

# install_python_packages LIST: installs scripts/requirements/LIST.txt into the environment.
install_python_packages() {
  local list=$root/scripts/requirements/$1.txt
  create_virtual_environment
  once "python-$1-$(digest <"$list")" "Installing Python packages ($1)" \
    "$venv/bin/pip" install -r "$list"
}
