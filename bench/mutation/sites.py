"""Mutation sites of C++ sources, found mechanically from a token stream.

A light lexer turns a source file into tokens, leaving out comments, string and
character literals (raw strings too) and preprocessor lines, so no mutation ever
lands in them. Each operator walks the tokens and yields Sites: the place (file,
1-based line and column), the operator, the exact original text and the text that
replaces it. A site's id is derived from those fields alone, so the same tree
always gives the same ids and a changed line gives a new one.
"""

from __future__ import annotations

import hashlib
import re
from dataclasses import dataclass
from typing import Iterable, Iterator

OPERATORS = (
    "negate_condition",
    "swap_logical",
    "flip_comparison",
    "delete_call",
    "delete_error_return",
    "change_literal",
    "swap_bool",
)

KEYWORDS = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
    char16_t char32_t class co_await co_return co_yield compl concept const consteval
    constexpr constinit const_cast continue decltype default delete do double
    dynamic_cast else enum explicit export extern false float for friend goto if inline
    int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
    protected public register reinterpret_cast requires return short signed sizeof static
    static_assert static_cast struct switch template this thread_local throw true try
    typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
    xor_eq
""".split())

TEMPLATE_KEYWORDS = frozenset(
    {"template", "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast"})

# Longest first, so that "<=>" wins over "<=" and "<".
PUNCTUATORS = sorted("""
    <=> <<= >>= ->* ... :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .* ##
""".split(), key=len, reverse=True)

STRING_PREFIXES = ("u8", "u", "U", "L", "")

FLIPPED = {"==": "!=", "!=": "==", "<": ">=", ">=": "<", ">": "<=", "<=": ">"}

# A return whose value says "this failed": see README (delete_error_return).
ERROR_WORD = re.compile(r"error|fail|unexpected|usage", re.IGNORECASE)
ERROR_VALUES = frozenset({"false", "nullptr", "EXIT_FAILURE"})


@dataclass(frozen=True)
class Token:
    kind: str  # "ident", "number", "punct" or "literal" (of text, never mutated)
    text: str
    start: int  # offset into the file's text
    line: int
    col: int
    spaced_before: bool  # whitespace (or a comment) separates it from the previous token

    @property
    def end(self) -> int:
        return self.start + len(self.text)


@dataclass(frozen=True)
class Site:
    file: str
    line: int
    col: int
    operator: str
    original: str
    replacement: str
    offset: int  # character offset of `original` in the file's text

    @property
    def id(self) -> str:
        digest = hashlib.sha1(f"{self.original}\0{self.replacement}".encode()).hexdigest()[:8]
        return f"{self.file}:{self.line}:{self.col}:{self.operator}:{digest}"

    def apply(self, text: str) -> str:
        """The file's text with this mutant applied; refuses text it was not found in."""
        if text[self.offset:self.offset + len(self.original)] != self.original:
            raise ValueError(f"{self.id}: the source no longer holds {self.original!r} there")
        return text[:self.offset] + self.replacement + text[self.offset + len(self.original):]

    def record(self) -> dict:
        return {"id": self.id, "file": self.file, "line": self.line, "col": self.col,
                "operator": self.operator, "original": self.original,
                "replacement": self.replacement}


