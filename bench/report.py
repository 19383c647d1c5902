"""The results as one table on standard output and as JSON."""

import json
import os


def _number(value):
    if value is None:
        return "-"
    return f"{value:.0f}" if abs(value) >= 100 else f"{value:.3g}"


def _verdict(figure):
    return {True: "ok", False: "MISS", None: ""}[figure.meets]


def _spread(figure):
    if figure.low is None:
        return "-"
    return f"{_number(figure.low)}-{_number(figure.high)}"


def print_table(machine, scenarios, out):
    """One row per figure: the value (the median of its windows), their
    least and most, the bound and whether the figure keeps it."""
    rows = [("scenario", "figure", "value", "min-max", "bound", "")]
    for figure in machine:
        rows.append(("machine", figure.name, f"{_number(figure.value)} {figure.unit}", _spread(figure), "-", ""))
    for scenario in scenarios:
        for figure in scenario.figures:
            bound = "-" if figure.bound is None else f"<= {_number(figure.bound)} {figure.unit}"
            if figure.every and figure.bound is not None:
                bound += ", each"
            rows.append((scenario.key, figure.name, f"{_number(figure.value)} {figure.unit}", _spread(figure),
                         bound, _verdict(figure)))
    widths = [max(len(row[column]) for row in rows) for column in range(len(rows[0]))]
    for index, row in enumerate(rows):
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip(), file=out)
        if index == 0:
            print("  ".join("-" * width for width in widths), file=out)
    for scenario in scenarios:
        for note in scenario.notes:
            print(f"{scenario.key}: {note}", file=out)


def _figure_json(figure):
    return {"figure": figure.name, "value": figure.value, "min": figure.low, "max": figure.high,
            "unit": figure.unit, "bound": figure.bound, "bound_each": figure.every, "meets": figure.meets,
            "note": figure.note, "failure": figure.failure}


def write_json(path, context, machine, scenarios):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    document = dict(context)
    document["machine"] = [_figure_json(figure) for figure in machine]
    document["scenarios"] = [{
        "scenario": scenario.key,
        "description": scenario.title,
        "updateTimer": scenario.setup.update_timer,
        "vitaTimeout": scenario.setup.vita_timeout,
        "figures": [_figure_json(figure) for figure in scenario.figures],
        "notes": scenario.notes,
    } for scenario in scenarios]
    with open(path + ".new", "w") as out:
        json.dump(document, out, indent=2)
        out.write("\n")
    os.replace(path + ".new", path)
