"""Reading results and judgments back, and the arithmetic of the mutation score."""

from __future__ import annotations

import json
from collections import Counter, defaultdict
from pathlib import Path

VERDICTS = ("killed_by_integration", "killed_by_contract", "killed_by_unit", "timeout",
            "survived", "build_failed")
JUDGMENTS = ("equivalent", "unspecified", "real_fault")
SUITE_STEPS = ("handoff_integration", "handoff_contract")


def read_results(path: Path) -> list[dict]:
    """The records of a results file, the last one of each id winning; [] when absent."""
    if not path.exists():
        return []
    by_id: dict[str, dict] = {}
    with path.open(encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line:
                continue
            try:
                record = json.loads(line)
            except json.JSONDecodeError:
                # A line cut short by a crash: that mutant simply runs again.
                continue
            by_id[record["id"]] = record
    return list(by_id.values())


def read_judgments(path: Path) -> dict[str, tuple[str, str]]:
    """id -> (judgment, reason) from a TSV file: `id<TAB>judgment<TAB>reason`, # comments."""
    judgments: dict[str, tuple[str, str]] = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) < 2 or fields[1].strip() not in JUDGMENTS:
            raise ValueError(f"{path}:{number}: expected id<TAB>{'|'.join(JUDGMENTS)}<TAB>reason")
        reason = fields[2].strip() if len(fields) > 2 else ""
        judgments[fields[0].strip()] = (fields[1].strip(), reason)
    return judgments


def killed_by_suites(record: dict) -> bool:
    verdict = record["verdict"]
    return verdict in ("killed_by_integration", "killed_by_contract") or (
        verdict == "timeout" and record.get("timeout_in") in SUITE_STEPS)


def killed(record: dict) -> bool:
    return record["verdict"] in ("killed_by_integration", "killed_by_contract",
                                 "killed_by_unit", "timeout")


def summarize(records: list[dict], judgments: dict[str, tuple[str, str]]) -> dict:
    """Counts and scores; an equivalent judgment only counts for a mutant the suites missed."""
    verdicts = Counter(r["verdict"] for r in records)
    per_operator: dict[str, Counter] = defaultdict(Counter)
    per_file: dict[str, Counter] = defaultdict(Counter)
    for record in records:
        per_operator[record["operator"]][record["verdict"]] += 1
        per_file[record["file"]][record["verdict"]] += 1
    judged = Counter()
    ignored_judgments = []
    unjudged = []
    equivalent = 0
    for record in records:
        if record["verdict"] == "build_failed":
            continue
        judgment = judgments.get(record["id"])
        if judgment is not None and killed_by_suites(record):
            ignored_judgments.append(record["id"])
            continue
        if judgment is not None:
            judged[judgment[0]] += 1
            equivalent += judgment[0] == "equivalent"
        elif record["verdict"] in ("survived", "killed_by_unit"):
            unjudged.append(record["id"])
    total = len(records)
    considered = total - verdicts["build_failed"] - equivalent
    by_suites = sum(killed_by_suites(r) for r in records)
    by_all = sum(killed(r) for r in records)
    equivalent_killed = sum(
        1 for r in records
        if killed(r) and not killed_by_suites(r)
        and judgments.get(r["id"], ("",))[0] == "equivalent")
    by_all -= equivalent_killed
    return {
        "total": total,
        "verdicts": dict(verdicts),
        "per_operator": {k: dict(v) for k, v in sorted(per_operator.items())},
        "per_file": {k: dict(v) for k, v in sorted(per_file.items())},
        "judged": dict(judged),
        "unjudged": sorted(unjudged),
        "ignored_judgments": sorted(ignored_judgments),
        "considered": considered,
        "killed_by_suites": by_suites,
        "killed": by_all,
        "suite_score": by_suites / considered if considered else None,
        "score": by_all / considered if considered else None,
    }


def _percent(value: float | None) -> str:
    return "n/a" if value is None else f"{100 * value:.1f} %"


def _table(title: str, rows: dict[str, dict]) -> list[str]:
    columns = [v for v in VERDICTS if any(v in row for row in rows.values())]
    width = max([len(title)] + [len(name) for name in rows])
    lines = [f"{title:<{width}}  " + "  ".join(columns)]
    for name, row in rows.items():
        cells = "  ".join(f"{row.get(c, 0):>{len(c)}}" for c in columns)
        lines.append(f"{name:<{width}}  {cells}")
    return lines


def format_summary(summary: dict) -> str:
    lines = [f"mutants: {summary['total']}"]
    for verdict in VERDICTS:
        lines.append(f"  {verdict:<22} {summary['verdicts'].get(verdict, 0)}")
    lines.append("")
    lines += _table("operator", summary["per_operator"])
    lines.append("")
    lines += _table("file", summary["per_file"])
    lines.append("")
    judged = summary["judged"]
    lines.append("judged by hand: " + ", ".join(f"{j} {judged.get(j, 0)}" for j in JUDGMENTS)
                 + f"; not yet judged: {len(summary['unjudged'])}")
    for mutant in summary["unjudged"]:
        lines.append(f"  not judged: {mutant}")
    for mutant in summary["ignored_judgments"]:
        lines.append(f"  judgment ignored, the suites kill it: {mutant}")
    considered = summary["considered"]
    lines.append(f"non-equivalent mutants (total - build_failed - equivalent): {considered}")
    lines.append(f"score of the two suites: {summary['killed_by_suites']} / {considered}"
                 f" = {_percent(summary['suite_score'])}")
    lines.append(f"score with the unit tests: {summary['killed']} / {considered}"
                 f" = {_percent(summary['score'])}")
    return "\n".join(lines)