class _Lexer:
    def __init__(self, text: str):
        self.text = text
        self.pos = 0
        self.line = 1
        self.line_start = 0
        self.at_line_start = True  # only whitespace so far on this line
        self.spaced = True
        # One entry per open #if: True inside a branch that only Windows builds, where
        # a mutant would change nothing that is compiled here.
        self.windows_only: list[bool] = []
        self.conditionals: list[str] = []  # "windows", "not_windows" or "other"

    def tokens(self) -> list[Token]:
        out: list[Token] = []
        text = self.text
        while self.pos < len(text):
            c = text[self.pos]
            if c == "\n":
                self._advance(1)
                self.spaced = True
            elif c in " \t\r\f\v":
                self._advance(1)
                self.spaced = True
            elif c == "\\" and text.startswith("\n", self.pos + 1):
                self._advance(2)
            elif c == "#" and self.at_line_start:
                start = self.pos
                self._skip_preprocessor_line()
                self._track_conditional(self.text[start:self.pos])
            elif text.startswith("//", self.pos):
                self._skip_until("\n", inclusive=False)
                self.spaced = True
            elif text.startswith("/*", self.pos):
                self._skip_until("*/", inclusive=True)
                self.spaced = True
            else:
                token = self._literal_or_token()
                if token is not None and not any(self.windows_only):
                    out.append(token)
                self.spaced = False
                self.at_line_start = False
        return out

    def _advance(self, count: int) -> None:
        for _ in range(count):
            if self.text[self.pos] == "\n":
                self.line += 1
                self.line_start = self.pos + 1
                self.at_line_start = True
            self.pos += 1

    def _skip_until(self, end: str, inclusive: bool) -> None:
        found = self.text.find(end, self.pos)
        stop = len(self.text) if found < 0 else found + (len(end) if inclusive else 0)
        self._advance(stop - self.pos)

    def _track_conditional(self, directive: str) -> None:
        words = directive.lstrip("#").replace("(", " ").replace(")", " ").split()
        if not words:
            return
        keyword = words[0]
        on_windows = "_WIN32" in words[1:]
        negated = keyword == "ifndef" or "!" in directive
        if keyword in ("if", "ifdef", "ifndef"):
            kind = ("not_windows" if negated else "windows") if on_windows else "other"
            self.conditionals.append(kind)
            self.windows_only.append(kind == "windows")
        elif keyword == "else" and self.conditionals:
            self.windows_only[-1] = self.conditionals[-1] == "not_windows"
        elif keyword == "elif" and self.conditionals:
            self.windows_only[-1] = False
        elif keyword == "endif" and self.conditionals:
            self.conditionals.pop()
            self.windows_only.pop()

    def _skip_preprocessor_line(self) -> None:
        while self.pos < len(self.text):
            if self.text.startswith("\\\n", self.pos):
                self._advance(2)
            elif self.text.startswith("/*", self.pos):
                self._skip_until("*/", inclusive=True)
            elif self.text[self.pos] == "\n":
                return
            else:
                self._advance(1)

    def _skip_quoted(self, quote: str) -> None:
        self._advance(1)
        while self.pos < len(self.text) and self.text[self.pos] not in (quote, "\n"):
            self._advance(2 if self.text[self.pos] == "\\" else 1)
        if self.pos < len(self.text):
            self._advance(1)

    def _skip_raw_string(self) -> None:
        open_paren = self.text.find("(", self.pos)
        delimiter = self.text[self.pos + 1:open_paren]
        closing = ")" + delimiter + '"'
        self._advance(open_paren + 1 - self.pos)
        self._skip_until(closing, inclusive=True)

    def _literal_or_token(self) -> Token | None:
        text, pos = self.text, self.pos
        for prefix in STRING_PREFIXES:
            if not text.startswith(prefix, pos):
                continue
            rest = pos + len(prefix)
            if text.startswith('R"', rest):
                start = self._mark()
                self._advance(len(prefix) + 1)
                self._skip_raw_string()
                return self._literal(start)
            if text.startswith('"', rest) or text.startswith("'", rest):
                if prefix and pos > 0 and (text[pos - 1].isalnum() or text[pos - 1] == "_"):
                    continue
                start = self._mark()
                self._advance(len(prefix))
                self._skip_quoted(text[rest])
                return self._literal(start)
        c = text[pos]
        if c.isdigit() or (c == "." and pos + 1 < len(text) and text[pos + 1].isdigit()):
            return self._make("number", self._number_length())
        if c.isalpha() or c == "_":
            match = re.compile(r"[A-Za-z0-9_]+").match(text, pos)
            return self._make("ident", match.end() - pos)
        for punct in PUNCTUATORS:
            if text.startswith(punct, pos):
                return self._make("punct", len(punct))
        return self._make("punct", 1)

    def _number_length(self) -> int:
        text, end = self.text, self.pos
        while end < len(text):
            c = text[end]
            if c.isalnum() or c in "._":
                end += 1
            elif c == "'" and end + 1 < len(text) and text[end + 1].isalnum():
                end += 1  # a digit separator
            elif c in "+-" and text[end - 1] in "eEpP" and not text[self.pos:end].lower().startswith("0x"):
                end += 1
            elif c in "+-" and text[end - 1] in "pP":
                end += 1
            else:
                break
        return end - self.pos

    def _mark(self) -> tuple[int, int, int]:
        return self.pos, self.line, self.pos - self.line_start + 1

    # A literal of text is one opaque token: never mutated, but part of the span of
    # whatever holds it (a condition ending in '"' is negated whole).
    def _literal(self, start: tuple[int, int, int]) -> Token:
        offset, line, col = start
        return Token("literal", self.text[offset:self.pos], offset, line, col, self.spaced)

    def _make(self, kind: str, length: int) -> Token:
        token = Token(kind, self.text[self.pos:self.pos + length], self.pos, self.line,
                      self.pos - self.line_start + 1, self.spaced)
        self._advance(length)
        return token


