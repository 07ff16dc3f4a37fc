#!/usr/bin/env bash
# check_module_tables_catch.sh DESCRIBE_MODULES MODULE...
# The module_tables check must fail on each of these edits of a copy of the
# help files and the README, and pass on the unedited copy.
set -u
describe=$1
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file | sed expression | what the edit is
edits=(
  "toolbox/help/chain2_linearize.m|3s/torques, masses/u, masses/|an input renamed in a help file"
  "toolbox/help/chain4_dynamics_terms.m|3s/\\[M, h\\]/[M, bias]/|an output renamed in a help file"
  "toolbox/help/attractor_rollout.m|3s/dt, K)/dt)/|an input dropped from a help file"
  "README.md|s/^\`y = chain2_rollout(state, torques, T,/\`y = chain2_rollout(x, torques, T,/|an input renamed in the README"
  "toolbox/help/chain4_rollout_many.m|s/chain4_rollout_many:torqueRows/chain4_rollout_many:torqueRowz/g|a warning the help no longer names"
  "toolbox/help/chain2_rollout.m|s/id=chain2_rollout:noSubsteps/id=chain2_rollout:noSteps/|a warning tested that no contract gives"
)
copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$root/toolbox" "$root/README.md" "$work/tree/"
}
status=0
copy
CHAIN_DESCRIPTIONS_ROOT=$work/tree bash "$here/check_module_tables.sh" "$describe" - - "$@" \
  >"$work/out" 2>&1 || { echo "fails on an unedited copy:"; cat "$work/out"; exit 1; }
for edit in "${edits[@]}"; do
  IFS='|' read -r file expression what <<<"$edit"
  copy
  sed -i -e "$expression" "$work/tree/$file"
  if cmp -s "$root/$file" "$work/tree/$file"; then
    echo "the edit for '$what' changed nothing in $file"
    status=1
  elif CHAIN_DESCRIPTIONS_ROOT=$work/tree bash "$here/check_module_tables.sh" "$describe" - - \
       "$@" >"$work/out" 2>&1; then
    echo "module_tables passes with $what ($file)"
    status=1
  fi
done
[ $status -eq 0 ] && echo "module_tables fails on each of the ${#edits[@]} edits"
exit $status
