#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing quorvel needs
# and this machine lacks: the compiler and CMake, GoogleTest and Google
# Benchmark, nlohmann-json, CLI11 and toml++, Matplotlib, Jinja2 and pytest for the
# figures, the report pages and their tests, Chromium and poppler-utils
# (pdftotext) for the tests that open the pages in a browser, and pybind11,
# Python's headers, numpy, pandas, xarray and Dask's distributed for the
# Python module and its tests, and Jupyter's nbconvert with the Python kernel
# for the notebook's test. With --ci also what continuous integration uses
# besides: clang and its sanitizer runtimes for fuzzing, dpkg-dev and file
# for the Debian package, lintian and man-db to check it and its manual
# pages. Nothing is done when everything is there.
set -euo pipefail

packages=(cmake make g++ libgtest-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev libtomlplusplus-dev
          python3-matplotlib python3-pytest python3-jinja2 chromium poppler-utils
          pybind11-dev python3-dev python3-numpy python3-pandas python3-distributed python3-xarray
          jupyter-nbconvert jupyter-core python3-ipykernel)
if [[ "${1:-}" == "--ci" ]]; then
  packages+=(clang libclang-rt-14-dev dpkg-dev file lintian man-db)
fi

missing=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

echo "installing: ${missing[*]}"
as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
