"""Unit tests of the pure parts of the mutation tool: python3 -m unittest (in this folder)."""

import contextlib
import io
import json
import os
import tempfile
import unittest
from pathlib import Path

import mutate
from sites import changed_integer_literal, sites_in_text, tokenize
from summary import read_judgments, read_results, summarize

SNIPPET = r'''#include <vector>
#define LIMIT 3
namespace demo {
struct Holder {
    int value = 0;
};
// if (commented && out == 1) return false;
/* while (x < 2) { call(); } */
std::optional<int> parse(const std::vector<int>& items, Holder&& holder) {
    const char* text = "if (a == 1 && b) call();";
    char quote = '\'';
    auto raw = R"x(return false; true)x";
    if (items.size() < 2 && holder.value != 0) {
        return std::nullopt;
    }
    while (ready()) {
        step(items, 1);
    }
    if (auto found = lookup(); found > 7) {
        report(found);
    }
    for (int i = 0; i <= 0x1F; ++i) {
        sink.push(i);
    }
    return static_cast<int>(items.size()) > 3 ? 1 : 0;
}
bool flag() { return true; }
}  // namespace demo
'''


def sites_of(operator):
    return [(s.line, s.original, s.replacement)
            for s in sites_in_text("demo.cpp", SNIPPET) if s.operator == operator]


class SiteEnumeration(unittest.TestCase):
    def test_comments_strings_and_preprocessor_lines_give_no_tokens(self):
        texts = {t.text for t in tokenize(SNIPPET)}
        self.assertNotIn("commented", texts)
        self.assertNotIn("call", texts)
        self.assertNotIn("LIMIT", texts)
        self.assertNotIn("x", texts)  # only inside the comment and the raw string
        self.assertFalse({s.line for s in sites_in_text("demo.cpp", SNIPPET)} & {1, 2, 7, 8, 10, 11, 12})

    def test_windows_only_branches_give_no_sites(self):
        text = ("int f(int a) {\n#ifdef _WIN32\n  if (a == 1) return 2;\n#else\n"
                "  if (a == 3) return 4;\n#endif\n#if !defined(_WIN32)\n  if (a == 5) return 6;\n"
                "#else\n  if (a == 7) return 8;\n#endif\n  return 0;\n}\n")
        self.assertEqual(sorted({site.line for site in sites_in_text("x.cpp", text)}), [5, 8, 12])

    def test_a_condition_ending_in_a_literal_is_negated_whole(self):
        sites = sites_in_text("x.cpp", "void f(char c) { if (c == '\"') { g(); } }\n")
        negated = [site for site in sites if site.operator == "negate_condition"]
        self.assertEqual([site.replacement for site in negated], ["!(c == '\"')"])

    def test_negate_condition(self):
        self.assertEqual(sites_of("negate_condition"), [
            (13, "items.size() < 2 && holder.value != 0",
             "!(items.size() < 2 && holder.value != 0)"),
            (16, "ready()", "!(ready())"),
            (19, "found > 7", "!(found > 7)"),  # only the condition after the init-statement
        ])

    def test_swap_logical_leaves_rvalue_references(self):
        self.assertEqual(sites_of("swap_logical"), [(13, "&&", "||")])

    def test_flip_comparison_leaves_template_brackets(self):
        self.assertEqual(sites_of("flip_comparison"), [
            (13, "<", ">="), (13, "!=", "=="), (19, ">", "<="), (22, "<=", ">"),
            (25, ">", "<="),
        ])

    def test_delete_call_takes_whole_call_statements_only(self):
        self.assertEqual(sites_of("delete_call"), [
            (17, "step(items, 1);", ";"), (20, "report(found);", ";"),
            (23, "sink.push(i);", ";"),
        ])

    def test_delete_error_return(self):
        self.assertEqual(sites_of("delete_error_return"), [(14, "return std::nullopt;", ";")])

    def test_change_literal(self):
        self.assertEqual(sites_of("change_literal"), [
            (5, "0", "1"), (13, "2", "3"), (13, "0", "1"), (17, "1", "0"), (19, "7", "8"),
            (22, "0", "1"), (22, "0x1F", "0x20"), (25, "3", "4"), (25, "1", "0"), (25, "0", "1"),
        ])

    def test_swap_bool(self):
        self.assertEqual(sites_of("swap_bool"), [(27, "true", "false")])

    def test_literal_forms(self):
        cases = {"0": "1", "1": "0", "41": "42", "0x0f": "0x10", "0b11": "0b100", "017": "020",
                 "1'000": "1001", "64u": "65u", "1UL": "0UL", "1.5": None, "1e3": None,
                 "2.0f": None}
        for literal, expected in cases.items():
            with self.subTest(literal=literal):
                self.assertEqual(changed_integer_literal(literal), expected)

    def test_error_returns(self):
        source = ("int f() {\n return false;\n return -1;\n return exit_code::failure;\n"
                  " return make_error(x);\n return Error{\"x\"};\n return {};\n return 0;\n"
                  " return ok;\n}\n")
        found = [s.line for s in sites_in_text("f.cpp", source) if s.operator == "delete_error_return"]
        self.assertEqual(found, [2, 3, 4, 5, 6])

    def test_ids_are_stable_and_distinct(self):
        first = [s.id for s in sites_in_text("demo.cpp", SNIPPET)]
        self.assertEqual(first, [s.id for s in sites_in_text("demo.cpp", SNIPPET)])
        self.assertEqual(len(first), len(set(first)))
        self.assertTrue(any(i.startswith("demo.cpp:13:9:negate_condition:") for i in first))

    def test_a_site_applies_where_it_was_found_and_nowhere_else(self):
        site = next(s for s in sites_in_text("demo.cpp", SNIPPET) if s.operator == "swap_bool")
        mutated = site.apply(SNIPPET)
        self.assertIn("bool flag() { return false; }", mutated)
        self.assertEqual(len(mutated), len(SNIPPET) + 1)
        with self.assertRaises(ValueError):
            site.apply(mutated)


