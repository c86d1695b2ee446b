#!/usr/bin/env bash
# A co_await stands only where GCC 12 resumes it through the right handle: never inside `&&`,
# `||` or `?:`, and never in a function's argument (`f(co_await g())`), where the compiler has
# resumed a frame through a wrong handle and destroyed temporaries twice. Await into a local on
# a statement of its own first, naming the awaited task where its call builds temporaries:
#
#     QCoro::Task<bool> checking = check(Request{id});
#     const bool ok = co_await std::move(checking);
#     if (ready && ok) ...
#
# A statement's condition (`if (co_await f())`, `while`, `for`, `switch`) is no argument.
set -u
src="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src" && pwd)}"
read -r -d '' check <<'PERL'
    my $file = $ARGV;
    my $text = $_;
    # Comments, then string and character literals, blanked with their line breaks kept.
    my $blank = sub { my $s = shift; $s =~ s/[^\n]/ /g; $s };
    $text =~ s{(//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\2"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')}{$blank->($1)}gse;
    $text =~ s/^[ \t]*#[^\n]*//mg;
    my $control = qr/^(if|while|for|switch|catch|return|co_return|co_await|sizeof|decltype|alignof|noexcept)$/;
    my $at = 0;
    for my $statement (split /([;{}])/, $text) {
        my $start = $at;
        $at += length $statement;
        next unless $statement =~ /\bco_await\b/;
        my $line = 1 + (substr($text, 0, $start) =~ tr/\n//);
        $line += ($1 =~ tr/\n//) if $statement =~ /^(\s*)/;
        my @chars = split //, $statement;
        my $why;
        while (!$why && $statement =~ /\bco_await\b/g) {
            my $p = pos($statement) - length("co_await");
            my $keep = pos($statement);
            # Out through grouping parentheses, level by level: `(co_await f()) || x` is one
            # expression with the ||.
            while (1) {
                my ($left, $depth) = ($p - 1, 0);
                for (; $left >= 0; --$left) {
                    my $c = $chars[$left];
                    if ($c eq ")" || $c eq "]") { ++$depth; }
                    elsif ($c eq "(" || $c eq "[") { last if $depth == 0; --$depth; }
                    elsif ($c eq "," && $depth == 0) { last; }
                }
                my $right = $p;
                $depth = 0;
                for (; $right < @chars; ++$right) {
                    my $c = $chars[$right];
                    if ($c eq "(" || $c eq "[") { ++$depth; }
                    elsif ($c eq ")" || $c eq "]") { last if $depth == 0; --$depth; }
                    elsif ($c eq "," && $depth == 0) { last; }
                }
                my $level = "";
                $depth = 0;
                for my $i ($left + 1 .. $right - 1) {
                    my $c = $chars[$i];
                    if ($c eq "(" || $c eq "[") { ++$depth; }
                    elsif ($c eq ")" || $c eq "]") { --$depth; }
                    elsif ($depth == 0) { $level .= $c; next; }
                    $level .= " ";
                }
                # A statement head before the co_await (`if (...) co_await f()`) is not part of
                # its expression.
                my $before = substr($level, 0, $p - $left - 1);
                $before =~ s/.*\b(?:if|while|for|switch|else)\b\s*//s;
                my $expression = $before . substr($level, $p - $left - 1);
                if ($expression =~ /&&|\|\|/) { $why = "co_await beside && or ||"; last; }
                if ($expression =~ /\?/) { $why = "co_await inside ?:"; last; }
                # The parenthesis around: a call's (an argument), a statement's condition or a
                # grouping one (looked through).
                my $opener = $left;
                $depth = 0;
                for (; $opener >= 0; --$opener) {
                    my $c = $chars[$opener];
                    if ($c eq ")" || $c eq "]") { ++$depth; }
                    elsif ($c eq "(" || $c eq "[") { last if $depth == 0; --$depth; }
                }
                last unless $opener >= 0 && $chars[$opener] eq "(";
                my $head = join "", @chars[0 .. $opener - 1];
                my $name = $head =~ /([A-Za-z_][A-Za-z0-9_]*|>)\s*$/ ? $1 : "";
                if ($name eq "") { $p = $opener; next; }
                $why = "co_await in a function argument" if $name !~ $control;
                last;
            }
            pos($statement) = $keep;
        }
        if ($why) {
            (my $shown = $statement) =~ s/\s+/ /g;
            $shown =~ s/^ //;
            print "$file:$line: $why: $shown\n";
        }
    }
PERL
found=$(find "$src" \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 perl -0777 -ne "$check")
if [ -n "$found" ]; then
    echo "$found"
    echo "await into a local on a statement of its own (name the awaited task first), then use the local"
    exit 1
fi
exit 0
