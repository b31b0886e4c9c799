#!/bin/sh
# The documents state what the tests measure: the report's sample and size from the expected
# report, and the exit statuses from the end-to-end cases that check them. Each fact is taken from the
# tests, never written here, and each document must say it as the tests have it. And the
# documents describe the tree as it is: CONTRIBUTING's map names the folders that hold files, its
# lists of architectures the rows of cmake/architectures.txt, and RELEASING's account of dist/
# the kinds of file that tools/release.sh makes.
#
# usage: documents.sh CASE SOURCE_DIR
#        documents.sh --list
set -u
usage='documents.sh CASE SOURCE_DIR'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 2 "$@"
top=$(absolute "$2")
for file in README.md man/matrix_max.1.in packaging/windows/README.txt.in \
	tests/e2e/expected/report.txt tests/e2e/posix.sh tests/e2e/windows.sh; do
	need_file "$top/$file"
done
begin_case

# plain FILE: FILE's text on one line, every run of white space one space, as a reader sees it:
# a manual page's font macros give their words (the alternating ones run together, as they
# are set), its other requests nothing, and Markdown's code and emphasis marks are left out.
plain() {
	case $1 in
	*.1.in)
		awk '
			/^\.(B|I|R|BR|RB|BI|IB|IR|RI) / {
				macro = $1
				sub(/^\.[A-Z]+ /, "")
				words = ""
				while ($0 != "") {
					if (sub(/^"/, "")) {
						word = $0
						sub(/".*/, "", word)
						sub(/^[^"]*"? */, "")
					} else {
						word = $0
						sub(/ .*/, "", word)
						sub(/^[^ ]* */, "")
					}
					words = words (words == "" || length(macro) == 3 ? "" : " ") word
				}
				print words
				next
			}
			/^\./ { next }
			{ print }
		' "$1" | sed 's/\\-/-/g'
		;;
	*.md) sed 's/[`*]//g' "$1" ;;
	*) cat "$1" ;;
	esac | tr -s ' \t\r\n' '    '
}

# in_case SCRIPT CASE: the body of the function case_CASE in the test SCRIPT.
in_case() {
	sed -n "/^case_$2() {\$/,/^}\$/p" "$1"
}

# signal_number NAME: the number of the signal NAME, as kill -l gives it.
signal_number() {
	n=1
	while [ "$n" -lt 128 ]; do
		[ "$(kill -l "$n" 2>/dev/null)" != "$1" ] || {
			echo "$n"
			return
		}
		n=$((n + 1))
	done
	return 1
}

# expect_phrases TABLE: each row of TABLE, FILE|PHRASE, a phrase that the document FILE (from
# the top of the source) says. Every row is checked, and one failure names every phrase that a
# document does not say.
expect_phrases() {
	checked=0
	missing=
	while IFS='|' read -r file phrase <&3; do
		plain "$top/$file" >text
		grep -qF -- " $phrase" text || missing="$missing
$file does not say '$phrase'"
		checked=$((checked + 1))
	done 3<<-EOF
		$1
	EOF
	[ "$checked" -eq "$(printf '%s\n' "$1" | wc -l)" ] ||
		fail "$checked rows of the table checked, not all of them"
	[ -z "$missing" ] || fail "the documents do not say what the tests measure:$missing"
}

case_report_size() {
	# The report as the end-to-end cases expect it, and with each line ending in CR LF.
	report=$top/tests/e2e/expected/report.txt
	bytes=$(wc -c <"$report")
	lines=$(wc -l <"$report")
	[ "$bytes" -gt 0 ] || fail "$report is empty"
	crlf=$((bytes + lines))
	expect_phrases "README.md|$bytes bytes on Linux, $crlf on Windows, where each line ends in CR LF"
}

# readme_sample: the report's sample as README.md shows it, as many lines as the report has:
# those after the first line ```text under the heading "## What it writes".
readme_sample() {
	awk -v count="$(wc -l <"$report")" '
		part == 0 && $0 == "## What it writes" { part = 1; next }
		part == 1 && $0 == "```text" { part = 2; next }
		part == 2 && taken < count { print; taken++ }
	' "$top/README.md"
}