class Sampling(unittest.TestCase):
    def setUp(self):
        self.sites = sites_in_text("a/demo.cpp", SNIPPET) + sites_in_text("b/other.cpp", SNIPPET)
        self.none = mutate.parse_filters([])

    def test_same_seed_same_sample(self):
        first = mutate.select_sites(self.sites, self.none, seed=1, sample=5)
        again = mutate.select_sites(self.sites, self.none, seed=1, sample=5)
        other = mutate.select_sites(self.sites, self.none, seed=2, sample=5)
        self.assertEqual([s.id for s in first], [s.id for s in again])
        self.assertEqual(len(first), 5)
        self.assertNotEqual([s.id for s in first], [s.id for s in other])

    def test_filters_by_file_and_operator(self):
        filters = mutate.parse_filters(["file=other.cpp", "operator=swap_bool",
                                        "operator=swap_logical"])
        chosen = mutate.select_sites(self.sites, filters, seed=0, sample=None)
        self.assertEqual({(s.file, s.operator) for s in chosen},
                         {("b/other.cpp", "swap_bool"), ("b/other.cpp", "swap_logical")})

    def test_shards_share_out_the_selection_without_overlap(self):
        parts = [mutate.shard_of(self.sites, (k, 3)) for k in range(3)]
        ids = [s.id for part in parts for s in part]
        self.assertEqual(sorted(ids), sorted(s.id for s in self.sites))
        self.assertEqual(len(ids), len(set(ids)))

    def test_bad_shard_is_refused(self):
        self.assertEqual(mutate.parse_shard("2/5"), (2, 5))
        for text in ("5/5", "-1/3", "1/0", "1", "a/b"):
            with self.subTest(text=text), self.assertRaises(mutate.SetupError):
                mutate.parse_shard(text)

    def test_bad_filter_is_refused(self):
        for expression in ("colour=red", "operator=rename", "file="):
            with self.subTest(expression=expression), self.assertRaises(mutate.SetupError):
                mutate.parse_filters([expression])