def tokenize(text: str) -> list[Token]:
    """The tokens of C++ text, without comments and preprocessor lines; a literal of text is one
    opaque token."""
    return _Lexer(text).tokens()


def _matching(tokens: list[Token], index: int) -> int | None:
    """Index of the bracket closing the one at `index`, or None when unbalanced."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    opening = tokens[index].text
    depth = 0
    for j in range(index, len(tokens)):
        if tokens[j].text == opening:
            depth += 1
        elif tokens[j].text == pairs[opening]:
            depth -= 1
            if depth == 0:
                return j
    return None


def _template_closers(tokens: list[Token]) -> tuple[set[int], set[int]]:
    """Indices of the `<` and `>` that bracket template arguments (a heuristic).

    A `<` after `template` or after a name opens template arguments when a matching
    `>` follows before anything that cannot appear inside them (`;`, a brace, `&&`,
    `||` or a closing bracket of an enclosing group).
    """
    openers: set[int] = set()
    closers: set[int] = set()
    for i, token in enumerate(tokens):
        if token.text != "<" or i == 0:
            continue
        before = tokens[i - 1]
        if not (before.text in TEMPLATE_KEYWORDS or
                (before.kind == "ident" and before.text not in KEYWORDS)):
            continue
        depth, nesting = 1, 0
        for j in range(i + 1, min(len(tokens), i + 80)):
            text = tokens[j].text
            if text in ("(", "["):
                nesting += 1
            elif text in (")", "]"):
                if nesting == 0:
                    break
                nesting -= 1
            elif text in (";", "{", "}"):
                break
            elif nesting == 0 and text in ("&&", "||"):
                break
            elif nesting == 0 and text == "<":
                depth += 1
            elif nesting == 0 and text in (">", ">>"):
                depth -= len(text)
                if depth <= 0:
                    openers.add(i)
                    closers.add(j)
                    break
    return openers, closers


def _brace_kinds(tokens: list[Token]) -> dict[int, str]:
    """For every `{`: "scope" for namespace, class and enum bodies, else "block"."""
    kinds: dict[int, str] = {}
    for i, token in enumerate(tokens):
        if token.text != "{":
            continue
        kind = "block"
        for j in range(i - 1, max(-1, i - 40), -1):
            text = tokens[j].text
            if text in (";", "{", "}", "(", ")", "="):
                break
            if text in ("namespace", "class", "struct", "union", "enum"):
                kind = "scope"
                break
        kinds[i] = kind
    return kinds


def _control_parens(tokens: list[Token]) -> set[int]:
    """Indices of the `)` that close the head of an if, while, for or switch."""
    closers: set[int] = set()
    for i, token in enumerate(tokens):
        if token.text in ("if", "while", "for", "switch"):
            j = i + 1
            if j < len(tokens) and tokens[j].text == "constexpr":
                j += 1
            if j < len(tokens) and tokens[j].text == "(":
                close = _matching(tokens, j)
                if close is not None:
                    closers.add(close)
    return closers


class _FileScan:
    def __init__(self, path: str, text: str):
        self.path = path
        self.text = text
        self.tokens = tokenize(text)
        self.template_openers, self.template_closers = _template_closers(self.tokens)
        self.control_closers = _control_parens(self.tokens)
        self.in_function = self._function_depths()

    def _function_depths(self) -> list[bool]:
        """For every token: whether it lies inside a function body (a "block" brace)."""
        kinds = _brace_kinds(self.tokens)
        stack: list[str] = []
        inside: list[bool] = []
        for i, token in enumerate(self.tokens):
            inside.append("block" in stack)
            if token.text == "{":
                stack.append(kinds[i])
            elif token.text == "}" and stack:
                stack.pop()
        return inside

    def site(self, operator: str, first: Token, last: Token, replacement: str) -> Site:
        return Site(self.path, first.line, first.col, operator,
                    self.text[first.start:last.end], replacement, first.start)

    def at_statement_start(self, i: int) -> bool:
        if i == 0 or not self.in_function[i]:
            return False
        before = self.tokens[i - 1]
        return (before.text in (";", "{", "}", "else", "do") or
                (before.text == ")" and i - 1 in self.control_closers))

    def statement_end(self, i: int) -> int | None:
        """Index of the `;` ending the statement that starts at `i`."""
        j = i
        while j < len(self.tokens):
            text = self.tokens[j].text
            if text in ("(", "[", "{"):
                close = _matching(self.tokens, j)
                if close is None:
                    return None
                j = close
            elif text in (")", "]", "}"):
                return None
            elif text == ";":
                return j
            j += 1
        return None

    # --- the operators ---------------------------------------------------------------

    def negate_condition(self) -> Iterator[Site]:
        tokens = self.tokens
        for i, token in enumerate(tokens):
            if token.text not in ("if", "while") or i + 1 >= len(tokens):
                continue
            if tokens[i + 1].text != "(":
                continue  # `if constexpr` is left alone: its branches may not compile
            close = _matching(tokens, i + 1)
            if close is None or close == i + 2:
                continue
            start = i + 2
            depth = 0
            declares = False
            for j in range(i + 2, close):
                text = tokens[j].text
                if text in ("(", "[", "{"):
                    depth += 1
                elif text in (")", "]", "}"):
                    depth -= 1
                elif depth == 0 and text == ";":
                    start, declares = j + 1, False
                elif depth == 0 and text == "=":
                    declares = True
            if declares or start >= close:
                continue  # a condition that declares a variable cannot be negated as is
            first, last = tokens[start], tokens[close - 1]
            original = self.text[first.start:last.end]
            yield self.site("negate_condition", first, last, f"!({original})")

    def swap_logical(self) -> Iterator[Site]:
        for i, token in enumerate(self.tokens):
            if token.text not in ("&&", "||"):
                continue
            if i > 0 and self.tokens[i - 1].text == "operator":
                continue
            # `T&& name`: an rvalue reference, written against its type.
            if token.text == "&&" and not token.spaced_before:
                continue
            yield self.site("swap_logical", token, token, "||" if token.text == "&&" else "&&")

    def flip_comparison(self) -> Iterator[Site]:
        for i, token in enumerate(self.tokens):
            if token.text not in FLIPPED:
                continue
            if i in self.template_openers or i in self.template_closers:
                continue
            if i > 0 and self.tokens[i - 1].text == "operator":
                continue
            yield self.site("flip_comparison", token, token, FLIPPED[token.text])

    def delete_call(self) -> Iterator[Site]:
        tokens = self.tokens
        for i, token in enumerate(tokens):
            if not self.at_statement_start(i):
                continue
            if not (token.text == "::" or token.text == "this" or
                    (token.kind == "ident" and token.text not in KEYWORDS)):
                continue
            end = self._call_chain_end(i)
            if end is not None:
                yield self.site("delete_call", token, tokens[end], ";")

    def _call_chain_end(self, i: int) -> int | None:
        """The `;` of `a.b(x)->c(y);`-like statements made only of names and calls."""
        tokens = self.tokens
        j, called, expect_name = i, False, True
        while j < len(tokens):
            token = tokens[j]
            if expect_name:
                if not (token.text == "this" or token.text == "::" or
                        (token.kind == "ident" and token.text not in KEYWORDS)):
                    return None
                expect_name = token.text == "::"
                j += 1
            elif token.text in ("::", ".", "->"):
                expect_name = True
                j += 1
            elif token.text in ("(", "["):
                close = _matching(tokens, j)
                if close is None:
                    return None
                called = token.text == "(" or called
                last_was_call = token.text == "("
                j = close + 1
                if j < len(tokens) and tokens[j].text == ";":
                    return j if called and last_was_call else None
            else:
                return None
        return None

    def delete_error_return(self) -> Iterator[Site]:
        tokens = self.tokens
        for i, token in enumerate(tokens):
            if token.text != "return" or not self.in_function[i]:
                continue
            end = self.statement_end(i + 1)
            if end is None or end == i + 1:
                continue
            value = tokens[i + 1:end]
            if _is_error_value(value):
                yield self.site("delete_error_return", token, tokens[end], ";")

    def change_literal(self) -> Iterator[Site]:
        for token in self.tokens:
            if token.kind != "number":
                continue
            changed = changed_integer_literal(token.text)
            if changed is not None:
                yield self.site("change_literal", token, token, changed)

    def swap_bool(self) -> Iterator[Site]:
        for token in self.tokens:
            if token.text in ("true", "false"):
                yield self.site("swap_bool", token, token,
                                "false" if token.text == "true" else "true")


def _is_error_value(value: list[Token]) -> bool:
    texts = [t.text for t in value]
    if len(texts) == 1 and texts[0] in ERROR_VALUES:
        return True
    if len(texts) == 2 and texts[0] == "-" and value[1].kind == "number":
        return True
    for token in value:
        if token.text == "nullopt":
            return True
        if token.kind == "ident" and ERROR_WORD.search(token.text):
            return True
    return False


_INTEGER = re.compile(r"(0[xX][0-9a-fA-F]+|0[bB][01]+|[0-9]+)([uUlLzZ]*)")


def changed_integer_literal(text: str) -> str | None:
    """0 -> 1, 1 -> 0, any other n -> n+1, in the literal's own base and suffix."""
    match = _INTEGER.fullmatch(text.replace("'", ""))
    if match is None:
        return None  # a floating literal or a user-defined one
    digits, suffix = match.groups()
    lowered = digits.lower()
    if lowered.startswith("0x"):
        base, prefix = 16, digits[:2]
    elif lowered.startswith("0b"):
        base, prefix = 2, digits[:2]
    elif len(digits) > 1 and digits.startswith("0"):
        base, prefix = 8, "0"
    else:
        base, prefix = 10, ""
    value = int(digits[len(prefix):], base)
    new = 1 if value == 0 else 0 if value == 1 else value + 1
    if base == 16:
        body = format(new, "X" if any(c.isupper() for c in digits[2:]) else "x")
    elif base == 2:
        body = format(new, "b")
    elif base == 8:
        body = format(new, "o")
    else:
        body = str(new)
    return prefix + body + suffix


def sites_in_text(path: str, text: str, operators: Iterable[str] = OPERATORS) -> list[Site]:
    """Every site of `text` (the contents of `path`), ordered by place then operator."""
    scan = _FileScan(path, text)
    found: list[Site] = []
    for operator in operators:
        found.extend(getattr(scan, operator)())
    return sorted(found, key=lambda s: (s.file, s.line, s.col, OPERATORS.index(s.operator)))
