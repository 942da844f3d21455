# SPDX-License-Identifier: GPL-3.0-or-later
# A one-machine Slurm cluster of a test's own: munged, slurmctld and slurmd with a private
# key, configuration, state, logs and ports in one folder. The machine's /etc/munge,
# /etc/slurm and any munged or Slurm daemons already running are left alone.
#
#   source tests/support/slurm_cluster.sh
#   trap slurm_cluster_stop EXIT
#   slurm_cluster_start "$dir"; status=$?   # SLURM_CLUSTER_UNAVAILABLE: cannot run here
#   sbatch --wait ...                       # SLURM_CONF names the private configuration
#
# DIR and every folder above it must be searchable by all: munged runs as the user munge.
# The daemons run in the foreground as children of the calling shell, so their process
# ids are known from the start; slurm_cluster_stop ends exactly those, by id.

# The status of slurm_cluster_start when this machine cannot run the cluster at all (not
# root, no munge or Slurm programs, no key can be made), as against a cluster that was
# started and failed (status 1).
SLURM_CLUSTER_UNAVAILABLE=77

_slurm_cluster_dir=

_slurm_cluster_say() { echo "slurm_cluster: $*" >&2; }

_slurm_cluster_unavailable() {
    _slurm_cluster_say "cannot run a Slurm cluster here: $*"
    return "$SLURM_CLUSTER_UNAVAILABLE"
}