class ChildProcesses(unittest.TestCase):
    """A step's whole process group, and whatever it detached, ends with the step."""

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.children = mutate.Children(Path(folder.name) / "logs")

    def test_a_step_past_its_bound_is_ended_with_its_group(self):
        outcome = self.children.run("hang", ["sh", "-c", "sleep 30 & sleep 30"], timeout=0.5)
        self.assertTrue(outcome.timed_out)
        self.assertLess(outcome.seconds, 10)
        self.assertEqual(mutate._children_of(os.getpid()), [])

    def test_a_detached_descendant_is_ended_after_the_step(self):
        outcome = self.children.run("detach", ["sh", "-c", "setsid sleep 30 & echo $!"],
                                    timeout=10)
        self.assertEqual((outcome.status, outcome.timed_out), (0, False))
        detached = int(outcome.output.read_text())
        self.assertFalse(Path(f"/proc/{detached}").exists())

    def test_a_step_writes_nothing_where_the_tool_was_started(self):
        started_in = Path.cwd()
        before = set(started_in.iterdir())
        outcome = self.children.run("litter", ["sh", "-c", "mkdir litter-test && pwd"], timeout=10)
        self.assertEqual(outcome.status, 0)
        self.assertEqual(set(started_in.iterdir()), before)
        self.assertNotEqual(Path(outcome.output.read_text().strip()), started_in)


def record(mutant, verdict, operator="swap_bool", file="a.cpp", **extra):
    return {"id": mutant, "verdict": verdict, "operator": operator, "file": file, **extra}


class Summary(unittest.TestCase):
    RECORDS = [
        record("k1", "killed_by_integration"),
        record("k2", "killed_by_contract", operator="delete_call"),
        record("t1", "timeout", timeout_in="handoff_integration"),
        record("t2", "timeout", timeout_in="unit"),
        record("u1", "killed_by_unit", file="b.cpp"),
        record("s1", "survived"),
        record("s2", "survived"),
        record("s3", "survived"),
        record("b1", "build_failed"),
    ]

    def test_scores_without_judgments(self):
        summary = summarize(self.RECORDS, {})
        self.assertEqual(summary["considered"], 8)
        self.assertEqual(summary["killed_by_suites"], 3)
        self.assertEqual(summary["killed"], 5)
        self.assertEqual(summary["unjudged"], ["s1", "s2", "s3", "u1"])
        self.assertEqual(summary["per_file"]["b.cpp"], {"killed_by_unit": 1})

    def test_equivalent_survivors_leave_the_denominator(self):
        judgments = {"s1": ("equivalent", "same output"), "s2": ("real_fault", "lost message"),
                     "u1": ("equivalent", "only the unit sees it"), "k1": ("equivalent", "?")}
        summary = summarize(self.RECORDS, judgments)
        self.assertEqual(summary["considered"], 6)
        self.assertEqual(summary["killed_by_suites"], 3)
        self.assertEqual(summary["killed"], 4)
        self.assertEqual(summary["ignored_judgments"], ["k1"])
        self.assertEqual(summary["unjudged"], ["s3"])
        self.assertAlmostEqual(summary["suite_score"], 0.5)

    def test_summary_of_the_mutants_the_filters_select(self):
        with tempfile.TemporaryDirectory() as folder:
            results = Path(folder) / "results.jsonl"
            results.write_text("".join(json.dumps(r) + "\n" for r in self.RECORDS))
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = mutate.main(["--summary", "--json", "--output", str(results),
                                      "--filter", "file=a.cpp", "--filter", "operator=swap_bool"])
            self.assertEqual(status, 0)
            summary = json.loads(printed.getvalue())
            self.assertEqual(summary["considered"], 6)
            self.assertEqual(summary["killed_by_suites"], 2)

    def test_results_and_judgments_read_back(self):
        with tempfile.TemporaryDirectory() as folder:
            results = Path(folder) / "results.jsonl"
            results.write_text(json.dumps(record("a", "survived")) + "\n"
                               + json.dumps(record("a", "killed_by_unit")) + "\n{\"id\": \"cut")
            self.assertEqual([r["verdict"] for r in read_results(results)], ["killed_by_unit"])
            verdicts = Path(folder) / "verdicts.tsv"
            verdicts.write_text("# judged by hand\na\tequivalent\tdead store\n")
            self.assertEqual(read_judgments(verdicts), {"a": ("equivalent", "dead store")})
            verdicts.write_text("a\tharmless\n")
            with self.assertRaises(ValueError):
                read_judgments(verdicts)


if __name__ == "__main__":
    unittest.main()
