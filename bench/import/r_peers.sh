# Sourced by the import benchmarks: installs R with readxl and data.table where they are missing.
need=()
dpkg -s r-cran-readxl >/dev/null 2>&1 || need+=(r-cran-readxl)
dpkg -s r-cran-data.table >/dev/null 2>&1 || need+=(r-cran-data.table)
if ((${#need[@]})); then
  SUDO=$([[ $(id -u) -eq 0 ]] || echo sudo)
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends r-base-core "${need[@]}"
fi