case_report_sample() {
	# README.md shows the report as the program writes it. The other documents that show it
	# are made with the report itself in them (cmake/packaging.cmake).
	report=$top/tests/e2e/expected/report.txt
	readme_sample >README.md.sample || fail "cannot read README.md"
	expect_same "$report" README.md.sample "the report"
}

# machine_rows: the rows of README.md's table of machines (the table whose first column is
# uname -m), one a line: the row's first cell, the architecture of the .deb that it names and
# that of the tarball, split by |, with none for a file that it does not name.
# shellcheck disable=SC2016 # the backquotes are the document's own, matched as written
machine_rows() {
	awk '
		/^\| `uname -m` \|/ { inside = 1; next }
		inside && !/^\|/ { inside = 0 }
		inside && /^\| `/ {
			cell = $0
			sub(/^\| /, "", cell)
			sub(/ \|.*/, "", cell)
			deb = $0
			if (sub(/.*`matrix-max_<version>_/, "", deb)) sub(/\.deb`.*/, "", deb)
			else deb = "none"
			tarball = $0
			if (sub(/.*`matrix_max-<version>-linux-/, "", tarball)) sub(/\.tar\.gz`.*/, "", tarball)
			else tarball = "none"
			print cell "|" deb "|" tarball
		}
	' "$top/README.md"
}

# shellcheck disable=SC2016 # the backquotes are the document's own, matched as written
case_machines() {
	# README.md's table of machines has a row for the uname -m of each architecture that the
	# project builds for, which names that architecture's .deb and tarball, and its other rows
	# name no file of an architecture that the project does not build for. One failure names
	# every row that is missing or wrong.
	need_file "$top/cmake/architectures.txt"
	sh "$top/tools/architecture.sh" --all processor debian >architectures ||
		fail "cmake/architectures.txt cannot be read"
	machine_rows >rows
	[ -s rows ] || fail "README.md has no table of machines (| \`uname -m\` | ...)"
	wrong=
	while read -r processor arch; do
		[ "$(grep -c -Fx -- "\`$processor\`|$arch|$arch" rows)" -eq 1 ] ||
			wrong="$wrong
no one row for \`$processor\` that names matrix-max_<version>_$arch.deb and matrix_max-<version>-linux-$arch.tar.gz"
	done <architectures
	while IFS='|' read -r cell deb tarball; do
		for file in "$deb" "$tarball"; do
			[ "$file" = none ] || awk -v arch="$file" '$2 == arch { found = 1 } END { exit !found }' \
				architectures || wrong="$wrong
the row $cell names $file, which is not an architecture of cmake/architectures.txt"
		done
	done <rows
	[ -z "$wrong" ] || fail "README.md's table of machines is not cmake/architectures.txt's:$wrong"
}

case_exit_statuses() {
	# The shell's status for a missing PAUSE, as the report case expects it.
	not_found=$(in_case "$top/tests/e2e/posix.sh" report |
		sed -n 's/^[[:space:]]*expect_status \([0-9][0-9]*\)$/\1/p')
	[ -n "$not_found" ] || fail "no status in posix.sh's report case"
	# What the status of an interpreter ended by a signal adds to the signal's number: the same
	# in every signal row of the interpreter's table.
	offsets=$(in_case "$top/tests/e2e/posix.sh" interpreter_status |
		sed -n 's/^[[:space:]]*\([0-9][0-9]*\) kill_interpreter \([A-Z][A-Z0-9]*\)$/\1 \2/p' |
		while read -r status signal; do
			number=$(signal_number "$signal") || {
				echo "no signal $signal"
				break
			}
			echo $((status - number))
		done | sort -u)
	case $offsets in
	'') fail "no signal rows in posix.sh's interpreter_status case" ;;
	*[!0-9]*) fail "the signal rows do not agree, or name no signal: $offsets" ;;
	esac
	interrupt=$(signal_number INT) || fail "no signal INT"
	# The status when no interpreter starts, as Windows' whole 32-bit exit code shows it.
	unsigned=$(in_case "$top/tests/e2e/windows.sh" no_interpreter |
		sed -n 's/^[[:space:]]*expect_status \([0-9][0-9]*\)$/\1/p')
	[ -n "$unsigned" ] || fail "no status in windows.sh's no_interpreter case"
	signed=$((unsigned - 4294967296))
	# The status on Windows once a key is pressed at PAUSE.
	key=$(in_case "$top/tests/e2e/windows.sh" key |
		sed -n 's/^[[:space:]]*expect_status \([0-9][0-9]*\)$/\1/p')
	[ -n "$key" ] || fail "no status in windows.sh's key case"
	seen=$((unsigned % 256))
	expect_phrases "man/matrix_max.1.in|$not_found /bin/sh has no PAUSE command.
man/matrix_max.1.in|$offsets+N a signal N ended the interpreter.
man/matrix_max.1.in|$signed (seen as $seen) the C library could not wait for the interpreter,
man/matrix_max.1.in|$key cmd.exe waited for a key.
man/matrix_max.1.in|$signed ($unsigned as an unsigned exit code) no interpreter could be started.
README.md|exit status $not_found. That is the expected outcome
README.md|and matrix_max exits $not_found.
README.md|An interpreter ended by a signal gives $offsets plus the signal number
README.md|the program exits $signed (seen as $seen).
README.md|cmd.exe waits for a key and exits $key, so matrix_max exits $key.
README.md|the status is $signed ($unsigned as an unsigned exit code).
README.md|then exits $((offsets + interrupt)).
packaging/windows/README.txt.in|After the key the program exits $key.
packaging/windows/README.txt.in|it exits $signed, which is $unsigned as an unsigned exit code."
}

# packagers_own FOLDER: FOLDER, at the top of the source, is one that a packager adds to the
# unpacked source archive: a build tree, whatever its name (dh's obj-ARCH, say), or Debian's
# packaging, debian/ with its control and rules.
packagers_own() {
	[ -f "$top/$1/CMakeCache.txt" ] ||
		{ [ "$1" = debian ] && [ -f "$top/debian/control" ] && [ -f "$top/debian/rules" ]; }
}

# folders: every folder that holds files of the source, one a line, each ending in /, with every
# folder above it: those of the files that git tracks, in a git work tree; elsewhere (the source
# archive, say) those of every file but the ones in the folders that .gitignore leaves out and
# in those that a packager adds (packagers_own).
folders() {
	if [ "$(git -C "$top" -c safe.directory="$top" rev-parse --show-toplevel 2>/dev/null)" = \
		"$(cd "$top" && pwd -P)" ]; then
		git -C "$top" -c safe.directory="$top" ls-files
	else
		ignored=$(sed -n 's|^/\([^/*]*\)/$|\1|p' "$top/.gitignore" | tr '\n' ' ')
		(cd "$top" && find . -type f -printf '%P\n') | while read -r file; do
			for folder in .git $ignored; do
				case $file in "$folder"/*) continue 2 ;; esac
			done
			case $file in */*) ! packagers_own "${file%%/*}" || continue ;; esac
			printf '%s\n' "$file"
		done
	fi | awk -F/ '{ path = ""; for (i = 1; i < NF; i++) { path = path $i "/"; print path } }' |
		LC_ALL=C sort -u
}

# shellcheck disable=SC2016 # the backquotes and $ are the documents' own, matched as written
case_tree_map() {
	# CONTRIBUTING's map of the tree names every folder that holds files, and no other.
	folders >tree || fail "cannot list the source's folders"
	[ -s tree ] || fail "no folder holds a file of $top"
	sed -n '/^## Map of the tree$/,/^## [^M]/s/^| `\([^`]*\/\)` |.*/\1/p' "$top/CONTRIBUTING.md" |
		LC_ALL=C sort >map
	[ -s map ] || fail "CONTRIBUTING.md has no map of the tree (## Map of the tree)"
	expect_same tree map "the folders of the tree, as CONTRIBUTING.md's map of the tree names them"
}

# listed SEPARATOR LAST: the lines of standard input on one line, as prose lists them: split by
# SEPARATOR, the last two by LAST.
listed() {
	awk -v separator="$1" -v last="$2" '
		{ word[NR] = $0 }
		END {
			for (i = 1; i <= NR; i++)
				line = line (i == 1 ? "" : i == NR ? last : separator) word[i]
			print line
		}
	'
}

case_architecture_lists() {
	# The lists of architectures in CONTRIBUTING's prose are those of cmake/architectures.txt:
	# each list of a kind of row names every row of that kind, in the table's order, and the two
	# that tell which programs link their loader name every row once between them. A row added
	# to the table fails here until the document says where it stands.
	need_file "$top/CONTRIBUTING.md"
	sh "$top/tools/architecture.sh" --all debian native x86 >rows ||
		fail "cmake/architectures.txt cannot be read"
	plain "$top/CONTRIBUTING.md" >text
	for said in 'the program also links its loader' 'it does not link its loader'; do
		sed -n "s/.* On \([a-z0-9, ]*\) $said.*/\1/p" text
		echo # plain's text has no line end, nor what sed takes from it
	done | tr -d , | tr -s ' ' '\n' | grep -v -x -e '' -e and | LC_ALL=C sort >loader
	awk '{ print $1 }' rows | LC_ALL=C sort >every
	if ! cmp -s every loader; then
		show_difference every loader || fail "cannot compare the lists of who links the loader with the table"
		fail_later "the two lists of CONTRIBUTING.md that say which programs link their loader do not name each row of cmake/architectures.txt once (the difference above)"
	fi
	expect_phrases "CONTRIBUTING.md|for each other Debian architecture ($(awk '$2 == "no" { print $1 }' rows | listed ', ' ', ')):
CONTRIBUTING.md|are the same for $(awk '{ print $1 }' rows | listed ', ' ' and '), asked with
CONTRIBUTING.md|x86 only ($(awk '$3 == "yes" { print $1 }' rows | listed ', ' ', '))"
	expect_no_later_failures
}

# dist_names: the kinds of file that tools/release.sh puts in dist/, one a line, as extended
# regular expressions that RELEASING.md's account of dist/ must match: the packages and
# installers it gathers from the build trees, the source archive, the record of the build, the
# checksums and their signature, each with <version> for the
# version and a word for each *; then each kind of workflow that it runs, quoted, its * given as
# a word (NAME-ARCH, say).
# shellcheck disable=SC2016 # the backquotes and $ are the documents' own, matched as written
dist_names() {
	release=$top/tools/release.sh
	{
		grep -o -- '-name "[^"]*"' "$release" | sed 's/^-name "\(.*\)"$/\1/'
		archive=$(sed -n 's/^archive=\([^ ]*\)$/\1/p' "$release")
		sed -n "s|.*\"dist/\\\$archive\\([^\"]*\\)\".*|$archive\\1|p" "$release"
		sed -n 's|.*>dist/\([A-Za-z0-9_.]*\)$|\1|p' "$release"
	} | sed -e 's/\${version}/<version>/g; s/\$version/<version>/g; s/\./\\./g' \
		-e 's/\*/[^ `]+/g'
	sed -n 's/^.*for glob in \(.*\); do$/\1/p' "$release" | tr -d "'" | tr ' ' '\n' |
		sed -e 's/\*/[A-Za-z0-9*]+/g' -e 's/.*/`&`/'
}

# shellcheck disable=SC2016 # the backquotes and $ are the documents' own, matched as written
case_release_files() {
	# RELEASING.md's account of dist/ names every kind of file that the release makes, and every
	# kind of workflow that makes them.
	need_file "$top/tools/release.sh"
	need_file "$top/RELEASING.md"
	dist_names >names || fail "cannot read tools/release.sh"
	grep -q '<version>\\\.tar' names || fail "tools/release.sh gives no source archive here: $(cat names)"
	grep -q 'SHA256SUMS' names || fail "tools/release.sh gives no checksums here: $(cat names)"
	grep -q '\\\.deb$' names || fail "tools/release.sh gives no .deb here: $(cat names)"
	grep -q '\\\.msi$' names || fail "tools/release.sh gives no installer here: $(cat names)"
	grep -q '<version>\\\.buildinfo$' names || fail "tools/release.sh gives no .buildinfo here: $(cat names)"
	grep -qx 'SHA256SUMS\\\.asc' names || fail "tools/release.sh gives no signature here: $(cat names)"
	grep -q '^`deb`$' names || fail "tools/release.sh gives no workflows here: $(cat names)"
	sed -n '/^## [0-9]*\. What `dist\/` holds$/,/^## [0-9]*\. [^W]/p' "$top/RELEASING.md" >account
	[ -s account ] || fail "RELEASING.md has no account of dist/ (## N. What \`dist/\` holds)"
	while read -r name; do
		row=$name
		grep -qE -- "$name" account || fail "RELEASING.md's account of dist/ names no $name"
	done <names
	row=
}

"case_$case_name"
