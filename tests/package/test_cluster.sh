#!/usr/bin/env bash
# test_cluster.sh OCTAVE_CLI MODULE_DIR
# chain4_rollout_parallel over a parallel-package cluster for real: an
# octave-pserver on the loopback address of a network namespace of its own
# (nothing reaches or leaves the machine), run as an unprivileged user (the
# server refuses root), in a PID namespace, so that every server and
# worker process ends with this test; all of it bounded by a timeout.
# Then Ctrl-C to a client during a cluster batch.  With CLUSTER_PART=bits
# instead: a server whose C library runs its baseline sine/cosine, refused
# by a client on the FMA build (a namespace and a server of its own, so no
# server is stopped and restarted under the load of other tests).
# Needs root, unshare and the parallel package's server; exits 77 (CTest:
# skipped) without them.
set -euo pipefail
octave=$1 modules=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolbox=$(cd "$here/../../toolbox" && pwd)
server=$(dpkg -L octave-parallel 2>/dev/null | grep '/octave-pserver$' | head -n 1 || true)
if [ "$(id -u)" -ne 0 ] || [ -z "$server" ] || ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
  echo "skipped: needs root, unshare, ip and octave-pserver (Debian's octave-parallel)"
  exit 77
fi
if ! unshare --net --uts --pid --mount --fork --mount-proc true 2>/dev/null; then
  echo "skipped: this machine does not allow new namespaces (a restricted container?)"
  exit 77
fi
user=chain-pserver
if ! id -u "$user" >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  trap 'userdel "$user"' EXIT           # the test's own user goes with it
fi

part=${CLUSTER_PART:-main}
if [ "$part" = bits ] && ! grep -qw fma /proc/cpuinfo; then
  echo "skipped: the client runs the baseline sine/cosine too on a CPU without FMA"
  exit 77
