"""Counting in a trace written by `strace -f -ttt -o FILE`: system calls, and
the connection attempts among them, inside a time window."""

import re

# "PID SECONDS.MICROS rest"; rest is a call, "<... name resumed>", or a
# signal / exit notice ("--- SIGINT ...", "+++ exited ...").
_LINE = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(.*)$")
_CALL = re.compile(r"^([a-z_0-9]+)\(")
_HANDHELD_CONNECT = re.compile(r"^connect\(\d+, \{sa_family=AF_INET6?, sin6?_port=htons\(51966\)")
_DISCORD_CONNECT = re.compile(r'^connect\(\d+, \{sa_family=AF_UNIX, sun_path="([^"]*)"')
# glibc's files backend reads the hosts file once per name lookup.
_HOSTS_LOOKUP = re.compile(r'^open(at)?\(.*"/etc/hosts"')


class TraceCounts:
    def __init__(self):
        self.calls = 0
        self.by_name = {}
        self.handheld_connects = 0
        self.name_lookups = 0
        self.discord_connects = 0  # every socket path tried
        self.discord_rounds = 0    # rounds of tries, each starting at discord-ipc-0


def count_trace(path, start, end, discord_first_path):
    """Counts the calls that started within [start, end] (time.time() values);
    a call split by strace into "unfinished" and "resumed" counts once."""
    counts = TraceCounts()
    with open(path, errors="replace") as trace:
        for line in trace:
            match = _LINE.match(line)
            if not match:
                continue
            stamp, rest = float(match.group(2)), match.group(3)
            if not start <= stamp <= end:
                continue
            call = _CALL.match(rest)
            if not call:
                continue
            counts.calls += 1
            name = call.group(1)
            counts.by_name[name] = counts.by_name.get(name, 0) + 1
            if _HANDHELD_CONNECT.match(rest):
                counts.handheld_connects += 1
            elif _HOSTS_LOOKUP.match(rest):
                counts.name_lookups += 1
            else:
                discord = _DISCORD_CONNECT.match(rest)
                if discord:
                    counts.discord_connects += 1
                    if discord.group(1) == discord_first_path:
                        counts.discord_rounds += 1
    return counts
