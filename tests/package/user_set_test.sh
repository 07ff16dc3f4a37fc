#!/usr/bin/env bash
# user_set_test.sh: the user set of scripts/common.sh names Octave's
# development package as the system's apt and dpkg know it, for a table of
# systems played by stand-in dpkg-query and apt-cache commands.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$here/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
# INSTALLED: the packages dpkg holds; CANDIDATES: those apt could install.
cat >"$fake/dpkg-query" <<'SH'
#!/bin/sh
pkg=$(eval echo \${$#})
case " $INSTALLED " in *" $pkg "*) printf 'install ok installed' ;; *) exit 1 ;; esac
SH
cat >"$fake/apt-cache" <<'SH'
#!/bin/sh
[ "$1" = policy ] || exit 1
case " $CANDIDATES " in
  *" $2 "*) printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n' "$2" ;;
  *) [ -n "$CANDIDATES" ] && printf '%s:\n  Installed: (none)\n  Candidate: (none)\n' "$2" ;;
esac
exit 0
SH
chmod +x "$fake/dpkg-query" "$fake/apt-cache"

fail=0
# system | installed | apt candidates | expected development package
while IFS='|' read -r system installed candidates want; do
  got=$(INSTALLED=$installed CANDIDATES=$candidates PATH="$fake:$PATH" bash -c \
        'source "$1/scripts/common.sh"; printf "%s\n" "${user_packages[@]}"' _ "$repo_root" |
        grep -x 'octave-dev\|liboctave-dev' || true)
  if [ "$got" != "$want" ]; then
    echo "$system: expected $want, got '${got:-nothing}'"
    fail=1
  fi
done <<'TABLE'
Debian 12 (both names, liboctave-dev transitional)||octave-dev liboctave-dev|octave-dev
Debian 13 and later (octave-dev only)||octave-dev|octave-dev
Debian 13 with octave-dev installed|octave-dev|octave-dev|octave-dev
an older release (liboctave-dev only)||liboctave-dev|liboctave-dev
liboctave-dev installed, no package lists|liboctave-dev||liboctave-dev
octave-dev installed, no package lists|octave-dev||octave-dev
no package lists at all|||octave-dev
TABLE
[ "$fail" -eq 0 ] || exit 1
echo "the development package is named as each system knows it"