fi
export octave modules here toolbox server user part
timeout 240 unshare --net --uts --pid --mount --fork --mount-proc bash -euo pipefail -c '
  ip link set lo up
  hostname chain-cluster-test           # the server names its pid file after the host
  # What the server runs must be readable by its user: copies on a tmpfs of
  # this mount namespace, made before the new /tmp hides a tree that lives
  # under the old one.
  mount -t tmpfs -o mode=755 tmpfs /mnt
  mkdir -p /mnt/chain/modules /mnt/chain/toolbox /mnt/chain/fake /mnt/chain/octave
  cp "$modules"/*.mex "$modules"/*.m /mnt/chain/modules/
  mkdir -p /mnt/chain/toolbox/private
  cp "$toolbox"/*.m /mnt/chain/toolbox/
  cp "$toolbox"/private/*.m /mnt/chain/toolbox/private/
  cp "$here"/fake_module/*.m /mnt/chain/fake/
  cp "$here"/../octave/*.m /mnt/chain/octave/
  chmod -R a+rX /mnt/chain
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  if [ "$part" = bits ]; then
    # A server whose C library runs its baseline sine/cosine gives other
    # bits than a client on its FMA build: refused before anything is sent.
    cd /tmp
    runuser -u "$user" -- env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$server" --no-auth \
      --octave-binary="$(command -v "$octave")"
    for i in $(seq 100); do ss -ltn | grep -q ":12502 " && break; sleep 0.1; done
    "$octave" --norc --no-history --no-window-system --eval "
      addpath(\"/mnt/chain/modules\"); addpath(\"/mnt/chain/toolbox\"); addpath(\"/mnt/chain/octave\");
      pkg load parallel
      p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
      c = pconnect({\"localhost\"}, struct(\"use_tls\", false));
      expect_error(@() chain4_rollout_parallel(ones(8, 40), ones(4, 40), 0.2, p{:}, 0.01, 2, c), ...
                   \"chain4_rollout_parallel:clusterBits\", \"baseline sine/cosine\");
      sclose(c);
      disp(\"REFUSED\");
    " </dev/null 2>&1 | tee /tmp/bits.log
    grep -qx REFUSED /tmp/bits.log || { echo "a server of other bits was not refused"; exit 1; }
    exit 0
  fi
  runuser -u "$user" -- "$server" --no-auth --octave-binary="$(command -v "$octave")"
  for i in $(seq 50); do ss -ltn | grep -q ":12502 " && break; sleep 0.1; done
  cd /tmp
  marker="CLUSTER TEST COMPLETE"
  timeout 180 "$octave" --norc --no-history --no-window-system --eval "
    addpath(\"/mnt/chain/modules\"); addpath(\"/mnt/chain/toolbox\"); addpath(\"/mnt/chain/octave\");
    pkg load parallel
    c = pconnect({\"localhost\"}, struct(\"use_tls\", false));
    p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
    randn(\"seed\", 5); X = randn(8, 301); U = randn(4, 301); X(3, 17) = NaN;
    for T = [0.2 1]
      one = chain4_rollout_many(X, U, T, p{:}, 0.01);
      net = chain4_rollout_parallel(X, U, T, p{:}, 0.01, 3, c);
      assert(isequal(num2hex(net), num2hex(one)), \"T = %g: cluster result differs\", T);
    end
    % N-D states: every trailing column a sample, chunks as the module takes them.
    S = reshape(X(:, 1:300), 8, 30, 10);
    assert(isequal(num2hex(chain4_rollout_parallel(S, U, 0.2, p{:}, 0.01, 4, c)), ...
                   num2hex(chain4_rollout_many(S, U, 0.2, p{:}, 0.01))), \"N-D states\");
    assert(isequal(size(chain4_rollout_parallel(zeros(8, 3, 0), zeros(4, 0), 0.2, p{:}, 0.01, 4, c)), [0 1]));
    expect_error(@() chain4_rollout_parallel(X, single(U), 0.2, p{:}, 0.01, 3, c), ...
                 \"chain4_rollout_threads:notDouble\", \"torques\");
    expect_error(@() chain4_rollout_parallel(X, U, 0.2, p{:}, 0.01, 3, {c}), ...
                 \"chain4_rollout_parallel:connections\", \"pconnect\");
    addpath(\"/mnt/chain/fake\");
    expect_error(@() chain4_rollout_parallel(zeros(8, 4), zeros(4, 4), 0.2, p{:}, 0.01, 2, c), ...
                 \"chain4_rollout_threads:fromWorker\", \"chunk of 2 samples refused\");
    sclose(c);
    disp(\"$marker\");
  " </dev/null 2>&1 | tee /tmp/client.log
  grep -qxF "$marker" /tmp/client.log
  # Ctrl-C to a client whose servers compute chunks that would run for
  # hours: the catchable error within 1 s, and a new connection of the same
  # session computes right.  (The servers go on with their chunks; this
  # namespace ends them.)
  "$octave" --norc --no-history --no-window-system --eval "
    addpath(\"/mnt/chain/modules\"); addpath(\"/mnt/chain/toolbox\");
    pkg load parallel
    p = {[4 3 2 1], [2 2 2 2], [1 2 3 4], 10, [1 2 3 4]};
    c = pconnect({\"localhost\"}, struct(\"use_tls\", false));
    printf(\"READY\\n\"); fflush(stdout);
    try
      chain4_rollout_parallel(zeros(8, 4) + 0.1, ones(4, 4), 2147483647, p{:}, 1, 2, c);
      printf(\"NOT INTERRUPTED\\n\");
    catch err
      printf(\"RAISED %s %.6f\\n\", err.identifier, time());
    end
    fflush(stdout);
    c = pconnect({\"localhost\"}, struct(\"use_tls\", false));
    randn(\"seed\", 5); X = randn(8, 31); U = randn(4, 31);
    net = chain4_rollout_parallel(X, U, 0.2, p{:}, 0.01, 2, c);
    printf(\"CHECK %d\\n\", isequal(num2hex(net), num2hex(chain4_rollout_many(X, U, 0.2, p{:}, 0.01))));
    sclose(c);
  " </dev/null >/tmp/interrupt.log 2>&1 &
  client=$!
  for i in $(seq 300); do grep -q READY /tmp/interrupt.log && break; sleep 0.1; done
  sleep 2
  sent=$(date +%s.%N)
  kill -INT "$client"
  for i in $(seq 600); do kill -0 "$client" 2>/dev/null || break; sleep 0.05; done
  cat /tmp/interrupt.log
  read -r what id at < <(grep -E "^(RAISED|NOT INTERRUPTED)" /tmp/interrupt.log) || true
  [ "${what:-}" = RAISED ] && [ "$id" = chain4_rollout_parallel:interrupted ] ||
    { echo "cluster batch: not interrupted as it should be"; exit 1; }
  latency=$(awk -v a="$at" -v s="$sent" "BEGIN { printf \"%.3f\", a - s }")
  echo "cluster batch: raised $id ${latency} s after SIGINT"
  awk -v l="$latency" "BEGIN { exit !(l < 1.0) }" || { echo "too slow"; exit 1; }
  grep -qx "CHECK 1" /tmp/interrupt.log || { echo "the next cluster batch was not right"; exit 1; }
'
echo "cluster test ($part) passed"
