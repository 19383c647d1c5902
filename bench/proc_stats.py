"""Readings of a running process from /proc: CPU time of all its threads and
its peak resident memory."""

import os

_TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
_HAS_SCHEDSTAT = os.path.exists("/proc/self/schedstat")

# How cpu_ns() measures, for the report.
CPU_METHOD = ("sum of /proc/PID/task/*/schedstat run times" if _HAS_SCHEDSTAT
              else "utime+stime of /proc/PID/stat (clock ticks)")


def cpu_ns(pid):
    """CPU time (user + system) used so far by all threads of pid, in ns.

    /proc/PID/stat gives the same sum in clock ticks (10 ms), too coarse for
    a pass that costs microseconds; each thread's schedstat holds the kernel's
    exact runtime behind those ticks. A thread that has already ended drops
    out of the sum, so cpu_ticks_ns() stays as a cross-check. Kernels without
    schedstat get the ticks."""
    if not _HAS_SCHEDSTAT:
        return cpu_ticks_ns(pid)
    total = 0
    task_dir = f"/proc/{pid}/task"
    for tid in os.listdir(task_dir):
        try:
            with open(f"{task_dir}/{tid}/schedstat") as stats:
                total += int(stats.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # the thread ended while we listed them
    return total


def cpu_ticks_ns(pid):
    """utime + stime of the whole process (ended threads included) from
    /proc/PID/stat, in ns, with a resolution of one clock tick."""
    with open(f"/proc/{pid}/stat") as stat:
        # The command name may hold spaces; the fields after it are fixed.
        fields = stat.read().rsplit(")", 1)[1].split()
    utime, stime = int(fields[11]), int(fields[12])
    return (utime + stime) * 1_000_000_000 // _TICKS_PER_SECOND


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def vm_hwm_kib(pid):
    """Peak resident set size so far (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmHWM in /proc/{pid}/status")


def context_switches(pid):
    """Voluntary and involuntary context switches so far of all live threads
    of pid: how often it was woken, or taken off a core."""
    total = 0
    task_dir = f"/proc/{pid}/task"
    for tid in os.listdir(task_dir):
        try:
            with open(f"{task_dir}/{tid}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total
