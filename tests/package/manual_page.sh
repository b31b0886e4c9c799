# shellcheck shell=sh
# The checks of the manual page that every Linux package ships, the .deb's (deb.sh) and the
# portable tarball's (tarball.sh) alike: the page is man/matrix_max.1.in dated with the day of
# the source's time and with the report as its sample, and man renders it, with no warning, as
# the expected rendering has it, word for word. A script sources this file after
# tests/lib/common.sh, with $top, the top of the source tree, $epoch, the source's time
# (SOURCE_DATE_EPOCH, seconds), and $report, the expected report, set.

# shellcheck disable=SC2154 # top, epoch and report: set by the script that sources this file

# expect_dated_page PAGE: the file PAGE, uncompressed, is the source's page filled in as
# cmake/packaging.cmake fills it: dated with the day of the source's time, in UTC, and with the
# report as roff's text, each backslash escaped and a line that starts with . or ' started
# with \&.
expect_dated_page() {
	day=$(date -u -d "@$epoch" +%Y-%m-%d) || fail "date cannot read @$epoch"
	sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/" "$report" >sample.roff || fail "cannot read $report"
	sed -e '/^@MATRIX_MAX_MAN_REPORT@$/{r sample.roff' -e 'd;}' -e "s/@MATRIX_MAX_MAN_DATE@/$day/" \
		"$top/man/matrix_max.1.in" >page.expected || fail "cannot read man/matrix_max.1.in"
	expect_same page.expected "$1" "man/matrix_max.1.in dated $day, with the report"
}

# words FILE: the words of the text FILE, one a line, as a reader takes them whatever the
# formatter's line breaks: a word hyphenated at the end of a line joined again, and the hyphen
# within a word left out, as one formatter may break there and another not.
words() {
	sed -e ':join' -e '/[[:alpha:]]-$/{N;s/-\n[[:space:]]*//;b join' -e '}' "$1" |
		sed -e ':hyphen' -e 's/\([[:alpha:]]\)-\([[:alpha:]]\)/\1\2/;t hyphen' |
		tr -s '[:space:]' '\n' | sed '/^$/d'
}

# page_words FILE: the words of FILE in FILE.words. The case fails where FILE has none, or
# where fewer came out than FILE has, less one for each word hyphenated at a line's end: a
# comparison of two lists that lost their words would pass on nothing.
page_words() {
	words "$1" >"$1.words" || fail "cannot take the words of $1"
	made=$(grep -c '' "$1.words")
	has=$(wc -w <"$1")
	joined=$(grep -c '[[:alpha:]]-$' "$1")
	[ "$has" -gt 0 ] || fail "$1 has no words"
	[ "$made" -ge "$((has - joined))" ] ||
		fail "$made words taken from $1, which has $has, $joined of them hyphenated at a line's end"
}

# expect_rendering PAGE EXPECTED MAN: MAN renders the page PAGE at 80 columns in the C locale
# with no warning, and the words of its rendering are those of the file EXPECTED, whatever
# groff's version makes of its spacing and hyphenation.
expect_rendering() {
	LC_ALL=C MANWIDTH=80 "$3" --warnings -l "$1" >rendered 2>warnings ||
		fail "man cannot render the page: $(cat warnings)"
	[ ! -s warnings ] || fail "man warns of the page: $(cat warnings)"
	cp "$2" expected_rendering || fail "cannot read $2"
	page_words expected_rendering
	page_words rendered
	expect_same expected_rendering.words rendered.words "the words of the expected rendering"
}