# Two distinct TCP ports that nothing on the machine holds, below the kernel's ephemeral
# range so that an outgoing connection does not take one meanwhile.
_slurm_cluster_free_ports() {
    local used port found=()
    used=$(awk 'NR > 1 { split($2, a, ":"); print strtonum("0x" a[2]) }' /proc/net/tcp /proc/net/tcp6 2>/dev/null)
    while [ ${#found[@]} -lt 2 ]; do
        port=$((20000 + RANDOM % 12000))
        grep -qx "$port" <<<"$used" && continue
        [ ${#found[@]} -eq 1 ] && [ "${found[0]}" = "$port" ] && continue
        found+=("$port")
    done
    echo "${found[@]}"
}

# A daemon started in the foreground; its process id goes to DIR/pids, one line "name pid".
_slurm_cluster_spawn() {
    local name=$1
    shift
    "$@" </dev/null >"$_slurm_cluster_dir/$name.out" 2>&1 &
    echo "$name $!" >>"$_slurm_cluster_dir/pids"
}

_slurm_cluster_alive() {
    local name=$1 pid
    pid=$(awk -v n="$name" '$1 == n { print $2 }' "$_slurm_cluster_dir/pids" 2>/dev/null)
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

_slurm_cluster_logs() {
    local f
    for f in "$_slurm_cluster_dir"/*.out "$_slurm_cluster_dir"/*.log "$_slurm_cluster_dir"/munge/munged.log; do
        [ -s "$f" ] || continue
        echo "----- $f" >&2
        tail -n 40 "$f" >&2
    done
}

# Prints the logs and stops what was started; status 1.
_slurm_cluster_failed() {
    _slurm_cluster_say "$*"
    _slurm_cluster_logs
    slurm_cluster_stop
    return 1
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
_slurm_cluster_until() {
    local tenths=$1 i
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    "$@" >/dev/null 2>&1
}

_slurm_cluster_node_idle() { [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ]; }

slurm_cluster_start() {
    local dir=$1
    PATH=$PATH:/usr/sbin:/sbin
    [ "$(id -u)" -eq 0 ] ||
        { _slurm_cluster_unavailable "it needs root (slurmd starts jobs as their users, munged runs as the user munge)"; return; }
    local tool missing=()
    for tool in munged munge unmunge slurmctld slurmd sbatch sinfo squeue scancel setpriv; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] ||
        { _slurm_cluster_unavailable "${missing[*]} not found (Debian: munge, slurm-wlm, util-linux; scripts/deps.sh installs them)"; return; }
    getent passwd munge >/dev/null || { _slurm_cluster_unavailable "there is no user munge (the munge package makes it)"; return; }
    local option munged_help
    munged_help=$(munged --help 2>&1)
    for option in --socket --pid-file --log-file --seed-file --key-file --foreground; do
        grep -q -- "$option" <<<"$munged_help" ||
            { _slurm_cluster_unavailable "this munged ($(munged --version 2>&1)) has no $option"; return; }
    done

    mkdir -p "$dir" && dir=$(cd "$dir" && pwd) || { _slurm_cluster_say "cannot make $dir"; return 1; }
    [ ! -e "$dir/pids" ] || { _slurm_cluster_say "$dir already holds a cluster"; return 1; }
    _slurm_cluster_dir=$dir
    chmod 755 "$dir"
    local m=$dir/munge
    mkdir -p "$m" "$dir/state" "$dir/spool" && chown munge:munge "$m" && chmod 755 "$m" ||
        { _slurm_cluster_say "cannot make $m for the user munge"; return 1; }
    setpriv --reuid=munge --regid=munge --init-groups test -x "$m" ||
        { _slurm_cluster_unavailable "the user munge cannot reach $m: every folder above it must be searchable by all"; return; }
    # A key of our own, so that no other munged can read our credentials and the
    # system's key stays as it is.
    if command -v mungekey >/dev/null; then
        mungekey --create --keyfile="$m/munge.key" >"$dir/mungekey.out" 2>&1
    else
        dd if=/dev/urandom of="$m/munge.key" bs=1024 count=1 status=none 2>"$dir/mungekey.out"
    fi && chown munge:munge "$m/munge.key" && chmod 0400 "$m/munge.key" ||
        { cat "$dir/mungekey.out" >&2; _slurm_cluster_unavailable "no munge key can be made in $m"; return; }

    local socket=$m/munge.socket
    _slurm_cluster_spawn munged setpriv --reuid=munge --regid=munge --init-groups \
        munged --foreground --socket="$socket" --pid-file="$m/munged.pid" --log-file="$m/munged.log" \
        --seed-file="$m/munged.seed" --key-file="$m/munge.key"
    _slurm_cluster_until 100 bash -c "munge -n -S '$socket' | unmunge -S '$socket'" ||
        { _slurm_cluster_failed "munged did not answer on $socket within 10 s"; return; }

    local host ports
    host=$(hostname -s)
    ports=($(_slurm_cluster_free_ports))
    cat >"$dir/slurm.conf" <<EOF
ClusterName=veldarin
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=p Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF=$dir/slurm.conf
    _slurm_cluster_spawn slurmctld slurmctld -D -f "$SLURM_CONF"
    _slurm_cluster_spawn slurmd slurmd -D -f "$SLURM_CONF"
    local tenths
    for ((tenths = 0; tenths < 300; tenths++)); do
        _slurm_cluster_node_idle && return 0
        _slurm_cluster_alive slurmctld || { _slurm_cluster_failed "slurmctld ended during its start"; return; }
        _slurm_cluster_alive slurmd || { _slurm_cluster_failed "slurmd ended during its start"; return; }
        sleep 0.1
    done
    _slurm_cluster_failed "the node is not idle after 30 s: $(sinfo -h -N -o '%T %E' 2>&1)"
}

# Ends the jobs, then slurmd, slurmctld and munged, each by the process id it was started
# with, and waits for each to exit. Safe to call more than once, and before a start.
slurm_cluster_stop() {
    local dir=$_slurm_cluster_dir
    [ -n "$dir" ] && [ -f "$dir/pids" ] || return 0
    if _slurm_cluster_alive slurmctld && [ -n "$(squeue -h -o %i 2>/dev/null)" ]; then
        scancel --quiet --full --user=root 2>/dev/null
        _slurm_cluster_until 100 test -z "$(squeue -h -o %i 2>/dev/null)"
    fi
    local name pid tenths
    for name in slurmd slurmctld munged; do
        pid=$(awk -v n="$name" '$1 == n { print $2 }' "$dir/pids")
        [ -n "$pid" ] || continue
        kill -TERM "$pid" 2>/dev/null
        for ((tenths = 0; tenths < 200; tenths++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            _slurm_cluster_say "$name (pid $pid) still runs after 20 s: killed"
            kill -KILL "$pid" 2>/dev/null
        fi
        # Reaps it: the daemons are this shell's children.
        wait "$pid" 2>/dev/null
    done
    mv "$dir/pids" "$dir/pids.stopped"
    _slurm_cluster_dir=
}
